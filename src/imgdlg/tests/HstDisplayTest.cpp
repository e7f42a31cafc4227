#include <gtest/gtest.h>

#include <QImage>
#include <map>

#include "Dc.h"
#include "DlgLevel.h"
#include "HstDisplay.h"
#include "ImgDlgFixture.h"
#include "NightLooks.h"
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

// The histogram in every look: black bins and a red marker on white by day; under both night styles no white
// sheet, and bins and marker in colours that read on the window colour and apart from each other.
TEST_F(HstDisplayTest, BinsAndMarkersReadOnTheirGroundInEveryLook)
{
    OrdinaryLookAfter restore;
    UseImage(FixtureImage(3));
    CDlgLevel dlg;
    Run(dlg, [&] {
        CHstDisplay& hst = dlg.m_Hst;
        hst.SetMarker(5000.0, 5000.0, 5000.0, 5000.0, 0);
        hst.Invalidate();
        hst.Draw(&image, 900.0, 22000.0, -1, nullptr, nullptr);
        ASSERT_GT(hst.MarkerX(0), 0);
        for (const TestLook& look : TestLooks()) {
            SCOPED_TRACE(look.name);
            PutLookInForce(look);
            QImage picture(hst.GetBinCount() + 2, 100, QImage::Format_RGB32);
            CDC dc;
            ASSERT_TRUE(dc.AttachImage(&picture));
            hst.Paint(&dc, CRect(0, 0, picture.width(), picture.height()));
            const QRgb ground = picture.pixel(picture.width() - 1, 0) & 0xFFFFFF;  // the top right corner
            // Below the marker's badge: the bins and the marker's line.
            const int mx = hst.MarkerX(0);
            std::map<QRgb, int> bins;  // beside the marker's column
            for (int y = 24; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if (x != mx && (picture.pixel(x, y) & 0xFFFFFF) != ground) ++bins[picture.pixel(x, y) & 0xFFFFFF];
            ASSERT_FALSE(bins.empty());
            const QRgb marker = picture.pixel(mx, picture.height() / 2 + 1) & 0xFFFFFF;
            if (look.scheme < 0) {
                EXPECT_EQ(ground, 0xFFFFFFu);
                EXPECT_EQ(marker, 0xFF0000u);
                continue;
            }
            EXPECT_EQ(ground, TestRgb(GetSysColor(COLOR_WINDOW)) & 0xFFFFFF) << "no white sheet at night";
            // The bins read on the ground, and the marker's line on what it crosses: the ground above its
            // bin and the bin below (the same picture drawn with the marker out of range).
            for (const auto& [colour, count] : bins)
                EXPECT_GE(AfxContrastRatio(colour, ground), AFX_GRAPH_MIN_CONTRAST) << std::hex << colour << " x " << count;
            hst.SetMarker(1.0e9, 1.0e9, 1.0e9, 1.0e9, 0);
            QImage bare(picture.size(), QImage::Format_RGB32);
            {
                CDC bareDc;
                ASSERT_TRUE(bareDc.AttachImage(&bare));
                hst.Paint(&bareDc, CRect(0, 0, bare.width(), bare.height()));
            }
            hst.SetMarker(5000.0, 5000.0, 5000.0, 5000.0, 0);
            int crossed = 0;
            for (int y = 24; y < picture.height(); ++y) {
                const QRgb drawn = picture.pixel(mx, y), under = bare.pixel(mx, y);
                if (drawn == under) continue;  // a gap of a broken pen
                ++crossed;
                EXPECT_GE(AfxContrastRatio(drawn, under), AFX_GRAPH_MIN_CONTRAST)
                    << y << ": " << std::hex << drawn << " on " << under;
            }
            EXPECT_GT(crossed, 0);
        }
        AfxRestoreSysColors();
        AfxTestClick(&dlg, IDCANCEL);
    });
}
