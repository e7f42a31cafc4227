/*
 * Tests the FITS header editor through its real controls, and the card check on its own. The
 * fixture fills the header, opens the editor modeless and then selects rows and clicks buttons as
 * a user would. The card dialog opened by New and Edit is modal, so its answer has to be arranged
 * before the click. Results are checked in the header as well as in the list, and the last test
 * writes an edited header to a file and compares it with what cfitsio reads back.
 */
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Controls.h"
#include "CtrlNotify.h"
#include "DlgEditHeader.h"
#include "FitsCardCheck.h"
#include "MsgBox.h"
#include "NightLooks.h"
#include "TestControls.h"
#include "VelImage.h"
#include "VelImageIO.h"

#define LONGLONG_TYPE
#include <fitsio.h>

namespace {

// The editor opened modeless, so a test can act on it between steps.
class CTestEditor : public CDlgEditHeader {
public:
    using CDialog::Create;
};

// Pads to the 80 columns of a FITS card, the form in which the editor stores cards. A longer text
// stays as it is.
CString Card(const char* text)
{
    CString card(text);
    while (card.GetLength() < 80) card += ' ';
    return card;
}

class EditHeaderTest : public ::testing::Test {
protected:
    // The cards go in before the window is created, so that it opens with them in its list.
    void Open(std::vector<const char*> cards)
    {
        for (const char* c : cards) editor.m_Header.Add(Card(c));
        ASSERT_TRUE(editor.Create(CDlgEditHeader::IDD, nullptr));
    }
    // The message box responder outlives a test and may hold references to its local variables, so
    // it is removed here.
    void TearDown() override
    {
        editor.DestroyWindow();
        AfxSetMessageBoxResponder(nullptr);
    }
    CListBox* List() { return dynamic_cast<CListBox*>(editor.GetDlgItem(CDlgEditHeader::kListId)); }
    bool Enabled(int id) { return editor.GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    // Setting a selection from code sends no notification to the parent. The LBN_SELCHANGE is
    // therefore sent by hand; without it the buttons would keep the state of the previous
    // selection.
    void Select(std::vector<int> rows)
    {
        List()->SetSel(-1, FALSE);
        for (int r : rows) List()->SetSel(r, TRUE);
        editor.SendMessage(WM_COMMAND, MAKEWPARAM(CDlgEditHeader::kListId, LBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(List()));
    }
    std::vector<int> Selected()
    {
        std::vector<int> rows;
        // GetSel returns a negative value on error, hence the test for greater than 0.
        for (int i = 0; i < List()->GetCount(); ++i)
            if (List()->GetSel(i) > 0) rows.push_back(i);
        return rows;
    }
    // Reads the header and not the list, so it shows what an action did to the data.
    std::vector<CString> Keys()
    {
        std::vector<CString> keys;
        for (int i = 0; i < editor.m_Header.GetCount(); ++i) keys.push_back(editor.m_Header.GetAt(i).Left(8).Trim());
        return keys;
    }
    // Answers the card dialog the next button opens: types text (when given) and presses OK.
    void AnswerCard(const char* text, CString* shown = nullptr, CString* caption = nullptr)
    {
        // The lambda runs later, once the dialog is open, so it takes copies of the pointers. What
        // they point to must live until the click that follows. The old text and caption are read
        // before the new text is typed.
        AfxTestWhenModal([=](CWnd* dialog) {
            if (shown) dialog->GetDlgItemText(CDlgEditHeaderEdit::kValueId, *shown);
            if (caption) dialog->GetWindowText(*caption);
            if (text) AfxTestSetText(dialog, CDlgEditHeaderEdit::kValueId, text);
            AfxTestClick(dialog, IDOK);
        });
    }
    CTestEditor editor;
};

// With no cards there is nothing to edit, delete or move, while New and Copy stay enabled. Adding
// a card selects it, which enables Edit.
TEST_F(EditHeaderTest, EmptyHeaderOffersOnlyNewWhichAppendsAndSelects)
{
    Open({});
    EXPECT_EQ(List()->GetCount(), 0);
    for (int id : {CDlgEditHeader::kEditId, CDlgEditHeader::kDeleteId, CDlgEditHeader::kUpId, CDlgEditHeader::kDownId})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(CDlgEditHeader::kCopyId));
    CString caption;
    AnswerCard("OBJECT  = 'M31'", nullptr, &caption);
    AfxTestClick(&editor, CDlgEditHeader::kNewId);
    EXPECT_EQ(caption, CString("ﾍｯﾀﾞ追加"));
    ASSERT_EQ(editor.m_Header.GetCount(), 1);
    EXPECT_EQ(editor.m_Header.GetAt(0), Card("OBJECT  = 'M31'"));
    EXPECT_EQ(List()->GetCount(), 1);
    EXPECT_EQ(Selected(), std::vector<int>({0}));
    EXPECT_TRUE(Enabled(CDlgEditHeader::kEditId));
}

// Finds the split line in the painted pixels for each look: a column of the first row with one
// colour from top to bottom that differs from the background. Exactly one such column is expected.
TEST_F(EditHeaderTest, TheLineAfterTheThirtiethColumnReadsOnTheRowInEveryNightStyle)
{
    // Brings the ordinary look back at the end of the test, also when an assertion leaves it
    // early.
    OrdinaryLookAfter restore;
    Open({"OBJECT  = 'M31'", "EXPTIME =                 60.0 / exposure in seconds"});
    editor.ShowWindow(SW_SHOW);
    // No selection, so the row is painted without a highlight.
    Select({});
    auto* area = qobject_cast<QAbstractScrollArea*>(List()->GetWidget());
    ASSERT_NE(area, nullptr);
    for (const TestLook& look : TestLooks()) {
        SCOPED_TRACE(look.name);
        PutLookInForce(look);
        area->viewport()->update();
        // Changing the look and repainting go through the event queue, so several rounds are run
        // before the picture is taken.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        const QImage image = area->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        CRect row;
        List()->GetItemRect(0, &row);
        // The split line: a column standing the row's whole height in one colour other than the row's.
        std::map<QRgb, int> counts;  // the row's own colour: the commonest along its top
        for (int x = row.left; x < std::min<int>(row.right, image.width()); ++x) ++counts[image.pixel(x, row.top)];
        const QRgb back =
            std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
                ->first;
        std::vector<QRgb> lines;
        for (int x = row.left; x < std::min<int>(row.right, image.width()); ++x) {
            const QRgb c = image.pixel(x, row.top);
            bool whole = c != back;
            // Checks the column downwards and stops at the first other colour, which rules out
            // text that merely touches the top of the row.
            for (int y = row.top; whole && y < row.bottom; ++y) whole = image.pixel(x, y) == c;
            // Drops the alpha byte, so the colour can be compared with a plain RGB value.
            if (whole) lines.push_back(c & 0xFFFFFF);
        }
        ASSERT_EQ(lines.size(), 1u);
        // The ordinary look must show the exact grey. The other schemes choose their own colour,
        // so there only a minimum contrast to the row is required.
        if (look.scheme < 0)
            EXPECT_EQ(lines[0], 0xC0C0C0u);
        else
            EXPECT_GE(AfxContrastRatio(lines[0], back), AFX_GRAPH_MIN_CONTRAST) << std::hex << lines[0] << " on " << back;
    }
}

// With rows 2 and 3 selected the new card takes index 2, pushes C and D down and becomes the only
// selected row.
TEST_F(EditHeaderTest, NewGoesBeforeTheFirstSelectedCard)
{
    Open({"A", "B", "C", "D"});
    Select({2, 3});
    AnswerCard("NEW     = 1");
    AfxTestClick(&editor, CDlgEditHeader::kNewId);
    EXPECT_EQ(Keys(), std::vector<CString>({"A", "B", "NEW", "C", "D"}));
    EXPECT_EQ(List()->GetCount(), 5);
    EXPECT_EQ(Selected(), std::vector<int>({2}));
}

// The card dialog shows the text without its padding, and the header gets it back at 80
// characters.
TEST_F(EditHeaderTest, EditShowsTheCardTrimmedAndStoresItPadded)
{
    Open({"OBJECT  = 'M31'", "EXPTIME = 60"});
    Select({1});
    CString shown;
    CString caption;
    AnswerCard("EXPTIME = 120.5 / seconds", &shown, &caption);
    AfxTestClick(&editor, CDlgEditHeader::kEditId);
    EXPECT_EQ(shown, CString("EXPTIME = 60"));
    EXPECT_EQ(caption, CString("ﾍｯﾀﾞ編集"));
    EXPECT_EQ(editor.m_Header.GetAt(1), Card("EXPTIME = 120.5 / seconds"));
    EXPECT_EQ(editor.m_Header.GetAt(1).GetLength(), 80);

    // 79 padded columns and an X in the last one: the final character would be lost if a full card
    // were cut or trimmed.
    const CString full = Card("COMMENT") .Left(79) + "X";  // 80 characters typed stay as they are
    AnswerCard(full);
    AfxTestClick(&editor, CDlgEditHeader::kEditId);
    EXPECT_EQ(editor.m_Header.GetAt(1), full);

    Select({0, 1});
    EXPECT_FALSE(Enabled(CDlgEditHeader::kEditId)) << "edit needs exactly one card";
}

// Moving the block at 2 to 4 up makes K1 jump from above it to below it, giving K0 K2 K3 K4 K1 K5.
// Down reverses this exactly, and the selection travels with the cards both times.
TEST_F(EditHeaderTest, UpAndDownMoveTheSelectedBlock)
{
    Open({"K0", "K1", "K2", "K3", "K4", "K5"});
    Select({2, 3, 4});
    AfxTestClick(&editor, CDlgEditHeader::kUpId);
    EXPECT_EQ(Keys(), std::vector<CString>({"K0", "K2", "K3", "K4", "K1", "K5"}));
    EXPECT_EQ(Selected(), std::vector<int>({1, 2, 3}));
    AfxTestClick(&editor, CDlgEditHeader::kDownId);
    EXPECT_EQ(Keys(), std::vector<CString>({"K0", "K1", "K2", "K3", "K4", "K5"}));
    EXPECT_EQ(Selected(), std::vector<int>({2, 3, 4}));

    // At either end of the list the button that would move the card out of it is disabled.
    Select({0});
    EXPECT_FALSE(Enabled(CDlgEditHeader::kUpId));
    EXPECT_TRUE(Enabled(CDlgEditHeader::kDownId));
    Select({5});
    EXPECT_TRUE(Enabled(CDlgEditHeader::kUpId));
    EXPECT_FALSE(Enabled(CDlgEditHeader::kDownId));
}

// The selected rows are not neighbours: once row 1 is gone, K3 stands at index 2 and no longer at
// 3. Deleting by the old indices from the top would miss it.
TEST_F(EditHeaderTest, DeleteRemovesTheSelectedCards)
{
    Open({"K0", "K1", "K2", "K3"});
    Select({1, 3});
    AfxTestClick(&editor, CDlgEditHeader::kDeleteId);
    EXPECT_EQ(Keys(), std::vector<CString>({"K0", "K2"}));
    EXPECT_EQ(List()->GetCount(), 2);
    Select({0, 1});
    AfxTestClick(&editor, CDlgEditHeader::kDeleteId);
    EXPECT_EQ(editor.m_Header.GetCount(), 0);
    EXPECT_EQ(List()->GetCount(), 0);
    EXPECT_FALSE(Enabled(CDlgEditHeader::kDeleteId));
}

// The clipboard gets the padded cards, and the last line ends in CR LF too.
TEST_F(EditHeaderTest, CopyGivesOneLinePerCard)
{
    Open({"K0", "K1", "K2"});
    AfxTestClick(&editor, CDlgEditHeader::kCopyId);
    const QString text = QApplication::clipboard()->text();
    EXPECT_EQ(text, QString::fromUtf8((Card("K0") + "\r\n" + Card("K1") + "\r\n" + Card("K2") + "\r\n").GetString()));
}

// The missing closing quote must bring up one message, answered by the responder, and leave the
// card dialog open. The dialog is then cancelled from the same lambda; otherwise the modal call
// would not return and the test would hang.
TEST_F(EditHeaderTest, AnInvalidCardIsRefusedAndTheDialogStaysOpen)
{
    Open({"OBJECT  = 'M31'"});
    Select({0});
    std::vector<CString> messages;
    AfxSetMessageBoxResponder([&](const AfxMessageBoxCall& call) {
        messages.push_back(call.text);
        return IDOK;
    });
    bool stillOpen = false;
    AfxTestWhenModal([&](CWnd* dialog) {
        AfxTestSetText(dialog, CDlgEditHeaderEdit::kValueId, "OBJECT  = 'M31");
        AfxTestClick(dialog, IDOK);
        stillOpen = dialog->IsWindowVisible() != FALSE;
        AfxTestClick(dialog, IDCANCEL);
    });
    AfxTestClick(&editor, CDlgEditHeader::kEditId);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].Find("OBJECT  = 'M31"), -1) << "the message shows the card";
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(editor.m_Header.GetAt(0), Card("OBJECT  = 'M31'")) << "nothing changed";
}

