// The element update's work, apart from its dialog: the control file and its sections, which sections are
// newer than the last update, where a section's data may go, installing fetched files and merging comet
// elements into the element file in use.
//
// Every file the update writes lies in the element folder (the folder of the user's element files): a
// section's FILE must name a plain data file there (".eld", ".dat" or ".txt"; no folder, no "..", no
// absolute path, not a symbolic link), and is replaced only by a complete file. Fetched data is only data.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "EluDownload.h"
#include "FwString.h"

class CCorVel;
class CWnd;

struct CUpdateObject {
    CString section;  // the section's name in the control file
    CString name;     // NAME: shown in the list
    CString file;     // FILE: "CORVEL2:..." or "SKYDECK1:..."
    CString data;     // DATA: URL relative to the control file's folder, or a file name beside it
    int size = 0;     // SIZE in bytes
    CString date;     // DATE: "yyyy/mm/dd"
    std::string localFile;  // where the data lies once fetched
    bool IsComet() const;
    bool IsMinorPlanet() const;
};

struct EluControl {
    CString comment;
    std::vector<CUpdateObject> sections;
};

constexpr const char* kEluSignature = "SKYDECK10-DATA-UPDATE-1.0";
// The message id of a run stopped (by the user or a Cancel) after some sections were already installed.
constexpr unsigned kEluStoppedPartway = 30196;

// Reads a control file (read and parsed once, at most maxBytes); 0 or the message id (30166: not an update
// file).
UINT ReadEluControlFile(const std::string& path, EluControl& control, long long maxBytes = EluLimits().controlBytes);
// Checks fetched or found data before it is installed or merged: its length must equal SIZE when the
// control file gives one; data that goes into an element file (element) must read as element records (at
// least one object, none damaged) through the chart's own reader, of the file's kind ('C' comets, 'M' minor
// planets, 0 either), and other data must not be empty. 0, or the message id with message saying which
// file and why.
UINT EluCheckData(const CUpdateObject& section, const std::string& file, long long length, bool element,
                  CString& message, char kind = 0);
// "\n", "\r" and "\x" of the comment as characters; a backslash at the very end stays.
CString EluUnescape(const CString& text);
// DATE as eight digits (yyyymmdd); 0 when it is not of that form.
int EluDate8(const CString& date);
// The date of the last update of the section (0 when none) and recording a new one.
int EluRecordedDate(const CUpdateObject& section);
void EluRecordDate(const CUpdateObject& section, int date8);
bool EluIsNewer(const CUpdateObject& section);
// The settings value name of a section's FILE text: letters, digits, '.', '-' and '_' as they are, any
// other byte as "%XX", so no text can end the name or start another entry.
CString EluDateValueName(const CString& file);
// The path a copied section replaces, or "" when FILE is refused.
std::string EluTargetFile(const CString& file, const std::string& elementFolder);
// True for a plain data file name (".eld", ".dat", ".txt") without folders.
bool EluIsDataFileName(const std::string& name);
// The estimated download time of bytes at bitsPerSecond, "59秒" or "9.8分".
CString EluEstimateTime(long long bytes, int bitsPerSecond);
// Replaces target by a complete copy of source; false when either fails (the target stays as it was). A
// replaced file keeps its mode and owner; a new one gets the user's umask.
bool EluInstallFile(const std::string& source, const std::string& target);
// A new private folder for the downloads (mkdtemp in the temporary folder), "" on failure.
std::string EluMakeTempFolder();

// Merges the comet objects of source into the chart's comet element file; 0 or the message id (kEluStopped
// when the user did not confirm the file or stopped the run: the file then stays as it was). progress
// gets the percentage done; the chart (and the second chart) are told of added and updated objects.
UINT EluMergeComets(CCorVel* chart, CCorVel* secondChart, const std::string& source, CWnd* parent,
                    const std::function<void(int)>& progress, const std::function<bool()>& stop = {});

// One update run over the ticked sections of a scanned control file.
struct EluRunSettings {
    std::string elementFolder;
    CCorVel* chart = nullptr;
    CCorVel* secondChart = nullptr;
    CWnd* parent = nullptr;
    bool network = true;
    CString controlUrl;        // network: the control file's URL after redirects
    std::string controlFile;   // update file: the control file on disk
    std::function<bool()> stop;  // asked often; true stops the run before anything more is installed
    EluLimits limits;            // of every fetch
};
// Fetches the control file from url (redirects replace it) and reads it; 0 or the message id, with its
// text in message (may be null) when it says more than the id's text.
UINT EluFetchControl(CString& url, const EluNetwork& net, EluControl& control, CString* message = nullptr,
                     const std::function<bool()>& stop = {}, const EluLimits& limits = {});
// Fetches (network) or finds (update file) the data of each ticked section, installs the copied ones
// and merges the first comet section, in list order; a section's date is recorded only after its file is
// in place. Every fetched file is checked (EluCheckData) before anything is installed or merged.
// 0 when everything ticked was done, else the id of the first failure's message (its text in message when
// it says more than the id's text). A run stopped after some sections were installed answers
// kEluStoppedPartway, its message naming those and the others; one that fails after some were installed
// names the file it could not write, those installed and the others.
UINT EluRunUpdate(const EluRunSettings& run, const EluNetwork& net, std::vector<CUpdateObject>& sections,
                  const std::vector<bool>& ticked, const std::function<void(int)>& progress = {},
                  CString* message = nullptr);
