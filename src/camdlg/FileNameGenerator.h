// Names of automatically saved camera frames. A format is literal text and tokens written "$(name)":
//   $(O) object name (behind its last '.'), $(Dy4) $(Dy2) $(Dm) $(Dd) date, $(Th) $(Tm) $(Ts) time of the
//   start, $(Te) exposure time, $(C0)..$(C5) the pointing in six forms, $(Ll) focal length, $(LF) F-ratio,
//   $(Et) CCD temperature, $(F<sep>) "dark"/"flat" with separators, $(I) filter label, $(N<digits>) a
//   counter of its own. "$$" is one "$".
// The generator expands a format for one exposure record and adds a running sequence number (before or
// after the text, joined with "-"), which restarts at 1 when the text changes if asked to. Texts taken
// from the record lose path separators, ':' and control characters, so a name never names another folder.
#pragma once

#include <memory>
#include <vector>

#include "CcdRecords.h"
#include "FwString.h"

// A running number printed with at least its digit count; the count grows once the number outgrows it.
class CNameCounter {
public:
    CNameCounter(int start, int digits) : m_nValue(start), m_nDigits(digits) {}
    // The current value as text, then one step on.
    CString Next();
    int GetValue() const { return m_nValue; }
    int GetDigits() const { return m_nDigits; }
    void Restart(int value) { m_nValue = value; }

private:
    int m_nValue;
    int m_nDigits;
};

// The token kinds of a format.
class CNameFormatter {
public:
    // Raised while a token is made from a name it does not know.
    class CUnknownParameter {};

    virtual ~CNameFormatter() = default;
    virtual CString Expand(const CCcdExposure& exposure) = 0;
    virtual CString Describe() const = 0;

    CNameFormatter* m_pPrev = nullptr;  // neighbours in the token list
    CNameFormatter* m_pNext = nullptr;
};

class CFileNameGenerator {
public:
    CFileNameGenerator() = default;
    virtual ~CFileNameGenerator();
    CFileNameGenerator(const CFileNameGenerator&) = delete;
    CFileNameGenerator& operator=(const CFileNameGenerator&) = delete;

    // Parses format; on success the sequence number starts at start with digits digits. place 1 puts the
    // number behind the text, anything else in front. FALSE when the format does not parse (then the
    // generator is unprepared).
    BOOL Set(const char* format, int digits, int start, int place, BOOL reset);
    // Back to unprepared (no tokens, no number).
    void Reset() { Clear(); }
    BOOL IsPrepared() const { return m_pCounter != nullptr; }
    // The next name without extension (the number moves on); empty when unprepared.
    CString Generate(const CCcdExposure& exposure);
    // The tokens' descriptions in order, literals as their text.
    CString Describe() const;
    // The number the next name gets (0 when unprepared).
    int GetNextNumber() const { return m_pCounter ? m_pCounter->GetValue() : 0; }

    // A text from outside (an object name, a filter label) made fit for a file name: '/', '\\', ':' and
    // control characters are dropped.
    static CString CleanText(const CString& text);
    // The position text of the six forms 0..5 and of an object without name.
    static CString FormatPosition(int form, double ra, double dec);
    static CString FormatObjectPosition(double ra, double dec);

private:
    void Clear();
    std::vector<std::unique_ptr<CNameFormatter>> m_tokens;
    std::unique_ptr<CNameCounter> m_pCounter;
    int m_nPlace = 1;
    BOOL m_bReset = TRUE;
    CString m_strLast;
};
