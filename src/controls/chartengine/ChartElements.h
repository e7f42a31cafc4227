// The program's orbital-element files (.eld): fixed-column records of 415 columns and CR LF ("C" comet,
// "M" minor planet, "+" a further element set of the same object, "N" an unnumbered group), also the
// short records of 187, 203 and 254 columns; a line end of LF alone (a file saved by a Linux editor) is
// read as well. Read as hostile data: every record is checked for its size and its numbers; a bad number
// leaves the field unset. A record that is cut or lacks its line end ends the reading: the records before
// it are kept and the file says why the rest was not read.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace chart {

constexpr long long kMaxElementFileBytes = 256LL * 1024 * 1024;

struct ElementRecord {
    char kind = ' ';            // 'C', 'M', '+', 'N'
    std::string id;             // identification text, columns 188-202 (trimmed)
    std::string english;        // columns 20-49
    std::string japanese;       // columns 252-311 (UTF-8)
    double perihelionJd = 0.0;  // T, from the year, month and day with fraction
    double e = 0.0, q = 0.0;    // eccentricity, perihelion distance (AU)
    double peri = 0.0, node = 0.0, incl = 0.0;  // argument of perihelion, ascending node, inclination (deg)
    double equinox = 2000.0;    // the year the angles are referred to (分点); blank reads as 2000.0
    double h = 0.0, k = 0.0;    // absolute magnitude; comets' K of H + 5 log D + K log r, or minor planets' slope G
    double dustTail = 0.0, ionTail = 0.0;  // comets: tail lengths (AU); 0 = none given
    double betaMax = 0.0;       // comets: the largest ratio of light pressure to gravity in the dust tail; 0 = none
    double epochJd = 0.0;       // 0 = none
    double validFrom = 0.0, validTo = 0.0;  // 0 = none
    bool usable = false;        // T, e and q could be read
};

struct ElementObject {
    int firstRecord = 0;  // record number in the file
    int recordCount = 1;  // the first record and its "+" records
};

struct ElementFile {
    std::vector<ElementRecord> records;  // every record in file order
    std::vector<ElementObject> objects;  // numbered objects ("C"/"M" records) in file order
    std::string dropped;                 // why the bytes after the last record were not read; "" = all read
};

// nullopt with the reason when the file cannot be read or holds no record at all; a damaged record after
// good ones gives the good ones and the reason in `dropped`.
std::optional<ElementFile> ReadElementFile(const std::string& path, std::string& why);
// Parses records from bytes (the file reader's core, also used by the tests).
std::optional<ElementFile> ParseElementRecords(const std::string& bytes, std::string& why);
// The element set of an object to use at jd: the one whose validity contains jd, else the nearest epoch.
const ElementRecord& ChooseElementSet(const ElementFile& file, const ElementObject& obj, double jdUt);

}  // namespace chart
