// SBIG cameras: driver access, opening, identification and closing, on the simulated driver.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <thread>

#include "CcdSbigTestFixture.h"
#include "SysVersion.h"

namespace {

// One row holds the spec to attach and what the opened camera has to report. Models without a
// guide chip repeat the imaging size as guideSize, because their tracking side is the imaging
// chip, and use 0, 0, -1 for the guide chip's geometry.
struct Model {
    CSbigSimCameraSpec spec;
    const char* name;
    int hasGuideChip;
    const char* headLabel;
    int size[2];
    int guideSize[2];
    int binnings;
    double pixel;
    double gain;
    double chip[2];
    double guideChip[3];  // width, height, offset (mm)
    double minExposure;
};

// Chips from the simulated models; millimetres from the geometry table or the camera list.
const Model kModels[] = {
    {CSbigSimCameraSpec::ST7(), "SBIG ST-7 Dual CCD Camera", 1, "07A1234", {765, 510}, {192, 164}, 3, 9.0, 2.3,
     {6.89, 4.59}, {2.64, 2.64, 5.5}, 0.12},
    {CSbigSimCameraSpec::ST8(), "SBIG ST-8 Dual CCD Camera", 1, "08B2345", {1530, 1020}, {192, 164}, 3, 9.0, 2.5,
     {13.82, 9.18}, {2.64, 2.62, 8.28}, 0.12},
    {CSbigSimCameraSpec::ST9(), "SBIG ST-9 Dual CCD Camera", 1, "09C3456", {512, 512}, {192, 164}, 3, 20.0, 3.0,
     {10.2, 10.2}, {2.64, 2.62, 8.28}, 0.12},
    {CSbigSimCameraSpec::ST10(), "SBIG ST-10 Dual CCD Camera", 1, "10D4567", {2184, 1472}, {192, 164}, 3, 6.8, 1.3,
     {14.85, 10.01}, {2.64, 2.64, 8.5}, 0.12},
    {CSbigSimCameraSpec::ST2K(), "SBIG ST-2K Dual CCD Camera", 1, "2KE5678", {1600, 1200}, {657, 495}, 3, 7.4, 0.6,
     {11.84, 8.88}, {4.86, 3.66, 8.71}, 0.01},
    {CSbigSimCameraSpec::STL(), "SBIG STL-11000 Dual CCD Camera", 1, "LF6789", {4008, 2672}, {657, 495}, 3, 9.0,
     0.8, {36.07, 24.05}, {4.86, 3.66, 20.5}, 0.12},
    {CSbigSimCameraSpec::ST237(), "SBIG ST-237 CCD Camera", 0, "", {657, 495}, {657, 495}, 3, 7.4, 1.0,
     {4.86, 3.66}, {0, 0, -1}, 0.12},
    {CSbigSimCameraSpec::ST5C(), "SBIG ST-5C CCD Camera", 0, "", {320, 240}, {320, 240}, 3, 10.0, 1.0, {3.20, 2.40},
     {0, 0, -1}, 0.12},
    {CSbigSimCameraSpec::ST402(), "SBIG ST-402 CCD Camera", 0, "", {765, 510}, {765, 510}, 2, 9.0, 1.5,
     {6.89, 4.59}, {0, 0, -1}, 0.12},
};

}  // namespace

