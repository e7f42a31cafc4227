/*
 * Runs the object search dialog: the user picks a kind and an object, and CFindObject is asked to
 * find it. m_Choices is loaded on construction, corrected on opening for what the chart offers,
 * and saved after a successful search. For the current kind, SelectDialogItems shows its controls
 * and SetObjectType fills them. On OK, FindTheObject passes control to that kind's method; kinds
 * with a plain list go through FindPlainKind, which rebuilds the object's chart path from the
 * number kept with the row. DoFind then makes the request and records the path found.
 */
#include "FindDlg.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "ChartQuote.h"
#include "ChartReply.h"
#include "CorVel.h"
#include "FindObject.h"
#include "FindStrings.h"
#include "MsgBox.h"
#include "Registry.h"

#include <QLayout>
#include <QWidget>

namespace {

constexpr const char* kFindSection = "Dialog\\Find";

// The kinds in ObjectType order: radio, list (0: the kind has its own controls), label, word.
struct Kind {
    int radio, list, label;
    UINT word;
};
// The index is the stored object type and also the number tested in the switches below, so rows
// cannot be moved on their own. Kinds 4, 5, 6 and 8 have no plain list and are served by their own
// methods.
const Kind kKinds[FIND_KINDS] = {
    {1064, 1067, 1068, 15663}, {1087, 13004, 13005, 15703}, {1058, 1089, 1090, 15655}, {1057, 1091, 1092, 15661},
    {1062, 0, 0, 15662},       {1066, 0, 0, 15665},         {1059, 0, 0, 15656},       {1065, 1036, 1037, 15659},
    {1060, 0, 0, 0},           {1063, 1000, 1001, 15654},   {1088, 1002, 1003, 15704}, {1061, 1034, 1035, 15658},
    {1086, 13000, 13001, 15699},
};
// The order in which a changed kind is looked for among the radios.
const int kRadioOrder[FIND_KINDS] = {1064, 1087, 1058, 1057, 1066, 1065, 1062, 1060, 1059, 1063, 1088, 1061, 1086};

// PlainPath takes entry n - 1 for object number n, so the order here is also the order of the
// rows, and a remembered position depends on it.
const char* const kSolarObjects[10] = {
    "Solar.Sun",           "Solar.Planet.Earth.Satellite.Moon", "Solar.Planet.Mercury", "Solar.Planet.Venus",
    "Solar.Planet.Mars",   "Solar.Planet.Jupiter",              "Solar.Planet.Saturn",  "Solar.Planet.Uranus",
    "Solar.Planet.Neptune", "Solar.Planet.Pluto"};
// Replaces the Moon, object number 2, while the chart shows the solar system projection.
constexpr const char* kSolarObjectEarth = "Solar.Planet.Earth";
const char* const kSatelliteObjects[23] = {
    "solar.planet.mars.satellite.phobos",     "solar.planet.mars.satellite.deimos",
    "solar.planet.jupiter.satellite.io",      "solar.planet.jupiter.satellite.europa",
    "solar.planet.jupiter.satellite.ganymede", "solar.planet.jupiter.satellite.callisto",
    "solar.planet.jupiter.satellite.amalthea", "solar.planet.saturn.satellite.mimas",
    "solar.planet.saturn.satellite.enceladus", "solar.planet.saturn.satellite.tethys",
    "solar.planet.saturn.satellite.dione",    "solar.planet.saturn.satellite.rhea",
    "solar.planet.saturn.satellite.titan",    "solar.planet.saturn.satellite.hyperion",
    "solar.planet.saturn.satellite.iapetus",  "solar.planet.uranus.satellite.ariel",
    "solar.planet.uranus.satellite.umbriel",  "solar.planet.uranus.satellite.titania",
    "solar.planet.uranus.satellite.oberon",   "solar.planet.uranus.satellite.miranda",
    "solar.planet.neptune.satellite.triton",  "solar.planet.neptune.satellite.nereid",
    "solar.planet.pluto.satellite.charon"};
// The key goes into the chart path, while the name is the id of the string shown in the list.
struct Radiant {
    const char* key;
    UINT name;
};
const Radiant kRadiants[16] = {
    {"Quadrantids", 15273},   {"Lyrids", 15274},         {"Virgo", 15275},          {"EtaAquarids", 15276},
    {"DeltaAquarids", 15277}, {"Capricornids", 15278},   {"IotaAquarids", 15279},   {"Perseids", 15280},
    {"Cygnis", 15281},        {"Zakobini", 15282},       {"Orionids", 15283},       {"SouthernTaurids", 15284},
    {"NorthernTaurids", 15285}, {"Leonids", 15286},      {"Geminids", 15287},       {"Ursids", 15288}};

// Every control that belongs to one kind only, so that the others can be hidden.
const int kKindControls[][20] = {
    {1067, 1068},
    {13004, 13005},
    {1089, 1090},
    {1091, 1092},
    {1042, 1043, 1044, 1038, 1039, 1047, 1053, 1041, 1052, 1046, 1045, 1040, 1054, 1050, 1051, 1048, 1049},
    {1073, 1077, 1078, 1079, 1074, 1076, 1070, 1071, 1075, 1069, 1072},
    {1005, 1006, 1004, 1008, 1009, 1007},
    {1036, 1037},
    {1024, 1021, 1022, 1020, 1019, 1023, 1026, 1025},
    {1000, 1001},
    {1002, 1003},
    {1034, 1035},
    {13000, 13001},
};
// OnInitDialog fills m_Lists in this order, and List() uses a position here as the index there.
const int kAllLists[] = {1067, 13004, 1089, 1091, 1039, 1051, 1049, 1074, 1070, 1075, 1007, 1036, 1000, 1002, 1034, 13000};

}  // namespace