// Pairs of cards and the expected fault, valid forms first. The refused ones cover the quote,
// value, keyword, indicator and character faults.
TEST(FitsCardCheckTest, RefusesWhatIsNotValidFits)
{
    struct Case {
        const char* card;
        FitsCardFault fault;
    };
    const Case cases[] = {
        {"OBJECT  = 'M31'           / target", FitsCardFault::None},
        {"OBJECT  = 'O''Neil'", FitsCardFault::None},
        {"EXPTIME =               1.5E+2", FitsCardFault::None},
        {"EXPTIME = 3.0D-1", FitsCardFault::None},
        {"BITPIX  = -32", FitsCardFault::None},
        {"SIMPLE  =                    T", FitsCardFault::None},
        {"CVAL    = (1.0, -2)", FitsCardFault::None},
        {"UNDEF   =                      / no value", FitsCardFault::None},
        {"DATE-OBS= '2026-01-12T13:45:10'", FitsCardFault::None},
        {"COMMENT anything = 'goes' here", FitsCardFault::None},
        {"HISTORY = not a value", FitsCardFault::None},
        {"", FitsCardFault::None},
        {"OBJECT  = 'M31", FitsCardFault::UnclosedQuote},
        {"OBJECT  = 'M31' trailing", FitsCardFault::Value},
        {"OBJECT  = M31", FitsCardFault::Value},
        {"EXPTIME = 1.5E", FitsCardFault::Value},
        {"object  = 'M31'", FitsCardFault::Keyword},
        {"OB JECT = 'M31'", FitsCardFault::Keyword},
        {" OBJECT = 'M31'", FitsCardFault::Keyword},
        {"OBJECTNAME= 'M31'", FitsCardFault::Keyword},
        {"OBJ.    = 1", FitsCardFault::Keyword},
        {"EXPTIME =120", FitsCardFault::ValueIndicator},
        {"OBJECT  =' M31'", FitsCardFault::ValueIndicator},
        {"OBJECT  = 'ｱﾝﾄﾞﾛﾒﾀﾞ'", FitsCardFault::Character},
        {"OBJECT  = 'tab\there'", FitsCardFault::Character},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckFitsCard(c.card), c.fault) << c.card;
    // 81 letters are all valid keyword characters and also run past column 8, yet the length is
    // what gets reported because it is checked first.
    EXPECT_EQ(CheckFitsCard(std::string(81, 'A').c_str()), FitsCardFault::Length);
}

