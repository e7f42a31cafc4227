// The camera list: one record per camera model and binning, read in file order.
//
// The list is the UTF-8 text file "ccdlist.txt", found like any data file (CVelPath::VelSearchFile: the
// user's copy first, then the shipped one). '#' starts a comment line; each other line holds 17
// comma-separated fields in this order:
//   maker, model, colour ("RGB" for a colour chip), binning, bits, full-well electrons, image width and
//   height (pixels), chip width and height (mm), pixel width and height (um), gain (e/ADU), read noise (e),
//   tracking-chip offset (mm, -1 none), tracking-chip width and height (mm).
// The file is edited by users: a line that does not parse whole, or whose numbers are out of range
// (binning below 1, negative sizes), is skipped and never half-read.
#pragma once

#include <fstream>

#include "FwString.h"

class CCcdlist {
public:
    CCcdlist();
    virtual ~CCcdlist();

    // Nonzero when the list opened; the first record is read by ReadNext.
    int Open();
    // Nonzero when a further record was read; it becomes the current one.
    int ReadNext();
    virtual void Close();
    // The list's file; when Open failed, where the shipped list was expected (for the caller's message).
    CString GetFilePath();

    CString GetMaker() const { return m_maker; }
    CString GetModel() const { return m_model; }
    CString GetColor() const { return m_color; }
    int GetBinning() const { return m_binning; }
    int GetBits() const { return m_bits; }
    int GetMaxElec() const { return m_maxElec; }
    int GetImageW() const { return m_imageW; }
    int GetImageH() const { return m_imageH; }
    double GetChipW() const { return m_chipW; }
    double GetChipH() const { return m_chipH; }
    double GetPixelW() const { return m_pixelW; }
    double GetPixelH() const { return m_pixelH; }
    double GetAdu() const { return m_adu; }
    double GetNoise() const { return m_noise; }
    double GetTrkCcdO() const { return m_trkO; }
    double GetTrkCcdW() const { return m_trkW; }
    double GetTrkCcdH() const { return m_trkH; }

private:
    bool ParseLine(const std::string& line);

    std::ifstream m_file;
    CString m_path;
    bool m_firstLine = true;

    CString m_maker, m_model, m_color;
    int m_binning = 0, m_bits = 0, m_maxElec = 0, m_imageW = 0, m_imageH = 0;
    double m_chipW = 0, m_chipH = 0, m_pixelW = 0, m_pixelH = 0, m_adu = 0, m_noise = 0;
    double m_trkO = -1, m_trkW = 0, m_trkH = 0;
};
