// The object search "名前で検索": thirteen kinds of object, each with its list (or, for coordinates, typed
// fields); OK centres the chart on the chosen object through CFindObject and keeps its chart path for the
// chart bar. Lists of constellations, stars and deep-sky objects come from the engine's own tables.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ChartTables.h"
#include "EphCalc.h"
#include "FindChoices.h"
#include "VelButton.h"
#include "VelDialog.h"
#include "VelList.h"

class CFindDlg;

// An object list drawn by the search: a mark (" " or "*": below the horizon) and the name.
class CFindListBox : public CVelListBox {
public:
    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override;
};

constexpr int FIND_KINDS = 13;

class CFindDlg : public CVelDialog {
public:
    enum { IDD = 15000 };
    CFindDlg(CCorVel* engine, CWnd* parent);
    explicit CFindDlg(CWnd* parent = nullptr);
    ~CFindDlg() override;

    // The chart path of the object the search centred on; empty after Cancel or without success.
    CString GetCorVelObject() const { return m_strFound; }
    int GetObjectType() const { return m_Choices.objectType; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnDestroy();
    afx_msg void OnObjectTypeChanged();
    afx_msg void OnDblclkList();
    // constellations
    afx_msg void OnFindConsJname();
    afx_msg void OnFindConsGname();
    afx_msg void OnFindConsRname();
    // stars
    afx_msg void OnFindStarType1();
    afx_msg void OnFindStarType2();
    afx_msg void OnFindStarType3();
    afx_msg void OnSelchangeFindStarConsList();
    // deep sky
    afx_msg void OnSelchangeFindNebulaCatalogList();
    afx_msg void OnFindNebulaFindName();
    afx_msg void OnFindNebulaFindName2();
    afx_msg void OnNebulaType(UINT id);
    // coordinates
    afx_msg void OnFindCoordSystem(UINT id);
    afx_msg void OnFindCoordDecPlus();
    afx_msg void OnFindCoordDecMinus();
    afx_msg void OnDeltaposCoordSpin(NMHDR* nmhdr, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    friend class CFindListBox;
    void Construct();
    void InitAtime();
    void SelectDialogItems();
    // Shows and hides the dialog's items (id -> shown): every hide before any show, so that no item the choice
    // leaves hidden is shown even for a moment (a shown item makes the layout, and the window with it, grow).
    void ShowItems(const std::map<int, bool>& shown);
    void FitToContents();
    void SetObjectType();
    BOOL FindTheObject();
    int DoFind(const CString& path, const CString& visible, const CString& name);
    bool IsAboveHrz(const tagAD& position);
    bool IsAboveHrz(const chart::ChartFixedPos& position);
    void MsgSelectObject(UINT wordId);
    CString Ask(const CString& query);
    CString Mark(const CString& path);  // " " above or outside horizontal coordinates, "*" below
    CFindListBox* List(int id);
    void RestoreSelection(int listId, int position, bool centre);

    // plain kinds
    void InitCometMp();
    void FillPlainKind(int kind);
    BOOL FindPlainKind(int kind);
    // constellations, stars, deep sky (the engine's tables)
    void InitCons();
    void SetObjectTypeCons();
    void SetConsNameList(int naming);
    BOOL FindTheObjectCons();
    void InitStar();
    void SetObjectTypeStar();
    void SelectStarNameItems();
    void StarNameItems(std::map<int, bool>& shown) const;
    void FillStarNaming();
    void SetObjectTypeStarBayerList();
    void SetObjectTypeStarFlamsteedList();
    void StarSaveCurrentSelection();
    BOOL FindTheObjectStar();
    void SetObjectTypeNebula();
    void SelectNebulaDialogItems();
    void NebulaItems(std::map<int, bool>& shown) const;
    void FillNebulaNumbers(bool force);
    BOOL FindTheObjectNebula();
    // coordinates
    void SetObjectTypeCoordinates();
    void SetCoordinateValue(const tagAD& position, int code);
    int GetDialogCoordinatesValue(tagAD* position);
    void ReadCoordinateFields();
    void SetCoordinateLabels(int radio);
    BOOL FindTheObjectCoordinates();

    FindChoices m_Choices;
    bool m_bFilled[FIND_KINDS] = {};
    CString m_strFound;
    bool m_bSolarProjection = false;
    bool m_bHorizontal = false;
    tagATIME m_Time{};
    std::vector<std::unique_ptr<CFindListBox>> m_Lists;
    CVelEdit m_Edits[6];

    std::shared_ptr<const chart::ChartConstellationTable> m_pCons;
    int m_nConsNaming = 0;
    struct StarCons {
        std::string abbreviation, japanese;
    };
    std::vector<std::string> m_StarNames;
    std::vector<int> m_StarIndex;
    std::vector<StarCons> m_StarCons;
    int m_nStarNaming = 0;
    std::vector<int> m_NebulaNames;  // item data of the common-name list
    int m_nNebulaListed = -1;        // the catalogue range last listed
    bool m_bCoordReady = false;
};