// The ranges must cover the ids exactly. Coordinate radios arrive as 1019 to 1023 and 1026, the
// six radios in the table of FindCoordinates.cpp. The nebula type controls need three ranges
// because lists and other controls have ids in between.
BEGIN_MESSAGE_MAP(CFindDlg, CVelDialog)
    ON_WM_DESTROY()
    ON_BN_CLICKED(1064, OnObjectTypeChanged)
    ON_BN_CLICKED(1087, OnObjectTypeChanged)
    ON_BN_CLICKED(1058, OnObjectTypeChanged)
    ON_BN_CLICKED(1057, OnObjectTypeChanged)
    ON_BN_CLICKED(1062, OnObjectTypeChanged)
    ON_BN_CLICKED(1066, OnObjectTypeChanged)
    ON_BN_CLICKED(1059, OnObjectTypeChanged)
    ON_BN_CLICKED(1065, OnObjectTypeChanged)
    ON_BN_CLICKED(1060, OnObjectTypeChanged)
    ON_BN_CLICKED(1063, OnObjectTypeChanged)
    ON_BN_CLICKED(1088, OnObjectTypeChanged)
    ON_BN_CLICKED(1061, OnObjectTypeChanged)
    ON_BN_CLICKED(1086, OnObjectTypeChanged)
    ON_LBN_DBLCLK(1067, OnDblclkList)
    ON_LBN_DBLCLK(13004, OnDblclkList)
    ON_LBN_DBLCLK(1089, OnDblclkList)
    ON_LBN_DBLCLK(1091, OnDblclkList)
    ON_LBN_DBLCLK(1074, OnDblclkList)
    ON_LBN_DBLCLK(1075, OnDblclkList)
    ON_LBN_DBLCLK(1036, OnDblclkList)
    ON_LBN_DBLCLK(1051, OnDblclkList)
    ON_LBN_DBLCLK(1049, OnDblclkList)
    ON_LBN_DBLCLK(1007, OnDblclkList)
    ON_LBN_DBLCLK(1000, OnDblclkList)
    ON_LBN_DBLCLK(1002, OnDblclkList)
    ON_LBN_DBLCLK(1034, OnDblclkList)
    ON_LBN_DBLCLK(13000, OnDblclkList)
    ON_BN_CLICKED(1006, OnFindConsJname)
    ON_BN_CLICKED(1004, OnFindConsGname)
    ON_BN_CLICKED(1008, OnFindConsRname)
    ON_BN_CLICKED(1077, OnFindStarType1)
    ON_BN_CLICKED(1078, OnFindStarType2)
    ON_BN_CLICKED(1079, OnFindStarType3)
    ON_LBN_SELCHANGE(1070, OnSelchangeFindStarConsList)
    ON_LBN_SELCHANGE(1039, OnSelchangeFindNebulaCatalogList)
    ON_BN_CLICKED(1043, OnFindNebulaFindName)
    ON_BN_CLICKED(1044, OnFindNebulaFindName2)
    ON_COMMAND_RANGE(1040, 1041, OnNebulaType)
    ON_COMMAND_RANGE(1045, 1046, OnNebulaType)
    ON_COMMAND_RANGE(1052, 1054, OnNebulaType)
    ON_COMMAND_RANGE(1019, 1023, OnFindCoordSystem)
    ON_COMMAND_RANGE(1026, 1026, OnFindCoordSystem)
    ON_BN_CLICKED(1018, OnFindCoordDecPlus)
    ON_BN_CLICKED(1014, OnFindCoordDecMinus)
    ON_NOTIFY_RANGE(UDN_DELTAPOS, 1012, 1084, OnDeltaposCoordSpin)
