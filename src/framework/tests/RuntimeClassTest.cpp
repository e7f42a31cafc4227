/*
 * Checks the runtime class records that stand in for C++ type information: their names, their base
 * links, lookup by name and creation by name. The first test walks a table of framework classes
 * using the static records alone. The second goes through live objects, using two local classes,
 * one with no declaration of its own and one that can be created by name.
 */
#include <gtest/gtest.h>

#include "App.h"
#include "CommonDialogs.h"
#include "Controls.h"
#include "DialogBar.h"
#include "DocTemplate.h"
#include "Document.h"
#include "MDIFrame.h"
#include "SizingControlBar.h"
#include "StatusBar.h"
#include "ToolBar.h"
#include "TreeListCtrl.h"
#include "View.h"

namespace {

// A class in between that declares nothing: its objects report the nearest declared class.
class CPlainButton : public CButton {};

// The counterpart of CPlainButton: it has a runtime class of its own and can be built from its
// name.
class CPlainView : public CView {
    DECLARE_DYNCREATE(CPlainView)
public:
    void OnDraw(CDC*) override {}
};
// The second argument sets the base link that IsDerivedFrom follows, so it must name the real C++
// base.
IMPLEMENT_DYNCREATE(CPlainView, CView)

}  // namespace

TEST(RuntimeClass, EveryWindowClassChainsUpToCObject)
{
    struct Case {
        CRuntimeClass* cls;
        const char* name;
        // The first entry must be the direct base; later ones may skip steps. CMDIChildWnd, for
        // example, lists CFrameWnd, CWnd and CObject but leaves out CCmdTarget.
        std::vector<CRuntimeClass*> bases;  // nearest first
    };
    const Case cases[] = {
        {RUNTIME_CLASS(CObject), "CObject", {}},
        {RUNTIME_CLASS(CCmdTarget), "CCmdTarget", {RUNTIME_CLASS(CObject)}},
        {RUNTIME_CLASS(CWnd), "CWnd", {RUNTIME_CLASS(CCmdTarget), RUNTIME_CLASS(CObject)}},
        {RUNTIME_CLASS(CDocument), "CDocument", {RUNTIME_CLASS(CCmdTarget), RUNTIME_CLASS(CObject)}},
        {RUNTIME_CLASS(CWinApp), "CWinApp", {RUNTIME_CLASS(CCmdTarget), RUNTIME_CLASS(CObject)}},
        {RUNTIME_CLASS(CMultiDocTemplate), "CMultiDocTemplate", {RUNTIME_CLASS(CDocTemplate), RUNTIME_CLASS(CCmdTarget)}},
        {RUNTIME_CLASS(CMDIChildWnd), "CMDIChildWnd", {RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(CWnd), RUNTIME_CLASS(CObject)}},
        {RUNTIME_CLASS(CMDIFrameWnd), "CMDIFrameWnd", {RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(CWnd)}},
        {RUNTIME_CLASS(CView), "CView", {RUNTIME_CLASS(CWnd), RUNTIME_CLASS(CObject)}},
        {RUNTIME_CLASS(CFontDialog), "CFontDialog", {RUNTIME_CLASS(CDialog), RUNTIME_CLASS(CWnd)}},
        {RUNTIME_CLASS(CCheckListBox), "CCheckListBox", {RUNTIME_CLASS(CListBox), RUNTIME_CLASS(CWnd)}},
        {RUNTIME_CLASS(CSizingControlBarG), "CSizingControlBarG",
         {RUNTIME_CLASS(CSizingControlBar), RUNTIME_CLASS(CControlBar), RUNTIME_CLASS(CWnd)}},
        {RUNTIME_CLASS(CDialogBar), "CDialogBar", {RUNTIME_CLASS(CControlBar), RUNTIME_CLASS(CWnd)}},
        {RUNTIME_CLASS(CStatusBar), "CStatusBar", {RUNTIME_CLASS(CControlBar)}},
        {RUNTIME_CLASS(CToolBar), "CToolBar", {RUNTIME_CLASS(CControlBar)}},
        {RUNTIME_CLASS(CTreeCtrl), "CTreeCtrl", {RUNTIME_CLASS(CWnd)}},
        {RUNTIME_CLASS(CSpinButtonCtrl), "CSpinButtonCtrl", {RUNTIME_CLASS(CWnd)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.cls->m_lpszClassName, c.name);
        // Compares addresses: a lookup by name has to return the same record that RUNTIME_CLASS
        // gives, not an equal copy.
        EXPECT_EQ(CRuntimeClass::FromName(c.name), c.cls);
        // CObject has an empty list, and front() on an empty vector is undefined.
        if (!c.bases.empty()) {
            EXPECT_EQ(c.cls->m_pBaseClass, c.bases.front());
        }
        for (CRuntimeClass* base : c.bases) EXPECT_TRUE(c.cls->IsDerivedFrom(base));
        // Also holds for the CObject row, since a class counts as derived from itself.
        EXPECT_TRUE(c.cls->IsDerivedFrom(RUNTIME_CLASS(CObject)));
    }
    EXPECT_EQ(RUNTIME_CLASS(CObject)->m_pBaseClass, nullptr);
    // Kinship runs upwards alone: CWnd and CDocument share the base CCmdTarget without being
    // related to each other, and a base is not derived from its subclass.
    EXPECT_FALSE(RUNTIME_CLASS(CWnd)->IsDerivedFrom(RUNTIME_CLASS(CDocument)));
    EXPECT_FALSE(RUNTIME_CLASS(CCmdTarget)->IsDerivedFrom(RUNTIME_CLASS(CWnd)));
}

TEST(RuntimeClass, ObjectsKnowTheirClassAndKinship)
{
    CPlainButton button;
    EXPECT_EQ(button.GetRuntimeClass(), RUNTIME_CLASS(CButton));
    EXPECT_TRUE(button.IsKindOf(RUNTIME_CLASS(CButton)));
    EXPECT_TRUE(button.IsKindOf(RUNTIME_CLASS(CWnd)));
    EXPECT_TRUE(button.IsKindOf(RUNTIME_CLASS(CCmdTarget)));
    EXPECT_TRUE(button.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(button.IsKindOf(RUNTIME_CLASS(CEdit)));
    EXPECT_FALSE(button.IsKindOf(RUNTIME_CLASS(CView)));
    // A null class is answered with false.
    EXPECT_FALSE(button.IsKindOf(nullptr));

    // The view comes back as a CObject pointer, so the checks below depend on the record it
    // reports and not on its static type.
    CObject* object = CRuntimeClass::CreateObject("CPlainView");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetRuntimeClass(), RUNTIME_CLASS(CPlainView));
    EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CView)));
    EXPECT_FALSE(object->IsKindOf(RUNTIME_CLASS(CFrameWnd)));
    // The caller owns a created object; deleting it through the base pointer relies on a virtual
    // destructor in CObject.
    delete object;

    // Only classes declared creatable can be made by class.
    EXPECT_EQ(RUNTIME_CLASS(CButton)->CreateObject(), nullptr);
    // An unknown name gives null, just like a class that is not creatable, so callers must test
    // the result.
    EXPECT_EQ(CRuntimeClass::CreateObject("CNoSuchClass"), nullptr);
    EXPECT_FALSE(AfxIsKindOf(nullptr, RUNTIME_CLASS(CObject)));
}
