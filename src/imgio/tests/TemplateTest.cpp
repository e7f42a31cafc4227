/*
 * Checks that the dialogs fit a small screen and, on request, saves pictures of them. The
 * templates are created without a modal loop, so each can be laid out, measured and destroyed in
 * turn. The file dialogs exist only inside a blocking call, so their measuring is registered
 * beforehand and ends the dialog itself.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cstdlib>

#include "Dialog.h"
#include "DialogTemplates.h"

// Every template of this library keeps the framework's conventions and fits a 1280 x 800 screen at 100 %.
// With IMGIO_DIALOG_SHOTS set to a folder, each dialog is also saved there as <id>.png for a look.
TEST(ImgioTemplates, FollowTheConventionsAndFitASmallScreen)
{
    const UINT ids[] = {3000, 3001, 3002, 3005, 3006, 3007, 3009, 3011, 3012};
    const char* shots = std::getenv("IMGIO_DIALOG_SHOTS");
    for (UINT id : ids) {
        // Calling front() on the list is fine here, since the message is built only when the check
        // fails, that is, when the list is not empty.
        EXPECT_TRUE(AfxCheckDialogTemplate(id).empty()) << id << ": " << AfxCheckDialogTemplate(id).front().GetString();
        CDialog dlg;
        ASSERT_TRUE(dlg.Create(id)) << id;
        QWidget* w = dlg.GetWidget();
        // The dialog has not been shown yet, so it is brought to the size its content asks for
        // before it is measured.
        w->adjustSize();
        const QSize size = w->frameGeometry().size();
        EXPECT_LE(size.width(), 1280) << id;
        EXPECT_LE(size.height(), 760) << id << ": room for a task bar";
        if (shots) {
            w->show();
            w->grab().save(QDir(QString::fromUtf8(shots)).filePath(QStringLiteral("%1.png").arg(id)));
        }
        dlg.DestroyWindow();
    }
}

#include <QDialog>

#include "CommonDialogs.h"
#include "TestControls.h"
#include "VelImageIO.h"

TEST(ImgioTemplates, FileDialogsFitASmallScreen)
{
    // Asks for the real dialog in place of a prepared answer, as there would be no widget to
    // measure otherwise. The setting outlasts this test unless it is reset, which the last line
    // does.
    AfxSetCommonDialogResponder([](const AfxCommonDialogCall&) {
        AfxCommonDialogAnswer a;
        a.showReal = true;
        return a;
    });
    const char* shots = std::getenv("IMGIO_DIALOG_SHOTS");
    auto measure = [shots](const char* name) {
        // Captures by value, because measure returns before the dialog opens.
        AfxTestWhenModal([shots, name](CWnd* w) {
            QWidget* widget = w->GetWidget();
            const QSize size = widget->frameGeometry().size();
            EXPECT_LE(size.width(), 1280) << name;
            EXPECT_LE(size.height(), 760) << name;
            if (shots) widget->grab().save(QDir(QString::fromUtf8(shots)).filePath(QString::fromUtf8(name) + ".png"));
            // Ends the blocking call as a cancel, hence the 0 expected from both functions.
            static_cast<QDialog*>(widget)->reject();
        });
    };
    char path[260] = "/tmp/b.fts";
    measure("save");
    EXPECT_EQ(CVelImageIO::GetSaveImageFileName(path, sizeof path, 1), 0);
    char buffer[5200] = {};
    measure("open");
    EXPECT_EQ(CVelImageIO::GetOpenImageFileName(buffer, sizeof buffer, 0, 1, nullptr), 0);
    AfxSetCommonDialogResponder({});
}
