/*
 * Tests the colour and font table, the dialog that edits it, and the themed file dialogs. The
 * chart takes text statements: RecordingChart notes them and passes them on to the real engine, so
 * a test can compare what was sent with what the engine then holds, while AnsweringChart fakes the
 * replies. The registry and the two responders outlive a single test, so the fixture clears the
 * colour and font sections before a test and removes the responders after it.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "CommonDialogs.h"
#include "CorVel.h"
#include "MsgBox.h"
#include "OrrColor.h"
#include "Registry.h"
#include "SetColorDialog.h"
#include "TestControls.h"
#include "VelFileDialog.h"

namespace {

// The real chart engine, with every statement it was sent recorded.
class RecordingChart : public CCorVelEx {
public:
    CString Doit(const char* command) override
    {
        // The test's own statements and queries are recorded too, so tests clear the list, or
        // check it, before sending more of their own.
        sent.emplace_back(command);
        return CCorVelEx::Doit(command);
    }
    std::vector<std::string> sent;
};

// A chart that answers every query with one reply.
class AnsweringChart : public CCorVelEx {
public:
    CString Doit(const char* command) override
    {
        sent.emplace_back(command);
        // rfind with position 0 is a prefix test: "? Compass.Color" gets the reply, while an
        // assignment gets an empty string. The engine behind it is not asked.
        return std::string(command).rfind("? ", 0) == 0 ? reply : CString();
    }
    CString reply;
    std::vector<std::string> sent;
};

// A missing key yields def. The usual 0x123456 is none of the colours expected below, so an absent
// value cannot pass for a stored one.
COLORREF StoredColour(const char* key, COLORREF def = 0x123456)
{
    COLORREF c = def;
    CRegistry::Read("Colors", key, def, &c);
    return c;
}

class ChartColors : public ::testing::Test {
protected:
    void SetUp() override
    {
        CRegistry::DeleteSection(CRegistry::keyProduct, "Colors");
        CRegistry::DeleteSection(CRegistry::keyProduct, "Fonts");
    }
    void TearDown() override
    {
        // Some responders capture locals of the test body by reference. Those are gone when the
        // body returns, so the responders must not stay installed.
        AfxSetMessageBoxResponder(nullptr);
        AfxSetCommonDialogResponder(nullptr);
    }
};

}  // namespace

TEST_F(ChartColors, TheTableHoldsTheItemsInOrderWithTheirDefaults)
{
    COrrColor table;
    // An assertion rather than an expectation, because the fixed indexes 2, 104 and 105 below
    // depend on this count.
    ASSERT_EQ(table.GetCount(), 105);
    int fonts = 0, lines = 0, marks = 0;
    for (int i = 0; i < table.GetCount(); ++i) {
        const SColorEntry e = table.GetColorEntry(i);
        fonts += e.strKind == "FONT";
        lines += e.strKind == "LINE";
        marks += e.strKind == "MARK";
    }
    EXPECT_EQ(fonts, 62);
    EXPECT_EQ(lines, 33);
    EXPECT_EQ(marks, 10);
    const SColorEntry name = table.GetColorEntry(2);
    EXPECT_EQ(name.nID, 24224);
    EXPECT_STREQ(name.strLabel, "恒星名(日本語)");
    EXPECT_STREQ(name.strSizeKey, "Star.Name.Size");
    EXPECT_STREQ(name.strColorKey, "Star.Name.Color");
    EXPECT_EQ(name.nDefaultSize, 12);
    // COLORREF keeps red in its lowest byte: FFC0C0 gives red C0 = 192, green C0 = 192 and blue FF
    // = 255.
    EXPECT_EQ(name.crDefault, RGB(192, 192, 255)) << "FFC0C0 reads blue, green, red";
    const SColorEntry last = table.GetColorEntry(104);
    EXPECT_STREQ(last.strColorKey, "ClickData.Mark.Color");
    EXPECT_EQ(last.crDefault, RGB(0, 255, 0));

    std::vector<std::string> boxes;
    AfxSetMessageBoxResponder([&](const AfxMessageBoxCall& box) {
        boxes.emplace_back(box.text.GetString());
        return IDOK;
    });
    // The last index is 104, so 105 is the first one out of range: it raises one message box and
    // returns an empty entry.
    const SColorEntry none = table.GetColorEntry(105);
    EXPECT_EQ(none.nID, 0);
    EXPECT_TRUE(none.strKind.IsEmpty());
    EXPECT_EQ(boxes, std::vector<std::string>{"COrrColor::GetAColorEntry(): Index 105 out of range."});
}

TEST_F(ChartColors, LoadAppliesStoredChoicesOrDefaultsToTheEngineAndRedraws)
{
    RecordingChart chart;
    // Both items are moved off their defaults and nothing is stored for them, so finding the
    // defaults in the engine afterwards proves that the load sent them.
    chart.Doit("ClickData.Mark.Color = RGB(1,2,3)");
    chart.Doit("Compass.Color = RGB(4,5,6)");
    CRegistry::Write("Colors", "Star.Name.Color", static_cast<COLORREF>(RGB(10, 20, 30)));
    CRegistry::Write("Fonts", "Star.Name.Size", 17);
    chart.sent.clear();

    COrrColor table(&chart, nullptr);
    table.LoadToFull();
    table.LoadToSub();  // no sub chart: nothing
    // The 62 font items send a size and a colour, the 33 lines and 10 marks a colour only, and one
    // redraw ends the load: 124 + 43 + 1 = 168.
    EXPECT_EQ(chart.sent.size(), 62u * 2 + 43u + 1u);
    EXPECT_EQ(chart.sent.back(), "; Show Velar");
    // Item 2 starts at statement 2, since the two items before it send one statement each. The
    // size goes out before the colour.
    EXPECT_EQ(chart.sent[2], "Star.Name.Size = 17");
    EXPECT_EQ(chart.sent[3], "Star.Name.Color = RGB(10,20,30)");
    EXPECT_STREQ(chart.Doit("? ClickData.Mark.Color"), "RGB(0,255,0)");
    EXPECT_STREQ(chart.Doit("? Compass.Color"), "RGB(255,0,0)");
    EXPECT_STREQ(chart.Doit("? Star.Name.Color"), "RGB(10,20,30)");
    EXPECT_EQ(std::atoi(chart.Doit("? Star.Name.Size")), 17);
}

TEST_F(ChartColors, LoadDefaultSendsDefaultStatementsTheEngineReplaysOnInitialize)
{
    RecordingChart chart;
    CRegistry::Write("Colors", "Compass.Color", static_cast<COLORREF>(RGB(7, 8, 9)));
    COrrColor table(&chart, nullptr);
    chart.sent.clear();
    table.LoadDefault();
    // The same 167 value statements as in a load, without the closing "; Show Velar".
    EXPECT_EQ(chart.sent.size(), 62u * 2 + 43u) << "no redraw";
    EXPECT_EQ(chart.sent[2], "Default Star.Name.Size = 12");
    // Changes the current value only. Initialize then brings back the registered default, which is
    // the stored RGB(7,8,9) and not the table's own RGB(255,0,0).
    chart.Doit("Compass.Color = RGB(100,100,100)");
    chart.Doit("Initialize Velar");
    EXPECT_STREQ(chart.Doit("? Compass.Color"), "RGB(7,8,9)");
}

TEST_F(ChartColors, SaveStoresWhatTheEngineHoldsAndSkipsAReplyThatIsNoColour)
{
    RecordingChart chart;
    chart.Doit("Star.Name.Color = RGB(10,20,30)");
    chart.Doit("Star.Name.Size = 21");
    COrrColor table(&chart, nullptr);
    table.Save();
    EXPECT_EQ(StoredColour("Star.Name.Color"), RGB(10, 20, 30));
    EXPECT_EQ(CRegistry::Read("Fonts", "Star.Name.Size", 0), 21);
    // This test never set the mark's colour, so what gets stored is the value the engine started
    // with.
    EXPECT_EQ(StoredColour("ClickData.Mark.Color"), RGB(0, 255, 0));

    // A round trip: what was saved loads back into a fresh engine.
    RecordingChart fresh;
    // The second engine shares nothing with the first but the registry, so the values can only
    // have come through the save.
    COrrColor(&fresh, nullptr).LoadToFull();
    EXPECT_STREQ(fresh.Doit("? Star.Name.Color"), "RGB(10,20,30)");
    EXPECT_EQ(std::atoi(fresh.Doit("? Star.Name.Size")), 21);

    // A reply that is not "RGB(r,g,b)" stores nothing for that item.
    AnsweringChart odd;
    odd.reply = "ERROR";
    COrrColor(&odd, nullptr).Save();
    EXPECT_EQ(StoredColour("Star.Name.Color"), RGB(10, 20, 30)) << "kept";
    // The same fake chart with a well-formed reply does store, which shows that the earlier value
    // was kept because of the reply's form.
    odd.reply = "RGB(1,2,3)";
    COrrColor(&odd, nullptr).Save();
    EXPECT_EQ(StoredColour("Compass.Color"), RGB(1, 2, 3));

    COrrColor none;
    none.Save();  // no chart: nothing happens
}

namespace {

class CTestColorDialog : public CSetColorDialog {
public:
    using CSetColorDialog::CSetColorDialog;
    // Create returns while the dialog is open, so a test can work its controls and look at the
    // registry and the chart between steps, which DoModal would not allow.
    BOOL Open() { return CVelDialog::Create(m_pCorVel, m_pSubCorVel); }
};

}  // namespace

TEST_F(ChartColors, ColourDialogSelectsByKeyStoresEachChangeAndCancelRestores)
{
    RecordingChart chart;
    // The chart holds 14 while the registry holds nothing, so the two sources can be told apart:
    // the dialog shows 14, and Cancel later puts back 12, the table's default.
    chart.Doit("Star.Name.Size = 14");
    CTestColorDialog dlg(&chart, nullptr, "star.name.size");
    ASSERT_TRUE(dlg.Open());
    EXPECT_EQ(dlg.GetCurrentIndex(), 2) << "the item of the size key, letter case aside";
    EXPECT_EQ(dlg.GetFontSize(), 14) << "the dialog starts from what the chart shows";
    EXPECT_TRUE(dlg.GetDlgItem(15000)->IsWindowEnabled());

    ASSERT_TRUE(AfxTestSetText(&dlg, 15000, "4"));
    EXPECT_EQ(CRegistry::Read("Fonts", "Star.Name.Size", 0), 4);
    std::vector<std::string> boxes;
    AfxSetMessageBoxResponder([&](const AfxMessageBoxCall& box) {
        boxes.emplace_back(box.text.GetString());
        return IDOK;
    });
    ASSERT_TRUE(AfxTestSetText(&dlg, 15000, "45"));
    EXPECT_EQ(boxes.size(), 1u) << "the range message";
    EXPECT_EQ(CRegistry::Read("Fonts", "Star.Name.Size", 0), 4) << "nothing stored";

    // A line item: the size controls are off and the size is 0.
    ASSERT_TRUE(AfxTestSelect(&dlg, 2901, 0));
    EXPECT_STREQ(dlg.GetKind(), "LINE");
    EXPECT_EQ(dlg.GetFontSize(), 0);
    EXPECT_FALSE(dlg.GetDlgItem(15000)->IsWindowEnabled());

    // Colour choice is stored at once; the chart is not touched before OK.
    AfxSetCommonDialogResponder([](const AfxCommonDialogCall&) {
        AfxCommonDialogAnswer a;
        a.ok = true;
        a.color = RGB(1, 2, 3);
        return a;
    });
    // Not cleared again in this test, so the later checks for an empty list cover the colour
    // choice, both resets and Cancel together.
    chart.sent.clear();
    ASSERT_TRUE(AfxTestClick(&dlg, 2902));
    EXPECT_EQ(StoredColour("CoordinatesLine.EclipticAxis.X.Color"), RGB(1, 2, 3));
    EXPECT_TRUE(chart.sent.empty());

    // All default answered with Cancel changes nothing; with OK every item is its default.
    boxes.clear();
    AfxSetMessageBoxResponder([&](const AfxMessageBoxCall& box) {
        boxes.emplace_back(box.text.GetString());
        return IDCANCEL;
    });
    ASSERT_TRUE(AfxTestClick(&dlg, 2905));
    EXPECT_EQ(boxes, std::vector<std::string>{"全ての色・ﾌｫﾝﾄの設定を初期化します。"});
    EXPECT_EQ(StoredColour("CoordinatesLine.EclipticAxis.X.Color"), RGB(1, 2, 3));
    AfxSetMessageBoxResponder([](const AfxMessageBoxCall&) { return IDOK; });
    ASSERT_TRUE(AfxTestClick(&dlg, 2905));
    EXPECT_EQ(StoredColour("CoordinatesLine.EclipticAxis.X.Color"), RGB(0x40, 0x80, 0x80));
    EXPECT_TRUE(chart.sent.empty()) << "the charts' defaults wait for OK";

    // Cancel: the registry as it was when the dialog opened, the chart untouched.
    ASSERT_TRUE(AfxTestClick(&dlg, IDCANCEL));
    EXPECT_EQ(CRegistry::Read("Fonts", "Star.Name.Size", 0), 12) << "what was read before it opened: the default";
    EXPECT_TRUE(chart.sent.empty());
    // Asked only after the list was checked, because this query is recorded as well. The chart
    // still has the 14 it had before the dialog opened.
    EXPECT_EQ(std::atoi(chart.Doit("? Star.Name.Size")), 14);
    dlg.DestroyWindow();
}

TEST_F(ChartColors, ColourDialogOkAppliesTheStoredValuesToTheChart)
{
    RecordingChart chart;
    CTestColorDialog dlg(&chart, nullptr, "no such key");
    ASSERT_TRUE(dlg.Open());
    EXPECT_EQ(dlg.GetCurrentIndex(), 0) << "an unknown key selects the first item";
    AfxSetCommonDialogResponder([](const AfxCommonDialogCall&) {
        AfxCommonDialogAnswer a;
        a.ok = true;
        a.color = RGB(200, 100, 50);
        return a;
    });
    ASSERT_TRUE(AfxTestClick(&dlg, 2902));
    // Cleared after the colour choice, so the closing redraw found below must come from OK.
    chart.sent.clear();
    ASSERT_TRUE(AfxTestClick(&dlg, IDOK));
    EXPECT_EQ(chart.sent.back(), "; Show Velar");
    EXPECT_STREQ(chart.Doit("? CoordinatesLine.EclipticAxis.X.Color"), "RGB(200,100,50)");
    dlg.DestroyWindow();
}

TEST_F(ChartColors, FileDialogsRememberTheFolderOfTheLastFileInEither)
{
    QTemporaryDir first, second;
    std::vector<AfxCommonDialogCall> calls;
    std::string answer;
    // Stands in for the user: it keeps the settings of the call and returns the path in answer,
    // which is read by reference and so must be set before DoModal.
    AfxSetCommonDialogResponder([&](const AfxCommonDialogCall& call) {
        calls.push_back(call);
        AfxCommonDialogAnswer a;
        a.ok = true;
        a.paths = {CString(answer)};
        return a;
    });
    // SetUp does not clear this section, so a folder left by an earlier test or run is emptied
    // here.
    CRegistry::Write("Dialog\\FileOpen", "Path", "");
    {
        CVelDlgFileOpen open(TRUE, "eld", nullptr, OFN_HIDEREADONLY, "Elements|*.eld||");
        EXPECT_TRUE(open.GetStoredFolder().IsEmpty());
        answer = (first.path() + "/comets.eld").toStdString();
        ASSERT_EQ(open.DoModal(), IDOK);
    }
    EXPECT_TRUE(calls.back().initialDir.IsEmpty()) << "no stored folder: where the file dialog opens by itself";
    {
        // Constructed after the first dialog has stored its folder, because the constructor is
        // where the folder is read. The starting folders run: none, first, second.
        CVelDlgFileSave save(nullptr, FALSE, "eld", nullptr, OFN_HIDEREADONLY, "Elements|*.eld||");
        answer = (second.path() + "/out.eld").toStdString();
        ASSERT_EQ(save.DoModal(), IDOK);
    }
    EXPECT_STREQ(calls.back().initialDir, first.path().toUtf8().constData()) << "the open dialog's folder";
    {
        CVelDlgFileOpen open(TRUE, "eld", nullptr, OFN_HIDEREADONLY, "Elements|*.eld||");
        answer = (second.path() + "/again.eld").toStdString();
        ASSERT_EQ(open.DoModal(), IDOK);
    }
    EXPECT_STREQ(calls.back().initialDir, second.path().toUtf8().constData()) << "the save dialog's folder";
}

TEST_F(ChartColors, FileDialogCaptionHasNoContextHelpButton)
{
    AfxSetCommonDialogResponder([](const AfxCommonDialogCall&) {
        AfxCommonDialogAnswer a;
        // Has the actual dialog shown instead of a scripted answer, so OnInitDialog runs on a real
        // window.
        a.showReal = true;
        return a;
    });
    // Starts as true, so the test also fails if the callback never runs.
    bool helpButton = true;
    AfxTestWhenModal([&](CWnd* dialog) {
        helpButton = dialog->GetWidget()->window()->windowFlags().testFlag(Qt::WindowContextHelpButtonHint);
        // DoModal returns only once the dialog is ended, so the callback must close it after
        // looking.
        static_cast<CDialog*>(dialog)->EndDialog(IDCANCEL);
    });
    CVelFileDialog dialog(TRUE, "eld", nullptr, OFN_HIDEREADONLY, "Elements|*.eld||");
    dialog.DoModal();
    EXPECT_FALSE(helpButton);
}

TEST_F(ChartColors, FileDialogFollowsTheDarkLook)
{
    AfxSetCommonDialogResponder([](const AfxCommonDialogCall&) {
        AfxCommonDialogAnswer a;
        a.showReal = true;
        return a;
    });
    struct Seen {
        COLORREF window = 0, text = 0, base = 0;
    };
    for (int look : {0, 1}) {
        // Written before the dialog opens, because OnInitDialog checks the look at that moment.
        CRegistry::Write("General", "ColorScheme", look);
        Seen seen;
        AfxTestWhenModal([&](CWnd* dialog) {
            // What the file list and the name edit draw with.
            const QPalette pal = dialog->GetWidget()->findChild<QAbstractItemView*>()->palette();
            // The colours are copied out while the dialog is open. They are taken from a child
            // view, which shows that the palette reaches the controls inside.
            seen = {AfxFromQColor(pal.color(QPalette::Window)), AfxFromQColor(pal.color(QPalette::Text)),
                    AfxFromQColor(pal.color(QPalette::Base))};
            static_cast<CDialog*>(dialog)->EndDialog(IDCANCEL);
        });
        CVelFileDialog dialog(TRUE, "eld", nullptr, OFN_HIDEREADONLY, "Elements|*.eld||");
        dialog.DoModal();
        if (look == 1) {
            EXPECT_EQ(seen.window, VEL_DIALOG_BACK);
            EXPECT_EQ(seen.text, VEL_TEXT);
            EXPECT_EQ(seen.base, VEL_FACE);
        } else {
            EXPECT_NE(seen.text, VEL_TEXT) << "the ordinary look keeps the platform's colours";
        }
    }
    // SetUp does not reset this setting, so without this line later tests would open dark dialogs.
    CRegistry::Write("General", "ColorScheme", 0);
}
