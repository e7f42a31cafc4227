// The search's kinds read from the engine's own tables: constellations, stars and deep-sky objects.
#include <algorithm>
#include <numeric>

#include <QCollator>
#include <QLocale>
#include <QString>

#include "ChartReply.h"
#include "CorVel.h"
#include "FindDlg.h"
#include "FindStrings.h"
#include "FindTables.h"
#include "FxConv.h"
#include "MsgBox.h"

namespace {

// Fills the lists of three kinds of object and turns the selected row into an engine path for
// DoFind. The Init methods check that the engine has data and size the buffers; the SetObjectType
// methods then fill the lists and restore the remembered choices. Rows carry a horizon mark, a tab
// and the name, except in the lists of constellations for star designations and of catalogue
// ranges. The naming last listed is held apart from the stored choice, because a selection must be
// read under the naming it was shown in. The star kind takes its constellation names from the
// table InitCons obtains, so that has to run first.
constexpr size_t kStarNameBytes = 63;
// Byte limits, not character counts: a kanji or kana takes three bytes in UTF-8, so ten of them
// use 30 of the 31 bytes allowed for a Japanese name.
constexpr size_t kAbbreviationBytes = 3;
constexpr size_t kJapaneseBytes = 31;

void Warn(UINT id) { AfxMessageBox(FindString(id), MB_OK | MB_ICONEXCLAMATION); }

// The text after the mark and the tab.
CString ItemName(CListBox* list, int at)
{
    CString text;
    list->GetText(at, text);
    const int tab = text.Find('\t');
    // For a row of "*", tab, "Ori" the tab is at 1 and the text from 2 on is "Ori". A row without
    // a tab is returned whole.
    return tab >= 0 ? text.Mid(tab + 1) : text;
}

// Sets or clears each listed button that exists. If the checked id is not among them, all end up
// cleared.
void CheckOnly(CWnd* dialog, const int* radios, int count, int checked)
{
    for (int i = 0; i < count; ++i)
        if (CButton* b = static_cast<CButton*>(dialog->GetDlgItem(radios[i]))) b->SetCheck(radios[i] == checked);
}

}  // namespace

bool CFindDlg::IsAboveHrz(const chart::ChartFixedPos& position)
{
    tagAD ad{};
    // The engine's tables hold positions in a packed form, which is unpacked here so that the test
    // itself stays in the tagAD overload.
    FxToAd(position.bytes, &ad);
    return IsAboveHrz(ad);
}

// --- constellations

void CFindDlg::InitCons()
{
    const int count = AskInt(m_pCorVel, "? Constellation.count");
    m_pCons = m_pCorVel ? m_pCorVel->GetTables()->ConstellationTable() : nullptr;
    if (count < 1 || !m_pCons || m_pCons->records.empty()) {
        // Dropping the table makes the other methods' null checks treat constellations as absent,
        // including the star kind, which then offers no designations.
        m_pCons.reset();
        if (CWnd* w = GetDlgItem(1059)) w->EnableWindow(FALSE);
        // Without this a stored choice of kind 6 would open the search on the kind just disabled.
        if (m_Choices.objectType == 6) m_Choices.objectType = 0;
        Warn(15645);
    }
}

void CFindDlg::SetObjectTypeCons()
{
    if (CListBox* list = List(1007)) list->ResetContent();
    static const int radios[3] = {1006, 1004, 1008};
    CheckOnly(this, radios, 3, m_Choices.consFindType);
    // Zero stands for no naming listed yet.
    m_nConsNaming = 0;
    SetConsNameList(m_Choices.consFindType);
}

