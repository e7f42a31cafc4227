/*
 * Takes filter strings apart into pairs and puts them together again, so that single entries can
 * be examined and dropped. IoDropUnreadableFilters drives the other functions: it splits the
 * filter, asks CVelImageIO for the type of each entry's first wildcard tail, and joins the entries
 * that remain.
 */
#include "IoFilter.h"

#include "VelImageIO.h"

std::vector<std::pair<CString, CString>> IoSplitFilter(const char* filter)
{
    std::vector<std::pair<CString, CString>> out;
    if (!filter) return out;
    const CString text = filter;
    int start = 0;
    while (start < text.GetLength()) {
        const int bar = text.Find('|', start);
        if (bar < 0) break;
        const CString description = text.Mid(start, bar - start);
        if (description.IsEmpty()) break;  // the closing "||"
        int end = text.Find('|', bar + 1);
        // The last pattern list may lack its closing bar; it then runs to the end of the text.
        if (end < 0) end = text.GetLength();
        out.emplace_back(description, text.Mid(bar + 1, end - bar - 1));
        start = end + 1;
    }
    return out;
}

CString IoJoinFilter(const std::vector<std::pair<CString, CString>>& filters)
{
    CString out;
    for (const auto& [description, patterns] : filters) out += description + "|" + patterns + "|";
    return out + "|";
}

std::vector<CString> IoPatternTails(const CString& patterns)
{
    std::vector<CString> tails;
    int start = 0;
    while (start <= patterns.GetLength()) {
        int end = patterns.Find(';', start);
        if (end < 0) end = patterns.GetLength();
        const CString pattern = patterns.Mid(start, end - start);
        const int star = pattern.Find('*');
        if (star >= 0) tails.push_back(pattern.Mid(star + 1));
        start = end + 1;
    }
    return tails;
}

CString IoDropUnreadableFilters(const char* filter)
{
    std::vector<std::pair<CString, CString>> kept;
    for (const auto& entry : IoSplitFilter(filter)) {
        const std::vector<CString> tails = IoPatternTails(entry.second);
        // The tail of "*.*" is ".*", because only the text up to the first star is cut. An entry
        // without any star stays too, and testing for that first keeps tails[0] from being read in
        // an empty vector.
        if (tails.empty() || tails[0] == ".*" || CVelImageIO::GetFileType(tails[0]) != IMGFILE_NONE)
            kept.push_back(entry);
    }
    return IoJoinFilter(kept);
}
