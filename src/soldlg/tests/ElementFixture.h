// Element records and files for the tests: records of a kind with an identification and names, files
// written from them, and the file's bytes.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ElementRecord.h"

inline std::string TestRecord(char kind, const std::string& id, const std::string& english = "",
                              double q = 1.0)
{
    // A "+" record is made from a "C" template and gets its kind letter afterwards.
    std::string r = MakeNewElementRecord(kind == '+' ? 'C' : kind, 2024);
    r[0] = kind;
    // Blanks the whole field first, so nothing of the template shows behind a shorter text, and
    // cuts a longer one to the width; the record's length never changes.
    auto put = [&r](int column, int width, const std::string& text) {
        r.replace(size_t(column), size_t(width), size_t(width), ' ');
        r.replace(size_t(column), std::min(text.size(), size_t(width)), text.substr(0, size_t(width)));
    };
    put(kElementIdColumn, kElementIdWidth, id);
    put(kElementEnglishColumn, kElementEnglishWidth, english);
    char qText[16];
    // 1.0 becomes " 1.00000000", just the 11 characters of the field.
    std::snprintf(qText, sizeof qText, "%11.8f", q);
    put(78, 11, qText);
    return r;
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    // Binary mode keeps CR LF and LF as given. The temporary stream closes at the end of the
    // statement, so the bytes can be read back at once.
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string Joined(const std::vector<std::string>& records)
{
    std::string s;
    for (const auto& r : records) s += r;
    return s;
}
