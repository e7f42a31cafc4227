// The relay guide loop's machine: the reference it locks, the pulses it asks for, the attempts a cycle
// gets and the results it ends with. The replay feeds it the frames of a simulated guiding run.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

#include "GuideFixtures.h"
#include "GuideTestStars.h"
#include "RelayGuideLoop.h"

namespace {

using Verdict = CGuideVerdict;

// The default level is twice the RefCount of Settings(), so brightness does not get such a star
// rejected unless a test passes a lower level.
CGuideStar Star(double x, double y, double level = 20000.0) { return FoundStar(x, y, level); }

// Clears only found, so the loop sees a frame that was taken but holds no star.
CGuideStar NotFound()
{
    CGuideStar s;
    s.found = 0;
    return s;
}

// Clears only framed: the exposure itself gave nothing, whatever the other fields hold.
CGuideStar NoFrame()
{
    CGuideStar s;
    s.framed = 0;
    return s;
}

// One rate for the four relays makes a pulse's length independent of its direction: at 3 px/s an
// offset of d pixels takes d / 3 seconds before aggressiveness.
CCcdAutoGuide Settings()
{
    CCcdAutoGuide g = SimTrackingGuideSettings();
    g.PpsRAplus = g.PpsRAminus = g.PpsDECplus = g.PpsDECminus = 3.0;
    g.RefCount = 10000.0;
    return g;
}

// Carries a verdict into the record as the camera worker does, and ends the cycle the way it does.
void Apply(CRelayGuideLoop& loop, CCcdAutoGuide& g, const Verdict& v)
{
    // Level and position are taken separately, because a star beyond the offset limit still
    // reports its level but no position.
    if (v.hasLevel) g.Count = v.level;
    if (v.hasPosition) g.CoordX = v.x, g.CoordY = v.y, g.CountPercent = v.countPercent;
    // The reference has to reach the record before the next Feed, which gets this record to judge
    // the following star.
    if (v.referenced) g.RefX = v.x, g.RefY = v.y;
    g.GuideResult = v.result;
    // EndCycle also runs after a retry. Result 0 gives the full number of attempts back, while
    // result 3 leaves the count running down. After STOP it is skipped, so the count stays at 0.
    if (v.next != Verdict::STOP) loop.EndCycle(v.result, g.Retry);
}

}  // namespace

TEST(RelayGuideLoop, LocksTheReferenceThenPulsesOffsetsOutsideTheSenseBox)
{
    // One row per Feed call. The rows share one loop and one record, so each depends on the state
    // its predecessors left, and their order matters.
    struct Step {
        const char* name;
        CGuideStar star;
        Verdict::Next next;
        BYTE result;
        int measured, pulse;
        // Totals suffice here because the two relays of an axis are summed before comparing; the
        // replay test checks which relay was chosen.
        double raTime, decTime;  // total seconds of the RA and of the DEC relays
        int retriesLeft;
    };
    // Offsets are taken from the locked reference (100, 80), not from the previous frame: in the
    // "both axes" row X is off by -0.75, giving 0.75 / 3 * 0.8 = 0.2 s, where the step from 101.5
    // would have given 0.6 s. The X offset changes sign between the two pulse rows and the time is
    // still exactly 0.2 s, so these settings add no backlash time.
    const Step steps[] = {
        {"first frame locks the reference", Star(100.0, 80.0), Verdict::NEXT_CYCLE, 0, 1, 0, 0, 0, 3},
        {"inside the sense box", Star(100.05, 79.95), Verdict::NEXT_CYCLE, 0, 1, 0, 0, 0, 3},
        // 1.5 px at 3 px/s and aggressiveness 0.8.
        {"outside: an RA pulse", Star(101.5, 80.0), Verdict::NEXT_CYCLE, 0, 1, 1, 0.4, 0, 3},
        {"both axes", Star(99.25, 81.5), Verdict::NEXT_CYCLE, 0, 1, 1, 0.2, 0.4, 3},
        {"too faint: retried", Star(100.0, 80.0, 2000.0), Verdict::RETRY, 3, 0, 0, 0, 0, 2},
        {"not found: retried", NotFound(), Verdict::RETRY, 3, 0, 0, 0, 0, 1},
        {"no frame on the last attempt: lost", NoFrame(), Verdict::STOP, 1, 0, 0, 0, 0, 0},
    };
    CCcdAutoGuide g = Settings();
    const CRelayDirection map;
    CRelayGuideLoop loop;
    loop.Start(g.Retry);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const Verdict v = loop.Feed(s.star, g, map);
        EXPECT_EQ(v.next, s.next);
        EXPECT_EQ(v.result, s.result);
        EXPECT_EQ(v.measured, s.measured);
        EXPECT_EQ(v.pulse, s.pulse);
        EXPECT_NEAR(v.raPlus + v.raMinus, s.raTime, 1e-9);
        EXPECT_NEAR(v.decPlus + v.decMinus, s.decTime, 1e-9);
        // Apply comes after the verdict's checks and before RetriesLeft, since it is EndCycle that
        // refills the attempts after a good frame.
        Apply(loop, g, v);
        EXPECT_EQ(loop.RetriesLeft(), s.retriesLeft);
    }
    // The later stars, one of them inside the sense box at (100.05, 79.95), must not have moved
    // the reference.
    EXPECT_EQ(g.RefX, 100.0);
    EXPECT_EQ(g.RefY, 80.0);
    // Retries and the attempt without a frame count as well, one for each of the seven rows.
    EXPECT_EQ(loop.GetStatus().frames, 7);
    // Apply skips EndCycle on STOP, so Feed itself must have recorded this last result.
    EXPECT_EQ(loop.GetStatus().lastResult, 1);
}

