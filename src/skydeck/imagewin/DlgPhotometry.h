// The photometry window: the target object's net count and magnitude, the reject stars and the standard
// stars measured with the photometry mouse tool, the exposure times of the target and standard images,
// deletion, details, aperture settings, standard magnitudes and the text or CSV result file. The
// photometry manager owns it and its three lists and hands clicks of the tool to it.
#pragma once

#include "ComboImage.h"
#include "Controls.h"
#include "Dialog.h"
#include "FixedPitchFont.h"
#include "FwString.h"
#include "WndMsgMap.h"

class CDocument;
class CPhotometryList;
class CVelImage;

class CDlgPhotometry : public CDialog {
public:
    enum { IDD = 1023 };
    enum Kind { KindTarget = 0, KindReject = 1, KindStandard = 2, KindAll = 3 };

    CDlgPhotometry();
    ~CDlgPhotometry() override = default;

    BOOL Create(CWnd* parent);
    using CDialog::Create;

    // which: 0 target, 1 reject, 2 standard, 3 all; reread takes the exposure times from the images.
    void Refresh(int which, BOOL reread);
    // Before a click is measured on doc; 0 refuses it (the user kept the results of another image).
    int CheckDocument(CDocument* doc);
    int CanCloseDocument(CDocument* doc);
    void DocumentClosed(CDocument* doc);
    // Writes the result file; FALSE after telling the user (with the path) that it could not be written.
    BOOL WriteResultFile(const CString& path);

    double m_dTargetExposure = 0.0;
    double m_dStandardExposure = 0.0;
    int m_nKind = KindStandard;
    double m_dTargetMagnitude = -99.99;
    CDocument* m_pTargetDoc = nullptr;    // not owned
    CDocument* m_pStandardDoc = nullptr;  // not owned
    CPhotometryList* m_pTarget = nullptr;  // the manager's lists
    CPhotometryList* m_pStandard = nullptr;
    CPhotometryList* m_pReject = nullptr;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override {}
    void OnCancel() override { OnClose(); }
    afx_msg void OnDestroy();
    afx_msg void OnClose();
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnKind();
    afx_msg void OnExposureChange();
    afx_msg void OnTargetImage();
    afx_msg void OnStandardImage();
    afx_msg void OnRejectSelect();
    afx_msg void OnStandardSelect();
    afx_msg void OnRejectDelete();
    afx_msg void OnRejectDeleteAll();
    afx_msg void OnStandardDelete();
    afx_msg void OnStandardDeleteAll();
    afx_msg void OnTargetDetail();
    afx_msg void OnRejectDetail();
    afx_msg void OnStandardDetail();
    afx_msg void OnMagnitude();
    afx_msg void OnSetting();
    afx_msg void OnTextOutput();
    DECLARE_MESSAGE_MAP()

private:
    void RefreshTarget();
    void RefreshList(CPhotometryList* list, UINT listId, BOOL magnitudes);
    CComboImage* Selector(UINT comboId);
    void FillImages(UINT comboId, CDocument* current);
    CDocument* ChosenDocument(UINT comboId);
    void ReadExposure(CDocument* doc, double& exposure);
    void EnableControls();
    void Repaint(CDocument* doc);
    void Activate(CDocument* doc);
    void ListSelect(CPhotometryList* list, UINT listId, CDocument* doc);
    void DeleteSelected(CPhotometryList* list, UINT listId, UINT questionId, CDocument* doc, int which);
    void DeleteAll(CPhotometryList* list, UINT questionId, CDocument* doc, int which);
    void Detail(CPhotometryList* list, int star);
    void ImageChanged(UINT comboId, CDocument*& current, UINT questionId, BOOL target);
    int Selection(UINT listId);

    CFixedPitchFont m_TargetFont, m_RejectFont, m_StandardFont;
    CComboImage m_TargetImage, m_StandardImage;  // the open images to measure on
    BOOL m_bRefreshing = FALSE;  // the exposure edits' change notices come from our own writes
};

