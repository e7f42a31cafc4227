/*
 * Checks the fixed-width records that hold the orbital elements of comets ('C') and minor planets
 * ('M'). Typed texts go in through BuildElementRecord, come back through ReadElementFields or the
 * chart's own parser, and are read from disk by ReadCometElement. Fields are named by control
 * number, and that number keys a field's text as well as the error reported for it. A finished
 * record is 417 bytes: 415 columns, then CR LF. BuildWith supplies the records for the first four
 * tests, so a change to the new-record defaults reaches them too.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "ChartElements.h"
#include "ElementFixture.h"
#include "ElementRecord.h"
#include "ScratchFolder.h"

namespace {

// The record built from the new-record texts with some fields replaced.
struct Built {
    bool ok;
    std::string record;
    ElementFieldError error;
};
Built BuildWith(char kind, const std::map<int, CString>& changes)
{
    // Starting from the texts of a new record gives the fields a case leaves alone values the
    // builder accepts, so a refusal can be put down to the changed field.
    std::map<int, CString> texts = ReadElementFields(MakeNewElementRecord(kind, 2024));
    texts[1020] = "TEST1";
    // The changes go in last and so win over both the defaults and the TEST1 identifier.
    for (const auto& [id, text] : changes) texts[id] = text;
    Built b{};
    // operator[] answers an id missing from the map with an empty text, so the builder may ask for
    // fields the new record did not list.
    b.ok = BuildElementRecord(kind, [&](int id) { return texts[id]; }, b.record, b.error);
    return b;
}

TEST(ElementRecord, FieldsAreWrittenIntoTheirColumns)
{
    struct Case {
        int id;
        const char* typed;
        int column;
        const char* stored;
    } cases[] = {
        {1041, "-0.5", 130, " -0.5 "},        // H: 3 integer digits, blank fill
        {1068, "5.1234567", 57, "05.123456"},  // T day: the zero pad pushes the last decimal out
        {1068, "5.5", 57, "05.5     "},
        {1069, "1", 55, "01"},
        {1008, "0.9676", 67, "0.9676    "},
        {1057, "1.0", 78, " 1.0       "},
        {1016, "2000.0", 123, "2000.0"},
        {1057, "99.99999999", 78, "99.99999999"},
        {1081, "", 51, "    "},  // empty numeric fields stay blank
        {1015, "", 204, "    "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const Built b = BuildWith('C', {{c.id, c.typed}});
        ASSERT_TRUE(b.ok) << b.error.message.GetString();
        // Compares as many bytes as stored has, so its blanks are part of the check. A day typed
        // as 5.1234567 becomes 05.1234567, ten characters for nine columns, and loses its final 7;
        // 5.5 becomes 05.5 and is filled up with five blanks.
        EXPECT_EQ(b.record.substr(size_t(c.column), std::strlen(c.stored)), c.stored);
        EXPECT_EQ(b.record.size(), 417u);
        EXPECT_EQ(b.record.substr(415), "\r\n");
    }
}

TEST(ElementRecord, BadNumbersAndRangesAreRefusedWithTheirMessage)
{
    struct Case {
        int id;
        const char* typed;
        const char* message;
    } cases[] = {
        {1008, "1e5", "正しい数値を入力してください。"},
        {1008, "+0.5", "正しい数値を入力してください。"},
        {1041, "6a", "正しい数値を入力してください。"},
        {1081, "2024.5", "正しい数値を入力してください。"},  // the year has no decimals
        {1008, "-", "正しい数値を入力してください。"},
        {1069, "13", "近日点通過時刻の月には 1 以上 13 未満の値を入力してください。"},
        {1008, "10", "離心率には 0 以上 10 未満の値を入力してください。"},
        {1057, "0", "近日点距離には 0 より大きく 100 未満の値を入力してください。"},
        {1005, "10", "βmaxには 0 より大きく 10 未満の値を入力してください。"},
    };
    // Upper limits are exclusive: 13 is already too large for the month and 10 for the
    // eccentricity. The distance excludes its lower limit 0 as well. An exponent, a plus sign or a
    // minus without digits makes the text no number at all, which has its own message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const Built b = BuildWith('C', {{c.id, c.typed}});
        EXPECT_FALSE(b.ok);
        EXPECT_EQ(b.error.controlId, c.id);
        EXPECT_STREQ(b.error.message.GetString(), c.message);
    }
}

TEST(ElementRecord, NamesAreCodePage932BytesNeverCutInsideACharacter)
{
    // 31 bytes of katakana and a letter: the 30-byte English column cannot take the last character whole.
    const Built b = BuildWith('C', {{1047, "A" + CString("アイウエオカキクケコサシスセソ")}, {1030, "ハレー彗星"}});
    ASSERT_TRUE(b.ok);
    const std::map<int, CString> back = ReadElementFields(b.record);
    EXPECT_STREQ(back.at(1047).GetString(), "Aアイウエオカキクケコサシスセ");
    EXPECT_STREQ(back.at(1030).GetString(), "ハレー彗星");
    // One letter and fourteen two-byte characters take 29 of the 30 bytes. The byte left over,
    // column 49, has to be a blank and not the first half of the fifteenth character.
    EXPECT_EQ(b.record[49], ' ');
}

TEST(ElementRecord, RecordsReadBackThroughTheChartReader)
{
    const Built comet = BuildWith('C', {{1081, "1986"}, {1069, "2"}, {1068, "9.4589"}, {1008, "0.967143"},
                                        {1057, "0.587104"}, {1047, "Halley"}, {1020, "1P"}});
    const Built planet = BuildWith('M', {{1020, "1"}, {1047, "Ceres"}, {1057, "2.55"}, {1008, "0.0785"}});
    ASSERT_TRUE(comet.ok && planet.ok);
    std::string plus = comet.record;
    // A leading '+' attaches a record to the object before it. Three records therefore give two
    // objects, the first with two records, and the minor planet is records[2].
    plus[0] = '+';
    std::string why;
    auto file = chart::ParseElementRecords(comet.record + plus + planet.record, why);
    ASSERT_TRUE(file) << why;
    EXPECT_EQ(file->dropped, "");
    ASSERT_EQ(file->objects.size(), 2u);
    EXPECT_EQ(file->objects[0].recordCount, 2);
    EXPECT_EQ(file->records[0].id, "1P");
    EXPECT_EQ(file->records[0].english, "Halley");
    EXPECT_NEAR(file->records[0].e, 0.967143, 1e-9);
    EXPECT_NEAR(file->records[0].q, 0.587104, 1e-9);
    EXPECT_TRUE(file->records[0].usable);
    EXPECT_EQ(file->records[2].kind, 'M');
}

TEST(ElementRecord, ReadingShowsFieldsAsTheEditorTakesThem)
{
    const std::map<int, CString> t = ReadElementFields(MakeNewElementRecord('C', 2031));
    EXPECT_STREQ(t.at(1081).GetString(), "2031");
    EXPECT_STREQ(t.at(1069).GetString(), "1");  // "01" shows without its zero
    EXPECT_STREQ(t.at(1068).GetString(), "1.0");
    EXPECT_STREQ(t.at(1032).GetString(), "10.0");
    EXPECT_STREQ(t.at(1015).GetString(), "");
    const std::string m = MakeNewElementRecord('M', 2031);
    EXPECT_EQ(m.substr(137, 5), " 0.23");
    EXPECT_EQ(m.substr(67, 4), " 0.0");
    EXPECT_EQ(m.substr(143, 13), std::string(13, ' '));
}

TEST(ElementRecord, DataPtrReplies)
{
    ElementDataPtr p;
    // The reply is four numbers in a fixed order, decimal and hexadecimal by turns. Blanks before
    // a number are skipped and the hex digits may be in lower case.
    ASSERT_TRUE(ParseElementDataPtr(" 12,0x1f00,10, 0xff", p));
    EXPECT_EQ(p.recordCount, 12);
    EXPECT_EQ(p.elements, 0x1f00u);
    EXPECT_EQ(p.objectCount, 10);
    EXPECT_EQ(p.firstRecords, 0xffu);
    // Refused are a stray character in front, a 0x with no digits after it, and a reply that stops
    // before the fourth number.
    for (const char* bad : {"x12,0x1,1,0x1", "12,0x1,1,0x", "12,0x1", "12,0x", ""})
        EXPECT_FALSE(ParseElementDataPtr(bad, p)) << bad;
}

TEST(ElementRecord, ShortRecordsAreCompletedAndBadOnesRefused)
{
    const auto dir = MakeScratchFolder("rec");
    const std::string full = TestRecord('C', "C1");
    std::string bytes;
    // 187, 203 and 254 columns are the shorter lengths the reader accepts besides the full 415.
    for (int columns : {187, 203, 254}) bytes += full.substr(0, size_t(columns)) + "\r\n";
    bytes += full;
    bytes += full.substr(0, 300) + "\r\n";  // not a length the reader knows
    WriteBytes(dir / "short.eld", bytes);
    std::FILE* f = std::fopen((dir / "short.eld").c_str(), "rb");
    ASSERT_TRUE(f);
    char buffer[418];
    for (int expected : {189, 205, 256, 417}) {
        // An offset of -1 reads on from where the last call stopped. The result counts the bytes
        // taken from the file, line end included: 187 columns and CR LF give 189, although the
        // buffer is filled up with blanks to 417.
        ASSERT_EQ(ReadCometElement(f, -1, buffer), expected);
        const std::string r(buffer, 417);
        EXPECT_EQ(r.substr(415), "\r\n");
        const int columns = expected - 2;
        EXPECT_EQ(r.substr(0, size_t(std::min(columns, 415))), full.substr(0, size_t(std::min(columns, 415))));
        if (columns < 415) {
            EXPECT_EQ(r.substr(size_t(columns), size_t(415 - columns)), std::string(size_t(415 - columns), ' '));
        }
    }
    EXPECT_EQ(ReadCometElement(f, -1, buffer), -1);
    // Reading at the end of the file gives 0, which callers can tell from the -1 of a line with an
    // unknown length.
    EXPECT_EQ(ReadCometElement(f, long(bytes.size()), buffer), 0);
    std::fclose(f);

    // LF alone, as the chart reads it; the file's last full record may end with the file. The buffer
    // always gets CR LF, and the count is of the bytes in the file.
    std::string lf;
    for (int columns : {187, 203, 254, 415}) lf += full.substr(0, size_t(columns)) + "\n";
    lf += full.substr(0, 415);
    WriteBytes(dir / "lf.eld", lf);
    f = std::fopen((dir / "lf.eld").c_str(), "rb");
    ASSERT_TRUE(f);
    // One byte of line end now: 187 columns give 188 and 415 give 416. The last record has no line
    // end and counts as 415.
    for (int expected : {188, 204, 255, 416, 415}) {
        ASSERT_EQ(ReadCometElement(f, -1, buffer), expected);
        EXPECT_EQ(std::string(buffer + 415, 2), "\r\n");
        const int columns = std::min(expected - 1, 415);
        EXPECT_EQ(std::string(buffer, size_t(columns)), full.substr(0, size_t(columns)));
    }
    EXPECT_EQ(ReadCometElement(f, -1, buffer), 0);
    std::fclose(f);
    char parsed[418];
    // The last argument says whether the data ends here. Without it, 415 columns lacking a line
    // end are not yet a complete record; with it, they are accepted.
    EXPECT_EQ(ParseCometElement(lf.data() + lf.size() - 415, 415, parsed, false), -1) << "more may follow";
    EXPECT_EQ(ParseCometElement(lf.data() + lf.size() - 415, 415, parsed, true), 415);
}

}  // namespace
