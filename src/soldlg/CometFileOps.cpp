/*
 * Adds, edits and deletes objects in the element file that the chart engine names for the kind.
 * Editing and deleting first check that the file's object at the index has the same identifier as
 * the engine's, so a file that no longer matches the engine's table is left alone. Add and edit
 * then pass the records through the editor dialog, mark them and write them back.
 */
#include "CometFileOps.h"

#include "ChartTables.h"
#include "CorVel.h"
#include "ElementFile.h"
#include "ElementRecord.h"
#include "ElmDialog.h"
#include "MsgBox.h"

namespace {
constexpr UINT IDS_NO_ELEMENT_DATA = 13550;
constexpr UINT IDS_CHANGE_FAILED = 13553;

// Marks the records in place, the first at its mark column and each further one in column 0. The
// group must hold at least one record, and no record may be too short for its mark.
void MarkGroup(std::vector<std::string>& records)
{
    records[0][kElementMarkColumn] = '*';
    for (size_t i = 1; i < records.size(); ++i) records[i][0] = '+';
}
}  // namespace

CCometFileOps::CCometFileOps(CCorVel* chart, CCorVel* secondChart) : m_pChart(chart), m_pSecondChart(secondChart) {}

CString CCometFileOps::GetFileName(int kind)
{
    return m_pChart ? m_pChart->Doit(kind > 0 ? "? solar.COMET.file" : "? solar.MINORPLANET.file") : CString();
}

int CCometFileOps::RunEditor(CElmDialog& editor) { return int(editor.DoModal()); }
void CCometFileOps::Tell(UINT stringId) { AfxMessageBox(stringId, MB_OK | MB_ICONINFORMATION); }

// Goes from object index to first record to identifier: if firstRecord[2] is 5, object 2 has
// ids[5]. Both steps are range-checked, and id is untouched on false.
bool CCometFileOps::EngineId(int kind, int index, std::string& id)
{
    if (!m_pChart || index < 0) return false;
    const auto table = m_pChart->GetTables()->ElementTable(kind > 0);
    if (!table || size_t(index) >= table->firstRecord.size()) return false;
    const std::int32_t first = table->firstRecord[size_t(index)];
    if (first < 0 || size_t(first) >= table->ids.size()) return false;
    id = table->ids[size_t(first)];
    return true;
}

// Compares the identifiers through ElementIdKey instead of as raw text. On a mismatch records is
// already filled, so use it only after true.
bool CCometFileOps::CheckedRecords(int kind, int index, std::vector<std::string>& records)
{
    std::string engineId;
    if (!EngineId(kind, index, engineId)) return false;
    CElementFile file(std::string(GetFileName(kind)));
    if (!file.ReadObject(index, records)) return false;
    return ElementIdKey(ElementColumns(records[0], kElementIdColumn, kElementIdWidth)) == ElementIdKey(engineId);
}

BOOL CCometFileOps::AddNewComet(int kind)
{
    const CString path = GetFileName(kind);
    if (path.IsEmpty()) return FALSE;
    CElmDialog editor(m_pChart, m_pSecondChart, nullptr);
    editor.m_strPath = path;
    // Index -1 stands for an object not yet in the file, here and in WriteElement below.
    editor.m_nObjectIndex = -1;
    editor.m_records = {MakeNewElementRecord(kind > 0 ? 'C' : 'M', ElementCurrentYear())};
    if (RunEditor(editor) != IDOK) return FALSE;
    MarkGroup(editor.m_records);
    CElementFile file{std::string(path)};
    return file.WriteElement(-1, editor.m_records) >= 0;
}

BOOL CCometFileOps::EditComet(int kind, int index)
{
    std::vector<std::string> records;
    if (!CheckedRecords(kind, index, records)) return Tell(IDS_NO_ELEMENT_DATA), FALSE;
    const CString path = GetFileName(kind);
    CElmDialog editor(m_pChart, m_pSecondChart, nullptr);
    editor.m_strPath = path;
    editor.m_nObjectIndex = index;
    editor.m_records = records;
    // OK without a change ends like Cancel, with no write. The comparison must come before
    // MarkGroup, whose marks could make untouched records differ.
    if (RunEditor(editor) != IDOK || editor.m_records == records) return FALSE;
    MarkGroup(editor.m_records);
    CElementFile file{std::string(path)};
    return file.WriteElement(index, editor.m_records) >= 0;
}

BOOL CCometFileOps::DeleteComet(int kind, int index)
{
    std::vector<std::string> records;
    if (!CheckedRecords(kind, index, records)) return Tell(IDS_NO_ELEMENT_DATA), FALSE;
    CElementFile file{std::string(GetFileName(kind))};
    if (!file.DeleteObject(index)) return Tell(IDS_CHANGE_FAILED), FALSE;
    return TRUE;
}
