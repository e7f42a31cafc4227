/*
 * Checks how an observing site's position and time zone are split into entry fields and put back
 * together, first on the plain conversion functions and then through the site dialog. The dialog
 * tests queue a callback, run DoModal, type, spin and click inside the callback, and inspect the
 * resulting item after OK. Screen text is copied out during the callback because the controls live
 * only as long as the dialog. The last test goes one level deeper, opening the map and city
 * dialogs from within the running site dialog.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "CamDlgTestItems.h"
#include "DlgCatObsItem.h"
#include "DlgCity.h"
#include "DlgObs.h"
#include "MsgBox.h"
#include "Cp932.h"
#include "ObsItemFields.h"
#include "TestControls.h"

namespace {

TEST(SiteFields, SplitRoundsTheMinutesAndCarriesIntoTheDegrees)
{
    // Minutes that round up to 60 carry: 0.99999 * 60 is 59.9994, so 135.99999 becomes 136 degrees
    // and 0 minutes, not 135 and 60. 35.12345 leaves 7.407 minutes, rounded to 7.41. The sign has
    // a flag of its own because -0.25 splits to 0 degrees, which cannot carry a minus.
    const struct {
        double value;
        int degrees;
        double minutes;
        int negative;
    } cases[] = {
        {-70.5, 70, 30.0, 1},      {135.0, 135, 0.0, 0},   {135.99999, 136, 0.0, 0},
        {-0.25, 0, 15.0, 1},       {35.12345, 35, 7.41, 0}, {10.01, 10, 0.6, 0},
        {-35.999999, 36, 0.0, 1},  {0.0001, 0, 0.006, 0},
    };
    for (const auto& c : cases) {
        const CDegreeMinutes s = SplitDegrees(c.value);
        EXPECT_EQ(s.degrees, c.degrees) << c.value;
        EXPECT_NEAR(s.minutes, c.minutes, 1e-9) << c.value;
        EXPECT_EQ(s.negative, c.negative) << c.value;
    }
    // 70 + 30 / 60 gives 70.5, and the flag then negates the whole sum, not the degrees alone.
    EXPECT_DOUBLE_EQ(CombineDegrees(70, 30.0, 1), -70.5);
}

TEST(SiteFields, ZonesSplitToWholeMinutesAndComeBack)
{
    // Zones use whole minutes: 5.7 hours is 5 hours and 42 minutes, and 5 + 42 / 60 gives 5.7
    // again. As with degrees, -0.25 needs the separate sign flag.
    const struct {
        double zone;
        int hours, minutes, negative;
    } cases[] = {{-3.5, 3, 30, 1}, {5.75, 5, 45, 0}, {9.0, 9, 0, 0}, {5.7, 5, 42, 0}, {-0.25, 0, 15, 1}};
    for (const auto& c : cases) {
        const CZoneHourMinutes s = SplitZone(c.zone);
        EXPECT_EQ(s.hours, c.hours) << c.zone;
        EXPECT_EQ(s.minutes, c.minutes) << c.zone;
        EXPECT_EQ(s.negative, c.negative) << c.zone;
        EXPECT_DOUBLE_EQ(CombineZone(s.hours, s.minutes, s.negative), c.zone);
    }
}

// Records the text of each message box and answers OK, so no box waits for a user. The responder
// uses this object and must be removed in TearDown before the object goes away.
class SiteEntry : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            boxes.push_back(call.text);
            return IDOK;
        });
    }
    void TearDown() override { AfxSetMessageBoxResponder({}); }
    std::vector<CString> boxes;
};

TEST_F(SiteEntry, AddModeShowsTheDefaultsAndTheGivenName)
{
    CDlgCatObsItem dlg;
    // A new site takes its name from this member, while the edit test fills in m_ObsItem instead;
    // on OK the result is in m_ObsItem in both cases.
    dlg.m_strName = "観測地3";
    std::vector<CString> shown;
    bool mapEnabled = false;
    AfxTestWhenModal([&](CWnd* d) {
        // The order matches the expected list below: name, longitude degrees and minutes, latitude
        // degrees and minutes, altitude, then zone hours and minutes.
        for (int id : {4199, 7015, 7016, 7021, 7023, 7025, 7031, 7033}) shown.push_back(AfxTestText(d, id));
        shown.push_back(d->IsDlgButtonChecked(7013) && d->IsDlgButtonChecked(7019) && d->IsDlgButtonChecked(7027)
                            ? "E N +" : "other");
        mapEnabled = d->GetDlgItem(CDlgCatObsItem::IDC_MAP)->IsWindowEnabled();
        AfxTestClick(d, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(shown, (std::vector<CString>{"観測地3", "135", "0.00", "35", "0.00", "0", "9", "0", "E N +"}));
    EXPECT_TRUE(mapEnabled);
    EXPECT_EQ(dlg.m_ObsItem.m_strName, "観測地3");
    EXPECT_DOUBLE_EQ(dlg.m_ObsItem.m_dLongitude, 135.0);
    EXPECT_DOUBLE_EQ(dlg.m_ObsItem.m_dTimezone, 9.0);
}

TEST_F(SiteEntry, EditKeepsHemispheresAndValuesThroughOk)
{
    const struct {
        double lng, lat, tz;
        const char *lngDeg, *lngMin, *tzHour, *tzMin;
        int west, south, minus;
    } cases[] = {
        {-70.5, -33.25, -3.5, "70", "30.00", "3", "30", 1, 1, 1},
        {135.99999, 35.0, 5.75, "136", "0.00", "5", "45", 0, 0, 0},
    };
    for (const auto& c : cases) {
        CDlgCatObsItem dlg;
        dlg.m_nMode = CDlgCatObsItem::kModeEdit;
        dlg.m_ObsItem.m_strName = "Site";
        dlg.m_ObsItem.m_dLongitude = c.lng;
        dlg.m_ObsItem.m_dLatitude = c.lat;
        // A fraction is used to show that rounding happens: the field shows whole metres, and 124
        // is what OK reads back.
        dlg.m_ObsItem.m_dAltitude = 123.7;
        dlg.m_ObsItem.m_dTimezone = c.tz;
        std::vector<CString> shown;
        int west = -1, south = -1, minus = -1;
        AfxTestWhenModal([&](CWnd* d) {
            for (int id : {7015, 7016, 7031, 7033}) shown.push_back(AfxTestText(d, id));
            west = d->IsDlgButtonChecked(7014);
            south = d->IsDlgButtonChecked(7020);
            minus = d->IsDlgButtonChecked(7028);
            AfxTestClick(d, IDOK);
        });
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(shown, (std::vector<CString>{c.lngDeg, c.lngMin, c.tzHour, c.tzMin})) << c.lng;
        EXPECT_EQ(west, c.west);
        EXPECT_EQ(south, c.south);
        EXPECT_EQ(minus, c.minus);
        if (c.lng == -70.5) EXPECT_DOUBLE_EQ(dlg.m_ObsItem.m_dLongitude, -70.5);
        else EXPECT_DOUBLE_EQ(dlg.m_ObsItem.m_dLongitude, 136.0);
        EXPECT_DOUBLE_EQ(dlg.m_ObsItem.m_dTimezone, c.tz);
        EXPECT_DOUBLE_EQ(dlg.m_ObsItem.m_dAltitude, 124.0) << "the altitude is taken as shown, whole metres";
    }
}

TEST_F(SiteEntry, TypedValuesAreClampedAndSpinsStepOneField)
{
    CDlgCatObsItem dlg;
    dlg.m_strName = "x";
    std::vector<CString> shown;
    AfxTestWhenModal([&](CWnd* d) {
        // The typed values lie outside the limits on purpose: latitude degrees 95 become 90, zone
        // hours 14 become 13 and altitude -500 becomes -100.
        AfxTestSetText(d, 7021, "95");
        AfxTestSetText(d, 7031, "14");
        AfxTestSetText(d, 7025, "-500");
        AfxTestSpin(d, CDlgCatObsItem::IDC_LAT_MIN_SPIN, 1);
        // The minutes do not borrow from the degrees, so the longitude still reads 135 and 0.00.
        AfxTestSpin(d, CDlgCatObsItem::IDC_LNG_MIN_SPIN, -1);  // down from 0 stays at 0
        for (int id : {7021, 7031, 7025, 7023, 7016, 7015}) shown.push_back(AfxTestText(d, id));
        AfxTestClick(d, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(shown, (std::vector<CString>{"90", "13", "-100", "1.00", "0.00", "135"}));
    EXPECT_NEAR(dlg.m_ObsItem.m_dLatitude, 90.0 + 1.0 / 60.0, 1e-12);
}

TEST_F(SiteEntry, NameIsLimitedTo80BytesAndRequired)
{
    CDlgCatObsItem dlg;
    dlg.m_strName = "start";
    CString afterLong, afterKanji;
    AfxTestWhenModal([&](CWnd* d) {
        // One byte over the limit: the text is refused with a message and the field returns to the
        // previous name, "start".
        AfxTestSetText(d, 4199, CString('a', 81));
        afterLong = AfxTestText(d, 4199);
        CString kanji;
        // Each of these characters takes two bytes in code page 932, so 40 of them make exactly 80
        // and are accepted without a message. A limit counted in UTF-8, with three bytes each,
        // would refuse them at 120.
        for (int i = 0; i < 40; ++i) kanji += "漢";
        AfxTestSetText(d, 4199, kanji);
        afterKanji = AfxTestText(d, 4199);
        AfxTestSetText(d, 4199, "");
        AfxTestClick(d, IDOK);  // refused: the dialog stays
        AfxTestSetText(d, 4199, "Kept");
        AfxTestClick(d, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(afterLong, "start");
    EXPECT_EQ(AfxCp932Length(afterKanji), 80);
    // Exactly two messages, in this order: one for the 81 letters and one for the empty name.
    EXPECT_EQ(boxes, (std::vector<CString>{"地名は80バイト以内にして下さい。", "観測地名を入力してください。"}));
    EXPECT_EQ(dlg.m_ObsItem.m_strName, "Kept");
}

TEST_F(SiteEntry, MapAndCityButtonsTakeTheFieldsAsShownAndGiveThePlaceBack)
{
    CDlgCatObsItem dlg;
    dlg.m_strName = "x";
    double handedLatitude = 0;
    CString cityName;
    AfxTestWhenModal([&](CWnd* d) {
        // Moves the latitude to 35 degrees 1 minute so that the map can be seen to receive the
        // current field contents and not the defaults.
        AfxTestSpin(d, CDlgCatObsItem::IDC_LAT_MIN_SPIN, 1);
        // Queued inside the outer callback and before the click that opens the map. That click
        // returns once the map has closed, so the checks after it already see the new place.
        AfxTestWhenModal([&](CWnd* m) {
            auto* map = dynamic_cast<CDlgObs*>(m);
            ASSERT_NE(map, nullptr);
            handedLatitude = map->m_dLatitude;
            AfxTestSetText(m, CDlgObs::IDC_LNG_DEG, "100");
            AfxTestClick(m, CDlgObs::IDC_WEST);
            AfxTestClick(m, IDOK);
        });
        AfxTestClick(d, CDlgCatObsItem::IDC_MAP);
        EXPECT_EQ(AfxTestText(d, 7015), "100");
        EXPECT_TRUE(d->IsDlgButtonChecked(7014));
        // The map changed only the longitude, and the latitude minutes must survive the trip there
        // and back.
        EXPECT_EQ(AfxTestText(d, 7023), "1.00");
        AfxTestWhenModal([&](CWnd* c) {
            auto* city = dynamic_cast<CDlgCity*>(c);
            ASSERT_NE(city, nullptr);
            CTreeCtrl* tree = city->Tree();
            // Depth-first search: each item is compared first, then its children, then its next
            // sibling; null means no match. It is a std::function because the lambda has to call
            // itself. The starting item is not compared, only what lies below it.
            std::function<HTREEITEM(HTREEITEM)> find = [&](HTREEITEM from) -> HTREEITEM {
                for (HTREEITEM i = tree->GetChildItem(from); i; i = tree->GetNextSiblingItem(i)) {
                    if (tree->GetItemText(i) == "Honolulu") return i;
                    if (HTREEITEM deeper = find(i)) return deeper;
                }
                return nullptr;
            };
            tree->SelectItem(find(tree->GetRootItem()));
            AfxTestClick(c, IDOK);
        });
        AfxTestClick(d, CDlgCatObsItem::IDC_CITY);
        cityName = AfxTestText(d, 4199);
        AfxTestClick(d, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_NEAR(handedLatitude, 35.0 + 1.0 / 60.0, 1e-9);
    EXPECT_EQ(cityName, "Honolulu");
    // The city replaces everything the map set, including the longitude of 100 west, and brings
    // its own name and time zone.
    EXPECT_NEAR(dlg.m_ObsItem.m_dLongitude, -157.858, 0.01);
    EXPECT_NEAR(dlg.m_ObsItem.m_dLatitude, 21.307, 0.01);
    EXPECT_DOUBLE_EQ(dlg.m_ObsItem.m_dTimezone, -10.0);
}

}  // namespace
