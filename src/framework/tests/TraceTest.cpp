/*
 * Checks that OutputDebugString and TRACE stay silent by default and write to the Qt category
 * fw.trace once its debug level is on. TraceCapture swaps in a message handler that collects the
 * lines in g_lines.
 */
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QMutex>
#include <QStringList>

#include "FwTrace.h"

namespace {

QMutex g_mutex;
QStringList g_lines;

void Capture(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    // The handler receives the messages of other categories too; they must not end up among the
    // expected lines.
    if (qstrcmp(context.category, "fw.trace") != 0) return;
    QMutexLocker lock(&g_mutex);
    g_lines << message;
}

// Captures what reaches the trace category, with the given rules in force.
class TraceCapture {
public:
    explicit TraceCapture(const char* rules)
    {
        g_lines.clear();
        m_previous = qInstallMessageHandler(Capture);
        QLoggingCategory::setFilterRules(QString::fromLatin1(rules));
    }
    ~TraceCapture()
    {
        // Filter rules and message handler are process-wide, so both are put back for later tests.
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(m_previous);
    }

private:
    QtMessageHandler m_previous = nullptr;
};

}  // namespace

TEST(Trace, OffByDefault)
{
    TraceCapture capture("");
    OutputDebugString("hidden\n");
    TRACE("hidden %d\n", 1);
    EXPECT_TRUE(g_lines.isEmpty());
}

TEST(Trace, WritesFormattedLinesWhenEnabled)
{
    TraceCapture capture("fw.trace.debug=true");
    CString name("CDlgAOGuide");
    TRACE("%s::InitProgress(%d)\n", name, 42);
    TRACE("100%%\n");
    OutputDebugString("Write(): \nBytesToWrite = 3, BytesWritten = 0\r\n");
    OutputDebugString(nullptr);
    OutputDebugString("ﾃｽﾄ");
    // Five calls give four lines: null writes nothing. A trailing \n or \r\n is cut off, but the
    // line break inside the text stays.
    EXPECT_EQ(g_lines, (QStringList{"CDlgAOGuide::InitProgress(42)", "100%",
                                    "Write(): \nBytesToWrite = 3, BytesWritten = 0", "ﾃｽﾄ"}));
}
