/*
 * Drives the map control, the site dialog and the city dialogs through their real controls, the
 * way a user would. A modal test hands its steps to AfxTestWhenModal before calling DoModal; they
 * run while the dialog is open and must end by closing it, or DoModal would not return. Message
 * boxes are answered by the fixture, which records each text in boxes and replies with answer, so
 * a test sets answer before the step that asks. The city tests work on a scratch copy of the small
 * list and compare its bytes afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "CityDialogs.h"
#include "CityList.h"
#include "DlgCity.h"
#include "DlgObs.h"
#include "MsgBox.h"
#include "NightLooks.h"
#include "Registry.h"
#include "ScratchFolder.h"
#include "SiteData.h"
#include "SiteFields.h"
#include "TestControls.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

class SiteDialogs : public ::testing::Test {
protected:
    // The responder reads answer anew for each box, so a test can change the reply between two
    // clicks.
    void SetUp() override
    {
        dir = MakeScratchFolder("site");
        // No map data: the graticule and the nautical zones.
        SiteSetDataDir(dir.string());
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text);
            return answer;
        });
    }
    void TearDown() override
    {
        // The responder holds a pointer to this fixture and must be taken off before the fixture
        // is destroyed.
        AfxSetMessageBoxResponder({});
        SiteSetDataDir("");
    }
    // The scratch folder of the test, which also serves as the site data folder.
    fs::path dir;
    std::vector<CString> boxes;
    int answer = IDOK;
};

// ---------------------------------------------------------------- the map control

TEST(SiteMap, PointsAndPlacesGoBothWaysAndTheCentreHoldsTheMiddle)
{
    SiteMapWidget map;
    // At this size the middle is the point (200, 150), where a centred place has to come back
    // almost exactly.
    map.resize(400, 300);
    map.SetScale(5.84);
    for (const auto& [lon, lat] : std::vector<std::pair<double, double>>{{135.0, 35.0}, {260.0, 40.0}, {359.5, -10.0}, {0.5, 60.0}}) {
        map.CentreOn(lon, lat);
        double l = 0, b = 0;
        ASSERT_TRUE(map.PointToGeo(QPoint(200, 150), l, b));
        EXPECT_NEAR(l, lon, 1e-9);
        EXPECT_NEAR(b, lat, 1e-9);
        // A place a few degrees off and back, across 0/360 too.
        const QPointF p = map.GeoToPoint(lon + 3.0, lat - 2.0);
        // toPoint rounds to a whole pixel, so only a tenth of a degree is asked for here.
        ASSERT_TRUE(map.PointToGeo(p.toPoint(), l, b));
        // Longitudes are compared modulo a full turn: 359.5 + 3 is 362.5, which may come back as
        // 2.5.
        EXPECT_NEAR(std::remainder(l - (lon + 3.0), 360.0), 0.0, 0.1);
        EXPECT_NEAR(b, lat - 2.0, 0.1);
    }
    // At this small scale, with the equator in the middle, the top edge of the widget lies past
    // the pole.
    map.SetScale(1.0);
    map.CentreOn(0, 0);
    double l = 0, b = 0;
    EXPECT_FALSE(map.PointToGeo(QPoint(200, 0), l, b)) << "beyond the north pole";
    // Starts at 7 to show that the failing call itself sets the height to 0.
    int height = 7;
    EXPECT_FALSE(map.TerrainHeight(135, 35, height));
    EXPECT_EQ(height, 0);
}

TEST(SiteMap, ReadsACoastFileAndRefusesADamagedOne)
{
    const fs::path dir = MakeScratchFolder("coast");
    auto write = [&](const std::string& bytes) {
        std::ofstream(dir / "coast.dat", std::ios::binary) << bytes;
    };
    // Writes the four bytes in the machine's own order.
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // The signature, one line, its two points, then longitude and latitude of each in
    // hundred-thousandths of a degree: -500000 is -5.0 and -9000000 is -90.0.
    const std::string good = "SDCOAST1" + u32(1) + u32(2) + u32(13500000) + u32(3500000) + u32(static_cast<uint32_t>(-500000)) +
                             u32(static_cast<uint32_t>(-9000000));
    write(good);
    SiteCoastLines lines;
    ASSERT_TRUE(SiteReadCoastLines(QString::fromStdString((dir / "coast.dat").string()), lines));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lines[0][1].x(), -5.0);
    EXPECT_DOUBLE_EQ(lines[0][1].y(), -90.0);
    // One byte too few, one too many, a wrong last letter in the signature, and a point count with
    // no points behind it. At eight bytes a point, 0x40000000 points come to 2^33 bytes, which is
    // 0 in 32-bit arithmetic, so a size check done in 32 bits would be fooled. The lines of the
    // good file must be gone after each refusal.
    for (const std::string& bad : {good.substr(0, good.size() - 1), good + "x", "SDCOAST0" + good.substr(8),
                                   "SDCOAST1" + u32(1) + u32(0x40000000)}) {
        write(bad);
        EXPECT_FALSE(SiteReadCoastLines(QString::fromStdString((dir / "coast.dat").string()), lines));
        EXPECT_TRUE(lines.empty());
    }
}

// The map in every look: a light chart by day; under both night styles a dark one with no light area, its
// coast and its site marker each in a colour that reads on it and told apart from each other.
TEST(SiteMap, NightStylesDrawTheMapDarkWithCoastAndMarkerReadable)
{
    OrdinaryLookAfter restore;
    const fs::path dir = MakeScratchFolder("coast-looks");
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // Goes through int32_t because converting a negative double straight to an unsigned type is
    // undefined; -40.0 becomes -4000000 and keeps its bit pattern.
    auto fixed = [&](double degrees) { return u32(static_cast<uint32_t>(static_cast<int32_t>(degrees * 1e5))); };
    // A coast running east-west through the view, well away from the marker.
    std::ofstream(dir / "coast.dat", std::ios::binary)
        << "SDCOAST1" + u32(1) + u32(3) + fixed(-120.0) + fixed(-40.0) + fixed(0.0) + fixed(-40.5) + fixed(120.0) +
               fixed(-41.0);
    for (const TestLook& look : TestLooks()) {
        SCOPED_TRACE(look.name);
        PutLookInForce(look);
        // Each picture comes from a new map of the same size and centre, so that two pictures
        // differ only by the coast or the marker.
        auto draw = [&](bool coast, bool marker) {
            SiteMapWidget map;
            map.resize(480, 300);
            if (coast) map.SetDataDir(QString::fromStdString(dir.string()));
            if (marker) map.SetMarker({"here", 0.0, 20.0, 0});
            map.CentreOn(0.0, 0.0);
            return map.grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        const QImage plain = draw(false, false), withCoast = draw(true, false), withMarker = draw(false, true);
        const QRect all = plain.rect();
        int light = 0;
        // Contrast against black is (L + 0.05) / 0.05, so a ratio of 11 means a luminance L of
        // 0.5.
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                light += AfxContrastRatio(plain.pixel(x, y), qRgb(0, 0, 0)) > 11.0;  // relative luminance above 0.5
        const double share = static_cast<double>(light) / (plain.width() * plain.height());
        // A negative scheme is the ordinary day look, for which only the share of light pixels is
        // checked.
        if (look.scheme < 0) {
            EXPECT_GT(share, 0.5) << "the day's light chart";
            continue;
        }
        EXPECT_LT(share, 0.01) << "no light area at night";
        // The background colour is taken a little off the middle, because the middle is 0, 0,
        // where lines of the graticule could cross.
        const QRgb ground = plain.pixel(plain.width() / 2 + 30, plain.height() / 2 + 7);
        // Smoothed edges add blends between the drawn colour and the background, so the added
        // colour with the highest contrast is taken as the real one. If nothing was added the
        // result is the background itself, with a contrast of 1, and the checks below fail.
        auto strongest = [&](const QImage& drawn) {
            QRgb best = ground;
            for (const auto& [colour, count] : AddedColours(plain, drawn, all))
                if (AfxContrastRatio(colour, ground) > AfxContrastRatio(best, ground)) best = colour;
            return best;
        };
        const QRgb coast = strongest(withCoast), marker = strongest(withMarker);
        EXPECT_GE(AfxContrastRatio(coast, ground), AFX_GRAPH_MIN_CONTRAST) << std::hex << coast;
        EXPECT_GE(AfxContrastRatio(marker, ground), AFX_GRAPH_MIN_CONTRAST) << std::hex << marker;
        // The mask leaves the alpha byte out of the comparison.
        EXPECT_NE(coast & 0xFFFFFF, marker & 0xFFFFFF) << "coast and marker told apart";
    }
}

// ---------------------------------------------------------------- the site dialog

TEST_F(SiteDialogs, SiteDialogShowsThePlaceAndAClickAtHundredWestGivesMinusHundred)
{
    // These values split evenly: 139.5 is 139 degrees 30 minutes, -35.25 is 35 degrees 15 minutes
    // south, and 5.75 is 5 hours 45 minutes.
    CDlgObs dlg;
    dlg.m_dLongitude = 139.5;
    dlg.m_dLatitude = -35.25;
    dlg.m_nAltitude = 40;
    dlg.m_dTimezone = 5.75;
    std::vector<CString> shown;
    AfxTestWhenModal([&](CWnd* d) {
        for (int id : {7015, 7016, 7021, 7023, 7025, 7031, 7033}) shown.push_back(AfxTestText(d, id));
        shown.push_back(d->IsDlgButtonChecked(7013) && d->IsDlgButtonChecked(7020) && d->IsDlgButtonChecked(7027) ? "E S +" : "?");
        // The dialog opens with the slider at 32 but a scale of 3.236; only a move of the slider
        // to 32 gives 5.84, as a later test shows.
        EXPECT_EQ(dlg.GetSliderPos(), 32);
        EXPECT_DOUBLE_EQ(dlg.GetScale(), 3.236);
        SiteMapWidget* map = dlg.Map().Control();
        ASSERT_NE(map, nullptr);
        EXPECT_DOUBLE_EQ(map->CentreLongitude(), 139.5);
        // Centre the map on 100 degrees west and click its middle.
        map->CentreOn(-100.0, 40.0);
        // The middle of the widget is the centred place, so the click picks 100 west, 40 north.
        QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(map->width() / 2, map->height() / 2));
        EXPECT_EQ(AfxTestText(d, 7015), CString("100"));
        EXPECT_EQ(AfxTestText(d, 7016), CString("0"));
        EXPECT_TRUE(d->IsDlgButtonChecked(7014)) << "西経";
        // floor((-100 + 7.5) / 15) is -7, shown as 7 with the minus button checked.
        EXPECT_EQ(AfxTestText(d, 7031), CString("7")) << "the nautical zone of 100 degrees west";
        EXPECT_TRUE(d->IsDlgButtonChecked(7028));
        EXPECT_EQ(AfxTestText(d, 7025), CString("40")) << "no terrain height: the typed altitude stays";
        // The marker keeps its longitude as 0 to 360, so -100 is 260.
        EXPECT_DOUBLE_EQ(map->Marker().longitude, 260.0);
        AfxTestClick(d, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(shown, (std::vector<CString>{"139", "30", "35", "15", "40", "5", "45", "E S +"}));
    // OK joins the fields into signed values again: 100 west is -100.0.
    EXPECT_DOUBLE_EQ(dlg.m_dLongitude, -100.0);
    EXPECT_DOUBLE_EQ(dlg.m_dLatitude, 40.0);
    EXPECT_DOUBLE_EQ(dlg.m_dTimezone, -7.0);
    EXPECT_EQ(dlg.m_nAltitude, 40);
    EXPECT_TRUE(boxes.empty());
}

// A click whose minutes would show as 60 carries them into the degree, in both hemispheres.
TEST_F(SiteDialogs, AClickAtSixtyMinutesCarriesIntoTheDegree)
{
    // All four minutes are at or above 59.95, where the carry begins; 59.951 lies just past it.
    // The second place is west and south, where the degree must grow in size and not toward zero.
    struct Case {
        double longitude, latitude;
        const char *lngDeg, *latDeg;
    } cases[] = {{139 + 59.97 / 60, 35 + 59.96 / 60, "140", "36"}, {-(20 + 59.99 / 60), -(33 + 59.951 / 60), "21", "34"}};
    for (const Case& c : cases) {
        CDlgObs dlg;
        // Opens at another place, so the expected texts can only come from the click.
        dlg.m_dLongitude = 10.0;
        dlg.m_dLatitude = 10.0;
        AfxTestWhenModal([&](CWnd* d) {
            SiteMapWidget* map = dlg.Map().Control();
            ASSERT_NE(map, nullptr);
            map->CentreOn(c.longitude, c.latitude);
            QTest::mouseClick(map, Qt::LeftButton, {}, QPoint(map->width() / 2, map->height() / 2));
            EXPECT_EQ(AfxTestText(d, 7015), CString(c.lngDeg));
            EXPECT_EQ(AfxTestText(d, 7016), CString("0"));
            EXPECT_EQ(AfxTestText(d, 7021), CString(c.latDeg));
            EXPECT_EQ(AfxTestText(d, 7023), CString("0"));
            AfxTestClick(d, IDCANCEL);
        });
        dlg.DoModal();
    }
    // The city dialogs' fields too ("%4.1f").
    SiteFieldValues v;
    // 139.99999 has 59.9994 minutes and -35.9995 has 59.97, so both carry.
    v.SetSite(139.99999, -35.9995, 0, 9.0, false);
    EXPECT_EQ(v.lngDeg, 140);
    EXPECT_EQ(v.lngMin, 0.0);
    EXPECT_EQ(v.latDeg, 36);
    // 59.94 is below the limit and stays, as one decimal shows it as 59.9.
    v.SetSite(139 + 59.94 / 60, 0, 0, 9.0, false);
    EXPECT_EQ(v.lngDeg, 139);
    EXPECT_NEAR(v.lngMin, 59.94, 1e-9);
}

TEST_F(SiteDialogs, SiteDialogEscChangesNothing)
{
    CDlgObs dlg;
    dlg.m_dLongitude = 135.0;
    dlg.m_dLatitude = 35.0;
    dlg.m_dTimezone = 9.0;
    AfxTestWhenModal([&](CWnd* d) {
        // Changes the field only; the public members keep their old values unless the dialog is
        // left with OK.
        AfxTestSetText(d, 7015, "140");
        AfxTestClick(d, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_DOUBLE_EQ(dlg.m_dLongitude, 135.0);
}

TEST_F(SiteDialogs, SiteDialogFieldsAreCheckedSpunAndZoomed)
{
    CDlgObs dlg;
    dlg.m_dLongitude = 135.0;
    dlg.m_dLatitude = 89.0;
    AfxTestWhenModal([&](CWnd* d) {
        // A value out of range is set to the nearest end as soon as it is typed, with one message
        // box. This one and the altitude below account for the two boxes counted at the end.
        AfxTestSetText(d, 7015, "181");
        EXPECT_EQ(AfxTestText(d, 7015), CString("180"));
        AfxTestSetText(d, 7015, "135");
        AfxTestSetText(d, 7016, "12.");
        EXPECT_EQ(AfxTestText(d, 7016), CString("12.")) << "nothing until a digit follows";
        AfxTestSetText(d, 7016, "12.5");
        EXPECT_EQ(AfxTestText(d, 7016), CString("12.5"));
        // The marker follows the fields while they are typed, without waiting for OK.
        EXPECT_NEAR(dlg.Map().Control()->Marker().longitude, 135.0 + 12.5 / 60, 1e-9);
        AfxTestSetText(d, 7025, "-250");
        EXPECT_EQ(AfxTestText(d, 7025), CString("-100"));
        // Only the digits 0 and 3 remain, and then the leading zero goes.
        AfxTestSetText(d, 7031, "0x3");
        EXPECT_EQ(AfxTestText(d, 7031), CString("3")) << "digits only";
        // The latitude spin stops at 89, though 90 can be typed.
        AfxTestSpin(d, 7022, 1);
        EXPECT_EQ(AfxTestText(d, 7021), CString("89"));
        AfxTestSetText(d, 7021, "90");
        EXPECT_EQ(AfxTestText(d, 7021), CString("90"));
        // The zoom: the first move to 32 makes the scale 5.84.
        auto* slider = static_cast<CSliderCtrl*>(d->GetDlgItem(7001));
        slider->SetPos(32);
        // In MFC, SetPos moves the thumb without notifying the parent, so the scroll message is
        // sent by hand.
        d->SendMessage(WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 32), reinterpret_cast<LPARAM>(slider->GetSafeHwnd()));
        EXPECT_DOUBLE_EQ(dlg.GetScale(), 5.84);
        EXPECT_DOUBLE_EQ(dlg.Map().Control()->Scale(), 5.84);
        AfxTestClick(d, IDOK);
    });
    dlg.DoModal();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], CString("経度には 0 度以上 180 度以下の値を指定して下さい。"));
    EXPECT_EQ(boxes[1], CString("標高には -100m 以上 10000m 以下の値を指定して下さい。"));
    // The typed 90 is returned, although the spin would not go there.
    EXPECT_DOUBLE_EQ(dlg.m_dLatitude, 90.0);
}

TEST_F(SiteDialogs, StoreAsDefaultAsksWithTheSiteAndWritesTheRegistry)
{
    CDlgObs dlg;
    dlg.m_dLongitude = -70.5;
    dlg.m_dLatitude = 35.25;
    dlg.m_nAltitude = 12;
    dlg.m_dTimezone = -3.5;
    // Must be set before the click on 7030, whose question is answered at once.
    answer = IDYES;
    AfxTestWhenModal([&](CWnd* d) {
        // The default is written by this button alone; leaving with Cancel does not take it back.
        AfxTestClick(d, 7030);
        AfxTestClick(d, IDCANCEL);
    });
    dlg.DoModal();
    ASSERT_EQ(boxes.size(), 1u);
    // -70.5 is worded as 70 degrees 30.0 minutes west, and -3.5 as minus 3 hours 30 minutes.
    EXPECT_EQ(boxes[0], CString("西経  70度30.0分\n北緯  35度15.0分\n標高   12m\nﾀｲﾑｿﾞｰﾝ - 3時間30分\n\nを初期値として設定します。"));
    CString location, zone;
    CRegistry::Read("Default", "location", "", &location);
    CRegistry::Read("Default", "time.timezone", "", &zone);
    // The registry gets signed decimals with six places, not the fields' degrees and minutes.
    EXPECT_EQ(location, CString("location(-70.500000, 35.250000, 12.000000)"));
    EXPECT_EQ(zone, CString("-3.500000"));
}

TEST_F(SiteDialogs, TheFrontEndShowsAndHidesItsOwnDialog)
{
    COrrObsSetting setting(nullptr);
    // The public members are filled before the window exists and are shown when it opens.
    setting.Dialog()->m_dLongitude = -70.5;
    EXPECT_EQ(setting.DoModeless(nullptr, 1), 1);
    CDlgObs* dlg = setting.Dialog();
    ASSERT_NE(dlg->GetSafeHwnd(), nullptr);
    EXPECT_TRUE(dlg->IsWindowVisible());
    EXPECT_EQ(setting.GetOpened(), 1);
    EXPECT_EQ(AfxTestText(dlg, CDlgObs::IDC_LNG_DEG), CString("70"));
    setting.Show(0);
    EXPECT_FALSE(dlg->IsWindowVisible());
    EXPECT_EQ(setting.GetOpened(), 0);
    // Changed while the dialog is hidden; Show(1) fills the fields from the members again, in the
    // same dialog object.
    dlg->m_dLongitude = 10.0;
    setting.Show(1);
    EXPECT_EQ(AfxTestText(dlg, CDlgObs::IDC_LNG_DEG), CString("10")) << "shown again with the public values";
    EXPECT_TRUE(boxes.empty());
}

// ---------------------------------------------------------------- the city list

class CityDialog : public SiteDialogs {
protected:
    void SetUp() override
    {
        // The base class goes first because it makes the folder that the copy goes into.
        SiteDialogs::SetUp();
        path = dir / "velorr.obs";
        fs::copy_file(SITEDLG_SMALL_LIST, path);
        // A copy can take over the read-only mode of its source, and the saving tests need a file
        // they can write.
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        original = ReadBytes(path);
    }
    // Searches depth first below the given item and returns the first match in tree order, or
    // null; a name that occurs twice gives the upper one.
    HTREEITEM Find(CTreeCtrl* tree, HTREEITEM from, const CString& name)
    {
        for (HTREEITEM c = tree->GetChildItem(from); c; c = tree->GetNextSiblingItem(c)) {
            if (tree->GetItemText(c) == name) return c;
            if (HTREEITEM deeper = Find(tree, c, name)) return deeper;
        }
        return nullptr;
    }
    fs::path path;
    std::string original;
};

TEST_F(CityDialog, PickingACityShowsItAndOkReturnsIt)
{
    CDlgCity dlg;
    // The path must be set before DoModal, as the list is loaded when the dialog opens.
    dlg.m_strPath = path.string().c_str();
    AfxTestWhenModal([&](CWnd* d) {
        CTreeCtrl* tree = dlg.Tree();
        EXPECT_EQ(tree->GetItemText(tree->GetRootItem()), CString("場所"));
        tree->SelectItem(Find(tree, tree->GetRootItem(), "Kathmandu"));
        // A zone of 5.75 is 5 hours 45 minutes, and the longitude 85.324 has 0.324 * 60 = 19.44
        // minutes, shown as 19.4.
        EXPECT_EQ(AfxTestText(d, 1054), CString("5"));
        EXPECT_EQ(AfxTestText(d, 1055), CString("45"));
        EXPECT_EQ(AfxTestText(d, 1056), CString("19.4"));
        EXPECT_TRUE(d->GetDlgItem(1048)->IsWindowEnabled());
        tree->SelectItem(Find(tree, tree->GetRootItem(), "St. John's"));
        EXPECT_TRUE(d->IsDlgButtonChecked(1060) && d->IsDlgButtonChecked(1065)) << "west and minus";
        AfxTestClick(d, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_strName, CString("St. John's"));
    EXPECT_EQ(dlg.m_nLngDeg, 52);
    EXPECT_EQ(dlg.m_nEastWest, 1);
    EXPECT_EQ(dlg.m_nTzHour, 3);
    EXPECT_EQ(dlg.m_nTzMin, 30);
    EXPECT_EQ(dlg.m_nTzSign, 1);
    EXPECT_EQ(ReadBytes(path), original) << "nothing changed, nothing written";
}

TEST_F(CityDialog, MovesRenamesAndSavesThroughATemporaryFile)
{
    CDlgCity dlg;
    dlg.m_strPath = path.string().c_str();
    AfxTestWhenModal([&](CWnd* d) {
        CTreeCtrl* tree = dlg.Tree();
        const HTREEITEM root = tree->GetRootItem();
        const HTREEITEM world = Find(tree, root, "世界");
        const HTREEITEM asia = Find(tree, root, "アジア");
        const HTREEITEM tokyo = Find(tree, root, "東京");
        // A folder moved into its own subtree would be cut off from the root, so the move is
        // refused with null and the list stays unmodified.
        EXPECT_EQ(dlg.MoveItem(world, asia), nullptr) << "a folder into its own subfolder";
        EXPECT_EQ(dlg.MoveItem(world, world), nullptr);
        EXPECT_FALSE(dlg.IsModified());
        // The target decides the place: a folder takes the item as its first child, a city gets it
        // as its next sibling. The handle stays the same through a move, so tokyo can be used
        // further on.
        EXPECT_EQ(dlg.MoveItem(tokyo, asia), tokyo);
        EXPECT_EQ(tree->GetChildItem(asia), tokyo) << "into a folder as its first child";
        const HTREEITEM london = Find(tree, root, "London");
        EXPECT_EQ(dlg.MoveItem(tokyo, london), tokyo);
        EXPECT_EQ(tree->GetPrevSiblingItem(tokyo), london) << "after a city in its folder";
        // A name that begins with "#" would be read as the end of a folder when the list is loaded
        // again.
        EXPECT_FALSE(dlg.RenameItem(tokyo, "#東京"));
        EXPECT_TRUE(dlg.RenameItem(tokyo, "江戸"));
        tree->SelectItem(tokyo);
        AfxTestClick(d, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_strName, CString("江戸")) << "a renamed town returns its new name";
    // OK saves a changed list without asking, so the one box is the refusal of "#東京".
    ASSERT_EQ(boxes.size(), 1u);
    const CityList saved = CityListParse(ReadBytes(path));
    EXPECT_EQ(saved.cities, CityListParse(original).cities);
    const std::string bytes = ReadBytes(path);
    // The rename changes the name column only; the numbers of the town are written as before.
    EXPECT_NE(bytes.find(CityLine({"江戸", 139.767, 35.681, 40, 9})), std::string::npos);
    // The last line is the end line of the root.
    EXPECT_EQ(bytes.substr(bytes.size() - 3), "#\r\n");
    for (const auto& entry : fs::directory_iterator(dir)) EXPECT_EQ(entry.path().filename(), "velorr.obs") << "no temporary left";
}

TEST_F(CityDialog, DraggingATownOntoAFolderMovesItThere)
{
    CDlgCity dlg;
    dlg.m_strPath = path.string().c_str();
    AfxTestWhenModal([&](CWnd* d) {
        CTreeCtrl* tree = dlg.Tree();
        auto* widget = qobject_cast<QTreeWidget*>(tree->GetWidget());
        const HTREEITEM root = tree->GetRootItem();
        const HTREEITEM osaka = Find(tree, root, "大阪");
        const HTREEITEM world = Find(tree, root, "世界");
        // An item in a closed folder has no rectangle on the screen. The folder must be open and
        // the pending events handled before the positions are asked for.
        tree->Expand(tree->GetParentItem(osaka), TVE_EXPAND);
        QApplication::processEvents();
        QWidget* viewport = widget->viewport();
        // The handle of a tree item is the pointer to its Qt item.
        const QPoint from = widget->visualItemRect(reinterpret_cast<QTreeWidgetItem*>(osaka)).center();
        const QPoint to = widget->visualItemRect(reinterpret_cast<QTreeWidgetItem*>(world)).center();
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        // A move has no button that changed but one that is held, hence NoButton followed by
        // LeftButton. The first step of 20 pixels is long enough to start a drag; the second goes
        // over the target.
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(0, 20)), viewport->mapToGlobal(QPointF(from + QPoint(0, 20))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QMouseEvent over(QEvent::MouseMove, QPointF(to), viewport->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &over);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
        EXPECT_EQ(tree->GetParentItem(osaka), world);
        EXPECT_EQ(tree->GetChildItem(world), osaka) << "a folder's first child";
        EXPECT_TRUE(dlg.IsModified());
        // Set just before Cancel, which asks about saving because the list was changed.
        answer = IDNO;
        AfxTestClick(d, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(boxes, (std::vector<CString>{"都市名リストを保存しますか？"}));
    EXPECT_EQ(ReadBytes(path), original) << "not saved when the answer is No";
}

TEST_F(CityDialog, AWriteFailureNamesThePathAndKeepsTheOldFile)
{
    CDlgCity dlg;
    dlg.m_strPath = path.string().c_str();
    const fs::path keep = dir / "kept.obs";
    AfxTestWhenModal([&](CWnd* d) {
        CTreeCtrl* tree = dlg.Tree();
        EXPECT_TRUE(dlg.RenameItem(Find(tree, tree->GetRootItem(), "東京"), "江戸"));
        // The list's folder goes away under the dialog.
        fs::rename(dir, fs::path(dir.string() + "-gone"));
        // The save fails because the folder of the path no longer exists. The dialog stays open,
        // so the steps can go on.
        AfxTestClick(d, IDOK);
        EXPECT_EQ(boxes.size(), 1u);
        fs::rename(fs::path(dir.string() + "-gone"), dir);
        AfxTestClick(d, IDCANCEL);  // asks again and writes this time
    });
    // This reply goes to the question that Cancel asks about the rename still unsaved, so the file
    // keeps its old bytes.
    answer = IDNO;
    dlg.DoModal();
    ASSERT_GE(boxes.size(), 1u);
    // Searches the first box, the one from the failed save, for the full path.
    EXPECT_NE(boxes[0].Find(path.string().c_str()), -1) << boxes[0].GetString();
    EXPECT_EQ(ReadBytes(path), original) << "the old file stays";
}

TEST_F(CityDialog, AReadOnlyListCannotBeEdited)
{
    // The mode changes before the dialog opens, so the list is already read-only when it is
    // loaded.
    fs::permissions(path, fs::perms::owner_read);
    CDlgCity dlg;
    dlg.m_strPath = path.string().c_str();
    AfxTestWhenModal([&](CWnd* d) {
        CTreeCtrl* tree = dlg.Tree();
        tree->SelectItem(Find(tree, tree->GetRootItem(), "大阪"));
        // With a city chosen, 1045 stays disabled while 1048 is enabled: the list can still be
        // used to pick a place.
        EXPECT_FALSE(d->GetDlgItem(1045)->IsWindowEnabled());
        EXPECT_TRUE(d->GetDlgItem(1048)->IsWindowEnabled());
        EXPECT_FALSE(dlg.RenameItem(tree->GetSelectedItem(), "浪速"));
        AfxTestClick(d, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_strName, CString("大阪"));
}

TEST_F(CityDialog, AListLongerThanItCanHoldLoadsInPartAndAsksBeforeSavingIt)
{
    std::string big = "@Towns\r\n";
    const std::string town = CityLine({"Town", 139.767, 35.681, 40, 9}) + "\r\n";
    // Three towns more than the list can hold, all in one folder.
    for (int i = 0; i < kCityMaxCities + 3; ++i) big += town;
    big += "#\r\n#\r\n";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << big;
    CDlgCity dlg;
    dlg.m_strPath = path.string().c_str();
    AfxTestWhenModal([&](CWnd* d) {
        EXPECT_EQ(boxes.size(), 1u) << "told on opening";
        CTreeCtrl* tree = dlg.Tree();
        EXPECT_TRUE(dlg.RenameItem(tree->GetChildItem(tree->GetRootItem()), "Cities"));
        // No leaves the longer file alone, yet the dialog still closes with OK.
        answer = IDNO;  // not the shorter list
        AfxTestClick(d, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], CString("都市名リストの一部しか読み込んでいません。保存すると読み込まなかった部分は失われます。保存しますか？"));
    EXPECT_EQ(ReadBytes(path), big);
}

TEST_F(SiteDialogs, CityEditorRefusesOnOkWhatItAcceptsWhileTyping)
{
    CEdtCty dlg;
    dlg.m_strName = "高原";
    AfxTestWhenModal([&](CWnd* d) {
        // Unlike the site dialog, which corrects an altitude as it is typed, this editor accepts
        // -50 for now and checks it on OK.
        AfxTestSetText(d, 1136, "-50");
        EXPECT_TRUE(boxes.empty());
        AfxTestClick(d, IDOK);
        EXPECT_EQ(boxes.size(), 1u);
        // Now the altitude is valid and the name is not, so the second box comes from the name
        // check. Each refusal leaves the editor open for the next try.
        AfxTestSetText(d, 1049, "@高原");
        AfxTestSetText(d, 1136, "1500");
        AfxTestClick(d, IDOK);
        EXPECT_EQ(boxes.size(), 2u);
        AfxTestSetText(d, 1049, "高原");
        AfxTestClick(d, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(boxes.size(), 2u);
    // The range here is -20 to 9999, narrower than the site dialog's -100 to 10000.
    EXPECT_EQ(boxes[0], CString("標高は -20 以上 9999 以下にしてください\n"));
    EXPECT_EQ(dlg.m_Fields.alt, 1500);
}

}  // namespace
