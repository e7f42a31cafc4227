// The FITS header editor: the cards of a header, one row each, with copy of all cards, edit of one card,
// delete, add, and moving the selected block up or down. It works on the header copy its caller puts in
// m_Header before DoModal and takes back after OK. CDlgEditHeaderEdit is the one-line dialog in which a
// card is typed; it refuses a card that is not valid FITS and pads every card to 80 characters.
#pragma once

#include <vector>

#include "Dialog.h"
#include "FitsHeader.h"
#include "Font.h"
#include "FwString.h"
#include "GdiObject.h"
#include "OwnerDraw.h"

class CListBox;

class CDlgEditHeaderEdit : public CDialog {
public:
    enum { IDD = 9002 };
    static constexpr int kValueId = 9003;
    static constexpr int kCardLength = 80;

    explicit CDlgEditHeaderEdit(CWnd* parent = nullptr);

    CString m_strValue;
    CString m_strCaption;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};

class CDlgEditHeader : public CDialog {
public:
    enum { IDD = 9001 };
    static constexpr int kListId = 1023;
    static constexpr int kCopyId = 8;
    static constexpr int kEditId = 3;
    static constexpr int kDeleteId = 4;
    static constexpr int kNewId = 6;
    static constexpr int kUpId = 5;
    static constexpr int kDownId = 7;
    static constexpr int kSplitColumn = 30;  // characters shown left of the grey line

    explicit CDlgEditHeader(CWnd* parent = nullptr);

    CFitsHeader m_Header;
    CString m_strTitle;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnEditHeaderEdit();
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT draw);
    afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT measure);
    afx_msg void OnSelchangeEditHeaderList();
    afx_msg void OnDblclkEditHeaderList();
    afx_msg void OnEditHeaderNew();
    afx_msg void OnEditHeaderDel();
    afx_msg void OnEditHeaderDown();
    afx_msg void OnEditHeaderUp();
    afx_msg void OnDestroy();
    afx_msg void OnEditHeaderCopy();
    DECLARE_MESSAGE_MAP()

private:
    CListBox* List();
    std::vector<int> SelectedRows();
    int DrawItem(int id, LPDRAWITEMSTRUCT draw);
    void DrawEntire(LPDRAWITEMSTRUCT draw);
    void HandleSelectionState(LPDRAWITEMSTRUCT draw);
    void HandleFocusState(LPDRAWITEMSTRUCT draw);
    void ButtonEnableStatus();
    // Runs the card dialog; TRUE with the typed card after OK.
    BOOL AskCard(UINT captionId, CString& card);

    CFont m_ListFont;
    CBitmap m_bmpUp, m_bmpDown;  // the pictures of the up and down buttons
};