TEST_F(SbigCameraTest, IdentifiesEachModel)
{
    for (const Model& m : kModels) {
        SCOPED_TRACE(m.name);
        // A fresh driver for each model keeps the cameras of earlier rows off the port. It
        // replaces the fixture's simulator for one pass and lives only that long, so the fixture's
        // simulator is installed again at the end of the body.
        CSbigSimulator driver;  // one camera on LPT1
        driver.AttachCamera(m.spec, DEV_LPT1);
        SbigInstallDriver(&driver);
        auto camera = std::make_unique<CCcdSbig>();
        ASSERT_EQ(camera->Open(CCD_PORT_LPT1), 1);
        CString model, display, label;
        camera->GetModelName(model, display, 1);
        camera->GetHeadLabel(label, 1);
        EXPECT_STREQ(model, m.name);
        EXPECT_STREQ(display, m.name);
        EXPECT_STREQ(label, m.headLabel);
        EXPECT_EQ(camera->HasGuideChip(), m.hasGuideChip);
        int size[2], guide[2], count = 0, flag = 0, color = 7;
        camera->GetImageSize(size, 1);
        camera->GetImageSize(guide, 0);
        EXPECT_EQ(size[0], m.size[0]);
        EXPECT_EQ(size[1], m.size[1]);
        EXPECT_EQ(guide[0], m.guideSize[0]);
        EXPECT_EQ(guide[1], m.guideSize[1]);
        camera->GetBinningCount(count, 1);
        EXPECT_EQ(count, m.binnings);
        int entry[2] = {9, 9};
        // Valid indexes run from 0 to count - 1, so count itself is the first one refused. The
        // call still writes the entry: the 9s turn into 0s, and a caller never works with stale
        // binning. Index 1 is 2 x 2 for all the models.
        EXPECT_EQ(camera->GetBinning(count, entry, 1), 0);
        EXPECT_EQ(entry[0], 0);
        EXPECT_EQ(entry[1], 0);
        ASSERT_EQ(camera->GetBinning(1, entry, 1), 1);
        EXPECT_EQ(entry[0], 2);
        EXPECT_EQ(entry[1], 2);
        double pixel[2];
        camera->GetPixelSize(pixel, 1);
        EXPECT_NEAR(pixel[0], m.pixel, 1e-9);
        EXPECT_NEAR(camera->GetChipValue(1), m.gain, 1e-9);
        EXPECT_NEAR(camera->GetDeviceValue(), 1.10, 1e-9);
        camera->GetCapabilityFlag(flag, 1);
        camera->GetColorType(color, 1);
        EXPECT_EQ(flag, 1);
        // The colour type was preset to 7, so reading 0 proves that the call wrote it.
        EXPECT_EQ(color, 0);
        double chip[2], guideChip[2], a, b, c;
        camera->GetChipGeometry(chip, guideChip, a, b, c, 1);
        EXPECT_NEAR(chip[0], m.chip[0], 1e-9);
        EXPECT_NEAR(chip[1], m.chip[1], 1e-9);
        EXPECT_NEAR(guideChip[0], m.guideChip[0], 1e-9);
        EXPECT_NEAR(guideChip[1], m.guideChip[1], 1e-9);
        // The first value after the two chip sizes is the guide chip's offset in millimetres, or
        // -1 where there is no guide chip; the other two stay 0.
        EXPECT_NEAR(a, m.guideChip[2], 1e-9);
        EXPECT_EQ(b, 0.0);
        EXPECT_EQ(c, 0.0);
        double min = 0, max = 0;
        camera->GetExposureTimeRange(min, max, 1);
        EXPECT_EQ(min, m.minExposure);
        // The limit equals 2 to the power of 24 hundredths of a second: 16777216 / 100 =
        // 167777.16.
        EXPECT_EQ(max, 167777.16);
        camera->GetExposureTimeRange(min, max, 0);
        // A separate guide chip is limited to 65535 hundredths of a second, or 655.35 s. Without
        // one, the tracking side is the imaging chip and has the long limit.
        EXPECT_EQ(max, m.hasGuideChip ? 655.35 : 167777.16);
        camera->Close();
        EXPECT_EQ(camera->IsOpen(), 0);
        // After Close, handle 0 no longer leads to a camera, so the driver side was released as
        // well as the object's own state.
        EXPECT_EQ(driver.CameraOf(0), -1);
        SbigInstallDriver(&sim);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SbigCameraTest, ChipCountOfAnSt7ComesFromTheSettings)
{
    // This overrides the 2 written by the fixture and must come before OpenCamera, as the setting
    // takes effect when the camera is opened.
    CRegistry::Write("Ccd", "SbigST7Chip", 1);
    auto single = OpenCamera(CSbigSimCameraSpec::ST7());
    EXPECT_EQ(single->HasGuideChip(), 0);
    CString label;
    single->GetHeadLabel(label, 1);
    EXPECT_STREQ(label, "");  // the two-chip data is not read
    int size[2];
    single->GetImageSize(size, 0);
    EXPECT_EQ(size[0], 765);  // the tracking side is the imaging chip
}

TEST_F(SbigCameraTest, TwoUsbCamerasEachGetTheirOwn)
{
    sim.AttachCamera(CSbigSimCameraSpec::ST7(), DEV_USB);
    sim.AttachCamera(CSbigSimCameraSpec::ST402(), DEV_USB);
    CCcdSbig mainCamera, subCamera;
    // The second camera is opened first on purpose: the port number has to select the camera, not
    // the order of opening.
    ASSERT_EQ(subCamera.Open(CCD_PORT_USB1 + 1), 1);
    ASSERT_EQ(mainCamera.Open(CCD_PORT_USB1), 1);
    CString a, b, display;
    mainCamera.GetModelName(a, display, 1);
    subCamera.GetModelName(b, display, 1);
    EXPECT_STREQ(a, "SBIG ST-7 Dual CCD Camera");
    EXPECT_STREQ(b, "SBIG ST-402 CCD Camera");

    // Each keeps its own handle: commands of one never reach the other.
    double t = 0;
    sim.ClearCalls();
    ASSERT_EQ(subCamera.GetTemperature(t, 1), 1);
    const auto calls = sim.Calls();
    // Two calls are expected: the handle is selected, then the temperature is queried. Index 1 is
    // therefore the query, and its handle must lead to camera 1, the ST-402 attached second.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].command, CC_QUERY_TEMPERATURE_STATUS);
    EXPECT_EQ(sim.CameraOf(calls[1].handle), 1);
}

TEST_F(SbigCameraTest, OneUsbCameraOpensWhateverNumberWasChosen)
{
    sim.AttachCamera(CSbigSimCameraSpec::ST402(), DEV_USB);
    CCcdSbig camera;
    // With a single camera on USB the port number is not used to pick one, so USB4 opens the
    // camera in the first place.
    EXPECT_EQ(camera.Open(CCD_PORT_USB4), 1);
}

TEST_F(SbigCameraTest, FailedOpeningsUndoWhatTheyDid)
{
    const int id = sim.AttachCamera(CSbigSimCameraSpec::ST7(), DEV_LPT1);
    {
        CCcdSbig camera;
        EXPECT_EQ(camera.Open(5), 0);  // no device type for this port
        EXPECT_EQ(camera.Open(CCD_PORT_LPT1 + 1), 0);  // nothing on LPT2
        EXPECT_EQ(sim.LastParams<OpenDeviceParams>(CC_OPEN_DEVICE).lptBaseAddress, 0);  // no address needed here
    }
    // The camera is attached but does not answer, so opening fails partway and has to undo its
    // earlier steps. Once the link is back, the same object must open normally, which it could not
    // do if the device were still held.
    sim.LoseLink(id);
    CCcdSbig camera;
    EXPECT_EQ(camera.Open(CCD_PORT_LPT1), 0);
    EXPECT_EQ(camera.IsOpen(), 0);
    EXPECT_EQ(sim.Camera(id).m_nOpenBy, -1);  // device and driver were closed again
    sim.LoseLink(id, false);
    EXPECT_EQ(camera.Open(CCD_PORT_LPT1), 1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SbigCameraTest, RetriedCallsTryAHundredTimes)
{
    auto camera = OpenCamera(CSbigSimCameraSpec::ST402());
    double temp = 0.0;

    // 99 failures leave the hundredth attempt to succeed. There is a 30 ms wait between attempts,
    // so the test clock moves 99 * 30 = 2970 ms.
    sim.FailNextCalls(99, CC_QUERY_TEMPERATURE_STATUS);
    std::int64_t start = Now();
    EXPECT_EQ(camera->GetTemperature(temp, 1), 1);
    EXPECT_EQ(Now() - start, 99 * 30);
    EXPECT_EQ(camera->IsOpen(), 1);

    // One more failure exhausts all hundred attempts. The time is the same 2970 ms because no wait
    // follows the last attempt.
    sim.FailNextCalls(100, CC_QUERY_TEMPERATURE_STATUS);
    start = Now();
    EXPECT_EQ(camera->GetTemperature(temp, 1), 0);
    EXPECT_EQ(Now() - start, 99 * 30);
    EXPECT_EQ(camera->IsOpen(), 0);  // the worker sees a lost link
    // The injected failures are used up by now, so this refusal comes from the camera being
    // closed, not from the driver.
    EXPECT_EQ(camera->GetTemperature(temp, 1), 0);
}

TEST_F(SbigCameraTest, ReopensWithItsOwnHandleAfterClose)
{
    auto camera = OpenCamera(CSbigSimCameraSpec::ST7());
    // The handle is noted before Close, since the reopened camera must use the same one.
    const auto handle = sim.LastParams<SetDriverHandleParams>(CC_SET_DRIVER_HANDLE).handle;
    camera->Close();
    ASSERT_EQ(camera->IsOpen(), 0);
    // Clearing the record makes the front entry the first call of the reopening, which has to
    // select the handle before anything else.
    sim.ClearCalls();
    ASSERT_EQ(camera->Open(CCD_PORT_USB1), 1);
    EXPECT_EQ(sim.Calls().front().command, CC_SET_DRIVER_HANDLE);
    // The parameters are recorded as bytes, so this compares the low byte of the handle; the next
    // line checks the whole handle.
    EXPECT_EQ(sim.Calls().front().params[0], static_cast<std::uint8_t>(handle));
    EXPECT_EQ(sim.CameraOf(handle), 0);
}

TEST_F(SbigCameraTest, CloseFailureIsShownAfterTheLockIsLetGo)
{
    const int id = sim.AttachCamera(CSbigSimCameraSpec::ST402(), DEV_USB);
    CCcdSbig camera;
    ASSERT_EQ(camera.Open(CCD_PORT_USB1), 1);
    // Closing the device is not retried, so a single failure is enough. The fixture notes whether
    // the lock was held when the box came, and its TearDown checks that.
    sim.FailNextCalls(1, CC_CLOSE_DEVICE);
    camera.Close();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_STREQ(boxes[0].text, "CCD デバイスのクローズに失敗しました。");
    EXPECT_EQ(camera.IsOpen(), 1);  // left marked open
    EXPECT_EQ(sim.Camera(id).m_nOpenBy, 0);

    // From a worker thread the box goes to the UI thread; the worker does not wait for it.
    sim.FailNextCalls(1, CC_CLOSE_DEVICE);
    // The camera is still marked open after the failed close, so it can be closed again and fail a
    // second time, now from another thread.
    std::thread worker([&] { camera.Close(); });
    worker.join();
    // The worker has ended, yet there is still one box: the message is waiting in the queue.
    // Draining it here shows it on this thread, as the thread id confirms.
    EXPECT_EQ(boxes.size(), 1u);
    fw::DrainUiInbox();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].thread, std::this_thread::get_id());
}

