// The sequential shooting list: targets clicked in the star chart, each with its own timed exposures,
// saved and loaded as a CSV plan file and run unattended by the controller as one sequence job.
// The list belongs to this object: destroying the window (a camera disconnection does) keeps it, and the
// window shows it again when it is created anew.
#pragma once

#include <vector>

#include "CatBatch.h"
#include "Geometry.h"
#include "PicDialog.h"

class CCat;
class CCorVel;

class CDlgSequential : public CPicDialog {
public:
    enum { IDD = 1767 };
    enum : UINT {
        IDC_SEQ_STC_TARGET = 4072,
        IDC_SEQ_BTN_ADD = 4073,
        IDC_SEQ_STC_TOTAL = 4075,
        IDC_SEQ_LST_TARGET = 4076,
        IDC_SEQ_BTN_DELETE = 4077,
        IDC_SEQ_BTN_UP = 4078,
        IDC_SEQ_BTN_DOWN = 4079,
        IDC_SEQ_BTN_LOAD = 4080,
        IDC_SEQ_BTN_SAVE = 4081,
        IDC_SEQ_BTN_EDIT = 4082,
        IDC_SEQ_BTN_CLEAR = 215,
    };
    static constexpr UINT kPollTimer = 10001;
    static constexpr UINT kPollMs = 300;

    explicit CDlgSequential(CWnd* parent = nullptr);
    ~CDlgSequential() override;

    // Keeps the controller and the chart (both borrowed) and creates the modeless window.
    BOOL Create(CWnd* parent, CCat* cat, CCorVel* chart);

    // A clicked chart object, taken only while the window is shown; name is not used.
    void SetClickData(CString name, double ra, double dec, CString object);
    void SetSelectionRect(CRect* rect);
    int GetBinningIdx();
    CRect GetSubArray() const { return CRect(); }

    // Builds the target's description (its goto object's text in the chart, else its coordinates), stores
    // it in the target and shortens "Equatorial" to "Eqt" in its goto name.
    void SetObjectInfo(CCatBatch* batch);
    CString GetObjectInfo(const CCatBatch& batch);
    // "hh:mm:ss  description" of one list entry.
    CString EntryText(const CCatBatch& batch) const;

    // The list file: FALSE with a message naming the file when it cannot be read or written; a failed
    // load leaves the list as it was. Goto names that are no chart reference are replaced by the target's
    // coordinates and reported once.
    BOOL LoadList(const CString& path);
    BOOL SaveList(const CString& path);

    // Replaces the list (descriptions rebuilt).
    void SetSequence(const CCatSequence& sequence);
    const CCatSequence& GetSequence() const { return m_Sequence; }
    const CCatBatch& GetCurrentTarget() const { return m_Current; }
    BOOL IsRunning() const { return m_bRunning; }

    void UpdateRegistry(BOOL save, const char* section) override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnSeqBtnAdd();
    afx_msg void OnSeqBtnClear();
    afx_msg void OnSeqBtnEdit();
    afx_msg void OnSeqBtnDelete();
    afx_msg void OnSeqBtnUp();
    afx_msg void OnSeqBtnDown();
    afx_msg void OnSeqBtnSave();
    afx_msg void OnSeqBtnLoad();
    afx_msg void OnDblclkSeqLstTarget();
    afx_msg void OnSelchangeSeqLstTarget();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void ApplyRules();
    // position < 0 keeps the first selected entry selected.
    void RebuildList(int position = -1);
    std::vector<int> Selection() const;
    void ShowTarget();
    void Start();

    CCatSequence m_Sequence;
    CCatBatch m_Current;
    CCatShot m_DefaultShot;
    CCat* m_pCat = nullptr;
    CCorVel* m_pCorVel = nullptr;
    BOOL m_bRunning = FALSE;
    CRect m_rcSelection;
};
