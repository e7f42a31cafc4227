// The main of every test program: a QApplication on the offscreen platform, with the settings and data
// folders and the scratch folder pointed at fresh temporary folders so no test sees the user's files or
// another test's.
// Message boxes that no test answers fail the test instead of waiting for a user.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "App.h"
#include "Keys.h"
#include "MsgBox.h"
#include "FwNumbers.h"

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto home = std::make_unique<QTemporaryDir>();
    if (!home->isValid()) return 2;
    const QByteArray config = (home->path() + "/config").toUtf8();
    const QByteArray data = (home->path() + "/data").toUtf8();
    setenv("XDG_CONFIG_HOME", config.constData(), 1);
    setenv("XDG_DATA_HOME", data.constData(), 1);
    // The tests' scratch folders (testing::TempDir) too: test programs of other checkouts running at the
    // same time use the same folder names.
    const QByteArray scratch = (home->path() + "/tmp/").toUtf8();
    QDir().mkpath(QString::fromUtf8(scratch));
    setenv("TEST_TMPDIR", scratch.constData(), 1);
    setenv("SKYDECK_TEST", "1", 1);

    QApplication app(argc, argv);
    FwUseUserLocale();  // numbers in files keep their point under every LANG
    AfxInstallKeyFilter();
    AfxLoadQtTranslation();
    AfxSetUnansweredMessageBoxHandler([](const AfxMessageBoxCall& box) {
        ADD_FAILURE() << "a message box nobody answered: \"" << box.text.GetString() << "\" (" << box.caption.GetString()
                      << ")";
    });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
