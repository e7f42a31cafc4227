/*
 * Drives an image view in an MDI frame through window messages and menu commands, then checks the
 * geometry it reports, the pixels its widget paints and the state of its document. Tests write
 * FITS files, open them with Open, take the view with ViewOf and mostly fix the client size with
 * SizeView, because visible rectangles, scroll steps and cells depend on it. A changed level or
 * sample reaches the screen only once a redraw renders it into the display bitmap, so several
 * tests grab the widget before and after that message. After a zoom command they call LayoutClient
 * before relying on the new geometry.
 */
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScrollBar>

#include "ImageWindowFixture.h"
#include "MemoryDIB.h"
#include "VelMessages.h"

namespace {

using ImageView = ImageWindowTest;

// What the window shows at the top left of image pixel (x, y)'s cell (at a zoom of 1 or more: that pixel),
// as a Windows colour value.
// The cell is found after the window has painted: a paint may first fit the frame to the image (after a zoom)
// and lay the client out again.
COLORREF Shown(CVelimgView* view, int x, int y)
{
    const QImage shot = view->GetWidget()->grab().toImage();
    CRect cell;
    // An ASSERT cannot stand in a function that returns a value, so a pixel outside the view is
    // recorded as a failure and the function goes on.
    EXPECT_TRUE(view->GetGeometry().ImageToClientCell(x, y, &cell)) << x << ", " << y;
    const QRgb c = shot.pixel(cell.left, cell.top);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

TEST_F(ImageView, PreviewBandsFollowTheFactorAndTheVisibleRows)
{
    CVelimgDoc* doc = Open(WriteFlat("a.fts", 300, 250, 10.0f));
    ASSERT_NE(doc, nullptr);
    CVelimgView* view = ViewOf(doc);
    SizeView(view, 600, 400);
    // The client is larger than the image, so the bands below must cover all 250 rows at full
    // width.
    ASSERT_EQ(view->GetGeometry().GetVisibleRect(), CRect(0, 0, 300, 250));

    view->SendMessage(WM_IMG_PREVIEWSTART, 0);
    EXPECT_EQ(view->GetBandRows(), 100);
    std::vector<std::pair<LRESULT, CRect>> bands;
    for (int i = 0; i < 3; ++i) {
        CRect band;
        // The band is written through the pointer in WPARAM, and the result says whether more
        // bands follow. 250 rows in bands of 100 give 100, 100 and 50: the third call returns 0
        // and still fills in its band.
        const LRESULT more = view->SendMessage(WM_IMG_NEXTBAND, reinterpret_cast<WPARAM>(&band));
        bands.emplace_back(more, band);
    }
    EXPECT_NE(bands[0].first, 0);
    EXPECT_NE(bands[1].first, 0);
    EXPECT_EQ(bands[2].first, 0);
    EXPECT_EQ(bands[0].second, CRect(0, 0, 300, 100));
    EXPECT_EQ(bands[2].second, CRect(0, 200, 300, 250));

    // Factor 40 on an image 3000 wide computes 4 rows, raised to 5.
    auto* wide = new CVelImage(-32, 3000, 10, 1, 1.0, 0.0, 1, nullptr, nullptr);
    view->SendMessage(WM_IMG_SETIMAGE, reinterpret_cast<WPARAM>(wide));
    view->SendMessage(WM_IMG_PREVIEWSTART, 40);
    EXPECT_EQ(view->GetBandRows(), 5);
}

TEST_F(ImageView, LevelPercentMovesTheLevelsFromTheBaseAndRedrawsInBands)
{
    // A sample equals its column, so pixel (20, 29) holds 20.
    CVelimgDoc* doc = Open(WriteFits("a.fts", 40, 30, [](int x, int) { return x; }));
    ASSERT_NE(doc, nullptr);
    CVelimgView* view = ViewOf(doc);
    SizeView(view, 200, 200);
    // Taken before the levels change, so it shows the pixel under the levels the file was opened
    // with.
    const COLORREF before = Shown(view, 20, 29);
    CVelImage* image = doc->GetImage();
    image->SetLevel(0, 10.0, 30.0);
    // This alone leaves the old picture on screen: the check after the level messages still finds
    // the earlier colour.
    doc->RequestRefresh();

    struct Case {
        // 1 moves the lower level, 0 the upper one.
        WPARAM which;
        int percent;
        // Both levels as they stand after the message; the one not moved keeps what an earlier
        // case left.
        double lower, upper;
    };
    // The base stays (10, 30) for the whole drag; values outside 0..100 extrapolate.
    const Case cases[] = {{1, 0, 10.0, 30.0}, {0, 100, 10.0, 30.0}, {1, 50, 20.0, 30.0}, {0, 150, 20.0, 40.0},
                          {1, -50, 0.0, 40.0}};
    // Percentages count from the base: 50 gives 10 + 20 * 0.5 = 20, 150 gives 10 + 20 * 1.5 = 40
    // and -50 gives 10 - 10 = 0. Counting from the current levels would fail at the fourth case,
    // where the lower level is already 20 and the upper would become 35.
    for (const Case& c : cases) {
        EXPECT_EQ(view->SendMessage(WM_IMG_SETLEVELPERCENT, c.which, c.percent), 0);
        EXPECT_DOUBLE_EQ(image->GetLevelMin(0), c.lower) << c.percent;
        EXPECT_DOUBLE_EQ(image->GetLevelMax(0), c.upper) << c.percent;
    }
    // The messages set the levels and start a pass, but leave the rendering to the redraw steps.
    EXPECT_EQ(doc->m_bRedrawPending, 1);
    EXPECT_TRUE(view->IsPassActive());

    // The window follows the new levels only as the steps render their bands.
    EXPECT_EQ(Shown(view, 20, 29), before);
    // The call that returns 0 ends the loop uncounted, so this is the number of calls that
    // reported more work.
    int steps = 0;
    while (view->SendMessage(WM_IMG_REDRAWSTEP)) ++steps;
    EXPECT_GE(steps, 1);
    // The last case left the levels at 0 and 40, which puts sample 20 halfway between them.
    EXPECT_NE(Shown(view, 20, 29), before);
    EXPECT_EQ(doc->m_bRedrawPending, 0);  // the whole image was visible
    // With the pass finished, a further step has nothing to do and says so.
    EXPECT_EQ(view->SendMessage(WM_IMG_REDRAWSTEP), 0);
}

TEST_F(ImageView, ZoomedInPassKeepsTheRedrawPendingUntilTheRestIsSeen)
{
    CVelimgDoc* doc = Open(WriteFlat("a.fts", 100, 100, 10.0f));
    ASSERT_NE(doc, nullptr);
    CVelimgView* view = ViewOf(doc);
    SizeView(view, 200, 200);
    // At 400% the image is 400 pixels wide and high, so a client of about 200 shows roughly a
    // quarter of it.
    view->OnCmdMsg(ID_VIEW_ZOOM400, CN_COMMAND, nullptr, nullptr);
    view->LayoutClient();
    // Guards the premise: with the whole image visible the pass would clear the pending flag and
    // the test would prove nothing.
    ASSERT_NE(view->GetGeometry().GetVisibleRect(), CRect(0, 0, 100, 100));
    view->SendMessage(WM_IMG_SETLEVELPERCENT, 1, 10);
    while (view->SendMessage(WM_IMG_REDRAWSTEP)) {
    }
    // The pass covered only the visible part, so the document still owes a redraw of the rest
    // although no pass is running.
    EXPECT_EQ(doc->m_bRedrawPending, 1);
    EXPECT_FALSE(view->IsPassActive());
    // Scrolling brings in pixels that still have the old levels, which must start a new pass.
    view->SendMessage(WM_IMG_SCROLL, 8);
    EXPECT_TRUE(view->IsPassActive());
}

TEST_F(ImageView, ReferencePointsAreACircleAtTheCentreAndACrossElsewhere)
{
    CVelimgDoc* doc = Open(WriteFlat("a.fts", 120, 90, 0.0f));
    ASSERT_NE(doc, nullptr);
    CVelimgView* view = ViewOf(doc);
    SizeView(view, 300, 200);
    CVelImage* image = doc->GetImage();
    image->SetStdPt(0, CfPoint(30, 40));  // point 0 moves the centre there
    image->SetStdPt(1, CfPoint(90, 20));
    // One shot serves all the checks below. It is taken before the points are converted, since
    // painting may lay the client out again.
    const QImage shot = view->GetWidget()->grab().toImage();
    const COLORREF position = GetImageShell().GetPositionColor();
    auto at = [&](CPoint p) {
        const QRgb c = shot.pixel(p.x, p.y);
        return RGB(qRed(c), qGreen(c), qBlue(c));
    };
    CPoint centre, other;
    ASSERT_TRUE(view->GetGeometry().ImageToClientPoint(image->GetStdPt(0), &centre));
    ASSERT_TRUE(view->GetGeometry().ImageToClientPoint(image->GetStdPt(1), &other));
    // The same two offsets are tested on both marks with opposite results, so a mark of the wrong
    // shape fails.
    EXPECT_EQ(at(CPoint(centre.x - 4, centre.y - 4)), position);  // a diagonal tick
    EXPECT_NE(at(CPoint(centre.x, centre.y - 5)), position);
    EXPECT_EQ(at(CPoint(other.x, other.y - 5)), position);  // an arm of the cross
    EXPECT_NE(at(CPoint(other.x - 4, other.y - 4)), position);
    // The cross leaves its middle open, so the marked pixel itself stays visible.
    EXPECT_NE(at(other), position);
}

TEST_F(ImageView, ARedrawRendersItsRectangleAndAZoomRendersWhatItShows)
{
    CVelimgDoc* doc = Open(WriteFlat("a.fts", 64, 48, 0.0f));
    ASSERT_NE(doc, nullptr);
    CVelimgView* view = ViewOf(doc);
    SizeView(view, 300, 300);
    CVelImage* image = doc->GetImage();
    // With these levels sample 0 is black and 255 is white, which makes the colours below exact.
    image->SetLevel(0, 0.0, 255.0);

    view->SendMessage(WM_IMG_ZOOM, 1);
    EXPECT_EQ(view->GetGeometry().GetZoom(), 2);
    // An unknown zoom code must leave the zoom as it was.
    view->SendMessage(WM_IMG_ZOOM, 7);  // not a step
    EXPECT_EQ(view->GetGeometry().GetZoom(), 2);
    view->LayoutClient();
    EXPECT_EQ(Shown(view, 5, 5), RGB(0, 0, 0));

    // Samples changed without a redraw are not shown until one asks for them.
    image->SetPixelGrayRaw(5, 5, 255.0f, 0);
    // The second pixel lies outside the rectangle redrawn first, so it shows whether that redraw
    // kept to its bounds.
    image->SetPixelGrayRaw(40, 40, 255.0f, 0);
    EXPECT_EQ(Shown(view, 5, 5), RGB(0, 0, 0));
    CRect rect(0, 0, 10, 10);
    // SendMessage returns only after the message is handled, so passing the address of a local
    // rectangle is fine.
    view->SendMessage(WM_IMG_REDRAW, reinterpret_cast<WPARAM>(&rect));
    EXPECT_EQ(Shown(view, 5, 5), RGB(255, 255, 255));
    EXPECT_EQ(Shown(view, 40, 40), RGB(0, 0, 0));
    // A null rectangle asks for the whole image.
    view->SendMessage(WM_IMG_REDRAW, 0);
    EXPECT_EQ(Shown(view, 40, 40), RGB(255, 255, 255));

    // A zoom renders the picture at the new zoom: at 1/4 display pixel (1, 1) shows image pixel (5, 5).
    view->OnCmdMsg(ID_VIEW_ZOOM25, CN_COMMAND, nullptr, nullptr);
    // Reductions count down from 1, the zoom of 100%: 1/4 is -3, while an enlargement to 2 is
    // simply 2.
    EXPECT_EQ(view->GetGeometry().GetZoom(), -3);
    view->LayoutClient();
    const CRect& dest = view->GetGeometry().GetDestRect();
    const QImage shot = view->GetWidget()->grab().toImage();
    EXPECT_EQ(shot.pixel(dest.left + 1, dest.top + 1), qRgb(255, 255, 255));
    // This display pixel stands for image columns 8 to 11 and rows 4 to 7, which hold neither
    // white sample.
    EXPECT_EQ(shot.pixel(dest.left + 2, dest.top + 1), qRgb(0, 0, 0));
}

TEST_F(ImageView, ThePictureIsTheWholeImagesRenderStretchedAsTheGeometrySays)
{
    // Neighbours differ by 7 across and 13 down (modulo 256), so a picture shifted by one pixel
    // does not match. The odd size leaves partial cells at the edges when reduced.
    CVelimgDoc* doc = Open(WriteFits("a.fts", 301, 203, [](int x, int y) { return (x * 7 + y * 13) % 256; }));
    ASSERT_NE(doc, nullptr);
    CVelimgView* view = ViewOf(doc);
    SizeView(view, 250, 170);
    doc->GetImage()->SetLevel(0, 0.0, 255.0);
    view->SendMessage(WM_IMG_REDRAW, 0);
    const UINT zooms[] = {ID_VIEW_ZOOM25, ID_VIEW_ZOOM33, ID_VIEW_ZOOM50, ID_VIEW_ZOOM67,
                          ID_VIEW_ZOOM100, ID_VIEW_ZOOM300, ID_VIEW_ZOOM400};
    for (UINT zoom : zooms)
        for (int scrolled = 0; scrolled < 2; ++scrolled) {
            view->OnCmdMsg(zoom, CN_COMMAND, nullptr, nullptr);
            // Withdraws the fit of the frame to the image that a zoom may leave pending; otherwise
            // the grab could resize the window and change the rectangles being compared.
            view->GetGeometry().SetSizePending(0);
            view->LayoutClient();
            if (scrolled) {
                view->SendMessage(WM_IMG_SCROLL, 8);
                view->SendMessage(WM_IMG_SCROLL, 2);
            }
            // QImage's comparison also looks at the format, so both pictures are brought to RGB32.
            const QImage shot = view->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const CRect& dest = view->GetGeometry().GetDestRect();
            const CRect& visible = view->GetGeometry().GetVisibleRect();
            ASSERT_FALSE(dest.IsRectEmpty());
            QImage stretched(shot.size(), QImage::Format_RGB32);
            stretched.fill(Qt::black);
            {
                // The inner block ends the painter before the image is copied and compared.
                QPainter painter(&stretched);
                // The source rectangle is in image pixels even when the view is reduced. QPainter
                // takes the nearest pixel by default, so the expected picture has no blended
                // colours.
                painter.drawImage(QRect(dest.left, dest.top, dest.Width(), dest.Height()),
                                  view->GetDisplayBitmap().GetImage(),
                                  QRect(visible.left, visible.top, visible.Width(), visible.Height()));
            }
            // The destination may reach past the window's edge by less than a cell.
            const QRect shown = QRect(dest.left, dest.top, dest.Width(), dest.Height()).intersected(shot.rect());
            EXPECT_EQ(shot.copy(shown), stretched.copy(shown))
                << "zoom " << view->GetGeometry().GetZoom() << (scrolled ? ", scrolled" : "");
        }
}

TEST_F(ImageView, ScrollStepsAreATenthOfTheClientAndOnlyKnownDirectionsMove)
{
    CVelimgDoc* doc = Open(WriteFlat("a.fts", 1000, 800, 0.0f));
    ASSERT_NE(doc, nullptr);
    CVelimgView* view = ViewOf(doc);
    SizeView(view, 200, 150);
    // A reference, so the checks below see the geometry as each message leaves it.
    const CViewGeometry& geometry = view->GetGeometry();
    ASSERT_EQ(geometry.GetZoom(), 1);
    const int left = geometry.GetVisibleRect().left, top = geometry.GetVisibleRect().top;
    // Taken from the actual client rectangle, as SizeView sets the size only approximately. At
    // zoom 1 a client pixel is an image pixel: a width of 200 gives steps of 20.
    const int across = geometry.GetClientRect().Width() / 10;

    view->SendMessage(WM_IMG_SCROLL, 2);
    EXPECT_EQ(geometry.GetVisibleRect().left, left + across);
    view->SendMessage(WM_IMG_SCROLL, 1);
    EXPECT_EQ(geometry.GetVisibleRect().left, left);
    // 3 is 1 and 2 together, yet it must not count as left plus right; 16 is no direction either.
    for (WPARAM nothing : {3u, 16u}) view->SendMessage(WM_IMG_SCROLL, nothing);
    EXPECT_EQ(geometry.GetVisibleRect().left, left);
    EXPECT_EQ(geometry.GetVisibleRect().top, top);

    // The wheel scrolls down without keys and right with Shift; Ctrl zooms.
    view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_GT(geometry.GetVisibleRect().top, top);
    view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, 120), 0);
    EXPECT_GT(geometry.GetVisibleRect().left, left);
    // Comes last of the wheel checks because it changes the zoom.
    view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, 120), 0);
    EXPECT_EQ(geometry.GetZoom(), 2);

    // Line steps of the bars on a view 50 and 9 image pixels wide.
    for (auto [width, step] : {std::pair{50, 5}, std::pair{9, 1}}) {
        SizeView(view, width, 150);
        // The wheel left the zoom at 2; at 100% the client width is again the number of image
        // pixels shown.
        view->OnCmdMsg(ID_VIEW_ZOOM100, CN_COMMAND, nullptr, nullptr);
        view->LayoutClient();
        const int from = geometry.GetVisibleRect().left;
        view->SendMessage(WM_HSCROLL, SB_LINEDOWN);
        // A line is a tenth of the visible width: 50 gives 5, while 9 would give 0 and is raised
        // to 1 so that the bar still moves.
        EXPECT_EQ(geometry.GetVisibleRect().left, from + step) << width;
    }
}

