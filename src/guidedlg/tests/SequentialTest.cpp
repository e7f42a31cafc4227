// The sequential shooting list and the mosaic settings on the controller with the emulated camera and the
// simulated mount: clicks, list editing, the list file, a run with an abort, a disconnection, and the
// mosaic's stored values.
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

#include "ChartQuote.h"
#include "CommonDialogs.h"
#include "Controls.h"
#include "CorVel.h"
#include "DlgExposureSched.h"
#include "DlgMosaic.h"
#include "DlgSequential.h"
#include "GuideTestSupport.h"
#include "SequenceText.h"
#include "TelSimMount.h"
#include "TestControls.h"

namespace {

// A chart that names what it is asked about and records every statement.
class RecordingChart : public CCorVelEx {
public:
    CString Doit(const char* command) override
    {
        statements.emplace_back(command ? command : "");
        const std::string text(command ? command : "");
        if (text.find(".Position.Altitude") != std::string::npos) return "45.0";
        return CString();
    }
    bool Received(const char* part) const
    {
        for (const std::string& s : statements)
            if (s.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> statements;
};

class SequentialTest : public GuideTest {
protected:
    void SetUp() override
    {
        UseCatEmulation();
        CRegistry::Write("Ccd", "EmulationReadDataWaitTime", 0.0);
        CTelSimMount::SetOptions(CTelSimOptions());
        GuideTest::SetUp();
        cat->SetCorVel(&chart);
    }
    void TearDown() override
    {
        dialog.reset();
        AfxSetCommonDialogResponder({});
        GuideTest::TearDown();
        CRegistry::DeleteSection(CRegistry::keyProduct, "DlgSequential");
        CRegistry::DeleteSection(CRegistry::keyProduct, "DlgMosaic");
        CTelSimMount::SetOptions(CTelSimOptions());
    }
    CDlgSequential* Open()
    {
        dialog = std::make_unique<CDlgSequential>();
        EXPECT_TRUE(dialog->Create(&owner, cat.get(), &chart));
        dialog->ShowWindow(SW_SHOW);
        return dialog.get();
    }
    CListBox* List() { return static_cast<CListBox*>(dialog->GetDlgItem(CDlgSequential::IDC_SEQ_LST_TARGET)); }
    CString EntryAt(int i)
    {
        CString text;
        List()->GetText(i, text);
        return text;
    }
    void AddTarget(double ra, double dec, const char* object)
    {
        dialog->SetClickData("", ra, dec, object);
        ASSERT_TRUE(AfxTestClick(dialog.get(), CDlgSequential::IDC_SEQ_BTN_ADD));
    }
    CString WriteFile(const char* name, const std::string& text)
    {
        const QString path = dir.path() + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), qint64(text.size()));
        return CString(path.toStdString().c_str());
    }

    RecordingChart chart;
    std::unique_ptr<CDlgSequential> dialog;
    QTemporaryDir dir;
};

}  // namespace

TEST(SequenceText, CoordinatesAndMosaicCentre)
{
    EXPECT_EQ(SequenceCoordinateText(5.5, -5.25), CString("赤経 05h30m00s 赤緯 -05ﾟ15'00\""));
    EXPECT_EQ(SequenceCoordinateText(23.999, 0.1), CString("赤経 23h59m56s 赤緯 +00ﾟ06'00\""));
    struct Case {
        double ra, dec;
        int h, m, s, d;
        double dm;
        bool negative;
        const char* degreeText;
    };
    const Case cases[] = {
        {12.5, -30.5, 12, 30, 0, -30, 30.0, true, "-30"},
        {1.2575, -0.5, 1, 15, 27, 0, 30.0, true, "-0"},
        {1.2575, 0.5, 1, 15, 27, 0, 30.0, false, "0"},
        {0.0, 45.25, 0, 0, 0, 45, 15.0, false, "45"},
    };
    for (const Case& c : cases) {
        const MosaicCentre centre = MosaicCentreFromPosition(c.ra, c.dec);
        EXPECT_EQ(centre.raH, c.h) << c.ra;
        EXPECT_EQ(centre.raM, c.m) << c.ra;
        EXPECT_NEAR(centre.raS, c.s, 1) << c.ra;
        EXPECT_EQ(centre.decD, c.d) << c.dec;
        EXPECT_NEAR(centre.decM, c.dm, 1e-9) << c.dec;
        EXPECT_EQ(centre.decNegative, c.negative) << c.dec;
        EXPECT_EQ(MosaicDegreeText(centre), CString(c.degreeText)) << c.dec;
        EXPECT_NEAR(MosaicCentreDec(centre), c.dec, 1e-9);
        MosaicCentre read;
        ASSERT_TRUE(MosaicReadDegreeText(c.degreeText, &read));
        EXPECT_EQ(read.decNegative, c.negative) << c.degreeText;
    }
    MosaicCentre untouched;
    EXPECT_FALSE(MosaicReadDegreeText("abc", &untouched));
    EXPECT_FALSE(MosaicReadDegreeText("91", &untouched));
}

