// The header card list of an image: FITS cards in file order, as texts.
// Cards are kept as given (cut to 80 bytes, never inside a UTF-8 sequence); padding to 80 columns happens
// when a FITS file is written. Keyword lookups ignore letter case and take the first card of the key.
#pragma once

#include <vector>

#include "EphCalc.h"  // tagADATE
#include "FwString.h"

class CFitsHeader {
public:
    CFitsHeader() = default;
    CFitsHeader(const CFitsHeader&) = default;
    CFitsHeader& operator=(const CFitsHeader&) = default;
    CFitsHeader(CFitsHeader&&) noexcept = default;
    CFitsHeader& operator=(CFitsHeader&&) noexcept = default;

    int GetCount() const { return static_cast<int>(m_cards.size()); }
    // Card i, empty outside the list.
    CString GetAt(int i) const;
    // Replaces card i; nothing outside the list.
    void SetAt(int i, const char* card);
    // Card i becomes the new card, later cards move back; i at or past the end appends, below 0 inserts first.
    void InsertAt(int i, const char* card);
    // Removes card i; nothing outside the list.
    void DeleteAt(int i);
    void Add(const char* card);
    void RemoveAll() { m_cards.clear(); }

    // Index of the first value card of key, -1 when there is none.
    int Find(const char* key) const;

    // Typed value of the first card of key; nonzero when the card exists and its value reads as the type.
    // Integers: a whole number in int range (a real value is truncated toward zero); doubles accept the FITS
    // 'D' exponent; both accept a number written as a quoted text.
    int GetHeaderInt(const char* key, int* value) const;
    int GetHeaderDouble(const char* key, double* value) const;
    // The value text: a quoted string without its quotes ('' read as ') and trailing blanks, else the raw
    // value up to the comment.
    int GetHeaderString(const char* key, CString* value) const;

    // Exposure in seconds from EXPTIME, else EXPOSURE; nonzero when found.
    int GetExposureTime(double* seconds) const;

    // Observation times. The start is DATE-OBS: "YYYY-MM-DDThh:mm:ss[.s]", or "YYYY-MM-DD" / the old
    // "DD/MM/YY" (19YY) with the time from UT, else TIME-OBS, else UT-START ("hh:mm:ss[.s]"; no time card
    // means 0h). The end is DATE-END with UT-END or TIME-END, else start + exposure; the middle lies halfway.
    // UT forms give timezone 0. The ByLst forms give the same instant in the zone of a TIMEZONE card (hours
    // east of UT) or else in the computer's zone. Nonzero when the header holds the time; a card that does
    // not read as a valid date or time, or an end before the start, counts as no time.
    int GetDateTime(tagADATE* date) const;
    int GetEndDateTime(tagADATE* date) const;
    int GetMidDateTime(tagADATE* date) const;
    // The middle as a Julian date (UT).
    int GetMidDateTime(double* jd) const;
    int GetDateTimeByLst(tagADATE* date) const;
    int GetEndDateTimeByLst(tagADATE* date) const;
    int GetMidDateTimeByLst(tagADATE* date) const;
    // Records the time span of a combined image: DATE-OBS/UT from start, DATE-END/UT-END from end (each in
    // its own zone, written as UT to the millisecond), EXPTIME = exposure, COADD = count, EXP1TIME =
    // singleExposure; cards of those keys are replaced, and TIME-OBS, UT-START, TIME-END and EXPOSURE
    // cards are kept in step. Nothing changes for a missing or invalid date, an end before the start, a
    // count below 1 or an exposure that is negative or not finite.
    void SetMidDateTime(const tagADATE* start, const tagADATE* end, double exposure, int count,
                        double singleExposure);

    // Card syntax helpers, shared with the format libraries.
    // Keyword of a card (upper case, blanks removed); empty for blank cards. isValueCard tells whether the
    // card has a value indicator ('=').
    static CString CardKey(const char* card, bool* isValueCard = nullptr);
    // Value part of a value card (after '=' up to the comment, a quoted text kept whole), trimmed.
    static CString CardValue(const char* card);

private:
    void SetCard(const char* key, const CString& card, bool onlyWhenPresent = false);
    static CString Cut(const char* card);
    std::vector<CString> m_cards;
};
