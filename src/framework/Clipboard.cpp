/*
 * Maps Windows clipboard calls onto Qt's clipboard, with one process-wide state holding the open
 * flag, the owners, the formats set so far and the memory blocks the clipboard must free. Writing
 * goes through OpenClipboard, EmptyClipboard, SetClipboardData and CloseClipboard; each accepted
 * block is decoded into the state, which Publish then hands to Qt. Reading bypasses that state and
 * asks Qt, so data from other programs is found as well.
 */
#include "Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <cstring>
#include <vector>

#include "GlobalMem.h"
#include "Surface.h"
#include "Wnd.h"

namespace {

struct ClipboardState {
    bool open = false;
    HWND owner = nullptr;
    // Unlike owner, this outlives CloseClipboard: it is the window that last emptied the clipboard
    // or set data on it.
    HWND dataOwner = nullptr;
    QString text;
    bool hasText = false;
    QImage image;
    std::vector<HGLOBAL> given;    // blocks the program handed over
    std::vector<HGLOBAL> fetched;  // blocks handed out by GetClipboardData
};

ClipboardState& State()
{
    static ClipboardState state;
    return state;
}

void FreeAll(std::vector<HGLOBAL>& blocks)
{
    for (HGLOBAL b : blocks) GlobalFree(b);
    blocks.clear();
}

// setMimeData replaces the whole contents and takes over the object, so a fresh one is filled with
// every format held each time. Text set first thus stays on offer when an image follows.
void Publish(ClipboardState& s)
{
    auto* mime = new QMimeData;
    if (s.hasText) mime->setText(s.text);
    if (!s.image.isNull()) mime->setImageData(s.image);
    QGuiApplication::clipboard()->setMimeData(mime);
}

QByteArray BlockBytes(HGLOBAL block)
{
    const std::size_t size = GlobalSize(block);
    const void* p = GlobalLock(block);
    if (!p) return QByteArray();
    QByteArray bytes(static_cast<const char*>(p), static_cast<qsizetype>(size));
    GlobalUnlock(block);
    return bytes;
}

HGLOBAL BlockOf(const void* data, std::size_t size)
{
    HGLOBAL block = GlobalAlloc(GHND, size);
    if (!block) return nullptr;
    void* p = GlobalLock(block);
    if (p && size) std::memcpy(p, data, size);
    GlobalUnlock(block);
    return block;
}

}  // namespace

BOOL OpenClipboard(HWND owner)
{
    ClipboardState& s = State();
    if (s.open) return FALSE;
    FreeAll(s.fetched);
    s.open = true;
    s.owner = owner;
    return TRUE;
}

BOOL CloseClipboard()
{
    ClipboardState& s = State();
    if (!s.open) return FALSE;
    s.open = false;
    s.owner = nullptr;
    return TRUE;
}

BOOL EmptyClipboard()
{
    ClipboardState& s = State();
    if (!s.open) return FALSE;
    // Handles that SetClipboardData accepted earlier are invalid from here on.
    FreeAll(s.given);
    s.text.clear();
    s.hasText = false;
    s.image = QImage();
    s.dataOwner = s.owner;
    QGuiApplication::clipboard()->clear();
    return TRUE;
}

HGLOBAL SetClipboardData(UINT format, HGLOBAL block)
{
    ClipboardState& s = State();
    // A refusal here leaves the block with the caller, unlike the CF_DIB failure below, which
    // frees it.
    if (!s.open || !block || (format != CF_TEXT && format != CF_DIB)) return nullptr;
    const QByteArray bytes = BlockBytes(block);
    if (format == CF_TEXT) {
        // Text ends at the first NUL, so a block holding "ab", NUL, "cd" gives "ab"; without a NUL
        // the whole block is taken.
        const qsizetype end = bytes.indexOf('\0');
        s.text = QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
        s.hasText = true;
    } else {
        const QImage image = AfxUnpackDib(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        if (image.isNull()) {
            GlobalFree(block);  // it was given to the clipboard either way
            return nullptr;
        }
        s.image = image;
    }
    // The contents are already copied; the block is kept only so that its handle stays valid until
    // EmptyClipboard frees it.
    s.given.push_back(block);
    s.dataOwner = s.owner;
    Publish(s);
    return block;
}

HGLOBAL GetClipboardData(UINT format)
{
    ClipboardState& s = State();
    if (!s.open) return nullptr;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    HGLOBAL block = nullptr;
    if (format == CF_TEXT && mime && mime->hasText()) {
        const QByteArray utf8 = mime->text().toUtf8();
        block = BlockOf(utf8.constData(), static_cast<std::size_t>(utf8.size()) + 1);  // with the NUL (zero-filled)
    } else if (format == CF_DIB) {
        QImage image = QGuiApplication::clipboard()->image();
        if (image.isNull()) return nullptr;
        // Indexed images keep their palette; others become blue-first 24-bit pixels, the order a
        // DIB stores, and lose any alpha.
        if (image.format() != QImage::Format_Indexed8) image = image.convertToFormat(QImage::Format_BGR888);
        block = AfxPackDib(image);
    }
    if (block) s.fetched.push_back(block);
    return block;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime) return FALSE;
    if (format == CF_TEXT || format == CF_UNICODETEXT) return mime->hasText();
    if (format == CF_DIB || format == CF_BITMAP) return mime->hasImage();
    return FALSE;
}

// The window may have been destroyed since it set the data, hence the check before its handle is
// given out.
HWND GetClipboardOwner() { return IsWindow(State().dataOwner) ? State().dataOwner : nullptr; }

BOOL AfxCopyLinesToClipboard(HWND owner, const std::vector<CString>& lines)
{
    CString text;
    for (const CString& line : lines) {
        text += line;
        text += "\r\n";
    }
    // Lines "a" and "bc" become 7 bytes with their line ends, so the block takes 8. It is not
    // zero-filled: the NUL comes from the copy of length + 1 bytes.
    const size_t length = static_cast<size_t>(text.GetLength());
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, length + 1);
    if (!block) return FALSE;
    void* bytes = GlobalLock(block);
    if (!bytes) {
        GlobalFree(block);
        return FALSE;
    }
    std::memcpy(bytes, text.GetString(), length + 1);
    GlobalUnlock(block);
    if (!OpenClipboard(owner)) {
        GlobalFree(block);
        return FALSE;
    }
    // A text block the clipboard refuses stays ours.
    const BOOL done = EmptyClipboard() && SetClipboardData(CF_TEXT, block);
    // No double free: SetClipboardData frees a block itself only on the CF_DIB path.
    if (!done) GlobalFree(block);
    CloseClipboard();
    return done;
}
