/*
 * Checks which parameter files a dialog accepts: each case stores an id, a version and an owner
 * through the dialog, then asks for CustomFilter at version 1.0.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "DlgCalculate.h"
#include "ImgDlgFixture.h"
#include "ImgDlgParamFile.h"
#include "PrivateProfile.h"

using imgdlg_test::DialogFixture;

namespace {

class ParamFileTest : public DialogFixture {};

}  // namespace

TEST_F(ParamFileTest, OnlyOurFilesOfTheIdAndNoNewerVersionAreRead)
{
    QTemporaryDir dir;
    const CString path = CString(dir.path().toUtf8().constData()) + "/filter1.txt";
    CDlgCalculate dlg;  // any image dialog: the parameter-file functions are the base's
    dlg.SetParameterFile(path);
    struct Case {
        const char* owner;
        const char* id;
        const char* version;
        BOOL accepted;
    };
    // Measured against 1.0, the versions 0.9 and 1.0 pass and 1.1 does not; an empty version is
    // refused as well.
    for (const Case& c : {Case{"Vimora", "CustomFilter", "1.0", TRUE}, Case{"Vimora", "CustomFilter", "0.9", TRUE},
                          Case{"Vimora", "CustomFilter", "1.1", FALSE}, Case{"Vimora", "ToneCurve", "1.0", FALSE},
                          Case{"Other", "CustomFilter", "1.0", FALSE}, Case{"Vimora", "CustomFilter", "", FALSE}}) {
        // Emptied for each case, since a refusal must raise exactly one box and an acceptance
        // none.
        boxes.clear();
        dlg.SetParamFileProperty(c.id, c.version, c.owner);
        EXPECT_EQ(AcceptParamFile(dlg, "CustomFilter", "1.0"), c.accepted) << c.owner << c.id << c.version;
        EXPECT_EQ(boxes.size(), c.accepted ? 0u : 1u);
    }
    // A file without the section at all.
    WritePrivateProfileString("General", nullptr, nullptr, path);
    // The null key in the call above deletes the whole section.
    EXPECT_FALSE(AcceptParamFile(dlg, "CustomFilter", "1.0"));
}