TEST_F(SbigCameraTest, AlreadyCooledCameraKeepsItsTemperature)
{
    CSbigSimCameraSpec spec = CSbigSimCameraSpec::ST7();
    spec.regulatingSetpoint = 2169;  // about -10 degrees
    auto camera = OpenCamera(spec);
    int on = 0;
    double target = 0.0, temp = 0.0;
    camera->GetTemperature(temp, 1);
    // The record is cleared after opening so that the regulation command examined below is the one
    // sent by IdleCooling.
    sim.ClearCalls();
    camera->IdleCooling();  // the stored target is applied by the next idle pass
    const auto sent = sim.LastParams<SetTemperatureRegulationParams>(CC_SET_TEMPERATURE_REGULATION);
    EXPECT_EQ(sent.regulation, REGULATION_ON);
    // The setpoint found at opening goes back to the driver unchanged as 2169, so taking over a
    // camera that is already regulating does not shift its target.
    EXPECT_EQ(sent.ccdSetpoint, 2169);
    camera->GetCooling(on, target, 1);
    EXPECT_EQ(on, 1);
    EXPECT_NEAR(temp, -10.0, 0.05);
}

// ---- parallel ports on the oldest systems ----

namespace {

// Stands in for a camera on an old system, where parallel port addresses must be known before the
// driver is opened. The overrides report Windows 98, move the program folder to a temporary one
// and replace the external probe with a counter and a file write.
class OldSystemSbig : public CCcdSbig {
public:
    explicit OldSystemSbig(const QString& folder) : m_folder(folder) {}
    int probeRuns = 0;
    QByteArray probeWrites;  // what the probe leaves in the data file; empty: it cannot be started

protected:
    int ThisOS() const override { return CSysVersion::OS_98; }
    CString ProgramDir() const override { return CString(m_folder.toUtf8().constData()); }
    int RunPortProbe(const CString&, const CString&) override
    {
        // The run is counted before the start can fail, so probeRuns gives the attempts, including
        // those that return -1.
        ++probeRuns;
        if (probeWrites.isEmpty()) return -1;
        QFile file(m_folder + "/portaddr.dat");
        file.open(QIODevice::WriteOnly);
        file.write(probeWrites);
        return 0;
    }

private:
    QString m_folder;
};

}  // namespace

