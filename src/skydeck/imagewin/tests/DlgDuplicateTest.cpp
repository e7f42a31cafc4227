/*
 * Types four names into one run of the duplicate dialog while two documents are open; a refused
 * name raises a message box and leaves the dialog up, so a single DoModal covers three refusals
 * and the accepted name.
 */
#include <gtest/gtest.h>

#include <vector>

#include "DlgDuplicate.h"
#include "DocTemplate.h"
#include "Document.h"
#include "MsgBox.h"
#include "TestControls.h"

namespace {

class CPathDoc : public CDocument {
    DECLARE_DYNCREATE(CPathDoc)
};
IMPLEMENT_DYNCREATE(CPathDoc, CDocument)

TEST(DlgDuplicate, RefusesAnEmptyNameTheSourceNameAndAnOpenPath)
{
    CMultiDocTemplate tmpl(0, RUNTIME_CLASS(CPathDoc), nullptr, nullptr);
    CDocument* open = tmpl.CreateNewDocument();
    open->SetPathName("/data/M42-dark.fts", FALSE);
    CDocument* source = tmpl.CreateNewDocument();
    source->SetPathName("/data/M42.fts", FALSE);

    std::vector<CString> boxes;
    AfxSetMessageBoxResponder([&](const AfxMessageBoxCall& call) {
        boxes.push_back(call.text);
        return IDOK;
    });
    CDlgDuplicate dialog;
    dialog.m_strSrcTitle = "M42.fts";
    dialog.m_strTitle = "M42-1.fts";
    dialog.m_strDir = "/data";
    dialog.m_pDocTemplate = &tmpl;
    CString shown;
    AfxTestWhenModal([&](CWnd* wnd) {
        wnd->GetDlgItemText(10200, shown);
        // "m42.FTS" equals the source title and "M42-DARK.fts" the open /data/M42-dark.fts only
        // when case is ignored; "M42-2.fts" clashes with neither and closes the dialog.
        for (const char* title : {"", "m42.FTS", "M42-DARK.fts", "M42-2.fts"}) {
            AfxTestSetText(wnd, 10200, title);
            AfxTestClick(wnd, IDOK);
        }
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The responder refers to the local boxes, so it is taken out before they go.
    AfxSetMessageBoxResponder({});
    EXPECT_EQ(shown, CString("M42-1.fts"));
    EXPECT_EQ(boxes, (std::vector<CString>{"名前を入力してください。", "複製元の画像とは別の名前を入力してください。",
                                           "既に同名の画像がオープンされています。"}));
    EXPECT_EQ(dialog.m_strTitle, CString("M42-2.fts"));
    delete open;
    delete source;
}

}  // namespace