TEST_F(ImageView, ImageAndReadParameterMessagesKeepOwnershipRight)
{
    CVelimgDoc* doc = Open(WriteFlat("a.fts", 6, 4, 3.0f));
    ASSERT_NE(doc, nullptr);
    CVelimgView* view = ViewOf(doc);

    CVelImage* got = nullptr;
    view->SendMessage(WM_IMG_GETIMAGE, reinterpret_cast<WPARAM>(&got));
    EXPECT_EQ(got, doc->GetImage());
    // Setting the image the document already has keeps it alive.
    view->SendMessage(WM_IMG_SETIMAGE, reinterpret_cast<WPARAM>(got));
    EXPECT_EQ(doc->GetImage(), got);
    // Reading a sample shows that the image is still usable, not merely that the pointer is
    // unchanged.
    EXPECT_EQ(doc->GetImage()->GetPixelGrayRaw(1, 1, 0), 3.0f);
    // A null image is ignored and does not empty the document.
    view->SendMessage(WM_IMG_SETIMAGE, 0);
    EXPECT_EQ(doc->GetImage(), got);

    CReadParam* params = nullptr;
    view->SendMessage(WM_IMG_GETREADPARAM, reinterpret_cast<WPARAM>(&params));
    // The caller gets the address of the document's own parameters, not of a copy.
    EXPECT_EQ(params, &doc->GetReadParam());
    CReadParam unsignedFits;
    unsignedFits.SetFileType(IMGFILE_FITS_UNSIGNED);
    view->SendMessage(WM_IMG_SETREADPARAM, reinterpret_cast<WPARAM>(&unsignedFits));
    EXPECT_EQ(doc->GetReadParam().GetFileType(), IMGFILE_FITS_UNSIGNED);
    view->SendMessage(WM_IMG_SETREADPARAM, 0);
    EXPECT_EQ(doc->GetReadParam().GetFileType(), IMGFILE_FITS_UNSIGNED);

    // Starts with a value that cannot be the answer. Without a selection the whole image is
    // reported.
    CRect selection(1, 1, 1, 1);
    view->SendMessage(WM_IMG_GETSELECTION, reinterpret_cast<WPARAM>(&selection));
    EXPECT_EQ(selection, CRect(0, 0, 6, 4));
}

