// Script files of the chart (.crs): where they may be read and written, reading them as statement lines
// and writing a state atomically. Only .crs files directly inside the script folders are touched: the
// user's data folder and its "chart" and "macro" subfolders.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace chart {

constexpr size_t kMaxFilePathBytes = 240;      // a path must fit the program's 255-character line copy
constexpr size_t kMaxScriptLineBytes = 4096;   // longer lines are skipped
constexpr long long kMaxScriptFileBytes = 4LL * 1024 * 1024;

class ChartScripts {
public:
    ChartScripts();  // the folders under AfxGetUserDataDir()

    void SetFolders(std::vector<std::string> folders);
    const std::vector<std::string>& Folders() const { return m_folders; }

    // The checked absolute path of a script file, or nullopt with the reason.
    std::optional<std::string> CheckPath(const std::string& path, bool forWrite, std::string& reason) const;
    // Statement lines of a script: byte-order mark, CR, empty lines and "//" lines removed; lines longer
    // than kMaxScriptLineBytes skipped (counted in skipped).
    std::optional<std::vector<std::string>> ReadLines(const std::string& path, std::string& reason,
                                                      int* skipped = nullptr) const;
    // Writes through a temporary file and a rename.
    bool Write(const std::string& path, const std::string& text, std::string& reason) const;

private:
    std::vector<std::string> m_folders;  // canonical absolute paths
};

// A path that may stand in a statement: not empty, at most kMaxFilePathBytes, no ';', '"', CR or LF.
bool IsAcceptablePathText(const std::string& path);

}  // namespace chart