TEST_F(SequentialTest, ClicksCountOnlyWhileShownAndTargetsAreEdited)
{
    Open();
    dialog->ShowWindow(SW_HIDE);
    dialog->SetClickData("", 5.5, -5.25, "DeepSky.M42");
    EXPECT_FALSE(dialog->GetCurrentTarget().m_bGoto) << "a hidden list takes no click";
    dialog->ShowWindow(SW_SHOW);

    ASSERT_EQ(cat->CcdConnect(0, kCatEmulatedType, kCatEmulatedPort), 1);
    AddTarget(5.5, -5.25, "Equatorial(5.5,-5.25)");
    EXPECT_EQ(dialog->GetCurrentTarget().m_strGotoObject, CString("Eqt(5.5,-5.25)"));
    AddTarget(0.7, 41.25, "DeepSky.M31");
    AddTarget(13.5, 47.2, "DeepSky.M51");
    const CCatSequence& list = dialog->GetSequence();
    ASSERT_EQ(list.GetSize(), 3);
    // Added before any edit: one default exposure with the camera's current filter.
    ASSERT_EQ(list.GetAt(0).GetSize(), 1);
    EXPECT_EQ(list.GetAt(0).GetAt(0).m_Exposure.m_nFilterNo, cat->CcdGetFilter(0));
    EXPECT_EQ(EntryAt(0), CString("--:--:--  赤経 05h30m00s 赤緯 -05ﾟ15'00\""));

    // Down is enabled for the first and second entry, not the third.
    for (int i = 0; i < 3; ++i) {
        AfxTestSelect(dialog.get(), CDlgSequential::IDC_SEQ_LST_TARGET, i);
        EXPECT_EQ(Enabled(dialog.get(), CDlgSequential::IDC_SEQ_BTN_DOWN), i < 2) << i;
        EXPECT_EQ(Enabled(dialog.get(), CDlgSequential::IDC_SEQ_BTN_UP), i > 0) << i;
    }
    // The last entry moves up.
    ASSERT_TRUE(AfxTestClick(dialog.get(), CDlgSequential::IDC_SEQ_BTN_UP));
    EXPECT_EQ(list.GetAt(1).m_strGotoObject, CString("DeepSky.M51"));
    EXPECT_EQ(list.GetAt(2).m_strGotoObject, CString("DeepSky.M31"));

    // Edited through the scheduled-exposure dialog: two frames of 5 s.
    AfxTestSelect(dialog.get(), CDlgSequential::IDC_SEQ_LST_TARGET, 0);
    AfxTestWhenModal([](CWnd* sched) {
        AfxTestSetText(sched, 4022, "5");
        AfxTestSetText(sched, 4025, "2");
        AfxTestClick(sched, IDOK);
    });
    ASSERT_TRUE(AfxTestClick(dialog.get(), CDlgSequential::IDC_SEQ_BTN_EDIT));
    EXPECT_EQ(list.GetAt(0).GetAmountExposureTime(), 10);
    EXPECT_EQ(dialog->GetCurrentTarget().GetAmountExposureTime(), 10) << "the edited entry is the next template";

    // Removed after the question; No keeps it.
    answer = [](const AfxMessageBoxCall&) { return IDNO; };
    ASSERT_TRUE(AfxTestClick(dialog.get(), CDlgSequential::IDC_SEQ_BTN_DELETE));
    EXPECT_EQ(list.GetSize(), 3);
    answer = [](const AfxMessageBoxCall&) { return IDYES; };
    ASSERT_TRUE(AfxTestClick(dialog.get(), CDlgSequential::IDC_SEQ_BTN_DELETE));
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list.GetAt(0).m_strGotoObject, CString("DeepSky.M51"));
}