TEST_F(ImageView, BlinkFramesShowOnlyWhenCaptured)
{
    CVelimgDoc* doc = Open(WriteFlat("a.fts", 6, 4, 3.0f));
    ASSERT_NE(doc, nullptr);
    CVelimgView* view = ViewOf(doc);

    view->SendMessage(WM_IMG_BLINKBUFFER, 3, 2);
    // Capturing at index 2 makes the count 3, although frames 0 and 1 hold no picture.
    EXPECT_EQ(view->GetBlinkFrameCount(), 3);
    EXPECT_EQ(view->SendMessage(WM_IMG_BLINKSHOW, 0, 0), 0);  // never captured
    EXPECT_EQ(view->SendMessage(WM_IMG_BLINKSHOW, 0, 7), 0);
    EXPECT_NE(view->SendMessage(WM_IMG_BLINKSHOW, 0, 2), 0);
    view->SendMessage(WM_IMG_BLINKBUFFER, 3, 2);  // captured again at the same index
    // Code 4 releases the pictures but keeps the count, so showing index 2 fails until it is
    // captured again.
    view->SendMessage(WM_IMG_BLINKBUFFER, 4);
    EXPECT_EQ(view->GetBlinkFrameCount(), 3);
    EXPECT_EQ(view->SendMessage(WM_IMG_BLINKSHOW, 0, 2), 0);  // released
    view->SendMessage(WM_IMG_BLINKBUFFER, 3, 2);
    EXPECT_NE(view->SendMessage(WM_IMG_BLINKSHOW, 0, 2), 0);
    view->SendMessage(WM_IMG_BLINKBUFFER, 9);  // unknown: nothing
}

