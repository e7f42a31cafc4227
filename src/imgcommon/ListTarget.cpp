/*
 * Keeps a list box of open documents and image files, sorted by exposure time on request. An
 * entry's item data tells the kinds apart: a document pointer, or zero for a file whose text holds
 * path and read parameters. Documents can close while listed, so each pointer is checked with
 * ImageListEntry before use. m_nMaxWidth follows the widest text for the horizontal scroll range;
 * single changes update it through the overridden string methods, while bulk changes call CListBox
 * directly and measure once at the end.
 */
#include "ListTarget.h"

#include <QString>
#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "Dc.h"
#include "Document.h"
#include "EphCalc.h"
#include "Font.h"
#include "ImageRows.h"
#include "PicDoc.h"
#include "ReadParam.h"
#include "VelImage.h"
#include "VelImageIO.h"

namespace {

constexpr int kExtentMargin = 5;  // pixels beyond the widest text

struct SortRecord {
    double time;  // Julian date of mid-exposure; +infinity when unknown
    CDocument* doc;
    CString text;
    BOOL selected;
};

bool TextBefore(const CString& a, const CString& b)
{
    // Decoded from UTF-8 so that case is also ignored outside ASCII. Texts differing only in case
    // count as equal, and the stable sort leaves them in their order.
    return QString::fromUtf8(a.GetString()).compare(QString::fromUtf8(b.GetString()), Qt::CaseInsensitive) < 0;
}

// The mid-exposure time (Julian date); a header without the exposure's length gives its start.
double MidTime(const CVelImage* image)
{
    if (!image) return std::numeric_limits<double>::infinity();
    double jd = 0.0;
    if (image->GetFitsHeader().GetMidDateTime(&jd)) return jd;
    tagADATE start{};
    if (image->GetFitsHeader().GetDateTime(&start)) return GetJd(&start);
    // Infinity puts images without a time last and still equals itself, so they are ordered by
    // text among themselves; a NaN would break the ordering that the sort requires.
    return std::numeric_limits<double>::infinity();
}

// A listed file's mid-exposure time from its header alone where the file can be read by rows (its first
// row comes with the header); otherwise, or when that fails, from the whole image as the list reads it
// (which tells the user what is wrong with the file).
double EntryMidTime(const CString& text, const std::function<CVelImage*()>& wholeImage)
{
    CString path = text;
    CReadParam params;
    CPicDoc::GetFileNameAndPrm(path, &params);
    if (CanReadImageRows(&params)) {
        CImageRowReader reader;
        CVelImage head;
        // Open and Read both return zero on success. A single row is enough, since only the header
        // is wanted.
        if (!reader.Open(path, &params) && !reader.Read(&head, -32, 0, 1)) return MidTime(&head);
    }
    // The whole image is asked for only here, so a file read by rows never costs a full read.
    return MidTime(wholeImage());
}

}  // namespace

void CListTarget::CollectImage()
{
    for (CDocument* doc : ImageListEntry::OpenImageDocuments()) AddImage(doc);
    // The sort keeps an existing choice, so the first entry is chosen only if there was none or
    // its document has closed.
    SortByDate();
    if (GetCurSel() < 0 && GetCount() > 0) SetCurSel(0);
}

void CListTarget::AddImage(CDocument* doc)
{
    if (!doc) return;
    // The returned index must be used, because a list box with the sort style may place the text
    // anywhere.
    const int index = AddString(doc->GetTitle());
    SetItemDataPtr(index, doc);
}

BOOL CListTarget::SelectFile()
{
    const std::vector<CString> texts = ImageListEntry::ChooseEntryFiles();
    if (texts.empty()) return FALSE;
    // The chosen files up to the first of no image type, each put at the top in turn as AddFile puts it
    // (an entry of the same text leaves its place), the list measured and the top chosen once at the end.
    std::vector<CString> added;
    CString refused;
    for (const CString& text : texts) {
        const CString path = ImageListEntry::EntryPath(text);
        if (CVelImageIO::GetFileType(path) == IMGFILE_NONE) {
            refused = path;
            break;
        }
        added.push_back(text);
    }
    if (!added.empty()) {
        // If A, B, A are chosen, last holds A at 2 and B at 1. The A at 0 is skipped, B goes to
        // the top and then A above it, so each text appears once.
        std::map<std::string, size_t> last;  // each text's last place among the added
        for (size_t k = 0; k < added.size(); ++k) last[added[k].GetString()] = k;
        bool removed = false;
        // Runs from the bottom up so that a removal does not shift the entries still to be
        // visited.
        for (int i = GetCount() - 1; i >= 0; --i) {
            CString text;
            GetText(i, text);
            if (last.count(text.GetString())) {
                CListBox::DeleteString(static_cast<UINT>(i));
                removed = true;
            }
        }
        std::vector<CString> inserted;
        for (size_t k = 0; k < added.size(); ++k) {
            if (last[added[k].GetString()] != k) continue;  // put at the top again later
            CListBox::InsertString(0, added[k]);
            SetItemData(0, 0);
            inserted.push_back(added[k]);
        }
        // A removal can take away the widest text, so everything is measured again; otherwise the
        // width can only grow and the new texts suffice.
        if (removed) MeasureAll();
        else m_nMaxWidth = std::max(m_nMaxWidth, WidestOf(inserted));
        ApplyExtent();
        SetCurSel(0);
    }
    if (!refused.IsEmpty()) {
        // The files accepted before the refused one stay in the list although the result is FALSE.
        CVelImageIO::ReportFileError(12, refused);
        return FALSE;
    }
    return TRUE;
}

