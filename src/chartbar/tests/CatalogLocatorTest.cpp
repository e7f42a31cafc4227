/*
 * Checks how star catalogue files are looked up and how their paths are handed to the chart
 * engine. Each test runs on a temporary folder tree that replaces the real mount points, with the
 * stored paths emptied first. Message boxes are answered from a queue and their texts recorded, so
 * a test fills the answers before it calls the locator and afterwards compares the questions, the
 * remembered medium and the statements sent.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "CatalogLocator.h"
#include "ChartFixture.h"
#include "MsgBox.h"
#include "Registry.h"

namespace {

// A fixture folder standing for the mount points: media/<user>/<disc>/... and an empty mnt.
class CatalogLocatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A path stored by one test would otherwise satisfy the lookup in the next one without a
        // question.
        for (const char* name : {"GSC-ACT", "Tycho-1", "Tycho-2"}) CRegistry::Write("Files", name, "");
        QDir(dir.path()).mkpath("media/astro/STARS 1");
        QDir(dir.path()).mkpath("mnt");
        // The order counts, since media is walked before mnt; the folder "missing" is never
        // created, so the walk also meets a parent that does not exist.
        locator.SetMountParents({Path("media"), Path("mnt"), Path("missing")});
        AfxSetMessageBoxResponder([this](const AfxMessageBoxCall& call) {
            questions.push_back(call.text);
            // With no answers left the reply is No, which ends the repeated question instead of
            // looping forever.
            if (answers.empty()) return IDNO;
            const int a = answers.front();
            answers.erase(answers.begin());
            return a;
        });
    }
    // The responder captures this fixture, so it has to be replaced before the fixture is
    // destroyed.
    void TearDown() override { AfxSetMessageBoxResponder({}); }
    CString Path(const char* relative) const { return CString(QDir(dir.path()).filePath(relative).toUtf8().constData()); }
    // Creates an empty file and returns its full path; the parent folder must already exist,
    // because opening a file does not create folders.
    CString Touch(const char* relative) const
    {
        QFile f(QDir(dir.path()).filePath(relative));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return Path(relative);
    }

    QTemporaryDir dir;
    CCatalogLocator locator;
    std::vector<CString> questions;
    std::vector<int> answers;
};

TEST_F(CatalogLocatorTest, TheStoredPathNeedsNoQuestion)
{
    const CString stored = Touch("GSC-ACT.cxs");
    CRegistry::Write("Files", "GSC-ACT", stored);
    EXPECT_EQ(locator.FindCatalogFile("GSC-ACT", TRUE), stored);
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(locator.GetMediaRoot().IsEmpty());
}

TEST_F(CatalogLocatorTest, WithoutADiscTheQuestionRepeatsUntilNo)
{
    // Each Yes leads to another look and another question, and the No ends it, hence three
    // questions.
    answers = {IDYES, IDYES, IDNO};
    EXPECT_TRUE(locator.FindCatalogFile("GSC-ACT", TRUE).IsEmpty());
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_EQ(questions[0], "DISCをCD-ROMドライブにセットしてください。CD-ROMを使用しますか？");
    questions.clear();
    EXPECT_TRUE(locator.FindCatalogFile("Tycho-2", FALSE).IsEmpty());
    EXPECT_TRUE(questions.empty()) << "without asking one look only";
}

TEST_F(CatalogLocatorTest, ADiscFoundOnceIsTriedFirstAndEveryPathReachesTheEngineQuoted)
{
    const CString gsc = Touch("mnt/gsc-act.cxs");  // a disc mounted in lower case, last in the walk
    const CString tycho2 = Touch("mnt/Tycho-2.cxs");
    Touch("media/astro/STARS 1/Tycho-2.cxs");  // another medium, earlier in the walk
    const CString tycho1 = Touch("Tycho-1 copy.cxs");
    CRegistry::Write("Files", "Tycho-1", tycho1);
    // One Yes is enough: GSC-ACT is found in mnt, Tycho-1 has its stored path, and Tycho-2 is then
    // taken from mnt although media comes earlier.
    answers = {IDYES};
    ScriptedChart chart, second;
    locator.SetEngineCatalogs(&chart, &second, TRUE);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(locator.GetMediaRoot(), Path("mnt"));
    const std::vector<std::string> expected = {
        std::string("Star.Catalog.Gsc.File = \"") + gsc.GetString() + "\"",
        std::string("Star.Catalog.Tycho.File = \"") + tycho1.GetString() + "\"",
        std::string("Star.Catalog.Tycho2.File = \"") + tycho2.GetString() + "\"",
    };
    for (ScriptedChart* c : {&chart, &second}) {
        std::vector<std::string> sent;
        for (const std::string& s : c->sent)
            if (s.rfind("Star.Catalog.", 0) == 0) sent.push_back(s);
        EXPECT_EQ(sent, expected);
    }
    // The engine takes the quoted path with its blank.
    EXPECT_EQ(chart.Doit("? Star.Catalog.Tycho.File"), tycho1);

    // The stored path is not changed by a find on a disc.
    CString stored;
    CRegistry::Read("Files", "GSC-ACT", "", &stored);
    EXPECT_TRUE(stored.IsEmpty());
}

TEST_F(CatalogLocatorTest, APathThatCouldEndTheQuoteIsNotSent)
{
    EXPECT_EQ(CCatalogLocator::CatalogStatement("Tycho-2", "/media/a\"b.cxs"), "");
    EXPECT_EQ(CCatalogLocator::CatalogStatement("Tycho-2", "/media/a;b.cxs"), "");
    EXPECT_EQ(CCatalogLocator::CatalogStatement("GSC-ACT", "/media/x.cxs"), "Star.Catalog.Gsc.File = \"/media/x.cxs\"");
}

}  // namespace