TEST_F(ImageView, LevelStepMovesTheLevelBarAndRendersAtOnce)
{
    CVelimgDoc* doc = Open(WriteFlat("a.fts", 6, 4, 100.0f));
    ASSERT_NE(doc, nullptr);
    CVelimgView* view = ViewOf(doc);
    SizeView(view, 100, 100);
    const COLORREF before = Shown(view, 1, 1);
    doc->GetImage()->SetLevel(0, 0.0, 200.0);
    // 3 is no level step: it must neither reach the shell nor render the levels set just before.
    view->SendMessage(WM_IMG_LEVELSTEP, 3);
    EXPECT_TRUE(shell.levelSteps.empty());
    EXPECT_EQ(Shown(view, 1, 1), before);
    // The test shell only records the step, so the new colour comes from the levels 0 to 200 set
    // above, now rendered without any redraw step.
    view->SendMessage(WM_IMG_LEVELSTEP, 4);
    EXPECT_EQ(shell.levelSteps, std::vector<int>{4});
    EXPECT_NE(Shown(view, 1, 1), before);
}

TEST_F(ImageView, AutoWindowSizeZoomsOutUntilALargeImageFits)
{
    // Set before opening, because the size is chosen while the window is created.
    shell.autoWindowSize = 1;
    CVelimgDoc* doc = Open(WriteFlat("big.fts", 3000, 2000, 1.0f));
    ASSERT_NE(doc, nullptr);
    EXPECT_LT(ViewOf(doc)->GetGeometry().GetZoom(), 1);

    shell.autoWindowSize = 0;
    CVelimgDoc* plain = Open(WriteFlat("big2.fts", 3000, 2000, 1.0f));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(ViewOf(plain)->GetGeometry().GetZoom(), 1);
}

}  // namespace