// The cards of the first HDU as cfitsio reads them, without those the data decides.
std::vector<CString> CfitsioCards(const std::string& path)
{
    // Stays empty when the file cannot be opened, so the comparison in the test fails instead of
    // crashing.
    std::vector<CString> cards;
    fitsfile* f = nullptr;
    int status = 0;
    if (fits_open_file(&f, path.c_str(), READONLY, &status)) return cards;
    int count = 0;
    fits_get_hdrspace(f, &count, nullptr, &status);
    // cfitsio counts header records from 1, and the count does not include the END card.
    for (int i = 1; i <= count; ++i) {
        char card[FLEN_CARD] = {};
        fits_read_record(f, i, card, &status);
        CString text(card);
        const CString key = text.Left(8).Trim();
        // These cards are left out because the writer derives them from the image, not from the
        // edited header.
        if (key == "SIMPLE" || key == "BITPIX" || key.Left(5) == "NAXIS" || key == "EXTEND" || key == "BSCALE" ||
            key == "BZERO")
            continue;
        while (text.GetLength() < 80) text += ' ';
        cards.push_back(text);
    }
    fits_close_file(f, &status);
    return cards;
}

// Uses all the editing steps in one run. After the edit, Up puts COMMENT before OBSERVER, New puts
// FILTER first, and OBSERVER has then moved to index 4, where it is deleted. With nothing selected
// the HISTORY card goes to the end, which leaves five cards.
TEST_F(EditHeaderTest, EditedHeaderSavedReadsBackTheSameThroughCfitsio)
{
    Open({"OBJECT  = 'M31     '           / target", "EXPTIME =                 60.0", "OBSERVER= 'K. Ito'",
          "COMMENT first note"});
    Select({1});
    AnswerCard("EXPTIME =                120.0 / seconds");
    AfxTestClick(&editor, CDlgEditHeader::kEditId);
    Select({3});
    AfxTestClick(&editor, CDlgEditHeader::kUpId);  // the note before OBSERVER
    Select({0});
    AnswerCard("FILTER  = 'Ha      '");
    AfxTestClick(&editor, CDlgEditHeader::kNewId);  // first
    Select({4});
    AfxTestClick(&editor, CDlgEditHeader::kDeleteId);  // OBSERVER
    Select({});
    AnswerCard("HISTORY edited by hand");
    AfxTestClick(&editor, CDlgEditHeader::kNewId);  // last
    AfxTestClick(&editor, IDOK);

    // A small single-plane image of real numbers is enough to carry the header into a file.
    CVelImage image(-32, 4, 3, 1, 1.0, 0.0, 1, nullptr, nullptr);
    image.GetFitsHeader() = editor.m_Header;
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/edited.fts";
    ASSERT_EQ(CVelImageIO::WriteImageFile(&image, path.c_str(), FALSE), 1);

    // The expected cards come from the editor's own header, so the comparison covers order, text
    // and padding after the way through the file.
    std::vector<CString> expected;
    for (int i = 0; i < editor.m_Header.GetCount(); ++i) expected.push_back(editor.m_Header.GetAt(i));
    ASSERT_EQ(expected.size(), 5u);
    EXPECT_EQ(expected[0].Left(6), CString("FILTER"));
    EXPECT_EQ(CfitsioCards(path), expected);
}

}  // namespace