TEST(RelayGuideLoop, FirstFrameWithoutAStarAndOffsetsBeyondTheLimits)
{
    CCcdAutoGuide g = Settings();
    g.Retry = 2;
    const CRelayDirection map;
    CRelayGuideLoop loop;
    loop.Start(g.Retry);
    // No star to lock on: the next attempt is still a first frame.
    Verdict v = loop.Feed(NotFound(), g, map);
    EXPECT_EQ(v.next, Verdict::RETRY);
    EXPECT_EQ(v.referenced, 0);
    EXPECT_EQ(loop.Acquiring(), 1);
    // No Apply between these two calls: Feed alone uses up the attempts, so with Retry = 2 the
    // second failure ends guiding.
    v = loop.Feed(NotFound(), g, map);
    EXPECT_EQ(v.next, Verdict::STOP);
    EXPECT_EQ(v.result, 1);

    // A resume gives a full cycle and a new reference; an offset beyond MaxSense is retried, then ends
    // guiding as over the limit, its level still taken.
    loop.Resume(g.Retry, 1);
    // Locks (50, 50) as the new reference and, through EndCycle, restores both attempts for the
    // frames below.
    Apply(loop, g, loop.Feed(Star(50.0, 50.0), g, map));
    EXPECT_EQ(loop.Acquiring(), 0);
    // The star is bright enough at 15000 against a RefCount of 10000, so its 30 px offset in X is
    // what gets it rejected.
    v = loop.Feed(Star(80.0, 50.0, 15000.0), g, map);
    EXPECT_EQ(v.next, Verdict::RETRY);
    EXPECT_EQ(v.result, 3);
    EXPECT_EQ(v.pulse, 0);
    Apply(loop, g, v);
    EXPECT_EQ(g.Count, 15000.0);
    v = loop.Feed(Star(80.0, 50.0), g, map);
    EXPECT_EQ(v.next, Verdict::STOP);
    // The stopping result tells why the last attempt failed: 2 for an offset over the limit, where
    // a star that was not found gives 1.
    EXPECT_EQ(v.result, 2);
    EXPECT_EQ(v.hasPosition, 0);

    // With XOnly the DEC relays stay off.
    g.XOnly = 1;
    loop.Resume(g.Retry, 1);
    Apply(loop, g, loop.Feed(Star(50.0, 50.0), g, map));
    // Both axes are 1.5 px off, which would give 0.4 s each; with XOnly just the RA time may
    // appear.
    v = loop.Feed(Star(51.5, 51.5), g, map);
    EXPECT_EQ(v.pulse, 1);
    EXPECT_NEAR(v.raPlus + v.raMinus, 0.4, 1e-9);
    EXPECT_EQ(v.decPlus + v.decMinus, 0.0);
}

