/*
 * Checks how typed text becomes a number and how a number becomes text again. The first tests call
 * the plain text and rounding functions directly; the fixture then runs the DDX functions against
 * edit controls of a real dialog, where saving moves text into the variable and loading moves the
 * variable into the text. The first exchange with a control differs from later ones because it
 * sets up the field, so most fixture tests load once before they type. The last test covers the
 * check for unfinished input.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Controls.h"
#include "DialogTemplates.h"
#include "Dialog.h"
#include "NumericDDX.h"
#include "ui_DdxTestDlg.h"

constexpr UINT IDD_DDXTEST = 9901;
AFX_DIALOG_TEMPLATE(IDD_DDXTEST, DdxTestDlg)

namespace {

// The filter edits its text in place, so a literal is copied into a writable buffer first. Inputs
// must stay below 64 characters including the terminator.
std::string Filter(const char* in, BOOL point, BOOL sign, BOOL* changed = nullptr)
{
    char buffer[64];
    std::strcpy(buffer, in);
    const BOOL c = FilterNumericText(buffer, point, sign);
    if (changed) *changed = c;
    return buffer;
}

// A sign stays only at the front and only where signs are allowed, and the first point stays only
// where points are allowed, so "1.2.3" gives "1.23" and "1.5" without points gives "15". A leading
// zero before another digit goes, but just one per call: "007" becomes "07". The flag tells
// whether anything was dropped.
TEST(NumericText, FilterKeepsWhatANumberMayHold)
{
    struct Case {
        const char* in;
        BOOL point, sign;
        const char* out;
        BOOL changed;
    } cases[] = {
        {"1a2", FALSE, FALSE, "12", TRUE},     {"-5", FALSE, FALSE, "5", TRUE},
        {"-5", FALSE, TRUE, "-5", FALSE},      {"007", FALSE, FALSE, "07", TRUE},
        {"00.5", TRUE, FALSE, "0.5", TRUE},    {"1.2.3", TRUE, FALSE, "1.23", TRUE},
        {"1.5", FALSE, FALSE, "15", TRUE},     {".5.", TRUE, FALSE, ".5", TRUE},
        {"-", FALSE, TRUE, "-", FALSE},        {"x", FALSE, TRUE, "", TRUE},
        {"", TRUE, TRUE, "", FALSE},           {"2-3+", TRUE, TRUE, "23", TRUE},
        {"+0", TRUE, TRUE, "+0", FALSE},       {"0", FALSE, FALSE, "0", FALSE},
    };
    for (const Case& c : cases) {
        BOOL changed = -1;
        EXPECT_EQ(Filter(c.in, c.point, c.sign, &changed), c.out) << c.in;
        EXPECT_EQ(changed, c.changed) << c.in;
    }
}

TEST(NumericText, StripZeroAndStepDecimals)
{
    // Zeros are removed only behind a point, and the point goes with them when nothing is left
    // after it; the zeros of "100" belong to the number.
    EXPECT_EQ(StripZero(CString("1.500000")), CString("1.5"));
    EXPECT_EQ(StripZero(CString("2.000000")), CString("2"));
    EXPECT_EQ(StripZero(CString("100")), CString("100"));
    EXPECT_EQ(StripZero(CString("-0.250")), CString("-0.25"));

    // The number of decimals follows the power of ten of the step, not the digits needed to write
    // it: 0.05 gives 1, and 1/1024, about 0.00098, gives 3. Steps of 1 and more give 0.
    struct Step {
        double step;
        int decimals;
    } steps[] = {{1, 0}, {10, 0}, {0.1, 1}, {0.05, 1}, {0.01, 2}, {1.0 / 1024, 3}};
    for (const Step& s : steps) EXPECT_EQ(CFltPtrCtrl::Decimals(s.step), s.decimals) << s.step;

    CFltPtrCtrl ctrl;
    EXPECT_EQ(ctrl.Str(3.14159, 0.01), CString("3.14"));
    // V goes down to a multiple of the last decimal, also below zero: -1.234 is -123.4 hundredths
    // and becomes -124, not -123. With three decimals 0.12345 becomes 0.123.
    EXPECT_DOUBLE_EQ(ctrl.V(-1.234, 0.01), -1.24);
    EXPECT_DOUBLE_EQ(ctrl.V(0.12345, 1.0 / 1024), 0.123);
    CFltPtrCtrl copy(ctrl);
    EXPECT_EQ(copy.Str(2.0, 1.0), CString("2"));
}

// Each test gets a newly created dialog, so its edit controls have not yet been through an
// exchange.
class NumericExchange : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dlg.Create(IDD_DDXTEST, nullptr)); }
    void TearDown() override { m_dlg.DestroyWindow(); }
    CEdit* Edit(int id) { return dynamic_cast<CEdit*>(m_dlg.GetDlgItem(id)); }
    CString Text(int id)
    {
        CString t;
        Edit(id)->GetWindowText(t);
        return t;
    }
    // TRUE is the direction from control to variable, FALSE the one from variable to control.
    CDataExchange Save() { return CDataExchange(&m_dlg, TRUE); }
    CDataExchange Load() { return CDataExchange(&m_dlg, FALSE); }

    CDialog m_dlg{IDD_DDXTEST, nullptr};
};

// Even when saving, the first exchange sets the field up instead of reading it: the limit of 7
// characters is set, the text becomes "0", and both the typed 42 and the variable's 5 are lost.
TEST_F(NumericExchange, FirstExchangeSetsLimitAndZero)
{
    Edit(1000)->SetWindowText("42");
    int value = 5;
    CDataExchange dx = Save();
    DDX_Int(&dx, 1000, value, FALSE, 7);
    EXPECT_EQ(Edit(1000)->GetLimitText(), 7u);
    EXPECT_EQ(Text(1000), CString("0"));
    EXPECT_EQ(value, 0);
}

TEST_F(NumericExchange, SavingFiltersTheTextAndKeepsTheCaret)
{
    int value = 0;
    // This load uses up the first exchange. Without it the save below would reset the field to 0
    // and the typed text would never be filtered.
    CDataExchange first = Load();
    DDX_Int(&first, 1000, value, FALSE, 7);
    Edit(1000)->SetWindowText("1a2");
    // The caret stands behind the letter that is removed. Rewriting the text must not send it back
    // to the start, or typing would go on in the wrong place; position 2 is the end of "12".
    Edit(1000)->SetSel(2, 2);
    CDataExchange dx = Save();
    DDX_Int(&dx, 1000, value, FALSE, 7);
    EXPECT_EQ(value, 12);
    EXPECT_EQ(Text(1000), CString("12"));
    int start = -1, end = -1;
    Edit(1000)->GetSel(start, end);
    EXPECT_EQ(start, 2);

    Edit(1000)->SetWindowText("-5");
    DDX_Int(&dx, 1000, value, FALSE, 7);
    EXPECT_EQ(value, 5);

    UINT u = 0;
    Edit(1000)->SetWindowText("007");
    DDX_Uint(&dx, 1000, u, 7);
    EXPECT_EQ(u, 7u);
    // The text keeps one zero because a single pass removes one, while the value is already 7.
    EXPECT_EQ(Text(1000), CString("07"));
}

// Loading compares numbers, not texts. "2.50" already reads as 2.5 and stays as typed, but "3"
// differs and is replaced by "2.5".
TEST_F(NumericExchange, LoadingWritesOnlyWhenTheValueDiffers)
{
    double d = 0;
    CDataExchange first = Load();
    DDX_Double(&first, 1001, d, TRUE, 7);
    Edit(1001)->SetWindowText("2.50");
    d = 2.5;
    CDataExchange dx = Load();
    DDX_Double(&dx, 1001, d, TRUE, 7);
    EXPECT_EQ(Text(1001), CString("2.50"));
    Edit(1001)->SetWindowText("3");
    DDX_Double(&dx, 1001, d, TRUE, 7);
    EXPECT_EQ(Text(1001), CString("2.5"));

    // Loading can change the variable as well: -3 for a field without negatives leaves 0 in both
    // the variable and the text.
    int negative = -3;
    DDX_Int(&dx, 1000, negative, FALSE, 7);
    EXPECT_EQ(negative, 0);
    EXPECT_EQ(Text(1000), CString("0"));

    // A lone minus in a field with negatives stays and reads as 0.
    Edit(1001)->SetWindowText("-");
    CDataExchange save = Save();
    DDX_Double(&save, 1001, d, TRUE, 7);
    EXPECT_EQ(Text(1001), CString("-"));
    EXPECT_EQ(d, 0.0);

    // The same control is now read without negatives. The second point is filtered out, so "1.2.3"
    // is stored as 1.23.
    Edit(1001)->SetWindowText("1.2.3");
    DDX_Double(&save, 1001, d, FALSE, 7);
    EXPECT_DOUBLE_EQ(d, 1.23);
}

// The format decides the text, so 1/3 is written as "0.333". When saving, the minus is kept
// although the call has no argument for allowing signs.
TEST_F(NumericExchange, FormattedRealsAreNotFiltered)
{
    double d = 1.0 / 3;
    CDataExchange load = Load();
    DDX_DoubleFmt(&load, 1002, d, "%.3f", 10);
    EXPECT_EQ(Text(1002), CString("0.333"));
    Edit(1002)->SetWindowText("-4.5");
    CDataExchange save = Save();
    DDX_DoubleFmt(&save, 1002, d, "%.3f", 10);
    EXPECT_DOUBLE_EQ(d, -4.5);
}

}  // namespace

// What a field that keeps its range while it is typed in leaves as typed: the beginnings of numbers in its
// range, each key of a value in range typed one at a time, and nothing that no key can bring back.
TEST(NumericDDX, TextsThatCanStillBecomeANumberInRange)
{
    // More digits must be able to bring the text into the range. "0.00" can grow to at most
    // 0.00999..., below 0.01, so it fails, while "0.0" can still become 0.01. For 1999 to 2100,
    // "202" can become 2020 but no number starting with 3 fits. A lone minus passes for integers
    // from 0, since -0 is in range, but fails from 0.01. An integer field takes no point, and a
    // range whose low end is above its high end is never reached.
    const struct {
        const char* text;
        double low, high;
        bool integer, reaches;
    } cases[] = {
        {"", 0.01, 600, false, true},      {"0", 0.01, 600, false, true},    {"0.", 0.01, 600, false, true},
        {"0.0", 0.01, 600, false, true},   {"0.02", 0.01, 600, false, true}, {"0.00", 0.01, 600, false, false},
        {"0.000", 0.01, 600, false, false}, {"601", 0.01, 600, false, false}, {"7000", 0.01, 600, false, false},
        {"6", 0.01, 600, false, true},     {"60", 0.01, 600, false, true},   {"600.", 0.01, 600, false, true},
        {"600.5", 0.01, 600, false, false}, {"-", 0.01, 600, false, false},  {"-0", 0.01, 600, false, false},
        {".", 0.01, 600, false, true},     {".5", 0.1, 3600, false, true},   {"0.0", 0.1, 10, false, false},
        {"0", 1, 12, true, true},          {"09", 1, 12, true, true},        {"0.", 1, 12, true, false},
        {"13", 1, 12, true, false},        {"1", 1, 12, true, true},         {"2", 1999, 2100, true, true},
        {"20", 1999, 2100, true, true},    {"202", 1999, 2100, true, true},  {"3", 1999, 2100, true, false},
        {"-", -50, 30, true, true},        {"-5", -50, 30, true, true},      {"-55", -50, 30, true, false},
        {"-60", -50, 30, true, false},      {"+", -50, 30, true, true},       {"3", -50, 30, true, true},
        {"35", -50, 30, true, false},      {"-", 0, 4095, true, true},       {"-3", 0, 4095, true, false},
        {"5000", 0, 4095, true, false},    {"40", 0, 4095, true, true},      {"a", 0, 10, false, false},
        {"1e3", 0, 10000, false, false},   {" 0.5 ", 0.1, 10, false, true},  {"5", 10, 0, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumericTextCanReach(c.text, c.low, c.high, c.integer), c.reaches)
            << "'" << c.text << "' in " << c.low << " .. " << c.high;
}