void CFindDlg::SetConsNameList(int naming)
{
    CListBox* list = List(1007);
    if (!list || !m_pCons) return;
    // Choosing the naming already listed keeps the rows and the selection; an empty list is always
    // filled.
    if (list->GetCount() > 0 && naming == m_nConsNaming) return;
    std::string remembered;
    const int selected = list->GetCurSel();
    // The selection is remembered by name, since the row number means nothing once the list is in
    // another order.
    if (selected >= 0) remembered = (const char*)ItemName(list, selected);

    const std::vector<int> order = FindConsOrder(*m_pCons, naming);
    list->SetRedraw(FALSE);
    list->ResetContent();
    int noted = -1;
    for (int record : order) {
        const std::string name = FindConsName(*m_pCons, record, naming);
        const int at = list->AddString(CString(IsAboveHrz(m_pCons->records[record].pos) ? " " : "*") + "\t" +
                                       CString(name.c_str()));
        // The item data is the record's index in the table, independent of the row order.
        list->SetItemData(at, static_cast<DWORD_PTR>(record));
        // The stored selection is a name in the naming it was searched under, so it matches here
        // only if that name also occurs in the naming now listed.
        if (name == (const char*)m_Choices.consSelection) noted = at;
    }
    list->SetRedraw(TRUE);
    list->Invalidate();

    int target = -1;
    if (!remembered.empty()) {
        // The remembered name is looked up under the old naming, then searched for under the new
        // one. Going from 1006 to 1004, the name is resolved as 1006 and its record is written as
        // 1004.
        const int record = FindConsRecord(*m_pCons, m_nConsNaming ? m_nConsNaming : naming, remembered);
        // The exact search needs the whole row, so mark, tab and name must be composed just as in
        // the fill loop above.
        if (record >= 0) target = list->FindStringExact(-1, CString(IsAboveHrz(m_pCons->records[record].pos) ? " " : "*") +
                                                               "\t" + FindConsName(*m_pCons, record, naming).c_str());
    }
    // A selection made in this dialog wins over the one stored from an earlier search.
    if (target < 0) target = noted;
    if (target >= 0) list->SetCurSel(target);
    // Updated last, because the lookup above still needs the previous naming.
    m_nConsNaming = naming;
}

// The naming is stored at once, so it is kept even if no search follows. SetConsNameList compares
// against m_nConsNaming, not this choice, and so still sees the change.
void CFindDlg::OnFindConsJname() { m_Choices.consFindType = 1006; SetConsNameList(1006); }
void CFindDlg::OnFindConsGname() { m_Choices.consFindType = 1004; SetConsNameList(1004); }
void CFindDlg::OnFindConsRname() { m_Choices.consFindType = 1008; SetConsNameList(1008); }

BOOL CFindDlg::FindTheObjectCons()
{
    CListBox* list = List(1007);
    const int at = list ? list->GetCurSel() : -1;
    if (at < 0 || !m_pCons) {
        MsgSelectObject(15656);
        return FALSE;
    }
    m_Choices.consSelection = ItemName(list, at);
    // The row's text is resolved under the naming that filled the list, then the record supplies
    // the names used below.
    const int record = FindConsRecord(*m_pCons, m_nConsNaming, (const char*)m_Choices.consSelection);
    if (record < 0) {
        MsgSelectObject(15656);
        return FALSE;
    }
    CString path;
    // The path takes the abbreviation and the display name is Japanese, whichever naming the user
    // was browsing.
    path.Format("Constellation.%s", FindConsName(*m_pCons, record, FIND_CONS_ABBREVIATION).c_str());
    return DoFind(path, "", FindConsName(*m_pCons, record, FIND_CONS_JAPANESE).c_str());
}

// --- stars

void CFindDlg::InitStar()
{
    const int names = AskInt(m_pCorVel, "? Star.Name.Count");
    const int constellations = AskInt(m_pCorVel, "? Constellation.Count");
    // Both counts are needed. On failure the vectors are left unsized, the kind's control is
    // disabled, and a stored choice of kind 5 falls back to 0.
    if (names < 1 || constellations < 1) {
        if (CWnd* w = GetDlgItem(1066)) w->EnableWindow(FALSE);
        if (m_Choices.objectType == 5) m_Choices.objectType = 0;
        Warn(15652);
        return;
    }
    // These sizes decide how many names and constellations SetObjectTypeStar reads.
    m_StarNames.assign(names, std::string());
    m_StarIndex.assign(names, 0);
    m_StarCons.assign(constellations, StarCons());
}