TEST_F(SequentialTest, ListFileRoundTripAndRefusals)
{
    Open();
    CCatSequence sequence;
    for (const char* name : {"DeepSky.M42", "Star.NoH32349"}) {
        CCatBatch batch;
        CCatShot shot;
        shot.m_Exposure.m_dExpTime = 30.0;
        shot.m_Exposure.m_nRepeat = 2;
        batch.Add(&shot);
        batch.SetGotoTarget(5.5, -5.25, name);
        sequence.Add(&batch);
    }
    sequence.m_Batches[1].m_strGotoObject = "Star.シリウス";
    dialog->SetSequence(sequence);
    const CString path = CString((dir.path() + "/リスト.csv").toStdString().c_str());
    ASSERT_TRUE(dialog->SaveList(path));

    CDlgSequential other;
    ASSERT_TRUE(other.LoadList(path));
    ASSERT_EQ(other.GetSequence().GetSize(), 2);
    EXPECT_EQ(other.GetSequence().GetAt(1).m_strGotoObject, CString("Star.シリウス"));
    EXPECT_EQ(other.GetSequence().GetAmountExposureTime(), 120);

    // An unreadable file and a damaged line: the list stays, the message names the file.
    for (const CString& bad : {CString(dir.path().toStdString().c_str()) + "/missing.csv",
                               WriteFile("damaged.csv", "GotoObject = \"x\"; Save Velar, GotoRa = 1\n")}) {
        boxes.clear();
        EXPECT_FALSE(other.LoadList(bad));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.Find(bad), -1) << boxes[0].text.GetString();
        EXPECT_EQ(other.GetSequence().GetSize(), 2);
    }
    // A failed save says so.
    boxes.clear();
    EXPECT_FALSE(dialog->SaveList(CString(dir.path().toStdString().c_str()) + "/no/such/folder/x.csv"));
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(SequentialTest, HostileGotoNameKeepsItsPlaceAndNeverReachesTheChart)
{
    Open();
    const CString path = WriteFile("hostile.csv", "GotoObject = Save Velar, GotoRa = 5.500000, GotoDec = -5.250000, \n"
                                                  "ExposureTime = 1.0, Repeat = 1\n");
    ASSERT_FALSE(chart::ChartIsObjectRef("Save Velar"));
    chart.statements.clear();
    boxes.clear();
    ASSERT_TRUE(dialog->LoadList(path));
    ASSERT_EQ(boxes.size(), 1u) << "reported once";
    EXPECT_NE(boxes[0].text.Find("Save Velar"), -1);
    const CCatBatch batch = dialog->GetSequence().GetAt(0);
    EXPECT_TRUE(batch.m_bGoto);
    EXPECT_DOUBLE_EQ(batch.m_dGotoRa, 5.5);
    EXPECT_DOUBLE_EQ(batch.m_dGotoDec, -5.25);
    EXPECT_EQ(batch.GetGotoInfo(), SequenceCoordinateText(5.5, -5.25));
    EXPECT_TRUE(chart::ChartIsObjectRef(batch.m_strGotoObject.str()));
    EXPECT_FALSE(chart.Received("Save Velar"));
}

TEST_F(SequentialTest, DisconnectDestroysTheWindowAndKeepsTheList)
{
    Open();
    AddTarget(5.5, -5.25, "DeepSky.M42");
    dialog->DestroyWindow();
    EXPECT_EQ(dialog->GetSequence().GetSize(), 1);
    ASSERT_TRUE(dialog->Create(&owner, cat.get(), &chart));
    EXPECT_EQ(List()->GetCount(), 1) << "the list shows again";
}

TEST_F(SequentialTest, MosaicKeepsTheDeclinationSignAndTakesTheMountPosition)
{
    for (const char* degrees : {"-0", "0"}) {
        AfxTestWhenModal([degrees](CWnd* d) {
            AfxTestSetText(d, CDlgMosaic::IDC_MOS_EDT_DECD, degrees);
            AfxTestSetText(d, CDlgMosaic::IDC_MOS_EDT_DECM, "30");
            AfxTestClick(d, CDlgMosaic::IDC_MOS_RD_SIZE);
            EXPECT_FALSE(Enabled(d, CDlgMosaic::IDC_MOS_EDT_NX));
            EXPECT_TRUE(Enabled(d, CDlgMosaic::IDC_MOS_EDT_MINX));
            AfxTestClick(d, IDOK);
        });
        CDlgMosaic first(nullptr);
        ASSERT_EQ(first.DoModal(), IDOK);
        CDlgMosaic again(nullptr);
        again.UpdateRegistry(FALSE, nullptr);
        EXPECT_NEAR(MosaicCentreDec(again.m_Centre), degrees[0] == '-' ? -0.5 : 0.5, 1e-9) << degrees;
        EXPECT_EQ(again.m_nMethod, 1);
    }
    // With a controller the centre is the mount's position.
    ASSERT_EQ(cat->TelConnect(), 1);
    double ra = 0.0, dec = 0.0;
    ASSERT_EQ(cat->TelGetPos(&ra, &dec), 1);
    CString shown;
    AfxTestWhenModal([&shown](CWnd* d) {
        d->GetDlgItemText(CDlgMosaic::IDC_MOS_EDT_DECD, shown);
        AfxTestClick(d, IDCANCEL);
    });
    CDlgMosaic withMount(nullptr, cat.get());
    withMount.DoModal();
    EXPECT_EQ(shown, MosaicDegreeText(MosaicCentreFromPosition(ra, dec)));
}
