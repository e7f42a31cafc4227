/*
 * Keeps a combo box of open image documents with image files below them, and finds the document or
 * image behind the selected entry. A document entry carries its CDocument pointer as item data,
 * while a file entry restored from the registry carries 0 and is known by its text. ReadRegFile
 * should run before CollectImage, since it loads the last chosen title that CollectImage looks
 * for.
 */
#include "ComboImage.h"

#include <QFile>
#include <QString>

#include "Document.h"
#include "Registry.h"
#include "VelImage.h"

namespace {

constexpr int kStoredFiles = 5;  // values name0 .. name4

CString NumberedName(const CString& name, int k)
{
    CString value;
    value.Format("%s%d", name.GetString(), k);
    return value;
}

}  // namespace

// Old document entries are deleted from the bottom up, so that a removal does not shift entries
// still to be checked.
void CComboImage::CollectImage(CDocument* current)
{
    if (!ImageListEntry::FirstTemplate()) return;
    // The documents are listed anew at the top; the files (stored or chosen) stay below them.
    for (int i = GetCount() - 1; i >= 0; --i)
        if (!IsFileEntry(i)) DeleteString(static_cast<UINT>(i));
    // Stays 0 when current is null or not listed, which selects the top entry; an empty box gets
    // -1.
    int chosen = 0;
    int next = 0;
    for (CDocument* doc : ImageListEntry::OpenImageDocuments()) {
        const int index = InsertString(next++, doc->GetTitle());
        SetItemDataPtr(index, doc);
        if (doc == current) chosen = index;
    }
    SetCurSel(GetCount() > 0 ? chosen : -1);
    // The remembered title matters only when the caller names no current document. The first
    // document with that title, ignoring case, is selected.
    if (current || m_strLastChoice.IsEmpty()) return;
    for (int i = 0; i < GetCount(); ++i) {
        CString text;
        GetLBText(i, text);
        if (!IsFileEntry(i) && text.CompareNoCase(m_strLastChoice) == 0) {
            SetCurSel(i);
            break;
        }
    }
}

BOOL CComboImage::SelectFile()
{
    const std::vector<CString> texts = ImageListEntry::ChooseEntryFiles();
    if (texts.empty()) return FALSE;
    AddFile(texts.front());
    return TRUE;
}

void CComboImage::AddFile(CString name)
{
    ImageListEntry::AddFileAtTop(*this, name, [](const CComboImage& box, int i) {
        CString text;
        box.GetLBText(i, text);
        return text;
    });
}

CDocument* CComboImage::GetDocument()
{
    const int index = GetCurSel();
    if (index < 0) return nullptr;
    auto* doc = static_cast<CDocument*>(GetItemDataPtr(index));
    // The stored pointer may belong to a document closed since the list was filled, so it is
    // returned only if that document is still open.
    return ImageListEntry::IsOpenImageDocument(doc) ? doc : nullptr;
}

CVelImage* CComboImage::GetImage(BOOL newDocument)
{
    const int index = GetCurSel();
    if (index < 0) return nullptr;
    if (!IsFileEntry(index)) return ImageListEntry::DocumentImage(static_cast<CDocument*>(GetItemDataPtr(index)));
    CString text;
    GetLBText(index, text);
    if (newDocument) {
        m_Image.Drop();
        return ImageListEntry::OpenEntryFile(text, nullptr);
    }
    return m_Image.Read(text);
}

void CComboImage::UpdateReg(CString section, CString name, BOOL save)
{
    if (save)
        WriteRegFile(section, name);
    else
        ReadRegFile(section, name);
}

BOOL CComboImage::FileExist(const char* path)
{
    QFile file(QString::fromUtf8(path));
    // Opening the file also rules out one that exists but cannot be read.
    return file.open(QIODevice::ReadOnly);
}

void CComboImage::ReadRegFile(CString section, CString name)
{
    for (int k = 0; k < kStoredFiles; ++k) {
        CString text;
        CRegistry::Read(section, NumberedName(name, k), "", &text);
        // An empty value ends the list, whereas a file that is no longer there is just skipped and
        // the later ones are still read.
        if (text.IsEmpty()) break;
        if (!FileExist(text)) continue;
        const int index = InsertString(-1, text);
        SetItemData(index, 0);
    }
    if (GetCount() > 0) SetCurSel(0);
    CRegistry::Read(section, name, "", &m_strLastChoice);
}

void CComboImage::WriteRegFile(CString section, CString name)
{
    // An empty box leaves the stored values untouched.
    if (GetCount() == 0) return;
    const int chosen = GetCurSel();
    // The chosen file moves to the top and so becomes name0, which ReadRegFile selects next time.
    // With files A, B, C and C chosen, the stored order is C, A, B.
    if (chosen > 0 && IsFileEntry(chosen)) {
        CString text;
        GetLBText(chosen, text);
        DeleteString(static_cast<UINT>(chosen));
        InsertString(0, text);
        SetItemData(0, 0);
        SetCurSel(0);
    }
    int written = 0;
    for (int i = 0; i < GetCount() && i < kStoredFiles; ++i) {
        if (!IsFileEntry(i)) continue;
        CString text;
        GetLBText(i, text);
        CRegistry::Write(section, NumberedName(name, written++), text);
    }
    // Emptied values end the list when it is read back, so files dropped from it do not return.
    for (int k = written; k < kStoredFiles; ++k) CRegistry::Write(section, NumberedName(name, k), "");
    const int now = GetCurSel();
    m_strLastChoice.Empty();
    // Only a document's title is remembered. When a file is chosen the value is stored empty, and
    // CollectImage then searches for nothing.
    if (now >= 0 && !IsFileEntry(now)) GetLBText(now, m_strLastChoice);
    CRegistry::Write(section, name, m_strLastChoice);
}
