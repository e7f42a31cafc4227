/*
 * Turns one command text into ten fixed slots that the readers in the header address by index. Set
 * empties the slots, then takes the first '(' as the sign of a constructor and otherwise cuts at
 * dots; both ways end in the same trimming pass. Shift renumbers the slots in place afterwards,
 * and GetParam hands out copies, so callers cannot change the stored values through it.
 */
#include "VelProperty.h"

#include <string>

namespace {

// Covers line breaks too, which the final trim in Set does not remove.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Position of the first ',' outside parentheses, or npos.
size_t TopLevelComma(const std::string& s)
{
    // The depth hides commas of nested constructors: in "A(1,2),B" the result is 6, not 3.
    int depth = 0;
    for (size_t k = 0; k < s.size(); ++k) {
        if (s[k] == '(')
            ++depth;
        else if (s[k] == ')')
            --depth;
        else if (s[k] == ',' && depth == 0)
            return k;
    }
    return std::string::npos;
}

}  // namespace

void CVelProperty::Set(const CString& text)
{
    // Set may be called again, and a shorter text must not leave old parameters behind.
    for (CStkStr& p : m_param) p = CString();
    const std::string& s = text.str();
    const size_t open = s.find('(');

    if (open == std::string::npos) {
        std::string rest = s;
        // Adjacent dots give an empty parameter, so "a..b" fills slots 0 and 2; parts beyond the
        // tenth are dropped.
        for (int i = 0; i < kMaxParam && !rest.empty(); ++i) {
            const size_t dot = rest.find('.');
            if (dot == std::string::npos) {
                m_param[i] = CString(rest);
                break;
            }
            m_param[i] = CString(rest.substr(0, dot));
            rest.erase(0, dot + 1);
        }
    } else {
        m_param[0] = CString(s.substr(0, open));
        std::string args = s.substr(open + 1);
        // Finds the ')' that matches the opening one and cuts there: "F(G(1),2) x" leaves
        // "G(1),2".
        int depth = 0;
        for (size_t k = 0; k < args.size(); ++k) {
            if (args[k] == '(') {
                ++depth;
            } else if (args[k] == ')') {
                if (depth == 0) {
                    args.erase(k);
                    break;
                }
                --depth;
            }
        }
        for (int i = 1; i < kMaxParam; ++i) {
            size_t lead = 0;
            while (lead < args.size() && IsBlank(args[lead])) ++lead;
            args.erase(0, lead);
            if (args.empty()) break;
            // Commas inside quotes do not split, and the quotes are removed; text between the
            // closing quote and the next comma is skipped.
            if (args[0] == '"') {
                const size_t close = args.find('"', 1);
                // An unclosed quote gives an empty parameter; the split goes on after the next comma.
                const size_t from = close == std::string::npos ? 1 : close + 1;
                if (close != std::string::npos) m_param[i] = CString(args.substr(1, close - 1));
                const size_t comma = args.find(',', from);
                args = comma == std::string::npos ? std::string() : args.substr(comma + 1);
            } else {
                const size_t comma = TopLevelComma(args);
                if (comma == std::string::npos) {
                    m_param[i] = CString(args);
                    break;
                }
                std::string param = args.substr(0, comma);
                while (!param.empty() && IsBlank(param.back())) param.pop_back();
                m_param[i] = CString(param);
                args.erase(0, comma + 1);
            }
        }
    }

    for (CStkStr& p : m_param) {
        CString t = p.GetText();
        t.Trim(" \t");
        p = t;
    }
}

CStkStr CVelProperty::GetParam(int i) const
{
    return Valid(i) ? m_param[i] : CStkStr();
}

void CVelProperty::Shift(int n)
{
    if (n > 0) {
        // Runs from the top down so that each source is read before it is overwritten; the
        // negative case runs upwards for the same reason.
        for (int i = kMaxParam - 1; i >= 0; --i) m_param[i] = i - n >= 0 ? m_param[i - n].GetText() : CString();
    } else if (n < 0) {
        for (int i = 0; i < kMaxParam; ++i) m_param[i] = i - n < kMaxParam ? m_param[i - n].GetText() : CString();
    }
}
