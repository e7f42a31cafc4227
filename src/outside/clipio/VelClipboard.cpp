/*
 * Moves pictures between the system clipboard and the program's image and bitmap types by way of
 * Qt's QImage. Reading turns the offered picture into 24-bit RGB, chooses one or three planes and
 * fills the caller's CImage. Writing checks a packed bitmap against its own header, copies its
 * pixels into a QImage and hands that over. The bitmap is unpacked on the calling thread; access
 * to the clipboard itself goes through OnUiThread.
 */
#include "VelClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <cstdint>
#include <cstring>

#include "DiskRecords.h"
#include "GlobalMem.h"
#include "UiInbox.h"

namespace {

constexpr const char* kFormatText = "Clipboard";
constexpr int kMaxSide = 65535;

// The clipboard belongs to the user-interface thread; other threads wait for it there.
template <typename F>
int OnUiThread(F job)
{
    // A caller already on that thread runs the job directly. Otherwise job is captured by
    // reference, so it must stay alive until SendToUi comes back.
    if (fw::IsUiThread()) return job();
    return static_cast<int>(fw::SendToUi([&job]() -> LRESULT { return job(); }));
}

QClipboard* Clipboard()
{
    // Without a QGuiApplication there is no clipboard; the null makes reads answer 22 and writes
    // 11.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

int ReadOnUi(CImage* image)
{
    QClipboard* clipboard = Clipboard();
    if (!clipboard) return 22;
    const QMimeData* data = clipboard->mimeData();
    if (!data || !data->hasImage()) return 22;
    const QImage source = clipboard->image();
    if (source.isNull() || source.width() < 1 || source.height() < 1) return 22;
    if (source.width() > kMaxSide || source.height() > kMaxSide) return 11;
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) return 6;

    const int width = rgb.width();
    const int height = rgb.height();
    bool grey = true;
    // Grey means R = G = B in every pixel. The first coloured pixel ends the inner loop by break
    // and the outer one through the flag.
    for (int y = 0; y < height && grey; ++y) {
        const uchar* row = rgb.constScanLine(y);
        for (int x = 0; x < width; ++x)
            if (row[x * 3] != row[x * 3 + 1] || row[x * 3 + 1] != row[x * 3 + 2]) {
                grey = false;
                break;
            }
    }
    const int planes = grey ? 1 : 3;
    // Each return of 22 lies above this line, so that code leaves the caller's image as it was.
    image->Empty();
    image->SetBitsPixel(8);
    image->SetSigned(0);
    image->SetWidth(width);
    image->SetHeight(height);
    image->SetPlanes(planes);
    image->SetBscale(1.0);
    image->SetBzero(0.0);
    if (!image->AllocImage() || !image->AllocLevel()) return 6;
    for (int p = 0; p < planes; ++p) {
        for (int y = 0; y < height; ++y) {
            const uchar* row = rgb.constScanLine(y);
            // Splits the interleaved bytes into planes: x = 2 in plane 1 comes from byte 2 * 3 + 1
            // = 7, the third pixel's green.
            auto* out = static_cast<BYTE*>(image->GetImageAdr(0, y, p));
            for (int x = 0; x < width; ++x) out[x] = row[x * 3 + p];
        }
        image->SetLevel(p, 0.0, 255.0);
    }
    image->SetOwnLevel(1);
    image->SetOrgFileName(kFormatText);
    image->SetOrgFileFormat(kFormatText);
    image->SetOrgBitsPixel(grey ? 8 : 24);
    image->SetOrgPlanes(planes);
    image->SetSaveableFormat(0);
    image->SetSaveableFile(0);
    return 0;
}

// The packed bitmap as an image; a null image for a bitmap that does not hold what its header says.
QImage FromDib(const BYTE* block, std::size_t size)
{
    if (size < sizeof(BITMAPINFOHEADER)) return QImage();
    BITMAPINFOHEADER h;
    std::memcpy(&h, block, sizeof h);
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > size) return QImage();
    if (h.biCompression != BI_RGB || (h.biBitCount != 24 && h.biBitCount != 32)) return QImage();
    // Widened before the sign is turned: -2147483648 has no positive 32-bit counterpart, but here
    // it becomes a large height that the side limit refuses.
    const std::int64_t width = h.biWidth;
    std::int64_t height = h.biHeight;
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return QImage();
    const std::int64_t bytes = h.biBitCount / 8;
    // Three 24-bit pixels take 9 bytes, and (9 + 3) / 4 * 4 = 12 is the padded row.
    const std::int64_t stride = (width * bytes + 3) / 4 * 4;
    // A colour table may stand before the pixels even at these depths, four bytes an entry, and is
    // skipped.
    const std::int64_t dataAt = h.biSize + h.biClrUsed * 4;
    if (h.biClrUsed > 256 || dataAt + stride * height > static_cast<std::int64_t>(size)) return QImage();

    QImage out(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB888);
    if (out.isNull()) return out;
    for (std::int64_t y = 0; y < height; ++y) {
        // The output runs top row first, so in a bottom-up bitmap of height 2, y = 0 reads stored
        // row 1.
        const BYTE* row = block + dataAt + (topDown ? y : height - 1 - y) * stride;
        uchar* dst = out.scanLine(static_cast<int>(y));
        for (std::int64_t x = 0; x < width; ++x) {
            dst[x * 3] = row[x * bytes + 2];
            dst[x * 3 + 1] = row[x * bytes + 1];
            dst[x * 3 + 2] = row[x * bytes];
        }
    }
    return out;
}

}  // namespace

int CVelClipboard::Read(CImage* image, HWND, const char*)
{
    if (!image) return 22;
    const int code = OnUiThread([image] { return ReadOnUi(image); });
    // A failed allocation leaves the image half set up, so it is emptied; 22 is excepted to keep
    // the earlier picture.
    if (code && code != 22) image->Empty();
    return code;
}

int CVelClipboard::Write(CImage*, HDIB dib, HWND, const char*)
{
    if (!dib) return 6;
    // Stays 11 for a failed lock, a refused bitmap and a missing clipboard alike.
    int code = 11;
    if (const void* block = GlobalLock(dib)) {
        // FromDib copies the pixels, so the block can be unlocked before the clipboard is reached.
        const QImage picture = FromDib(static_cast<const BYTE*>(block), GlobalSize(dib));
        GlobalUnlock(dib);
        if (!picture.isNull()) {
            code = OnUiThread([&picture] {
                QClipboard* clipboard = Clipboard();
                if (!clipboard) return 11;
                clipboard->setImage(picture);
                return 0;
            });
        }
    }
    GlobalFree(dib);
    return code;
}

BOOL CVelClipboard::IsReadable()
{
    return OnUiThread([] {
        QClipboard* clipboard = Clipboard();
        const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
        return data && data->hasImage() ? 1 : 0;
    });
}