void CFindDlg::SetObjectTypeStar()
{
    // the proper names, sorted by the locale's collation
    CListBox* names = List(1074);
    if (names) names->ResetContent();
    for (size_t i = 0; i < m_StarNames.size(); ++i) {
        CString query;
        // The engine numbers names from 1 and the vector from 0, so element 0 comes from NameNo1.
        query.Format("? Star.NameNo%d.Name", static_cast<int>(i) + 1);
        m_StarNames[i] = FindUtf8Prefix((const char*)Ask(query), kStarNameBytes);
    }
    // Only this index is sorted; the names stay in engine order. If row 0 holds index 41, its star
    // is NameNo42.
    std::iota(m_StarIndex.begin(), m_StarIndex.end(), 0);
    QCollator collator(QLocale(QLocale::Japanese, QLocale::Japan));
    collator.setCaseSensitivity(Qt::CaseSensitive);
    // Names the collator finds equal keep their engine order, so the rows come out the same on
    // each fill.
    std::stable_sort(m_StarIndex.begin(), m_StarIndex.end(), [&](int a, int b) {
        return collator.compare(QString::fromUtf8(m_StarNames[a]), QString::fromUtf8(m_StarNames[b])) < 0;
    });
    if (names) {
        names->SetRedraw(FALSE);
        for (size_t p = 0; p < m_StarIndex.size(); ++p) {
            CString mark = " ";
            // The altitude costs one engine query per star, so it is asked only when the chart
            // uses horizontal coordinates; otherwise the mark stays blank.
            if (m_bHorizontal) {
                CString query;
                query.Format("? Star.NameNo%d.position.altitude", m_StarIndex[p] + 1);
                if (ReplyNumber(Ask(query)) < 0.0) mark = "*";
            }
            const int at = names->AddString(mark + "\t" + m_StarNames[m_StarIndex[p]].c_str());
            names->SetItemData(at, static_cast<DWORD_PTR>(p));
        }
        names->SetRedraw(TRUE);
        names->Invalidate();
    }

    // the constellations of the designations, from the engine's table
    if (m_pCons) {
        // Bounded by both sizes, since the count came from a query and the records from the table.
        for (size_t c = 0; c < m_StarCons.size() && c < m_pCons->records.size(); ++c) {
            m_StarCons[c].abbreviation = FindUtf8Prefix(FindConsName(*m_pCons, static_cast<int>(c), FIND_CONS_ABBREVIATION), kAbbreviationBytes);
            m_StarCons[c].japanese = FindUtf8Prefix(FindConsName(*m_pCons, static_cast<int>(c), FIND_CONS_JAPANESE), kJapaneseBytes);
        }
    } else {
        // With no constellations the designation lists have nothing to offer and their fill
        // methods return early.
        m_StarCons.clear();
    }
    // Must be set before the two calls below, which read it to choose the visible items and the
    // list to fill.
    m_nStarNaming = m_Choices.starNameType;
    static const int radios[3] = {1077, 1078, 1079};
    CheckOnly(this, radios, 3, m_nStarNaming);
    SelectStarNameItems();
    FillStarNaming();
}

void CFindDlg::SelectStarNameItems()
{
    std::map<int, bool> shown;
    StarNameItems(shown);
    ShowItems(shown);
}

void CFindDlg::StarNameItems(std::map<int, bool>& shown) const
{
    // Any value other than 1078 and 1079 counts as proper names. FillStarNaming and
    // FindTheObjectStar make the same test, so a new naming has to be added to all three.
    const bool proper = m_nStarNaming != 1078 && m_nStarNaming != 1079;
    for (int id : {1074, 1076}) shown[id] = proper;
    for (int id : {1071, 1070, 1075}) shown[id] = !proper;
    // These two items differ between the designation namings, which share the lists 1070 and 1075.
    shown[1069] = m_nStarNaming == 1078;
    shown[1072] = m_nStarNaming == 1079;
}

