/*
 * Checks one header card and reports the first fault found. CheckFitsCard goes from the whole to
 * the parts: characters, length, keyword, value indicator, and last the value, which CheckValue
 * judges as quoted text, logical, number or complex pair. The order decides which fault is named
 * when a card has several.
 */
#include "FitsCardCheck.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {

constexpr size_t kCardLength = 80;
constexpr size_t kKeyLength = 8;

bool IsKeyChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'; }

std::string Trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// An integer or a real: [+-] digits [. digits] [E|D [+-] digits], or a point first.
bool IsNumber(const std::string& s)
{
    // i walks over the parts in order, and the text is a number only if it ends up at the very
    // end. Digits before and after the point are counted together, so "5." and ".5" pass while "."
    // fails. An exponent letter needs a digit after it: "1.5E" fails, "3.0D-1" passes.
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t exponent = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == s.size();
}

bool IsComplex(const std::string& s)
{
    // Five characters is the shortest pair, as in "(1,2)". A second comma would land in the
    // imaginary part and fail as a number.
    if (s.size() < 5 || s.front() != '(' || s.back() != ')') return false;
    const std::string inner = s.substr(1, s.size() - 2);
    const size_t comma = inner.find(',');
    if (comma == std::string::npos) return false;
    return IsNumber(Trim(inner.substr(0, comma))) && IsNumber(Trim(inner.substr(comma + 1)));
}

FitsCardFault CheckValue(const std::string& field)
{
    size_t i = field.find_first_not_of(' ');
    if (i == std::string::npos || field[i] == '/') return FitsCardFault::None;  // no value
    // Looks for the closing quote and steps over doubled ones. In 'O''Neil' the quotes at 2 and 3
    // are skipped as a pair and the one at 8 closes the text. After it only blanks or a comment
    // may follow.
    if (field[i] == '\'') {
        for (++i; i < field.size(); ++i) {
            if (field[i] != '\'') continue;
            if (i + 1 < field.size() && field[i + 1] == '\'') {
                ++i;
                continue;
            }
            const size_t rest = field.find_first_not_of(' ', i + 1);
            return rest == std::string::npos || field[rest] == '/' ? FitsCardFault::None : FitsCardFault::Value;
        }
        return FitsCardFault::UnclosedQuote;
    }
    // Outside quotes the first '/' starts the comment, so "60.0 / seconds" is judged as "60.0".
    const std::string value = Trim(field.substr(i, field.find('/', i) == std::string::npos ? std::string::npos
                                                                                           : field.find('/', i) - i));
    if (value == "T" || value == "F" || IsNumber(value) || IsComplex(value)) return FitsCardFault::None;
    return FitsCardFault::Value;
}

}  // namespace

FitsCardFault CheckFitsCard(const char* text)
{
    const std::string card = text ? text : "";
    // The cast matters where char is signed: bytes of 128 and above would otherwise be negative.
    // They count as over 126 and are refused.
    for (char c : card)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) return FitsCardFault::Character;
    if (card.size() > kCardLength) return FitsCardFault::Length;

    const std::string key = card.substr(0, std::min(card.size(), kKeyLength));
    // The first blank ends the keyword, and a later non-blank in the first eight columns is a
    // fault. This catches both "OB JECT" and a keyword that does not start in column 1.
    const size_t keyEnd = key.find(' ');
    for (size_t i = 0; i < key.size(); ++i) {
        if (key[i] == ' ') continue;
        if (!IsKeyChar(key[i]) || (keyEnd != std::string::npos && i > keyEnd)) return FitsCardFault::Keyword;
    }
    const std::string name = Trim(key);
    if (name == "HIERARCH") return FitsCardFault::None;  // a long keyword convention: free text follows

    // A card too short for columns 9 and 10 is treated as if padded with blanks.
    const char c9 = card.size() > kKeyLength ? card[kKeyLength] : ' ';
    const char c10 = card.size() > kKeyLength + 1 ? card[kKeyLength + 1] : ' ';
    if (c9 == '=') {
        if (c10 != ' ') return FitsCardFault::ValueIndicator;
        // Commentary cards have no value, so "HISTORY = not a value" is accepted as free text.
        if (name.empty() || name == "COMMENT" || name == "HISTORY") return FitsCardFault::None;
        return CheckValue(card.size() > kKeyLength + 2 ? card.substr(kKeyLength + 2) : std::string());
    }
    // A keyword running on past column 8 into "NAME= ..." is a keyword too long.
    if (key.size() == kKeyLength && keyEnd == std::string::npos && IsKeyChar(c9)) {
        size_t i = kKeyLength;
        while (i < card.size() && IsKeyChar(card[i])) ++i;
        while (i < card.size() && card[i] == ' ') ++i;
        if (i < card.size() && card[i] == '=') return FitsCardFault::Keyword;
    }
    return FitsCardFault::None;
}