TEST_F(SbigCameraTest, ParallelPortAddressesComeFromTheSettingsOrTheProbe)
{
    QTemporaryDir dir;
    sim.AttachCamera(CSbigSimCameraSpec::ST7(), DEV_LPT1);
    // Empty entries count as addresses not yet stored. They are written here so that values left
    // in the settings cannot keep the probe from running.
    for (const char* name : {"LPT1", "LPT2", "LPT3"}) CRegistry::Write("Camera", name, "");

    // The probe cannot run: the program's path is named and nothing reaches the driver.
    {
        OldSystemSbig camera(dir.path());
        EXPECT_EQ(camera.Open(CCD_PORT_LPT1), 0);
        // The addresses are settled before the driver is opened, so a failed probe ends the
        // opening without a driver call. Two boxes are expected: the announcement and the failure.
        EXPECT_EQ(sim.CountCalls(CC_OPEN_DRIVER), 0);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_STREQ(boxes[0].text, "パラレルポートの設定を調べます。");
        EXPECT_STREQ(boxes[1].text, CString((dir.path() + "/portprobe.exe").toUtf8().constData()) + " の実行に失敗しました。");
    }

    // The probe writes 0x0378, 0x0278, 0x0000: shown, saved, and the LPT1 address is used.
    boxes.clear();
    {
        OldSystemSbig camera(dir.path());
        // The file holds three 16-bit addresses, low byte first: 78 03 is 0x0378, 78 02 is 0x0278
        // and 00 00 is port 3 without an address.
        camera.probeWrites = QByteArray::fromHex("78037802" "0000");
        ASSERT_EQ(camera.Open(CCD_PORT_LPT1), 1);
        EXPECT_EQ(camera.probeRuns, 1);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_STREQ(boxes[1].text,
                     "パラレルポートの設定を検出できました。\nLPT1 = 0x0378, LPT2 = 0x0278, LPT3 = 0x0000");
        EXPECT_EQ(sim.LastLptAddress(), 0x378);
        // The settings hold plain numbers: 888 is 0x378 and 632 is 0x278. LPT3 is stored as 0,
        // which differs from the empty entry it had before and from the default of -1.
        EXPECT_EQ(CRegistry::Read("Camera", "LPT1", -1), 888);
        EXPECT_EQ(CRegistry::Read("Camera", "LPT2", -1), 632);
        EXPECT_EQ(CRegistry::Read("Camera", "LPT3", -1), 0);
        camera.Close();
    }

    // With the settings stored, the probe is not run again.
    boxes.clear();
    // With the data file gone, the address can come only from the settings saved by the previous
    // camera.
    QFile::remove(dir.path() + "/portaddr.dat");
    OldSystemSbig camera(dir.path());
    ASSERT_EQ(camera.Open(CCD_PORT_LPT1), 1);
    EXPECT_EQ(camera.probeRuns, 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SbigCameraTest, TruncatedPortFileIsRefused)
{
    QTemporaryDir dir;
    sim.AttachCamera(CSbigSimCameraSpec::ST7(), DEV_LPT1);
    for (const char* name : {"LPT1", "LPT2", "LPT3"}) CRegistry::Write("Camera", name, "");
    QFile file(dir.path() + "/portaddr.dat");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Two bytes cover the LPT1 address alone, out of the six the file needs. Although the
    // requested port is the one present, the whole file is refused.
    file.write("\x78\x03", 2);
    file.close();
    OldSystemSbig camera(dir.path());
    EXPECT_EQ(camera.Open(CCD_PORT_LPT1), 0);
    ASSERT_EQ(boxes.size(), 1u);
    // The phrase must start after position 0, so some text has to come before it; a message made
    // of the phrase alone would not pass.
    EXPECT_TRUE(boxes[0].text.Find("を開くことができません。") > 0);
    // The data file exists, so the probe is not started to replace it, and the opening fails with
    // the single box.
    EXPECT_EQ(camera.probeRuns, 0);
}