void CFindDlg::FillStarNaming()
{
    if (m_nStarNaming != 1078 && m_nStarNaming != 1079) {
        // m_Choices.star is a row in the sorted list, not the engine's star number.
        RestoreSelection(1074, m_Choices.star, true);
        return;
    }
    CListBox* cons = List(1070);
    if (!cons) return;
    cons->SetRedraw(FALSE);
    cons->ResetContent();
    for (size_t c = 0; c < m_StarCons.size(); ++c) {
        const int at = cons->AddString(m_StarCons[c].japanese.c_str());
        // The item data leads back to the entry in m_StarCons, whose abbreviation the altitude
        // queries need.
        cons->SetItemData(at, static_cast<DWORD_PTR>(c));
    }
    cons->SetRedraw(TRUE);
    const CString remembered = m_nStarNaming == 1078 ? m_Choices.starNameBayerCons : m_Choices.starNameFlamsteedCons;
    // The first constellation is the default when nothing is remembered or the remembered name is
    // not found.
    int select = cons->GetCount() > 0 ? 0 : -1;
    for (int i = 0; i < cons->GetCount() && !remembered.IsEmpty(); ++i) {
        CString text;
        cons->GetText(i, text);
        // A row matches if it begins with the remembered text, and the first such row is taken.
        if (text.Find(remembered) == 0) {
            select = i;
            break;
        }
    }
    if (select >= 0) cons->SetCurSel(select);
    // Has to follow the selection above, because the designation list is filled for the
    // constellation selected at that moment.
    if (m_nStarNaming == 1078) SetObjectTypeStarBayerList();
    else SetObjectTypeStarFlamsteedList();
}

// Refills the designations for the newly selected constellation. Under proper names there is
// nothing to refill.
void CFindDlg::OnSelchangeFindStarConsList()
{
    if (m_nStarNaming == 1078) SetObjectTypeStarBayerList();
    else if (m_nStarNaming == 1079) SetObjectTypeStarFlamsteedList();
}

namespace {

// Fills the designation list with mark, tab and text and selects the remembered text.
void FillDesignations(CListBox* list, const std::vector<std::string>& texts, const std::vector<CString>& marks,
                      const CString& remembered)
{
    list->SetRedraw(FALSE);
    list->ResetContent();
    int select = -1;
    // The caller must pass one mark per text, as both are read with the same index.
    for (size_t i = 0; i < texts.size(); ++i) {
        list->AddString(marks[i] + "\t" + texts[i].c_str());
        // Compared by text, so the same designation is selected again in another constellation if
        // it exists there; otherwise no row is selected.
        if (texts[i] == (const char*)remembered) select = static_cast<int>(i);
    }
    list->SetRedraw(TRUE);
    list->Invalidate();
    if (select >= 0) list->SetCurSel(select);
}

}  // namespace

void CFindDlg::SetObjectTypeStarBayerList()
{
    CListBox* list = List(1075);
    CListBox* cons = List(1070);
    if (!list || !cons) return;
    // Emptied before the checks, so that an early return leaves no designations from the previous
    // constellation.
    list->ResetContent();
    const int at = cons->GetCurSel();
    if (at < 0 || m_StarCons.empty()) return;
    const int c = static_cast<int>(cons->GetItemData(at));
    const auto table = m_pCorVel ? m_pCorVel->GetTables()->StarDesignations() : nullptr;
    // The index is checked against m_StarCons before use, and a constellation whose name was not
    // filled in is skipped.
    if (!table || c < 0 || c >= static_cast<int>(m_StarCons.size()) || m_StarCons[c].japanese.empty()) return;
    std::vector<std::string> texts;
    std::vector<CString> marks;
    for (const FindBayer& b : FindBayerOf(*table, c)) {
        texts.push_back(FindBayerText(b));
        CString mark = " ";
        if (m_bHorizontal) {
            CString query;
            // The designation text and the abbreviation are joined without a space to name the
            // star.
            query.Format("? Star.%s%s.position.altitude", texts.back().c_str(), m_StarCons[c].abbreviation.c_str());
            if (ReplyNumber(Ask(query)) < 0.0) mark = "*";
        }
        marks.push_back(mark);
    }
    FillDesignations(list, texts, marks, m_Choices.starNameBayer);
}

