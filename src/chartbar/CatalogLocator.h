// Finds the large extension star catalogues (GSC-ACT, Tycho-1, Tycho-2) and names their files to the chart
// engine. A catalogue is the file the settings name ("Files"/<name>), or "<name>.cxs" at the top of a
// mounted medium (under /media, /run/media or /mnt); the medium last found is tried first next time.
#pragma once

#include <vector>

#include "FwString.h"

class CCorVel;

class CCatalogLocator {
public:
    CCatalogLocator();
    virtual ~CCatalogLocator();

    // Locates the three catalogues and sends each found path to engine and, when given, second. Only the
    // GSC-ACT search may ask for a disc.
    void SetEngineCatalogs(CCorVel* engine, CCorVel* second, BOOL ask);
    // The path of one catalogue file; empty when none was found. With ask, the user is asked to put the disc
    // in until it is found or the answer is No.
    CString FindCatalogFile(CString name, BOOL ask);

    // The folder of the medium the last catalogue was found on; empty before.
    CString GetMediaRoot() const { return m_strMediaRoot; }
    // The folders under which media are mounted (each, its folders and theirs are tried, in name order).
    void SetMountParents(std::vector<CString> parents) { m_mountParents = std::move(parents); }
    // The statement that names a catalogue file to the engine; empty for a path that cannot be quoted.
    static CString CatalogStatement(const CString& name, const CString& path);

private:
    std::vector<CString> MediaRoots() const;
    CString m_strMediaRoot;
    std::vector<CString> m_mountParents;
};