namespace {

// Frames of relay guiding on the simulated sky (the camera worker's guiding tests) and the verdicts they
// got: the star (framed, found, x, y, level), then next, result, measured, pulse and the four relay times.
struct RecordedFrame {
    double star[5];
    // The relay times stand in the order raPlus, raMinus, decPlus, decMinus. The first four
    // entries are whole numbers kept as doubles and are cast back to int for comparing.
    double verdict[8];
};

// A star drifting 0.15 px/s in X with a periodic error, DEC drifting -0.1 px/s; rates 3 px/s.
const RecordedFrame kDriftingRun[] = {
    {{1, 1, 96.356701127012272, 82.578628736776949, 18103.565928738532}, {0, 0, 1, 0, 0, 0, 0, 0}},
    {{1, 1, 96.608560327432485, 82.478555973296963, 18034.675751894618}, {0, 0, 1, 1, 0, 0.067162453445390236, 0.026686070261329561, 0}},
    {{1, 1, 96.682837292403676, 82.438504856086794, 18158.981553839272}, {0, 0, 1, 1, 0, 0.086969644104374313, 0.037366368184041224, 0}},
    {{1, 1, 96.692961389949659, 82.42740336074236, 18181.759036366348}, {0, 0, 1, 1, 0, 0.089669403449969806, 0.040326766942556942, 0}},
    {{1, 1, 96.699547614576588, 82.448094714129013, 18195.316851328709}, {0, 0, 1, 1, 0, 0.091425730017150875, 0.034809072706116238, 0}},
    {{1, 1, 96.671894300428704, 82.438886241315032, 18147.732719084397}, {0, 0, 1, 1, 0, 0.084051512911048579, 0.037264665456511165, 0}},
    {{1, 1, 96.668365596532681, 82.428164170836169, 18150.286252661437}, {0, 0, 1, 1, 0, 0.08311052520544232, 0.040123884250874653, 0}},
    {{1, 1, 96.658241932156798, 82.448255776943867, 18108.740307252509}, {0, 0, 1, 1, 0, 0.080410881371873688, 0.034766122622155157, 0}},
    {{1, 1, 96.641026129112305, 82.437146848306043, 18097.382713923478}, {0, 0, 1, 1, 0, 0.075820000560008802, 0.037728503592241697, 0}},
    {{1, 1, 96.645187672321626, 82.427843468831995, 18097.719055988495}, {0, 0, 1, 1, 0, 0.076929745415827713, 0.040209404785321118, 0}},
    {{1, 1, 96.639564711583404, 82.448699568793856, 18092.662920684288}, {0, 0, 1, 1, 0, 0.075430289218968494, 0.034647778128824788, 0}},
    {{1, 1, 96.626114300495715, 82.439912408046979, 18079.942842977667}, {0, 0, 1, 1, 0, 0.071843512928918093, 0.03699102099465866, 0}},
    {{1, 1, 96.599738183322614, 82.428217883219546, 18075.509858119774}, {0, 0, 1, 1, 0, 0.064809881682757961, 0.040109560948640897, 0}},
    {{1, 1, 96.59542355215531, 82.447586580094921, 18046.511793335649}, {0, 0, 1, 1, 0, 0.063659313371476858, 0.034944575115207502, 0}},
    {{1, 1, 96.578951435293547, 82.437818715845438, 18034.646535817763}, {0, 0, 1, 1, 0, 0.059266748875006672, 0.037549338915069563, 0}},
    {{1, 1, 96.582317431677438, 82.429560197688943, 18054.619931654575}, {0, 0, 1, 1, 0, 0.060164347910711062, 0.039751610423468267, 0}},
    {{1, 1, 96.544202822409531, 82.417831836407714, 18039.002414924456}, {0, 0, 1, 1, 0, 0.050000452105935747, 0.042879173431795911, 0}},
    {{1, 1, 96.527137377855851, 82.43783552057981, 18014.123385717088}, {0, 0, 1, 1, 0, 0.045449666891621138, 0.037544857652570346, 0}},
    {{1, 1, 96.525837963278306, 82.428207807581984, 18022.820607082413}, {0, 0, 1, 1, 0, 0.045103156337609113, 0.04011224778532399, 0}},
    {{1, 1, 96.516125841779555, 82.447745029049486, 18004.166163942304}, {0, 0, 1, 1, 0, 0.042513257271275508, 0.034902322060656847, 0}},
    {{1, 1, 96.497301538285612, 82.437874164022915, 18019.294375245587}, {0, 0, 1, 1, 0, 0.037493443006223974, 0.037534552734409019, 0}},
    {{1, 1, 96.498100471609931, 82.427163725019156, 18034.142284051974}, {0, 0, 1, 1, 0, 0.037706491892708985, 0.040390669802078116, 0}},
    {{1, 1, 96.489941536662585, 82.448776794692691, 18005.653266503959}, {0, 0, 1, 1, 0, 0.035530775906750023, 0.03462718455580216, 0}},
    {{1, 1, 96.474557443448916, 82.437762124893553, 18019.0592756687}, {0, 0, 1, 1, 0, 0.031428351049771666, 0.037564429835572358, 0}},
    {{1, 1, 96.452839413568157, 82.428515155417458, 18030.487911800272}, {0, 0, 1, 1, 0, 0.025636876414902574, 0.040030288362531037, 0}},
    {{1, 1, 96.452069727912445, 82.448257167712569, 18017.737032467201}, {0, 0, 1, 1, 0, 0.025431626906712763, 0.034765751750501298, 0}},
    {{1, 1, 96.448834072818045, 82.43847081710247, 18020.662010165808}, {0, 0, 1, 1, 0, 0.024568785548206053, 0.037375445246527764, 0}},
    {{1, 1, 96.439788163596944, 82.428248927316318, 18037.527738844557}, {0, 0, 1, 1, 0, 0.022156543089245893, 0.040101282522834937, 0}},
    {{1, 1, 96.429088361667652, 82.447631300803863, 18030.151523074121}, {0, 0, 1, 1, 0, 0.01930326257476812, 0.034932649592822905, 0}},
    {{1, 1, 96.44514626081444, 82.437302339526013, 18034.881000856716}, {0, 0, 1, 1, 0, 0.023585369013911381, 0.037687039266916147, 0}},
    {{1, 1, 96.430570460116172, 82.427806598616783, 18036.530215790663}, {0, 0, 1, 1, 0, 0.019698488827706723, 0.040219236842710872, 0}},
    {{1, 1, 96.444785529493117, 82.448684168309128, 18024.448548006665}, {0, 0, 1, 1, 0, 0.023489173994892101, 0.034651884924752116, 0}},
    {{1, 1, 96.432167870758136, 82.438645707493151, 18025.088001199372}, {0, 0, 1, 1, 0, 0.02012446499889696, 0.037328807809012689, 0}},
    {{1, 1, 96.422108753856449, 82.4269482126806, 18049.151605473315}, {0, 0, 1, 1, 0, 0.017442033825113869, 0.040448139759026468, 0}},
    {{1, 1, 96.445432367268779, 82.448387031279808, 18041.884616718267}, {0, 0, 1, 1, 0, 0.023661664068401936, 0.034731121465904381, 0}},
    {{1, 1, 96.442405684631154, 82.437907643176089, 18019.276531039071}, {0, 0, 1, 1, 0, 0.022854548698368643, 0.03752562496022923, 0}},
    {{1, 1, 96.446811660039018, 82.428118614713455, 18034.561852467577}, {0, 0, 1, 1, 0, 0.024029475473798814, 0.040136032550265099, 0}},
    {{1, 1, 96.457452104874079, 82.448647385647519, 18011.709146459023}, {0, 0, 1, 1, 0, 0.026866927429815252, 0.034661693634514754, 0}},
    {{1, 1, 96.474248215002945, 82.438101204944914, 18022.833591905968}, {0, 0, 1, 1, 0, 0.03134589013084603, 0.037474008488542647, 0}},
    {{1, 1, 96.470739762902824, 82.428549839231394, 18016.966568777651}, {0, 0, 1, 1, 0, 0.030410302904147105, 0.040021039345481318, 0}},
    {{1, 1, 96.475707634951718, 82.447506649201912, 18011.581448607041}, {0, 0, 1, 1, 0, 0.031735068783852211, 0.034965890020009736, 0}},
    {{1, 1, 96.490212981211727, 82.437788074016353, 18028.33032067446}, {0, 0, 1, 1, 0, 0.035603161119854579, 0.037557510069492157, 0}},
    {{1, 1, 96.513921499123711, 82.427531037540248, 18020.971342818921}, {0, 0, 1, 1, 0, 0.041925432563050438, 0.040292719796453491, 0}},
    {{1, 1, 96.520802734144283, 82.448044870730939, 18006.536345424785}, {0, 0, 1, 1, 0, 0.043760428568536257, 0.034822364278935918, 0}},
    {{1, 1, 96.536225981219715, 82.439787261666552, 18006.067771632392}, {0, 0, 1, 1, 0, 0.047873294455318204, 0.037024393362772419, 0}},
};

// The star leaves the field after the first frames: two retries, then lost.
const RecordedFrame kLeavingRun[] = {
    {{1, 1, 96.300717556037867, 82.600636792860499, 18203.107127701831}, {0, 0, 1, 0, 0, 0, 0, 0}},
    {{1, 1, 94.839212854699909, 81.842391596279299, 112.8100978283873}, {1, 3, 0, 0, 0, 0, 0, 0}},
    {{1, 1, 95.745712526987731, 82.239113565205429, 82.379980815449017}, {1, 3, 0, 0, 0, 0, 0, 0}},
    {{1, 1, 96.679796123090696, 82.714108364009235, 101.31839741657042}, {2, 1, 0, 0, 0, 0, 0, 0}},
};

}  // namespace

