// Looks that every dialog template of the program shares, read from the template files themselves.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QXmlStreamReader>

#include <vector>

namespace {

// The path serves to name the template in failure messages.
struct Template {
    QString path;
    QByteArray text;
};

// Every product template (the test fixtures' own templates are left out).
std::vector<Template> ProgramTemplates()
{
    std::vector<Template> all;
    QDirIterator it(QStringLiteral(SKYDECK_SOURCE_DIR), {QStringLiteral("*.ui")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QStringLiteral("/tests/"))) continue;
        QFile file(path);
        // A file that cannot be opened is left out without a failure.
        if (file.open(QIODevice::ReadOnly)) all.push_back({path, file.readAll()});
    }
    return all;
}

// The text of a widget's "text" property; the reader stands on the widget's start element.
QString ReadText(QXmlStreamReader& xml)
{
    QString text;
    // Starts at 1 for the widget's own start element, so the loop ends at its matching end. A
    // widget without a text is read to that end and gives an empty string.
    int depth = 1;
    bool inText = false;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            // Remembers that the property was seen, as its value sits in a nested string element.
            // Once that is read the function returns, leaving the reader inside the widget.
            if (xml.name() == u"property" && xml.attributes().value("name") == u"text") inText = true;
            else if (inText && xml.name() == u"string") return xml.readElementText();
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    return text;
}

TEST(TemplateLook, EveryHelpButtonReadsHelpWithItsAccessKey)
{
    const auto templates = ProgramTemplates();
    // A wrong source directory would yield no templates and let the loop pass without checking
    // anything.
    ASSERT_GT(templates.size(), 50u);
    const QString expected = QStringLiteral("ﾍﾙﾌﾟ(&H)");
    for (const auto& t : templates) {
        QXmlStreamReader xml(t.text);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement() || xml.name() != u"widget") continue;
            if (xml.attributes().value("class") != u"QPushButton") continue;
            // Must be taken before ReadText, which moves the reader off this element and its
            // attributes.
            const QString name = xml.attributes().value("name").toString();
            const QString text = ReadText(xml);
            // Either sign marks a Help button. One with the id but another caption fails, and so
            // does one captioned as Help without the access key.
            if (name == u"id57670" || text.startsWith(QStringLiteral("ﾍﾙﾌﾟ"))) {
                EXPECT_EQ(text, expected) << t.path.toStdString() << " " << name.toStdString();
            }
        }
        // atEnd is also true after a parse error, so a malformed template would otherwise just cut
        // the loop short.
        EXPECT_FALSE(xml.hasError()) << t.path.toStdString();
    }
}

TEST(TemplateLook, ImageDialogsThatListedHelpHaveIt)
{
    // The RGB composite and monitor correction dialogs carry Help below Cancel like the other image dialogs.
    for (const char* name : {"/imgdlg/res/8006_DlgRgbCmpst.ui", "/imgdlg/res/8021_DlgGamma.ui"}) {
        QFile file(QStringLiteral(SKYDECK_SOURCE_DIR) + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QByteArray text = file.readAll();
        // Positions in the raw text stand for the order of the buttons. A missing name gives -1.
        const qsizetype cancel = text.indexOf("name=\"id2\"");
        const qsizetype help = text.indexOf("name=\"id57670\"");
        // Without this check a missing Cancel, at -1, would let any position of Help pass the next
        // one.
        EXPECT_GT(cancel, 0) << name;
        EXPECT_GT(help, cancel) << name;
    }
}

// A spin button's buddy edit stands right before it in a row without spacing, so the two read as one control.
TEST(TemplateLook, EverySpinButtonSitsAgainstItsEdit)
{
    for (const auto& t : ProgramTemplates()) {
        QXmlStreamReader xml(t.text);
        // One entry for each open layout, the innermost at the back. widgetDepth separates the
        // layout's direct items from whatever is nested inside them.
        struct Layout {
            bool row = false;
            bool noSpacing = false;
            QString lastWidgetClass;
            int widgetDepth = 0;  // open widgets inside this layout's current item
        };
        std::vector<Layout> layouts;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                const auto name = xml.name();
                if (name == u"layout") {
                    layouts.push_back({xml.attributes().value("class") == u"QHBoxLayout", false, {}, 0});
                } else if (name == u"property" && !layouts.empty() && layouts.back().widgetDepth == 0) {
                    if (xml.attributes().value("name") == u"spacing") {
                        // The value is in a child element of the property, so step into it before
                        // reading. A layout that sets no spacing keeps noSpacing false and fails
                        // the check.
                        xml.readNextStartElement();
                        layouts.back().noSpacing = xml.readElementText() == u"0";
                    }
                } else if (name == u"widget" && !layouts.empty()) {
                    const QString cls = xml.attributes().value("class").toString();
                    // Zero means this widget is a direct item of the layout. For an edit followed
                    // by a spin button, the edit raises the depth to 1, its end brings it back to
                    // 0, and the spin button then finds QLineEdit as the last class.
                    if (layouts.back().widgetDepth == 0) {
                        if (cls == u"CUpDownWidget") {
                            const Layout& l = layouts.back();
                            EXPECT_TRUE(l.row && l.noSpacing && l.lastWidgetClass == u"QLineEdit")
                                << t.path.toStdString() << " " << xml.attributes().value("name").toString().toStdString();
                        }
                        // Set after the check, which needs the class of the item before this one.
                        layouts.back().lastWidgetClass = cls;
                    }
                    ++layouts.back().widgetDepth;
                } else if (name == u"spacer" && !layouts.empty() && layouts.back().widgetDepth == 0) {
                    // A spacer between edit and spin button parts them, so it replaces the
                    // remembered class.
                    layouts.back().lastWidgetClass = QStringLiteral("spacer");
                }
            } else if (xml.isEndElement()) {
                // Popping returns to the outer layout, whose depth still counts the widget that
                // holds the inner one; that widget's end then lowers it. Widgets opened before any
                // layout were not counted, hence the guards.
                if (xml.name() == u"layout" && !layouts.empty()) layouts.pop_back();
                else if (xml.name() == u"widget" && !layouts.empty() && layouts.back().widgetDepth > 0)
                    --layouts.back().widgetDepth;
            }
        }
    }
}

}  // namespace