// Works like the Bayer list, with numbers for designations.
void CFindDlg::SetObjectTypeStarFlamsteedList()
{
    CListBox* list = List(1075);
    CListBox* cons = List(1070);
    if (!list || !cons) return;
    list->ResetContent();
    const int at = cons->GetCurSel();
    if (at < 0 || m_StarCons.empty()) return;
    const int c = static_cast<int>(cons->GetItemData(at));
    const auto table = m_pCorVel ? m_pCorVel->GetTables()->StarDesignations() : nullptr;
    if (!table || c < 0 || c >= static_cast<int>(m_StarCons.size()) || m_StarCons[c].japanese.empty()) return;
    std::vector<std::string> texts;
    std::vector<CString> marks;
    for (int number : FindFlamsteedOf(*table, c)) {
        texts.push_back(std::to_string(number));
        CString mark = " ";
        if (m_bHorizontal) {
            CString query;
            // For number 58 in a constellation abbreviated Ori this asks for
            // Star.58Ori.position.altitude.
            query.Format("? Star.%s%s.position.altitude", texts.back().c_str(), m_StarCons[c].abbreviation.c_str());
            if (ReplyNumber(Ask(query)) < 0.0) mark = "*";
        }
        marks.push_back(mark);
    }
    FillDesignations(list, texts, marks, m_Choices.starNameFlamsteed);
}

// Copies the selection of the naming now shown into m_Choices. FillStarNaming reads it back when
// the user returns to that naming.
void CFindDlg::StarSaveCurrentSelection()
{
    if (m_nStarNaming == 1078 || m_nStarNaming == 1079) {
        CListBox* cons = List(1070);
        CListBox* list = List(1075);
        // Constellation and designation are saved as a pair; if either is not selected, the
        // earlier pair stays.
        if (!cons || !list || cons->GetCurSel() < 0 || list->GetCurSel() < 0) return;
        CString consText;
        cons->GetText(cons->GetCurSel(), consText);
        (m_nStarNaming == 1078 ? m_Choices.starNameBayerCons : m_Choices.starNameFlamsteedCons) = consText;
        (m_nStarNaming == 1078 ? m_Choices.starNameBayer : m_Choices.starNameFlamsteed) = ItemName(list, list->GetCurSel());
    } else if (CListBox* names = List(1074); names && names->GetCurSel() >= 0) {
        m_Choices.star = names->GetCurSel();
    }
}

void CFindDlg::OnFindStarType1()
{
    if (m_nStarNaming == 1077) return;
    // Must come before m_nStarNaming changes, because it tells the save which lists to read and
    // which choices to write.
    StarSaveCurrentSelection();
    m_nStarNaming = m_Choices.starNameType = 1077;
    SelectStarNameItems();
    FillStarNaming();
}

void CFindDlg::OnFindStarType2()
{
    if (m_nStarNaming == 1078) return;
    // Saves the proper name's row or the other designation before the shared lists are refilled.
    StarSaveCurrentSelection();
    m_nStarNaming = m_Choices.starNameType = 1078;
    SelectStarNameItems();
    FillStarNaming();
}

void CFindDlg::OnFindStarType3()
{
    if (m_nStarNaming == 1079) return;
    StarSaveCurrentSelection();
    // Both the current naming and the stored one change together; the two calls below depend on
    // the first.
    m_nStarNaming = m_Choices.starNameType = 1079;
    SelectStarNameItems();
    FillStarNaming();
}

BOOL CFindDlg::FindTheObjectStar()
{
    if (m_nStarNaming != 1078 && m_nStarNaming != 1079) {
        CListBox* names = List(1074);
        const int p = names ? names->GetCurSel() : -1;
        // The row is also checked against the sorted index, which it is about to address.
        if (p < 0 || p >= static_cast<int>(m_StarIndex.size())) {
            MsgSelectObject(15665);
            return FALSE;
        }
        m_Choices.star = p;
        // Turns the row into the name's index; the engine's number is one higher, as when the
        // names were read.
        const int n = m_StarIndex[p];
        CString path, visible;
        path.Format("Star.NameNo%d", n + 1);
        visible.Format("Star.NameNo%d.Visible", n + 1);
        return DoFind(path, visible, m_StarNames[n].c_str());
    }
    CListBox* cons = List(1070);
    CListBox* list = List(1075);
    // A designation alone does not identify a star, so both lists need a selection.
    if (!cons || !list || cons->GetCurSel() < 0 || list->GetCurSel() < 0) {
        MsgSelectObject(15665);
        return FALSE;
    }
    CString consText;
    cons->GetText(cons->GetCurSel(), consText);
    const CString designation = ItemName(list, list->GetCurSel());
    // Each naming keeps its own remembered pair, so a search by one does not disturb the other.
    if (m_nStarNaming == 1078) {
        m_Choices.starNameBayerCons = consText;
        m_Choices.starNameBayer = designation;
    } else {
        m_Choices.starNameFlamsteedCons = consText;
        m_Choices.starNameFlamsteed = designation;
    }
    CString path;
    path.Format("Star.%s%s", (const char*)designation, (const char*)consText);
    return DoFind(path, "Star.Visible", FindString(15665));
}

