#include <gtest/gtest.h>

#include "DlgLevel.h"
#include "HstDisplay.h"
#include "ImgDlgFixture.h"
#include "TestControls.h"

using imgdlg_test::DialogFixture;
using imgdlg_test::FixtureImage;

namespace {

class HstDisplayTest : public DialogFixture {};

}  // namespace

TEST_F(HstDisplayTest, CountsOnceUntilInvalidatedWithTheLibraryHistogram)
{
    UseImage(FixtureImage(3));
    CDlgLevel dlg;
    Run(dlg, [&] {
        CHstDisplay& hst = dlg.m_Hst;
        ASSERT_EQ(hst.GetBinCount(), 256);  // the item is 258 pixels wide
        const int before = hst.GetComputeCount();
        CString low, high;
        hst.Invalidate();
        hst.Draw(&image, 900.0, 22000.0, -1, &low, &high);
        hst.Draw(&image, 900.0, 22000.0, -1, &low, &high);
        EXPECT_EQ(hst.GetComputeCount(), before + 1);
        int bins[256];
        const int ref = image.GetHistGram(bins, 256, 900.0, 22000.0, -1, nullptr, 0, 0);
        EXPECT_EQ(hst.GetScaleReference(), ref);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(hst.GetBin(i), bins[i]) << i;
        // One bin is (22000 - 900) / 256 = 82.4 wide: no decimals.
        EXPECT_EQ(low, "900");
        EXPECT_EQ(high, "22000");
        hst.Invalidate();
        hst.Draw(&image, 900.0, 22000.0, 1, &low, &high);
        EXPECT_EQ(hst.GetComputeCount(), before + 2);
        AfxTestClick(&dlg, IDCANCEL);
    });
}

TEST_F(HstDisplayTest, MarkersStrictlyInsideTheRangeAtTheirPlanesValue)
{
    UseImage(FixtureImage(3));
    CDlgLevel dlg;
    Run(dlg, [&] {
        CHstDisplay& hst = dlg.m_Hst;
        hst.SetMarker(1000.0, 2000.0, 3000.0, 4000.0, 0);
        hst.SetMarker(900.0, 900.0, 900.0, 900.0, 1);        // at the minimum
        hst.SetMarker(22000.0, 22000.0, 22000.0, 22000.0, 2);  // at the maximum
        hst.SetMarker(500.0, 30000.0, 500.0, 500.0, 3);      // outside
        hst.Invalidate();
        hst.Draw(&image, 900.0, 22000.0, -1, nullptr, nullptr);
        const double span = 22000.0 - 900.0;
        EXPECT_EQ(hst.MarkerX(0), static_cast<int>((1000.0 - 900.0) / span * 256) + 1);  // grey for all planes
        for (int i = 1; i < 5; ++i) EXPECT_EQ(hst.MarkerX(i), 0) << i;
        hst.Draw(&image, 900.0, 22000.0, 1, nullptr, nullptr);
        EXPECT_EQ(hst.MarkerX(0), static_cast<int>((3000.0 - 900.0) / span * 256) + 1);  // green
        AfxTestClick(&dlg, IDCANCEL);
    });
}
