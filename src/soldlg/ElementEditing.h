// The arithmetic and the checks of the element editor, over the texts of its fields (by control id): q and
// a through e, the period, perihelion time T and the pair epoch and mean anomaly M, and the checks that a
// page passes before it becomes a record. The dialog only moves texts between these and its controls.
#pragma once

#include <string>
#include <vector>

#include "FwString.h"

// The editor's controls that are not record fields.
constexpr int IDC_ELM_A = 1001;       // semi-major axis a
constexpr int IDC_ELM_M = 1040;       // mean anomaly M
constexpr int IDC_ELM_PERIOD = 1052;  // period (text)
// Record fields the arithmetic reads: e, q and the epoch.
constexpr int IDC_ELM_E = 1008, IDC_ELM_Q = 1057;
constexpr int IDC_ELM_EPOCH_YEAR = 1015, IDC_ELM_EPOCH_MONTH = 1010, IDC_ELM_EPOCH_DAY = 1009;

class CElementForm {
public:
    virtual ~CElementForm() = default;
    virtual CString Get(int id) = 0;
    virtual void Set(int id, const CString& text) = 0;
};

// The value printed with the decimals of source (digits after its first point, at most maxDecimals) in
// the width that leaves room for them; "%.0f" when source has no point and noPointPlain.
CString ElmFormatLike(double value, const CString& source, int maxDecimals, bool noPointPlain);

// a from q and e (empty when e is missing, 1, or a is out of 0..99.99999994) and q from a and e.
void ElmDeriveA(CElementForm& form);
void ElmDeriveQ(CElementForm& form);
// The period in years from the entered distance (q in distance mode 1, else a).
void ElmShowPeriod(CElementForm& form, int distanceMode);
// T from the epoch and M, and M from T and the epoch: 0 or the id of the message that says what is missing.
int ElmTFromEpochM(CElementForm& form);
int ElmMFromTEpoch(CElementForm& form);

// The checks a page passes before it is stored (all but the record's own field checks).
struct ElmCheckResult {
    int messageId = 0;  // 0: passed
    int focusId = 0;
};
// objectIds: the identification of every object of the engine's table; skipIndex is the edited object.
// deriveT false: in epoch mode T is kept as it stands (the user changed nothing it follows from).
ElmCheckResult ElmCheckPage(CElementForm& form, int timeMode, int distanceMode,
                            const std::vector<std::string>& objectIds, int skipIndex, bool deriveT = true);