// --- deep-sky objects

void CFindDlg::SetObjectTypeNebula()
{
    CListBox* ranges = List(1039);
    if (ranges) {
        ranges->ResetContent();
        for (int r = 0; r < FIND_NEBULA_RANGES; ++r) ranges->AddString(FindString(FindNebulaRangeAt(r).nameId));
        // The range is selected before FillNebulaNumbers runs below, because that method reads it
        // from this list. A stored index out of range selects nothing.
        if (m_Choices.nebulaCatalogIndex >= 0 && m_Choices.nebulaCatalogIndex < FIND_NEBULA_RANGES)
            ranges->SetCurSel(m_Choices.nebulaCatalogIndex);
    }
    for (int t = 0; t < 7; ++t)
        if (CButton* b = static_cast<CButton*>(GetDlgItem(FindNebulaTypes()[t].checkBox)))
            b->SetCheck((m_Choices.nebulaTypes & FindNebulaTypes()[t].mask) ? 1 : 0);
    if (CListBox* names = List(1049)) {
        names->SetRedraw(FALSE);
        names->ResetContent();
        const int count = AskInt(m_pCorVel, "? Deepsky.Name.Count");
        for (int i = 1; i <= count; ++i) {
            CString query;
            query.Format("? Deepsky.NameNo%d.No", i);
            // A reply of 31 gives n = 30. The path adds one again for Deepsky.No31, the item data
            // keeps 30, and a reply below 1 skips the name.
            const int n = AskInt(m_pCorVel, query) - 1;
            if (n < 0) continue;
            CString path;
            path.Format("Deepsky.No%d", n + 1);
            const int at = names->AddString(Mark(path) + "\t" + Ask("? " + path + ".name"));
            names->SetItemData(at, static_cast<DWORD_PTR>(n));
        }
        names->SetRedraw(TRUE);
        names->Invalidate();
    }
    // Forgets the range listed before, so the call below fills the list even if the same range is
    // selected.
    m_nNebulaListed = -1;
    FillNebulaNumbers(false);
    // Has to follow the fill, which empties the list and selects at most its first row. An index
    // of -1 means there is no row to restore.
    if (m_Choices.nebulaNameIndex != -1) RestoreSelection(1051, m_Choices.nebulaNameIndex, false);
    if (m_Choices.nebulaName2Index != -1) RestoreSelection(1049, m_Choices.nebulaName2Index, false);
    static const int radios[2] = {1043, 1044};
    CheckOnly(this, radios, 2, m_Choices.nebulaFindType);
    SelectNebulaDialogItems();
}

void CFindDlg::SelectNebulaDialogItems()
{
    std::map<int, bool> shown;
    NebulaItems(shown);
    ShowItems(shown);
}

void CFindDlg::NebulaItems(std::map<int, bool>& shown) const
{
    // Anything but 1044 means searching by number, the same test FindTheObjectNebula makes.
    const bool byNumber = m_Choices.nebulaFindType != 1044;
    for (int id : {1038, 1039, 1047, 1053, 1041, 1052, 1046, 1045, 1040, 1054, 1050, 1051}) shown[id] = byNumber;
    for (int id : {1048, 1049}) shown[id] = !byNumber;
}