namespace {
// A new window shows its picture whatever the image's shape, and stands inside the MDI area.
TEST_F(ImageView, NewWindowsShowTheirPictureInsideTheAreaWhateverTheShape)
{
    const QRect area = main->GetMdiArea()->viewport()->rect();
    int n = 0;
    for (int autoSize : {0, 1}) {
        shell.autoWindowSize = autoSize;
        for (auto [w, h] : {std::pair{3000, 2000}, {1500, 1000}, {4000, 300}, {300, 4000}, {512, 512}}) {
            SCOPED_TRACE(testing::Message() << "auto " << autoSize << ", " << w << " x " << h);
            // A new name for each file, since opening a path that is already open would bring up
            // the existing document.
            CVelimgDoc* doc = Open(WriteFlat("w" + std::to_string(++n) + ".fts", w, h, 1.0f));
            ASSERT_NE(doc, nullptr);
            CVelimgView* view = ViewOf(doc);
            QMdiSubWindow* sub = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame())->GetSubWindow();
            EXPECT_TRUE(area.contains(sub->geometry())) << sub->x() << "," << sub->y() << " " << sub->width();
            Deliver();
            CRect client;
            view->GetClientRect(&client);
            // Turns the zoom number into a scale, so w * f is the picture's width on screen.
            const double f = CViewGeometry::Factor(view->GetGeometry().GetZoom());
            // The client shows the picture, or as much of it as the area has room for.
            EXPECT_GE(client.Width(), std::min(200, static_cast<int>(w * f)));
            EXPECT_GE(client.Height(), std::min(200, static_cast<int>(h * f)));
            // Only automatic sizing promises that the whole picture fits; without it the rest is
            // reached by scrolling.
            if (autoSize) {
                EXPECT_LE(static_cast<int>(w * f), client.Width());
                EXPECT_LE(static_cast<int>(h * f), client.Height());
            }
        }
    }
}

TEST_F(ImageView, AWideImageOpenedMaximisedKeepsAWholeFrameWhenRestored)
{
    CVelimgDoc* first = Open(WriteFlat("small.fts", 64, 64, 1.0f));
    ASSERT_NE(first, nullptr);
    // While a child is maximised the next one opens maximised too, so the second window has not
    // yet been seen at its normal size.
    main->MDIMaximize(ViewOf(first)->GetParentFrame());
    CVelimgDoc* wide = Open(WriteFlat("wide.fts", 3000, 2000, 1.0f));
    ASSERT_NE(wide, nullptr);
    auto* child = dynamic_cast<CMDIChildWnd*>(ViewOf(wide)->GetParentFrame());
    child->MDIRestore();
    CRect client;
    ViewOf(wide)->GetClientRect(&client);
    // The bounds are well below the image's size; they catch a restored frame that has collapsed
    // to little more than its title bar.
    EXPECT_GE(client.Width(), 300);
    EXPECT_GE(client.Height(), 200);
}
}  // namespace
