// The base of the image dialogs that show their effect live in the image windows. A pass over the views'
// visible areas runs band by band: each step takes the next band of every view, computes it with
// ImageProc(band cut to the selection, FALSE), has the view redraw it and pumps the message queue, so
// that the dialog, its controls, OK and Cancel and the windows' painting keep working while it runs. A
// change of a value calls StartPreView and the pass starts over with the new values.
//
// With Ctrl held, the arrow keys scroll the views, Alt+Up/Down and plus/minus zoom, and S, A, X, Z move
// the display levels (FRAMEWORK key state).
//
// After IDCANCEL the caller restores the target from the undo image when m_bPreviewed is TRUE. After IDOK
// with m_bError TRUE the values were fine but the processing failed: the target is as it was before the
// dialog and the caller leaves the document unmodified.
#pragma once

#include "Keys.h"
#include "PicDialog.h"

class CView;

class CPicPreviewDialog : public CPicDialog {
    DECLARE_DYNAMIC(CPicPreviewDialog)
public:
    CPicPreviewDialog(UINT templateId, CWnd* parent = nullptr);

    BOOL m_bPreview = TRUE;       // the preview check box (control 120), stored as "Preview"
    CVelImage* m_pCurrent = nullptr;  // the unprocessed pixels (the undo image) for the derived dialog
    BOOL m_bFirstPaint = TRUE;    // the derived dialog's first paint starts the first pass and clears it
    BOOL m_bPreviewed = FALSE;    // a preview step has begun to change the target
    int m_nEndRequest = 0;        // 1 OK, 2 Cancel pressed while a step pumped messages
    BOOL m_bInPreview = FALSE;    // a step is running
    int m_nBandFactor = 40;       // handed to the views, which turn it into rows per band
    HCURSOR m_hOldCursor = nullptr;

    // (Re)starts a pass over the views; nothing while the check box is off.
    void StartPreView();
    // One step of the pass (the handler of WM_IMG_REDRAW posted to the dialog itself).
    afx_msg LRESULT OnPreView(WPARAM wParam, LPARAM lParam);
    afx_msg void OnChkPreview();
    void UpdateRegistry(BOOL save, const char* section) override;

    static constexpr int kPreviewCheckId = 120;
    static constexpr UINT kPreviewCursorId = 121;

protected:
    void SendMsgToView(UINT message, WPARAM wParam, LPARAM lParam);
    void OnZoomUp();
    void OnZoomDown();
    void OnScrollUp();
    void OnScrollDown();
    void OnScrollLeft();
    void OnScrollRight();
    void OnLevelMinUp();
    void OnLevelMinDown();
    void OnLevelMaxUp();
    void OnLevelMaxDown();
    // TRUE when msg was one of the Ctrl keys (acted on at key-down, swallowed at key-up).
    BOOL PreviewTranslateMessage(MSG* msg);

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    // Processes one band of view; TRUE when the view has more bands.
    BOOL PreviewBand(CView* view);
    // Ends the dialog as asked while a step pumped messages; TRUE when it did.
    BOOL EndIfRequested();
    void SetPreviewCursor(BOOL preview);
};
