/*
 * Lets the user pick from 88 names, asked of the chart, in a multiple-selection list, and turns
 * the selection into the owner's flag array. List row i, m_strNames[i] and flag i stand for
 * constellation number i + 1, so rows must stay in the order they are filled. The preset and clear
 * buttons change the selection in the list, and OnOK reads it back from there.
 */
#include "DlgSelCons.h"

#include <QListWidget>
#include <algorithm>

#include "ChartReply.h"
#include "ChartSettings.h"
#include "Controls.h"
#include "DialogTemplates.h"
#include "Dc.h"
#include "ui_12010_DlgSelCons.h"

AFX_DIALOG_TEMPLATE(12010, Dlg12010)

namespace {
constexpr const char* kSelConsSection = "Dialog\\SelCons";
constexpr int IDC_LIST = 1238, IDC_CLEAR = 8;
constexpr int kCount = 88;
}  // namespace

BEGIN_MESSAGE_MAP(CDlgSelCons, CVelDialog)
    ON_COMMAND_RANGE(3, 7, OnPreset)
    ON_BN_CLICKED(IDC_CLEAR, OnClear)
END_MESSAGE_MAP()

CDlgSelCons::CDlgSelCons(CCorVel* fullChart, CCorVel* subChart, CWnd* parent)
    : CVelDialog(fullChart, subChart, IDD, parent)
{
}

std::vector<int> CDlgSelCons::PresetNumbers(int buttonId)
{
    switch (buttonId) {
    case 3: return {8, 9, 13, 14, 15, 21, 22, 24, 32, 37, 39, 45, 52, 74, 84, 38, 87};
    case 4: return {3, 4, 25, 36, 40, 43, 47, 58, 64, 65, 66, 76, 77, 78, 82, 88};
    case 5: return {1, 6, 16, 19, 30, 31, 35, 44, 49, 50, 53, 63, 67, 72, 75, 79};
    case 6: return {2, 7, 10, 11, 12, 17, 27, 28, 34, 56, 60, 62, 68, 80, 81, 83, 86};
    case 7: return {16, 6, 72, 79, 3, 43, 52, 15, 45, 21, 62, 11};
    default: return {};
    }
}

BOOL CDlgSelCons::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    m_list.Attach(IDC_LIST, this);
    m_themes.Buttons(this, {3, 4, 5, 6, 7, 8});
    AttachControls();
    ChartSettingsRestorePlacement(this, kSelConsSection);

    CString query;
    for (int n = 1; n <= kCount; ++n) {
        query.Format("? Constellation.No%d.JapaneseName", n);
        m_strNames[n - 1] = AskChart(m_pCorVel, query);
    }
    // All 88 flags at 1 opens as an empty selection; OnOK turns an empty selection back into all
    // 1.
    if (m_pSelCons && std::all_of(m_pSelCons, m_pSelCons + kCount, [](int f) { return f == 1; }))
        std::fill(m_pSelCons, m_pSelCons + kCount, 0);

    int widest = 0, longest = 0;
    {
        CClientDC dc(this);
        CFont* old = dc.SelectObject(GetFont());
        for (const CString& name : m_strNames) {
            widest = std::max(widest, static_cast<int>(dc.GetTextExtent(name).cx));
            longest = std::max(longest, name.GetLength());
        }
        dc.SelectObject(old);
    }
    if (longest > 0) {
        // The column is the longest name's width plus about one character: 96 pixels and 12
        // characters give 96 + 8 = 104. With no names received, the check above avoids dividing by
        // zero and leaves the list empty.
        const int column = widest + widest / longest;
        if (auto* view = qobject_cast<QListWidget*>(m_list.GetWidget()))
            view->setGridSize(QSize(column, view->fontMetrics().height() + 4));
        for (int i = 0; i < kCount; ++i) {
            m_list.AddString(m_strNames[i]);
            if (m_pSelCons && m_pSelCons[i] == 1) m_list.SetSel(i, TRUE);
        }
        m_list.SetCaretIndex(0);
    }
    return TRUE;
}

void CDlgSelCons::OnPreset(UINT id)
{
    // A preset adds to what is already selected, so several can be combined. The numbers start at
    // 1 and rows at 0; the range check covers an unfilled list.
    for (int n : PresetNumbers(static_cast<int>(id)))
        if (n >= 1 && n <= m_list.GetCount()) m_list.SetSel(n - 1, TRUE);
}

void CDlgSelCons::OnClear()
{
    for (int i = 0; i < m_list.GetCount(); ++i) m_list.SetSel(i, FALSE);
}

void CDlgSelCons::OnOK()
{
    if (m_pSelCons) {
        bool any = false;
        for (int i = 0; i < kCount; ++i) {
            m_pSelCons[i] = (i < m_list.GetCount() && m_list.GetSel(i) > 0) ? 1 : 0;
            any = any || m_pSelCons[i];
        }
        if (!any) std::fill(m_pSelCons, m_pSelCons + kCount, 1);
    }
    ChartSettingsClose(this, kSelConsSection);
}
