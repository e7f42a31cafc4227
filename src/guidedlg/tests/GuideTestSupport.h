// What the guiding windows' tests share: a controller whose AO test request can be read, the emulated
// camera, event sounds recorded, and reading controls by id.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "CatTestSupport.h"
#include "GuideSound.h"
#include "Wnd.h"

class CGuideTestCat : public CTestCat {
public:
    explicit CGuideTestCat(CWnd* owner) : CTestCat(owner) {}
    CCcdAOTest AOTest()
    {
        return Locked([this](CTestCat&) { return m_AOTest; });
    }
    using CCat::m_AOTest;
};

class GuideTest : public CatTest {
protected:
    void SetUp() override
    {
        CatTest::SetUp();
        cat.reset();
        cat = std::make_unique<CGuideTestCat>(&owner);
        cat->Start();
        SetGuideSoundObserver([this](int event) { sounds.push_back(event); });
    }
    void TearDown() override
    {
        SetGuideSoundObserver({});
        CatTest::TearDown();
    }
    CGuideTestCat* Cat() { return static_cast<CGuideTestCat*>(cat.get()); }

    std::vector<int> sounds;
};

inline CString ItemText(CWnd* dlg, int id)
{
    CString text;
    dlg->GetDlgItemText(id, text);
    return text;
}

inline bool Enabled(CWnd* dlg, int id) { return dlg->GetDlgItem(id)->IsWindowEnabled(); }
