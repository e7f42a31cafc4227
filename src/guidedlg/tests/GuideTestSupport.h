// What the guiding windows' tests share: a controller whose AO test request can be read, the emulated
// camera, event sounds recorded, and reading controls by id.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <functional>
#include <vector>

#include "CatTestSupport.h"
#include "GuideFixtures.h"
#include "GuideSound.h"
#include "TestControls.h"
#include "Wnd.h"

class CGuideTestCat : public CTestCat {
public:
    explicit CGuideTestCat(CWnd* owner) : CTestCat(owner) {}
    // The worker calls OnIdle below: it stops before this class goes.
    ~CGuideTestCat() override { End(); }

    // The guide camera as the windows see it while it guides, without a guiding run: while held, the
    // worker's idle pass marks the auto-guide mode instead of refreshing the camera information. Returns
    // once a pass has done so.
    bool HoldGuideMode(bool on)
    {
        heldGuideMode = on;
        return WaitUntil([this, on] { return (CcdIsInAutoGuideMode(1) != 0) == on; }, 10000);
    }
    int OnIdle() override
    {
        if (!heldGuideMode) return CCat::OnIdle();
        Locked([](CTestCat& c) { return static_cast<CGuideTestCat&>(c).m_bCcdAutoGuideMode[1] = 1; });
        return 1;
    }
    std::atomic<bool> heldGuideMode{false};
    CCcdAOTest AOTest()
    {
        return Locked([this](CTestCat&) { return m_AOTest; });
    }
    using CCat::m_AOTest;
    using CCat::m_bCcdAutoGuideMode;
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
        // The guide windows store their settings when they close: each test starts from the defaults.
        CRegistry::DeleteSection(CRegistry::keyProduct, "AutoGuide");
        CRegistry::DeleteSection(CRegistry::keyProduct, "AOGuide");
        CRegistry::DeleteSection(CRegistry::keyProduct, "BarAOGuideStatus");
    }
    CGuideTestCat* Cat() { return static_cast<CGuideTestCat*>(cat.get()); }

    std::vector<int> sounds;
};

inline bool Enabled(CWnd* dlg, int id) { return dlg->GetDlgItem(id)->IsWindowEnabled(); }

// How long a box stands before it is answered: long enough for several ticks of a window's 100 ms timer to
// come while it stands, as they come while a user reads it.
constexpr int kBoxStandsMs = 700;

// Answers the message boxes that are shown for real while it lives (a responder that answers 0 lets them
// show): each with its first button once it has stood standMs, the window it stands over noted, onShown run
// when it appears.
class RealBoxes {
public:
    explicit RealBoxes(int standMs) : m_standMs(standMs)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
        m_timer.start();
    }
    RealBoxes(const RealBoxes&) = delete;
    RealBoxes& operator=(const RealBoxes&) = delete;
    int Answered() const { return m_answered; }

    std::vector<QWidget*> windows;  // the window each box stands over
    std::function<void()> onShown;

private:
    void Look()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        if (box != m_box) {
            m_box = box;
            m_clock.start();
            windows.push_back(box->parentWidget() ? box->parentWidget()->window() : nullptr);
            if (onShown) onShown();
            return;
        }
        if (m_clock.elapsed() < m_standMs || box->buttons().isEmpty()) return;
        ++m_answered;
        box->buttons().front()->click();
    }

    int m_standMs;
    int m_answered = 0;
    QPointer<QMessageBox> m_box;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

// The one-shot guide frame's word (CcdSetAGFlag code 18): the camera worker stores it atomically, so it is
// read the same way, as the guide window reads it.
inline bool OneShotDone(int& word) { return std::atomic_ref<int>(word).load(std::memory_order_acquire) != 0; }

// The simulated SBIG camera with its tracking chip, connected on one link, the star placed at (96.3, 82.6).
// It runs on the real clock: the windows wait for the worker's answers by the clock, and a test clock would
// run through such a wait before the worker thread gets going.
class GuideSbigTest : public GuideTest {
protected:
    void SetUp() override
    {
        CRegistry::Write("AutoGuide", "ThreadInterval", 1);
        CRegistry::Write("AutoGuide", "UsePseudoStar", 0);
        CRegistry::Write("Ccd", "SbigST7Chip", 2);
        CRegistry::Write("AutoGuide", "LogPath", (dir.path() + "/").toStdString().c_str());
        driver.sim.WithCamera(driver.cameraId, [](CSbigSimCamera& c) {
            c.Sky().m_dNoise = 15.0;
            c.Sky().Place(96.3, 82.6);
        });
        GuideTest::SetUp();
    }
    void Connect()
    {
        ASSERT_EQ(cat->CcdConnect(0, kCatSbigType, kCatSbigPort), 1);
        ASSERT_EQ(cat->CcdConnect(1, kCatSbigSubType, kCatSbigPort), 1);
    }
    void Disconnect()
    {
        cat->CcdDisconnect(1);
        cat->CcdDisconnect(0);
    }
    // Connected with the camera's AO unit, the controller's boxes on or off, and in g the guide settings of
    // a calibration of short frames at half the mirror's range.
    void ReadyForAOCalibration(BOOL boxes, CCcdAutoGuide* g)
    {
        Connect();
        cat->CcdSetAOInstalled(TRUE, 0);
        cat->SetShowMsgBox(boxes);
        *g = SimTrackingGuideSettings();
        g->OutputLog = 0;
        g->ExpTime = 0.05;
        g->CalibTilt = 50;
        ASSERT_EQ(cat->CcdSetAutoGuideInfo(g, 1), 1);
    }

    QTemporaryDir dir;
    CatSbigDriver driver;
};
