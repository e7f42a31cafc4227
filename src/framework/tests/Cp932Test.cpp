#include <gtest/gtest.h>

#include <string>

#include "Cp932.h"

TEST(Cp932, LengthsAndBytes)
{
    struct Case { const char* utf8; const char* cp932; int length; };
    const Case cases[] = {
        {"", "", 0},
        {"ﾟ", "\xDF", 1},
        {"度", "\x93\x78", 2},
        {"%7.3fﾟ", "%7.3f\xDF", 6},
        {"ﾍｯﾀﾞ追加", "\xCD\xAF\xC0\xDE\x92\xC7\x89\xC1", 8},
        {"C:\\data\\ｶﾒﾗ", "C:\\data\\\xB6\xD2\xD7", 11},  // 0x5C is a backslash, never a yen sign
        {"〜", "\x81\x60", 2},   // wave dash
        {"～", "\x81\x60", 2},   // full-width tilde, the same byte pair
        {"－", "\x81\x7C", 2},
        {"é😀x", "??x", 3},     // characters the code page lacks
        {"a\xE5z", "a?z", 3},   // a malformed UTF-8 byte
        {"ab\xE5\xBA", "ab?", 3},  // a sequence cut at the end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AfxToCp932(c.utf8), std::string(c.cp932)) << c.utf8;
        EXPECT_EQ(AfxCp932Length(c.utf8), c.length) << c.utf8;
    }
}

TEST(Cp932, ReadsBytesBack)
{
    struct Case { std::string cp932; const char* utf8; };
    const Case cases[] = {
        {"\xDF", "ﾟ"},
        {"\x93\x78", "度"},
        {"\\", "\\"},
        {"\x81\x60", "～"},                  // read as the Windows table reads it
        {"a\x81 b", "a? b"},                 // a lead byte without a valid second byte
        {"\x81\xAD" "A", "?A"},              // an unassigned code is one character
        {"xy\x93", "xy?"},                   // a lead byte cut at the end
        {std::string("a\0b", 3), nullptr},   // embedded NUL kept with an explicit length
    };
    for (const auto& c : cases) {
        const CString text = AfxFromCp932(c.cp932.data(), static_cast<int>(c.cp932.size()));
        if (c.utf8) {
            EXPECT_EQ(text, c.utf8) << c.cp932;
        } else {
            EXPECT_EQ(text.GetLength(), 3);
            EXPECT_EQ(text.GetAt(2), 'b');
        }
    }
    EXPECT_EQ(AfxFromCp932("\x93\x78\x93\x78"), "度度");  // length -1: up to the NUL
    EXPECT_EQ(AfxFromCp932(nullptr), "");
}

TEST(Cp932, EveryDoubleByteCharacterSurvivesARoundTrip)
{
    // The text read is written and read again unchanged. The bytes come back unchanged too, except for the
    // code page's duplicate codes (NEC and IBM extensions), which are written in their preferred form.
    auto isDuplicateArea = [](int lead) { return lead == 0x87 || lead == 0xED || lead == 0xEE || lead == 0xFA; };
    int checked = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead > 0x9F && lead < 0xE0) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
            const CString text = AfxFromCp932(bytes.data(), 2);
            if (text == "?") continue;  // an unassigned code
            const std::string written = AfxToCp932(text);
            ASSERT_EQ(AfxFromCp932(written.data(), static_cast<int>(written.size())), text)
                << std::hex << lead << " " << trail;
            if (!isDuplicateArea(lead)) {
                ASSERT_EQ(written, bytes) << std::hex << lead << " " << trail;
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 7000);
}
