#include "ListTarget.h"

#include <QString>
#include <algorithm>
#include <functional>
#include <limits>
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
        if (!reader.Open(path, &params) && !reader.Read(&head, -32, 0, 1)) return MidTime(&head);
    }
    return MidTime(wholeImage());
}

}  // namespace

void CListTarget::CollectImage()
{
    for (CDocument* doc : ImageListEntry::OpenImageDocuments()) AddImage(doc);
    SortByDate();
    if (GetCurSel() < 0 && GetCount() > 0) SetCurSel(0);
}

void CListTarget::AddImage(CDocument* doc)
{
    if (!doc) return;
    const int index = AddString(doc->GetTitle());
    SetItemDataPtr(index, doc);
}

BOOL CListTarget::SelectFile()
{
    const std::vector<CString> texts = ImageListEntry::ChooseEntryFiles();
    if (texts.empty()) return FALSE;
    for (const CString& text : texts) {
        const CString path = ImageListEntry::EntryPath(text);
        if (CVelImageIO::GetFileType(path) == IMGFILE_NONE) {
            CVelImageIO::ReportFileError(12, path);
            return FALSE;
        }
        AddFile(text);
    }
    return TRUE;
}

void CListTarget::AddFile(CString name)
{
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
    if (count > 0) SetCurSel(std::min(index, count - 1));
}

CString CListTarget::GetPathName(int index)
{
    if (index < 0 || index >= GetCount()) return CString();
    if (IsDocument(index)) {
        auto* doc = static_cast<CDocument*>(GetItemDataPtr(index));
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
    if (IsDocument(index)) return ImageListEntry::DocumentImage(static_cast<CDocument*>(GetItemDataPtr(index)));
    CString text;
    GetText(index, text);
    if (newDocument) return ImageListEntry::OpenEntryFile(text, doc);
    return m_Image.Read(text);
}

void CListTarget::SortByDate()
{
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
            record.time = EntryMidTime(record.text, [&] { return GetImage(i, FALSE, nullptr); });
        }
        records.push_back(record);
    }
    std::stable_sort(records.begin(), records.end(), [](const SortRecord& a, const SortRecord& b) {
        if (a.time != b.time) return a.time < b.time;
        return TextBefore(a.text, b.text);
    });
    ResetContent();
    m_nMaxWidth = 0;
    int select = -1;
    for (const SortRecord& record : records) {
        const int index = AddString(record.text);
        SetItemDataPtr(index, record.doc);
        if (record.selected) select = index;
    }
    if (select >= 0) SetCurSel(select);
}

int CListTarget::TextWidth(const CString& text)
{
    CClientDC dc(this);
    CFont* old = dc.SelectObject(GetFont());
    const int width = dc.GetTextExtent(text).cx;
    dc.SelectObject(old);
    return width;
}

void CListTarget::ApplyExtent()
{
    SetHorizontalExtent(m_nMaxWidth + kExtentMargin);
}

int CListTarget::AddString(LPCSTR text)
{
    const int result = CListBox::AddString(text);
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
    m_nMaxWidth = 0;
    for (int i = 0; i < GetCount(); ++i) {
        CString text;
        GetText(i, text);
        m_nMaxWidth = std::max(m_nMaxWidth, TextWidth(text));
    }
    ApplyExtent();
    return result;
}