// In the second drifting frame X is 0.25186 above the reference, and 0.25186 / 3 * 0.8 = 0.06716 s
// goes to raMinus; Y is 0.10007 below it, giving 0.02669 s on decPlus. The star positions are
// fixed data, so a changed pulse time does not alter the frames that follow, though the reference
// and the attempts left do carry over.
TEST(RelayGuideLoop, ReplaysOfSimulatedRunsGetTheirRecordedVerdicts)
{
    struct Run {
        const char* name;
        const RecordedFrame* frames;
        // The runs differ in length, and a plain pointer does not carry the array's size.
        size_t count;
    };
    const Run runs[] = {
        {"drifting star", kDriftingRun, std::size(kDriftingRun)},
        {"star leaves the field", kLeavingRun, std::size(kLeavingRun)},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.name);
        CCcdAutoGuide g = Settings();
        // The reference level of the star the guiding started on (any level the faint frames fall short of).
        g.RefCount = 18000.0;
        // In the leaving run the stars count as found, but their levels of about 80 to 115 are far
        // below 18000. That is what rejects them: their offsets stay under the 1.5 px that the
        // first test accepts with the same limits.
        CRelayDirection map;
        map.SetDirection(0);
        CRelayGuideLoop loop;
        // Record, map and loop are new for each run, so no reference or attempt count passes from
        // one run to the next. Start comes before the first Feed and sets the attempts.
        loop.Start(g.Retry);
        for (size_t i = 0; i < r.count; ++i) {
            // Together with the run's name this puts the frame's index into a failure message.
            SCOPED_TRACE(i);
            const Verdict v = loop.Feed(RecordedStar(r.frames[i].star), g, map);
            const double* want = r.frames[i].verdict;
            // The table stores the enum's numeric values: 0 is NEXT_CYCLE, 1 is RETRY and 2 is
            // STOP. Reordering CGuideVerdict::Next would break the recorded rows.
            EXPECT_EQ(v.next, static_cast<int>(want[0]));
            EXPECT_EQ(v.result, static_cast<int>(want[1]));
            EXPECT_EQ(v.measured, static_cast<int>(want[2]));
            EXPECT_EQ(v.pulse, static_cast<int>(want[3]));
            // EXPECT_DOUBLE_EQ allows only 4 units in the last place, so even reordering the
            // arithmetic behind a pulse time could show up here. The table keeps its long decimals
            // for that reason.
            EXPECT_DOUBLE_EQ(v.raPlus, want[4]);
            EXPECT_DOUBLE_EQ(v.raMinus, want[5]);
            EXPECT_DOUBLE_EQ(v.decPlus, want[6]);
            EXPECT_DOUBLE_EQ(v.decMinus, want[7]);
            // The first frame's verdict puts the reference into the record; without this call the
            // second frame would have no recorded position to be measured against.
            Apply(loop, g, v);
        }
    }
}