END_MESSAGE_MAP()

// --- the lists

void CFindListBox::MeasureItem(LPMEASUREITEMSTRUCT mis) { CVelListBox::MeasureItem(mis); }

// A row's text is the horizon mark, a tab and the name. The two parts are drawn separately so that
// names line up whether or not a row is marked.
void CFindListBox::DrawItem(LPDRAWITEMSTRUCT dis)
{
    CDC* dc = CDC::FromHandle(dis->hDC);
    CRect r(dis->rcItem);
    // An item id of -1 comes from an empty list that has the focus; there is no text to fetch, so
    // only the focus is handled.
    if (static_cast<int>(dis->itemID) < 0) {
        HandleFocusState(dis);
        return;
    }
    const bool selected = (dis->itemState & ODS_SELECTED) != 0;
    const COLORREF text = selected ? m_colours.selectedText : m_colours.text;
    const COLORREF back = selected ? m_colours.selectedBackground : m_colours.background;
    dc->FillSolidRect(&r, back);
    CString item;
    GetText(static_cast<int>(dis->itemID), item);
    CString mark, name = item;
    const int tab = item.Find('\t');
    // Text without a tab is drawn wholly as a name, with an empty mark.
    if (tab >= 0) {
        mark = item.Left(tab);
        name = item.Mid(tab + 1);
    }
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(text);
    CRect markRect = r;
    dc->DrawText(mark, &markRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    CRect nameRect = r;
    // The name starts after the width of a star and a space, measured in the current font, even
    // when the mark is blank.
    nameRect.left += dc->GetTextExtent(CString("* ")).cx;
    dc->DrawText(name, &nameRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    if (dis->itemState & ODS_FOCUS) HandleFocusState(dis);
}

// --- construction and opening

CFindDlg::CFindDlg(CCorVel* engine, CWnd* parent) : CVelDialog(engine, IDD, parent) { Construct(); }

CFindDlg::CFindDlg(CWnd* parent) : CVelDialog(IDD, parent) { Construct(); }

CFindDlg::~CFindDlg() = default;

void CFindDlg::Construct()
{
    // Loaded before there is a window, so the values may not suit the chart; OnInitDialog corrects
    // the kind before it is used as an index.
    m_Choices.Exchange(false);
    m_strFound.Empty();
}

CString CFindDlg::Ask(const CString& query) { return AskChart(m_pCorVel, query); }

CFindListBox* CFindDlg::List(int id)
{
    // Returns null for an unknown id, and also for a list not yet attached: the size test keeps
    // the lookup inside m_Lists while OnInitDialog is still filling it.
    for (size_t i = 0; i < std::size(kAllLists); ++i)
        if (kAllLists[i] == id && i < m_Lists.size()) return m_Lists[i].get();
    return nullptr;
}

BOOL CFindDlg::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    for (int id : kAllLists) {
        auto list = std::make_unique<CFindListBox>();
        list->Attach(id, this);
        m_Lists.push_back(std::move(list));
    }
    const int edits[6] = {1027, 1031, 1080, 1010, 1015, 1083};
    for (int i = 0; i < 6; ++i) m_Edits[i].Attach(edits[i], this);
    AttachControls();

    InitAtime();
    // Only the first 11 characters are compared, so a reply that continues after "SolarSystem"
    // matches too. Both flags must be set before any list is filled, since Mark and PlainPath
    // depend on them.
    m_bSolarProjection = strncasecmp(Ask("? View.Projection"), "SolarSystem", 11) == 0;
    m_bHorizontal = strcasecmp(Ask("? View.Coordinate"), "Horizon") == 0;
    // Kinds 1 and 12, the planets' satellites and the artificial ones, are not offered in the
    // solar system projection. A remembered choice of either falls back to kind 0, and their
    // radios are disabled below.
    if (m_bSolarProjection && (m_Choices.objectType == 1 || m_Choices.objectType == 12)) m_Choices.objectType = 0;
    if (CWnd* w = GetDlgItem(1087)) w->EnableWindow(!m_bSolarProjection);
    if (CWnd* w = GetDlgItem(1086)) w->EnableWindow(!m_bSolarProjection);
    InitStar();
    InitCometMp();
    InitCons();
    // The kind comes from the registry and can be any number, so it is brought into range before
    // it indexes kKinds.
    if (m_Choices.objectType < 0 || m_Choices.objectType >= FIND_KINDS) m_Choices.objectType = 0;
    // Catches a kind whose radio was disabled above, so that the dialog does not open on a choice
    // the user could not make.
    if (CWnd* w = GetDlgItem(kKinds[m_Choices.objectType].radio); w && !w->IsWindowEnabled()) m_Choices.objectType = 0;
    SelectDialogItems();
    SetObjectType();
    // Placed after the other kinds' controls are hidden: with all of them shown the layout would make the
    // window as tall as every list together.
    CRegistry::Read(kFindSection, "WindowPos", this);
    FitToContents();
    return TRUE;
}

// Sets m_Time from the chart's local time and site. IsAboveHrz converts positions with it, so this
// has to run before any horizon test.
void CFindDlg::InitAtime()
{
    tagADATE date{};
    date.year = AskInt(m_pCorVel, "? LST(Time.Year)");
    date.month = AskInt(m_pCorVel, "? LST(Time.Month)");
    date.day = AskInt(m_pCorVel, "? LST(Time.Day)");
    date.hour = AskInt(m_pCorVel, "? LST(Time.Hour)");
    date.minute = AskInt(m_pCorVel, "? LST(Time.Minute)");
    date.second = AskNumber(m_pCorVel, "? LST(Time.Second)");
    date.timezone = AskNumber(m_pCorVel, "? Time.Timezone");
    tagOBS site{};
    site.longitude = AskNumber(m_pCorVel, "? Location.Longitude");
    site.latitude = AskNumber(m_pCorVel, "? Location.Latitude");
    site.altitude = AskNumber(m_pCorVel, "? Location.Height");
    SetATimeDate(&date, &site, &m_Time);
}

// Disables the comet or minor planet radio when the chart has none of them, and moves a remembered
// choice of that kind to kind 0. The kind numbers 2 and 3 are indexes into kKinds.
void CFindDlg::InitCometMp()
{
    struct Minor {
        const char* query;
        int radio, list, kind;
    } minors[2] = {{"? solar.comet.count", 1058, 1089, 2}, {"? solar.minorplanet.count", 1057, 1091, 3}};
    for (const Minor& m : minors) {
        const int n = AskInt(m_pCorVel, m.query);
        if (CWnd* w = GetDlgItem(m.radio)) w->EnableWindow(n >= 1);
        if (n < 1 && m_Choices.objectType == m.kind) m_Choices.objectType = 0;
    }
}

// A placement stored while another kind was shown may be smaller than this kind's controls need; grown, the
// window stays on the screen.
void CFindDlg::FitToContents()
{
    QWidget* w = GetWidget();
    if (!w) return;
    // The controls just shown and hidden count only once the layout has taken them in: a nested layout keeps
    // the sizes of the controls it held before until the whole layout is activated again.
    if (QLayout* layout = w->layout()) layout->activate();
    // The layout may have grown the window already, as the controls were shown.
    QRect grown(w->geometry().topLeft(), w->size().expandedTo(w->minimumSizeHint()));
    // Only a window of its own is moved onto the screen; an embedded widget's geometry is relative
    // to its parent.
    if (w->isWindow()) grown = AfxKeptOnScreen(grown);
    // The size is only ever expanded here, so changing from a tall kind to a short one does not
    // shrink the window.
    if (grown != w->geometry()) w->setGeometry(grown);
}

// Builds one map with the visibility of each kind's controls and applies it in a single call. Row
// k of kKindControls belongs to kind k of kKinds, so the two tables must stay in step.
void CFindDlg::SelectDialogItems()
{
    std::map<int, bool> shown;
    for (int k = 0; k < FIND_KINDS; ++k) {
        if (CButton* b = static_cast<CButton*>(GetDlgItem(kKinds[k].radio))) b->SetCheck(k == m_Choices.objectType);
        for (int id : kKindControls[k]) {
            // Unused places in a row are zero, which ends the row.
            if (!id) break;
            shown[id] = k == m_Choices.objectType;
        }
    }
    // Nebulae and stars have search modes with different controls, so their methods get the map
    // once the loop has filled it and before it is applied.
    if (m_Choices.objectType == 4) NebulaItems(shown);
    if (m_Choices.objectType == 5) StarNameItems(shown);
    ShowItems(shown);
}

void CFindDlg::ShowItems(const std::map<int, bool>& shown)
{
    // Hides first and shows second, so that the layout does not have to hold the old and the new
    // controls together, which could make the window grow.
    for (bool show : {false, true})
        for (const auto& [id, visible] : shown)
            if (visible == show)
                if (CWnd* w = GetDlgItem(id)) w->ShowWindow(show ? SW_SHOW : SW_HIDE);
    // While the window is not yet visible the fit is left to OnInitDialog, which does it after
    // reading the stored placement.
    if (IsWindowVisible()) FitToContents();
}

// All the kind radios share this handler and it is not told which one was clicked, so it looks for
// the first checked radio and maps it back to its kind.
void CFindDlg::OnObjectTypeChanged()
{
    int kind = -1;
    for (int radio : kRadioOrder) {
        const CButton* b = static_cast<CButton*>(GetDlgItem(radio));
        if (b && b->GetCheck()) {
            for (int k = 0; k < FIND_KINDS; ++k)
                if (kKinds[k].radio == radio) kind = k;
            break;
        }
    }
    // Does nothing when no radio is checked or the kind is unchanged, so a click on the current
    // kind costs no chart queries.
    if (kind < 0 || kind == m_Choices.objectType) return;
    m_Choices.objectType = kind;
    SelectDialogItems();
    SetObjectType();
    FitToContents();
}

void CFindDlg::SetObjectType()
{
    const int kind = m_Choices.objectType;
    // A kind is filled the first time it is shown and then kept, so its list and selection survive
    // a switch to another kind. Comets and minor planets are the exception: they are queried again
    // each time they are chosen.
    if (kind != 2 && kind != 3 && m_bFilled[kind]) return;
    m_bFilled[kind] = true;
    switch (kind) {
    case 4: SetObjectTypeNebula(); break;
    case 5: SetObjectTypeStar(); break;
    case 6: SetObjectTypeCons(); break;
    case 8: SetObjectTypeCoordinates(); break;
    default: FillPlainKind(kind); break;
    }
}

// Gives a star to an object below the horizon, and a blank otherwise. The altitude is asked only
// when the chart uses horizontal coordinates, which saves one query for each row in other views.
CString CFindDlg::Mark(const CString& path)
{
    if (!m_bHorizontal) return " ";
    CString query;
    query.Format("? %s.position.altitude", (const char*)path);
    return ReplyNumber(Ask(query)) < 0.0 ? "*" : " ";
}

void CFindDlg::RestoreSelection(int listId, int position, bool centre)
{
    CFindListBox* list = List(listId);
    // A position of -1, or one past the end because the list has become shorter, leaves the list
    // without a selection.
    if (!list || position < 0 || position >= list->GetCount()) return;
    list->SetCurSel(position);
    if (!centre) return;
    CRect client, item;
    list->GetClientRect(&client);
    list->GetItemRect(0, &item);
    // With a client height of 200 and rows of 20, 10 rows are visible, so position 30 puts row 25
    // at the top; position 3 would give -2 and is held at 0. A row height of 0 is caught before
    // the division.
    const int visible = item.Height() > 0 ? client.Height() / item.Height() : 0;
    list->SetTopIndex(std::max(0, position - visible / 2));
}

// --- the kinds filled by plain queries

namespace {

// n counts from 1 and must lie within the table for kinds 0, 1 and 7, as it is not checked here.
// The kinds with their own methods get an empty path.
CString PlainPath(int kind, int n, bool solarProjection)
{
    CString path;
    switch (kind) {
    case 0: path = (solarProjection && n == 2) ? kSolarObjectEarth : kSolarObjects[n - 1]; break;
    case 1: path = kSatelliteObjects[n - 1]; break;
    case 2: path.Format("Solar.%s.no%d", "COMET", n); break;
    case 3: path.Format("Solar.%s.no%d", "MINORPLANET", n); break;
    case 7: path.Format("meteor.swarm.%s.radiant", kRadiants[n - 1].key); break;
    case 9: path.Format("Nova.No%d", n); break;
    case 10: path.Format("SuperNova.No%d", n); break;
    case 11: path.Format("Asterism.No%d", n); break;
    case 12: path.Format("ArtificialSatellite.no%d", n); break;
    }
    return path;
}

}  // namespace

void CFindDlg::FillPlainKind(int kind)
{
    CFindListBox* list = List(kKinds[kind].list);
    if (!list) return;
    // Redrawing is off while rows are added, so it must be turned on again before the method ends;
    // the list is then invalidated to show all rows at once.
    list->SetRedraw(FALSE);
    list->ResetContent();
    // Stores n - 1 with the row, because rows and object numbers can differ: kinds 9, 10 and 11
    // skip objects without a name. If No2 is skipped, No3 sits in row 1 with the value 2, and
    // FindPlainKind still gets 3.
    auto add = [&](int n, const CString& mark, const CString& name) {
        const int at = list->AddString(mark + "\t" + name);
        list->SetItemData(at, static_cast<DWORD_PTR>(n - 1));
    };
    auto named = [&](const CString& path) { return Ask("? " + path + ".Name"); };
    switch (kind) {
    case 0:
        for (int n = 1; n <= 10; ++n) add(n, Mark(PlainPath(0, n, m_bSolarProjection)), named(PlainPath(0, n, m_bSolarProjection)));
        break;
    case 1:
        for (int n = 1; n <= 23; ++n) add(n, Mark(PlainPath(1, n, false)), named(PlainPath(1, n, false)));
        break;
    case 2:
    case 3: {
        const int count = AskInt(m_pCorVel, kind == 2 ? "? solar.comet.count" : "? solar.minorplanet.count");
        const char* word = kind == 2 ? "Comet" : "MinorPlanet";
        for (int n = 1; n <= count; ++n) {
            CString id, nm, alt;
            id.Format("? Solar.%s.no%d.id", word, n);
            nm.Format("? Solar.%s.no%d.name", word, n);
            alt.Format("? Solar.%s.no%d.position.altitude", word, n);
            // The same rule as in Mark; the altitude query is not sent unless the chart uses
            // horizontal coordinates.
            const CString mark = m_bHorizontal && ReplyNumber(Ask(alt)) < 0.0 ? "*" : " ";
            add(n, mark, Ask(id) + " " + Ask(nm));
        }
        break;
    }
    case 7:
        for (int n = 1; n <= 16; ++n) add(n, Mark(PlainPath(7, n, false)), FindString(kRadiants[n - 1].name));
        break;
    case 9:
    case 10:
    case 11: {
        const char* base = kind == 9 ? "Nova" : kind == 10 ? "SuperNova" : "Asterism";
        const int count = AskInt(m_pCorVel, CString("? ") + base + ".Count");
        for (int n = 1; n <= count; ++n) {
            const CString path = PlainPath(kind, n, false);
            const CString name = named(path);
            if (!name.IsEmpty()) add(n, Mark(path), name);
        }
        break;
    }
    case 12: {
        // No satellites are listed in the solar system projection, whatever the chart's count.
        const int count = m_bSolarProjection ? 0 : AskInt(m_pCorVel, "? ArtificialSatellite.count");
        for (int n = 1; n <= count; ++n) {
            CString nm;
            nm.Format("? ArtificialSatellite.no%d.name", n);
            add(n, Mark(PlainPath(12, n, false)), Ask(nm));
        }
        break;
    }
    }
    list->SetRedraw(TRUE);
    list->Invalidate();
    // The selection is restored after filling, because RestoreSelection checks the position
    // against the number of rows.
    switch (kind) {
    case 0: RestoreSelection(1067, m_Choices.solarObject, true); break;
    case 1: RestoreSelection(13004, m_Choices.nsatSelection, true); break;
    case 2: RestoreSelection(1089, m_Choices.comet, true); break;
    case 3: RestoreSelection(1091, m_Choices.minorPlanet, true); break;
    case 7: RestoreSelection(1036, m_Choices.meteor, true); break;
    case 9: RestoreSelection(1000, m_Choices.novaSelection, false); break;
    case 10: RestoreSelection(1002, m_Choices.snovaSelection, false); break;
    case 11: RestoreSelection(1034, m_Choices.markSelection, false); break;
    case 12: RestoreSelection(13000, m_Choices.asatSelection, false); break;
    }
}

BOOL CFindDlg::FindPlainKind(int kind)
{
    CFindListBox* list = List(kKinds[kind].list);
    const int at = list ? list->GetCurSel() : -1;
    // Without a selection the user is asked to choose, and FALSE makes OnOK leave the dialog open.
    if (at < 0) {
        MsgSelectObject(kKinds[kind].word);
        return FALSE;
    }
    const int n = static_cast<int>(list->GetItemData(at)) + 1;
    // The choice is noted before the search and stays in memory even if that fails; only OnOK
    // writes it to the registry.
    switch (kind) {
    case 0: m_Choices.solarObject = at; break;
    case 1: m_Choices.nsatSelection = at; break;
    case 2: m_Choices.comet = n - 1; break;
    case 3: m_Choices.minorPlanet = n - 1; break;
    case 7: m_Choices.meteor = at; break;
    case 9: m_Choices.novaSelection = at; break;
    case 10: m_Choices.snovaSelection = at; break;
    case 11: m_Choices.markSelection = at; break;
    case 12: m_Choices.asatSelection = at; break;
    }
    const CString path = PlainPath(kind, n, m_bSolarProjection);
    CString visible, name;
    // Kinds 9, 10 and 11 name a visibility property for the whole class, such as "Nova.Visible",
    // while the others name one on the object itself.
    switch (kind) {
    case 2:
    case 3:
        visible = path + ".Visible";
        name = Ask(CString("? ") + path.Left(path.GetLength()) + ".name");
        break;
    case 7:
        visible = path + ".visible";
        name = FindString(kRadiants[n - 1].name);
        break;
    case 9: visible = "Nova.Visible"; name = Ask("? " + path + ".Name"); break;
    case 10: visible = "SuperNova.Visible"; name = Ask("? " + path + ".Name"); break;
    case 11: visible = "Asterism.Visible"; name = Ask("? " + path + ".Name"); break;
    case 12: visible = path + ".visible"; name = Ask("? " + path + ".name"); break;
    default: visible = path + ".visible"; name = Ask("? " + path + ".Name"); break;
    }
    return DoFind(path, visible, name);
}

// --- finding

BOOL CFindDlg::FindTheObject()
{
    const int kind = m_Choices.objectType;
    switch (kind) {
    case 4: return FindTheObjectNebula();
    case 5: return FindTheObjectStar();
    case 6: return FindTheObjectCons();
    case 8: return FindTheObjectCoordinates();
    default:
        // Keeps an unknown kind from indexing kKinds; it counts as done, so OnOK goes on to close
        // the dialog.
        if (kind < 0 || kind >= FIND_KINDS) return TRUE;
        return FindPlainKind(kind);
    }
}

void CFindDlg::MsgSelectObject(UINT wordId)
{
    AfxMessageBox(FindFormat(15649, FindString(wordId)), MB_OK | MB_ICONEXCLAMATION);
}

int CFindDlg::DoFind(const CString& path, const CString& visible, const CString& name)
{
    // A missing check box counts as not checked. The request's values are given by position: path,
    // visibility property, tracking flag, name.
    const CButton* track = static_cast<CButton*>(GetDlgItem(1055));
    tagFINDOBJECT request{path, visible, track && track->GetCheck() ? 1 : 0, name};
    CFindObject find(this, m_pCorVel);
    if (find.DoFind(&request, 1)) {
        m_strFound = path;
        return 1;
    }
    // A failed search clears the path, so m_strFound does not keep the result of an earlier one.
    m_strFound.Empty();
    return 0;
}

// Expects a J2000 equatorial position. Outside horizontal coordinates everything counts as above
// the horizon; otherwise the altitude must be greater than 0, so an object exactly on the horizon
// does not pass.
bool CFindDlg::IsAboveHrz(const tagAD& position)
{
    if (!m_bHorizontal) return true;
    tagAD result{};
    Coordinates(&m_Time, EPH_EQU_J2000, &position, EPH_HORIZONTAL, &result);
    return result.b > 0.0;
}

void CFindDlg::OnDblclkList() { OnOK(); }

void CFindDlg::OnOK()
{
    // A failed search leaves the dialog open and the stored choices untouched, so the user can try
    // another object.
    if (!FindTheObject()) return;
    m_Choices.Exchange(true);
    EndDialog(IDOK);
}

void CFindDlg::OnDestroy()
{
    // The placement is written while the window still exists, before the base class handles its
    // destruction. It is stored after a cancel as well, unlike the choices, which only OnOK saves.
    CRegistry::Write(kFindSection, "WindowPos", this);
    m_pCons.reset();
    m_StarNames.clear();
    m_StarIndex.clear();
    m_StarCons.clear();
    CVelDialog::OnDestroy();
}