void CListTarget::AddFile(CString name)
{
    // The helper works on this class, not on CListBox, so its insertions and deletions go through
    // the methods below and keep the width up to date.
    ImageListEntry::AddFileAtTop(*this, name, [](const CListTarget& box, int i) {
        CString text;
        box.GetText(i, text);
        return text;
    });
}

void CListTarget::DeleteFileA()
{
    const int index = GetCurSel();
    if (index < 0) return;
    DeleteString(static_cast<UINT>(index));
    const int count = GetCount();
    // The entry that moves up into the gap is chosen, or the new last one: deleting index 4 of
    // five entries chooses 3.
    if (count > 0) SetCurSel(std::min(index, count - 1));
}

CString CListTarget::GetPathName(int index)
{
    if (index < 0 || index >= GetCount()) return CString();
    if (IsDocument(index)) {
        auto* doc = static_cast<CDocument*>(GetItemDataPtr(index));
        // A closed document gives an empty path, as does an index out of range.
        return ImageListEntry::IsOpenImageDocument(doc) ? doc->GetPathName() : CString();
    }
    CString text;
    GetText(index, text);
    return ImageListEntry::EntryPath(text);
}

CVelImage* CListTarget::GetImage(int index, BOOL newDocument, CDocument** doc)
{
    if (doc) *doc = nullptr;
    if (index < 0 || index >= GetCount()) return nullptr;
    // An open document's image comes from its view, and *doc stays null; it is set only when a
    // file is opened as a new document.
    if (IsDocument(index)) return ImageListEntry::DocumentImage(static_cast<CDocument*>(GetItemDataPtr(index)));
    CString text;
    GetText(index, text);
    if (newDocument) return ImageListEntry::OpenEntryFile(text, doc);
    // This image belongs to the list's cache and is overwritten by the next file read, so callers
    // must not delete it or hold on to it.
    return m_Image.Read(text);
}

void CListTarget::SortByDate()
{
    // The choice is carried in the records, because the indexes change with the sort. If the
    // chosen document has closed, nothing is chosen afterwards.
    const int chosen = GetCurSel();
    std::vector<SortRecord> records;
    for (int i = 0; i < GetCount(); ++i) {
        SortRecord record{std::numeric_limits<double>::infinity(), nullptr, CString(), i == chosen};
        if (IsDocument(i)) {
            record.doc = static_cast<CDocument*>(GetItemDataPtr(i));
            if (!ImageListEntry::IsOpenImageDocument(record.doc)) continue;  // closed: its entry goes
            GetText(i, record.text);
            record.time = MidTime(ImageListEntry::DocumentImage(record.doc));
        } else {
            GetText(i, record.text);
            // When the header alone does not do, GetImage reads the file into the list's cache, so
            // a sort can replace an image that a caller got earlier.
            record.time = EntryMidTime(record.text, [&] { return GetImage(i, FALSE, nullptr); });
        }
        records.push_back(record);
    }
    std::stable_sort(records.begin(), records.end(), [](const SortRecord& a, const SortRecord& b) {
        if (a.time != b.time) return a.time < b.time;
        return TextBefore(a.text, b.text);
    });
    // The list is emptied only now, when the records hold copies of the texts and pointers needed
    // to fill it again.
    ResetContent();
    int select = -1;
    std::vector<CString> texts;
    for (const SortRecord& record : records) {
        const int index = CListBox::AddString(record.text);
        // A file's record has a null doc, which restores the zero that marks a file entry.
        SetItemDataPtr(index, record.doc);
        if (record.selected) select = index;
        texts.push_back(record.text);
    }
    m_nMaxWidth = WidestOf(texts);
    ApplyExtent();
    if (select >= 0) SetCurSel(select);
}

int CListTarget::TextWidth(const CString& text) { return WidestOf({text}); }

int CListTarget::WidestOf(const std::vector<CString>& texts)
{
    if (texts.empty()) return 0;
    CClientDC dc(this);
    // Measured in the list's own font, since the context starts with another; the old font goes
    // back before the context is released.
    CFont* old = dc.SelectObject(GetFont());
    int widest = 0;
    for (const CString& text : texts) widest = std::max(widest, static_cast<int>(dc.GetTextExtent(text).cx));
    dc.SelectObject(old);
    return widest;
}

void CListTarget::MeasureAll()
{
    std::vector<CString> texts(static_cast<size_t>(GetCount()));
    for (int i = 0; i < GetCount(); ++i) GetText(i, texts[static_cast<size_t>(i)]);
    m_nMaxWidth = WidestOf(texts);
}

void CListTarget::ApplyExtent()
{
    // Must follow each change of m_nMaxWidth, or the scroll range stays at the old width. A widest
    // text of 180 pixels gives 185.
    SetHorizontalExtent(m_nMaxWidth + kExtentMargin);
}

int CListTarget::AddString(LPCSTR text)
{
    const int result = CListBox::AddString(text);
    // Only the new text is measured: adding can widen the list but never narrow it.
    m_nMaxWidth = std::max(m_nMaxWidth, TextWidth(text));
    ApplyExtent();
    return result;
}

int CListTarget::InsertString(int index, LPCSTR text)
{
    const int result = CListBox::InsertString(index, text);
    m_nMaxWidth = std::max(m_nMaxWidth, TextWidth(text));
    ApplyExtent();
    return result;
}

int CListTarget::DeleteString(UINT index)
{
    const int result = CListBox::DeleteString(index);
    // The deleted text may have been the widest, so all that remain are measured. This costs a
    // pass over the list for each deletion, which SelectFile avoids by calling CListBox.
    MeasureAll();
    ApplyExtent();
    return result;
}
