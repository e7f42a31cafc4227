// The base of the filter dialogs: each number has an edit, a spin button and (mostly) a trackbar with a
// range of its own. The derived dialog lists its numbers once (AddValue); this base exchanges their edits,
// gives every trackbar its range and starts the first preview at the first paint. Keeping the three
// controls in step and previewing after a change (ValueChanged) is CPicValueDialog's.
#pragma once

#include <vector>

#include "PicValueDialog.h"

class CFilterDialog : public CPicValueDialog {
public:
    CFilterDialog(UINT templateId, CWnd* parent);

protected:
    struct Value {
        CTrackedValue track;
        double* value;
        BOOL allowNegative;
        int low, high, ticks;  // the trackbar's range
    };
    // Declares a value (from the constructor); the index it gets is its place in the order of calls.
    // clampTyped: typed values are held to the range and written back.
    void AddValue(double* value, const CTrackedValue& track, BOOL allowNegative, bool clampTyped, int low, int high,
                  int ticks = 0);
    // The first paint's preview (the base starts it).
    virtual void FirstPreview() { StartPreView(); }
    void MoveSliders() { MoveTrackbars(); }
    // UpdateData(FALSE) without the edits' change handling.
    void Show() { WriteControls(); }
    // Radio buttons and check boxes: read them and preview.
    afx_msg void OnChoice();

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

    std::vector<Value> m_Values;
};
