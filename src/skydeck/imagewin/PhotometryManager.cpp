/*
 * Directs photometry clicks, drawing and document events to three star lists and the window that
 * shows them. A click goes to the list of the window's current kind, and the window is refreshed
 * afterwards whatever the outcome. Create has to run first, because it gives the window its
 * pointers to the lists; most later calls test the window handle and do nothing without it.
 */
#include "PhotometryManager.h"

#include "MsgBox.h"
#include "Registry.h"

namespace {
constexpr UINT IDS_CANNOT_MEASURE = 1379;
}  // namespace

int CPhotometryManager::Create(CWnd* parent)
{
    // The window keeps pointers into this object, so the manager must outlive it and stay at the
    // same address.
    m_Window.m_pTarget = &m_Target;
    m_Window.m_pStandard = &m_Standard;
    m_Window.m_pReject = &m_Reject;
    m_Window.Create(parent);
    UpdateSettings(FALSE);
    return 1;
}

// One routine serves both directions, so key names and defaults cannot drift apart: save FALSE
// fills the lists from the registry, TRUE writes them back.
void CPhotometryManager::UpdateSettings(BOOL save)
{
    struct Section {
        const char* name;
        CPhotometryList* list;
    };
    const Section sections[] = {{"Photometry\\Target", &m_Target}, {"Photometry\\Reject", &m_Reject},
                                {"Photometry\\Star", &m_Standard}};
    for (const Section& s : sections) {
        CPhotometryList& l = *s.list;
        CRegistry::UpdateReg(s.name, "Method", 1, l.Method, CRegistry::integer, save);
        CRegistry::UpdateReg(s.name, "StarR", 5, l.StarR, CRegistry::integer, save);
        CRegistry::UpdateReg(s.name, "SkyIR", 10, l.SkyIR, CRegistry::integer, save);
        CRegistry::UpdateReg(s.name, "SkyDR", 2, l.SkyDR, CRegistry::integer, save);
        CRegistry::UpdateReg(s.name, "SearchG", 0, l.SearchG, CRegistry::flag, save);
        CRegistry::UpdateReg(s.name, "SearchG_Rad", 3, l.SearchG_Rad, CRegistry::integer, save);
    }
}

void CPhotometryManager::SaveSettings() { UpdateSettings(TRUE); }

void CPhotometryManager::Show(CDocument* doc)
{
    if (!m_Window.GetSafeHwnd() || m_Window.IsWindowVisible()) return;
    m_Window.m_pTargetDoc = doc;
    m_Window.m_pStandardDoc = doc;
    m_Window.ShowWindow(SW_SHOW);
}

int CPhotometryManager::Measure(CDocument* doc, CImageViewSite* view, UINT flags, int x, int y, CVelImage* image)
{
    if (m_Window.GetSafeHwnd() && !m_Window.CheckDocument(doc)) return CPhotometryList::Refused;
    const int kind = m_Window.m_nKind;
    CPhotometryList& list = kind == CDlgPhotometry::KindTarget   ? m_Target
                            : kind == CDlgPhotometry::KindReject ? m_Reject
                                                                 : m_Standard;
    // There is one target at a time, so the old one goes before measuring; a click that then fails
    // leaves the target list empty.
    if (kind == CDlgPhotometry::KindTarget) m_Target.RemoveAll();
    const int result = list.Measure(view, flags, x, y, image);
    // NoWidth is left out here, so an automatic click without a star width stays silent.
    if (result == CPhotometryList::NoCentre || result == CPhotometryList::NotInImage)
        AfxMessageBox(IDS_CANNOT_MEASURE, MB_OK | MB_ICONINFORMATION);
    m_Window.Refresh(kind, FALSE);
    return result;
}

void CPhotometryManager::DrawAll(CImageViewSite* view, CDC* dc) const
{
    // This order must match the rows of m_Colours, which differs from the order the lists are
    // declared in.
    const CPhotometryList* lists[3] = {&m_Target, &m_Reject, &m_Standard};
    for (int i = 0; i < 3; ++i) lists[i]->DrawAll(view, dc, m_Colours[i][0], m_Colours[i][1], m_Colours[i][2]);
}

int CPhotometryManager::CanCloseDocument(CDocument* doc)
{
    return m_Window.GetSafeHwnd() && m_Window.IsWindowVisible() ? m_Window.CanCloseDocument(doc) : 1;
}

void CPhotometryManager::DocumentClosed(CDocument* doc)
{
    if (m_Window.GetSafeHwnd() && m_Window.IsWindowVisible()) m_Window.DocumentClosed(doc);
}

void CPhotometryManager::UpdateImageLists()
{
    if (m_Window.GetSafeHwnd() && m_Window.IsWindowVisible()) m_Window.Refresh(CDlgPhotometry::KindAll, FALSE);
}

void CPhotometryManager::DocumentImageReplaced(CDocument* doc)
{
    if (!doc) return;
    // Target and reject stars share one document. Both tests can succeed, since Show sets the same
    // document for target and standard.
    if (doc == m_Window.m_pTargetDoc) {
        m_Target.ForgetImage();
        m_Reject.ForgetImage();
    }
    if (doc == m_Window.m_pStandardDoc) m_Standard.ForgetImage();
}
