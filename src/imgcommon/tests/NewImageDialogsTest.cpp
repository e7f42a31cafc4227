/*
 * Drives dialogs for new images, matching, pens and colours through their modal calls, then checks
 * what they showed, what their members hold and what was stored. A test first sets members and
 * hands over a step; DoModal opens the dialog, the step types, clicks and spins by control id, and
 * its last click closes the dialog. Only after that can the members be checked. The fixture
 * provides the titles already in use and collects the message texts, while the colour dialog is
 * answered by a responder instead of a user. Some tests pass settings from one dialog to the next
 * through the registry.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "CommonDialogs.h"
#include "DlgCreateNew.h"
#include "DlgMatching.h"
#include "DlgNewImage.h"
#include "DlgPicColor.h"
#include "DlgSetPen.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "Document.h"
#include "Keys.h"
#include "MsgBox.h"
#include "Registry.h"
#include "TestControls.h"

namespace {

class CTitledDoc : public CDocument {
    DECLARE_DYNCREATE(CTitledDoc)
};
IMPLEMENT_DYNCREATE(CTitledDoc, CDocument)

// Image windows by title (documents of the first template without frames), and every message box.
class NewImageDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        tmpl = new CMultiDocTemplate(0, RUNTIME_CLASS(CTitledDoc), nullptr, nullptr);
        AfxGetDocManager().AddDocTemplate(tmpl);
        // Message boxes are answered with OK at once, so a refusal inside a modal step cannot wait
        // for a user. The texts pile up in boxes in the order shown, which lets a test check the
        // order of the refusals too.
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text);
            return IDOK;
        });
    }
    // The responders and key states are global and outlive a test. The message responder also
    // holds this fixture's pointer, so it has to go before the fixture does. The documents are
    // deleted while their template still exists.
    void TearDown() override
    {
        AfxSetMessageBoxResponder({});
        AfxSetCommonDialogResponder({});
        AfxTestClearKeyStates();
        for (CDocument* doc : docs) delete doc;
        AfxGetDocManager().RemoveAllTemplates();
    }
    // Makes a title count as taken: the document belongs to the registered template, and the
    // dialogs compare new titles with it. The fixture keeps the pointer and deletes the document
    // in TearDown.
    void OpenWindow(const char* title)
    {
        auto* doc = tmpl->CreateNewDocument();
        doc->SetTitle(title);
        docs.push_back(doc);
    }
    // Runs dialog modal; step acts on it and presses its buttons.
    static INT_PTR Run(CDialog& dialog, std::function<void(CWnd*)> step)
    {
        // The step is registered before DoModal because that call returns only once the dialog has
        // been closed, and its result is the id of the button that closed it.
        AfxTestWhenModal(std::move(step));
        return dialog.DoModal();
    }
    static CString Text(CWnd* dialog, int id)
    {
        CString text;
        dialog->GetDlgItemText(id, text);
        return text;
    }
    static bool Enabled(CWnd* dialog, int id) { return dialog->GetDlgItem(id)->IsWindowEnabled() != FALSE; }

    CMultiDocTemplate* tmpl = nullptr;
    std::vector<CDocument*> docs;
    std::vector<CString> boxes;
};

TEST_F(NewImageDialogs, CreateNewHoldsSizesAndRefusesTakenTitlesThenEmptySizes)
{
    OpenWindow("M42.fts");
    struct Shown { int width, height; const char* w, *h; };
    // Sizes are brought into 1 to 10,000 when the dialog opens: a width of 0 shows as 1 and a
    // height of 20,000 as 10,000, while 640 x 480 shows unchanged.
    for (const Shown& s : {Shown{0, 20000, "1", "10000"}, Shown{640, 480, "640", "480"}}) {
        CDlgCreateNew dialog;
        dialog.m_nWidth = s.width;
        dialog.m_nHeight = s.height;
        dialog.m_bColor = TRUE;
        Run(dialog, [&](CWnd* wnd) {
            EXPECT_EQ(Text(wnd, 1028), CString(s.w));
            EXPECT_EQ(Text(wnd, 1029), CString(s.h));
            EXPECT_TRUE(wnd->IsDlgButtonChecked(1026));
            AfxTestClick(wnd, IDCANCEL);
        });
    }

    CDlgCreateNew dialog;
    // Three OK clicks follow. The first meets both a taken title and a height of 0 and reports the
    // title alone, the second has a free title and reports the size, and the third passes with a
    // height of 300.
    dialog.m_strTitle = "m42.FTS";  // taken, in other letter case
    dialog.m_nWidth = 640;
    const INT_PTR result = Run(dialog, [&](CWnd* wnd) {
        AfxTestSetText(wnd, 1029, "0");
        AfxTestClick(wnd, IDOK);  // the title is checked first
        AfxTestSetText(wnd, 1046, "M43.fts");
        AfxTestClick(wnd, IDOK);
        AfxTestSetText(wnd, 1029, "300");
        // 1026 is the button checked while m_bColor is TRUE; choosing 1027 instead leaves m_bColor
        // FALSE after OK.
        AfxTestClick(wnd, 1027);
        AfxTestClick(wnd, IDOK);
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(boxes, (std::vector<CString>{"既に指定されたタイトルのウィンドウが存在します。",
                                           "サイズの幅および高さには、ともに０より大きな値を入力してください。"}));
    EXPECT_EQ(dialog.m_strTitle, CString("M43.fts"));
    EXPECT_EQ(dialog.m_nWidth, 640);
    EXPECT_EQ(dialog.m_nHeight, 300);
    EXPECT_FALSE(dialog.m_bColor);
}

TEST_F(NewImageDialogs, NewImageRefusesATakenTitleButTheSizedOneChecksOnlyTheSize)
{
    OpenWindow("M42.fts");
    CDlgNewImage plain;
    plain.m_strNewTitle = "M42.fts";
    plain.m_strCaption = "2Dｸﾞﾗﾌを画像化";
    CString caption;
    const INT_PTR first = Run(plain, [&](CWnd* wnd) {
        // The caption is read inside the step, while the window still exists, and compared after
        // the modal call.
        wnd->GetWindowText(caption);
        AfxTestClick(wnd, IDOK);
        AfxTestSetText(wnd, 1440, "M42-1.fts");
        AfxTestClick(wnd, IDOK);
    });
    EXPECT_EQ(first, IDOK);
    EXPECT_EQ(caption, CString("2Dｸﾞﾗﾌを画像化"));
    EXPECT_EQ(boxes, std::vector<CString>{"タイトルが重複しています"});
    EXPECT_EQ(plain.m_strNewTitle, CString("M42-1.fts"));

    // The texts collected from the first dialog would otherwise count against the second.
    boxes.clear();
    // This variant lets a title pass that the plain dialog refuses, so a caller that needs a
    // unique title cannot rely on it for the check.
    CDlgNewImageWithSize sized;
    sized.m_strNewTitle = "M42.fts";  // taken, and accepted
    const INT_PTR second = Run(sized, [&](CWnd* wnd) {
        AfxTestClick(wnd, IDOK);  // 0 x 0
        AfxTestSetText(wnd, 1441, "9999");
        AfxTestSpin(wnd, 1442, 1);  // the up arrow adds
        AfxTestSpin(wnd, 1442, 1);  // held at 10,000
        EXPECT_EQ(Text(wnd, 1441), CString("10000"));
        AfxTestSpin(wnd, 1444, -1);  // down from 0 stays 0
        EXPECT_EQ(Text(wnd, 1443), CString("0"));
        AfxTestSpin(wnd, 1444, 1);
        AfxTestClick(wnd, IDOK);
    });
    EXPECT_EQ(second, IDOK);
    EXPECT_EQ(boxes, std::vector<CString>{"０より大きい値を指定してください。"});
    // OK takes the size from the texts the spins left behind: 9999 went up once to 10,000 and
    // stayed there, and the height went from 0 to 1.
    EXPECT_EQ(sized.m_nWidth, 10000);
    EXPECT_EQ(sized.m_nHeight, 1);
    EXPECT_EQ(sized.m_strNewTitle, CString("M42.fts"));
}

// The first dialog must find no stored Active value, or it would not open with the active window
// chosen. The second then depends on what the first one's OK stored.
TEST_F(NewImageDialogs, NewImageOrActiveEnablesTheTitleForANewImageAndKeepsTheChoice)
{
    OpenWindow("M42-RGB.fts");
    CDlgNewImageOrActive dialog;
    dialog.m_strNewTitle = "M42-RGB.fts";
    dialog.m_strCaptionPrefix = "RGB合成";
    CString caption;
    const INT_PTR result = Run(dialog, [&](CWnd* wnd) {
        wnd->GetWindowText(caption);
        EXPECT_TRUE(wnd->IsDlgButtonChecked(1466));  // nothing stored yet: the active window
        EXPECT_FALSE(Enabled(wnd, 1440));
        EXPECT_FALSE(Enabled(wnd, 1468));
        // Choosing a new image enables the title field 1440 and control 1468, which have no use
        // while the active window is the target. The title is then checked as in the plain dialog.
        AfxTestClick(wnd, 1467);
        EXPECT_TRUE(Enabled(wnd, 1440));
        EXPECT_TRUE(Enabled(wnd, 1468));
        AfxTestClick(wnd, IDOK);  // the title is taken
        AfxTestSetText(wnd, 1440, "M42-RGB1.fts");
        AfxTestClick(wnd, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(caption, CString("RGB合成 : 合成する画像"));
    EXPECT_EQ(boxes, std::vector<CString>{"タイトルが重複しています"});
    // The choice counts from 0 at button 1466, so 1467 gives 1, and the same number is written to
    // the registry.
    EXPECT_EQ(dialog.m_nChoice, 1);
    EXPECT_EQ(CRegistry::Read("DlgNewImageOrActive", "Active", 0), 1);

    CDlgNewImageOrActive again;  // the stored choice comes back
    Run(again, [&](CWnd* wnd) {
        EXPECT_TRUE(wnd->IsDlgButtonChecked(1467));
        EXPECT_TRUE(Enabled(wnd, 1440));
        AfxTestClick(wnd, IDCANCEL);
    });
}

TEST_F(NewImageDialogs, SpinsStepAndStopAtTheirLimits)
{
    CDlgMatching matching;
    // 2995 lies less than one Shift step below the limit: 2995 + 10 would be 3005 and is cut to
    // 3000. At the other end 15 goes to 5, and 5 - 10 is cut to 0.
    matching.m_nMaxGap = 2995;
    Run(matching, [&](CWnd* wnd) {
        AfxTestSetKeyState(VK_SHIFT, TRUE);
        AfxTestSpin(wnd, 1461, 1);  // Shift and up: +10, held at 3,000
        EXPECT_EQ(Text(wnd, 1460), CString("3000"));
        AfxTestSetText(wnd, 1460, "15");
        AfxTestSpin(wnd, 1461, -1);
        EXPECT_EQ(Text(wnd, 1460), CString("5"));
        AfxTestSpin(wnd, 1461, -1);
        EXPECT_EQ(Text(wnd, 1460), CString("0"));
        // Without Shift the same spin moves by 1, so the field ends at 1, which OK then stores.
        AfxTestSetKeyState(VK_SHIFT, FALSE);
        AfxTestSpin(wnd, 1461, 1);
        EXPECT_EQ(Text(wnd, 1460), CString("1"));
        AfxTestClick(wnd, IDOK);
    });
    EXPECT_EQ(matching.m_nMaxGap, 1);

    CDlgSetPen pen;
    // Type 2 is the one that enables the strength field 1398, as the next test shows.
    pen.m_nType = 2;
    pen.m_nMeanSize = 0;
    pen.m_nMedianSize = 0;
    pen.m_dStrength = 1.85;
    Run(pen, [&](CWnd* wnd) {
        // Three steps of 0.1 from 1.85 would pass 2 and are held there; three down from 0.15 would
        // go below 0 and stop at 0. One more step up gives the 0.1 that OK stores.
        for (int i = 0; i < 3; ++i) AfxTestSpin(wnd, 1399, 1);
        EXPECT_EQ(Text(wnd, 1398), CString("2"));
        AfxTestSetText(wnd, 1398, "0.15");
        for (int i = 0; i < 3; ++i) AfxTestSpin(wnd, 1399, -1);
        EXPECT_EQ(Text(wnd, 1398), CString("0"));
        AfxTestSpin(wnd, 1399, 1);
        AfxTestClick(wnd, IDOK);
    });
    EXPECT_DOUBLE_EQ(pen.m_dStrength, 0.1);
}

TEST_F(NewImageDialogs, PenEnablesTheSettingsOfItsType)
{
    struct Case { int type; bool mean, median; };
    const Case cases[] = {{0, false, false}, {1, false, false}, {2, true, false}, {3, false, true}};
    CDlgSetPen pen;
    pen.m_nType = 0;
    Run(pen, [&](CWnd* wnd) {
        for (const Case& c : cases) {
            // The type buttons have consecutive ids from 1394, so type 2 is button 1396. All four
            // are clicked in one open dialog, which also shows that fields enabled for one type
            // are disabled again by the next.
            AfxTestClick(wnd, 1394 + c.type);
            for (int id : {1398, 1399, 1400, 1402, 1403, 1405}) EXPECT_EQ(Enabled(wnd, id), c.mean) << c.type << " " << id;
            for (int id : {1406, 1407, 1409}) EXPECT_EQ(Enabled(wnd, id), c.median) << c.type << " " << id;
        }
        AfxTestClick(wnd, IDOK);
    });
    // The last button clicked was that of type 3, and OK stores it.
    EXPECT_EQ(pen.m_nType, 3);
}

TEST_F(NewImageDialogs, CustomColoursComeBackAfterOkButNotAfterCancel)
{
    // These two names do not follow the alphabet: 12 ends in N and 13 in M. They are the registry
    // names of the colours, so putting them in order would make stored colours come back in each
    // other's place.
    EXPECT_EQ(CDlgPicColor::CustomColorName(12), CString("CustomColorN"));
    EXPECT_EQ(CDlgPicColor::CustomColorName(13), CString("CustomColorM"));
    CDlgPicColor fresh;
    // A colour without a stored value starts out white, so this needs a registry in which colour 5
    // was never set.
    EXPECT_EQ(fresh.m_CustomColors[5], RGB(255, 255, 255));

    std::vector<COLORREF> offered;
    auto answer = [&](bool ok, COLORREF colour12) {
        // The responder runs later, during DoModal, when the parameters of answer are gone; ok and
        // colour12 are therefore copied into it.
        AfxSetCommonDialogResponder([&, ok, colour12](const AfxCommonDialogCall& call) {
            offered.clear();
            AfxCommonDialogAnswer a;
            a.ok = ok;
            a.color = call.color;
            a.customColors.assign(16, RGB(255, 255, 255));
            a.customColors[12] = colour12;
            return a;
        });
    };
    answer(true, RGB(10, 20, 30));
    CDlgPicColor first(RGB(1, 2, 3));
    EXPECT_EQ(first.DoModal(), IDOK);
    // The cancelled dialog also hands back a changed colour 12. It must be dropped, so the third
    // dialog still finds RGB(10, 20, 30) and not RGB(90, 90, 90).
    answer(false, RGB(90, 90, 90));
    CDlgPicColor second;
    EXPECT_EQ(second.m_CustomColors[12], RGB(10, 20, 30));
    EXPECT_EQ(second.DoModal(), IDCANCEL);
    CDlgPicColor third;
    EXPECT_EQ(third.m_CustomColors[12], RGB(10, 20, 30));
    COLORREF stored = 0;
    CRegistry::Read("Color", "CustomColorN", COLORREF(0), &stored);
    EXPECT_EQ(stored, RGB(10, 20, 30));
}

}  // namespace