// Lists the objects of the selected range that pass the type filter. Force is for a changed
// filter, when the range is the same but the rows are not.
void CFindDlg::FillNebulaNumbers(bool force)
{
    CListBox* ranges = List(1039);
    CListBox* list = List(1051);
    if (!ranges || !list) return;
    const int r = ranges->GetCurSel();
    if (r < 0 || (r == m_nNebulaListed && !force)) return;
    m_Choices.nebulaCatalogIndex = r;
    list->ResetContent();
    const auto table = m_pCorVel ? m_pCorVel->GetTables()->DeepSkyTable() : nullptr;
    // Returning before m_nNebulaListed is set lets the next call for this range try again.
    if (!table) return;
    const std::vector<FindNebulaEntry> entries =
        FindNebulaList(*table, r, static_cast<unsigned>(m_Choices.nebulaTypes));
    const char* prefix = FindNebulaPrefix(FindNebulaRangeAt(r).catalogue);
    list->SetRedraw(FALSE);
    for (const FindNebulaEntry& e : entries) {
        CString text;
        // The part after the tab serves as both label and path: prefix M with number 31 would read
        // M31 and be searched as DeepSky.M31.
        text.Format("%s\t%s%d", IsAboveHrz(e.position) ? " " : "*", prefix, e.number);
        list->AddString(text);
    }
    list->SetRedraw(TRUE);
    list->Invalidate();
    // The old row number has no meaning in a new listing, so the first row is taken, and only if a
    // row was remembered at all.
    if (m_Choices.nebulaNameIndex != -1 && list->GetCount() > 0) list->SetCurSel(0);
    m_nNebulaListed = r;
}

void CFindDlg::OnSelchangeFindNebulaCatalogList() { FillNebulaNumbers(false); }

// Switching between number and name only changes which items are visible; SetObjectTypeNebula has
// already filled both lists, and their selections survive.
void CFindDlg::OnFindNebulaFindName()
{
    if (m_Choices.nebulaFindType == 1043) return;
    m_Choices.nebulaFindType = 1043;
    SelectNebulaDialogItems();
}

void CFindDlg::OnFindNebulaFindName2()
{
    if (m_Choices.nebulaFindType == 1044) return;
    m_Choices.nebulaFindType = 1044;
    SelectNebulaDialogItems();
}

void CFindDlg::OnNebulaType(UINT id)
{
    const CButton* box = static_cast<CButton*>(GetDlgItem(static_cast<int>(id)));
    if (!box) return;
    const unsigned mask = FindNebulaMaskOfBox(static_cast<int>(id));
    const int before = m_Choices.nebulaTypes;
    // Each box owns the bits of its mask. With types 5 and mask 4, clearing the box leaves 1 and
    // checking it again gives 5.
    if (box->GetCheck()) m_Choices.nebulaTypes |= static_cast<int>(mask);
    else m_Choices.nebulaTypes &= ~static_cast<int>(mask);
    // Forced because the range has not changed, and without it the fill would return early with
    // the old rows.
    if (m_Choices.nebulaTypes != before) FillNebulaNumbers(true);
}

BOOL CFindDlg::FindTheObjectNebula()
{
    CString path, name;
    if (m_Choices.nebulaFindType == 1044) {
        CListBox* names = List(1049);
        const int at = names ? names->GetCurSel() : -1;
        if (at < 0) {
            MsgSelectObject(15662);
            return FALSE;
        }
        m_Choices.nebulaName2Index = at;
        // The item data is the zero-based object number stored by SetObjectTypeNebula, hence the
        // one added for the path.
        const int n = static_cast<int>(names->GetItemData(at));
        path.Format("Deepsky.No%d", n + 1);
        name = Ask("? " + path + ".Name");
    } else {
        CListBox* list = List(1051);
        const int at = list ? list->GetCurSel() : -1;
        if (at < 0) {
            MsgSelectObject(15662);
            return FALSE;
        }
        // Remembered as a row, so it points to the same object only while range and type filter
        // stay the same.
        m_Choices.nebulaNameIndex = at;
        name = ItemName(list, at);
        path.Format("DeepSky.%s", (const char*)name);
    }
    // The second path asks the engine about the same object's visibility.
    return DoFind(path, path + ".Visible", name);
}
