/*
 * Checks how a string id is looked up in tab-separated strings.txt tables and what happens to
 * lines that cannot be parsed. The StringTables fixture writes tables into a temporary directory
 * and registers each folder with the shared CResourceRegistry, which LoadString and AfxLoadString
 * then draw on. As that registry is one object for the whole process, the fixture must take its
 * folders out again after each test. The plain tests at the end use just the framework's own table
 * under ":/res/framework/".
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "Resources.h"

namespace {

// String tables in temporary folders, registered for one test and forgotten after it.
class StringTables : public ::testing::Test {
protected:
    // Returns the prefix exactly as registered, with its closing slash, because the tests compare
    // it with entries of the search order and with the start of error messages.
    CString AddFolder(const char* name, const char* content, bool asProgram = false)
    {
        const QString path = m_dir.path() + "/" + name;
        QDir().mkpath(path);
        QFile f(path + "/strings.txt");
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        // Closing flushes the text, so the whole table is on disk before the folder is registered.
        f.close();
        const CString prefix = CString(path.toUtf8().toStdString()) + "/";
        CResourceRegistry::Instance().RegisterFolder(prefix, asProgram);
        m_prefixes.push_back(prefix);
        return prefix;
    }
    void TearDown() override
    {
        // Runs before m_dir is destroyed, so no registered prefix is left pointing at a deleted
        // folder.
        for (const CString& p : m_prefixes) CResourceRegistry::Instance().UnregisterPrefix(p);
    }

    QTemporaryDir m_dir;
    std::vector<CString> m_prefixes;
};

}  // namespace

TEST_F(StringTables, ProgramFirstThenLibrariesInRegistrationOrderThenFramework)
{
    // Three ids clash on purpose: 900001 in both libraries, 900003 in libb and the program, 57345
    // in liba and the framework. The program is registered last, yet has to win.
    const CString libA = AddFolder("liba", "900001\tfrom a\n900002\tonly a\n57345\tlibrary idle prompt\n");
    const CString libB = AddFolder("libb", "900001\tfrom b\n900003\tonly b\n");
    const CString prog = AddFolder("prog", "900003\tfrom program\n", true);

    struct Case {
        UINT id;
        const char* text;
    };
    const Case cases[] = {
        {900001, "from a"}, {900002, "only a"}, {900003, "from program"}, {57345, "library idle prompt"}};
    for (const Case& c : cases) {
        CString s;
        EXPECT_TRUE(s.LoadString(c.id)) << c.id;
        EXPECT_EQ(s, c.text) << c.id;
    }

    const auto order = CResourceRegistry::Instance().SearchOrder();
    // Three folders plus the framework. Other tables may be registered too, so the checks cover
    // the two ends and the relative order of the libraries.
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(order.front(), prog);
    EXPECT_EQ(order.back(), ":/res/framework/");
    EXPECT_LT(std::find(order.begin(), order.end(), libA), std::find(order.begin(), order.end(), libB));

    // Every clash is listed with the table that wins.
    std::vector<std::tuple<UINT, std::string, std::string>> dups;
    for (const auto& d : CResourceRegistry::Instance().DuplicateStringIds())
        dups.emplace_back(d.id, d.winner.str(), d.other.str());
    // Sorted by id, as winner and loser. 900002 is missing because a single table holds it.
    const std::vector<std::tuple<UINT, std::string, std::string>> expected = {
        {57345, libA.str(), ":/res/framework/"},
        {900001, libA.str(), libB.str()},
        {900003, prog.str(), libB.str()},
    };
    EXPECT_EQ(dups, expected);
}

TEST_F(StringTables, EscapesAndBadLines)
{
    const CString lib = AddFolder("esc",
                                  "# comment\n"
                                  "\n"
                                  "910001\tline one\\nline two\\tTab \\\\ back\\q\r\n"
                                  "no tab here\n"
                                  "12x\tnot a number\n"
                                  "910001\tsecond copy\n"
                                  "910002\tends badly\\\n");
    CString s;
    ASSERT_TRUE(LoadString(910001, s));
    // The first copy of the id stays, the unknown escape \q keeps its backslash, and the carriage
    // return is dropped.
    EXPECT_EQ(s, "line one\nline two\tTab \\ back\\q");
    EXPECT_FALSE(LoadString(910002, s));

    std::vector<CString> errors;
    // The error list covers every registered table, so keep those that begin with this folder's
    // prefix.
    for (const CString& e : CResourceRegistry::Instance().StringTableErrors())
        if (e.Find(lib) == 0) errors.push_back(e);
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_NE(errors[0].Find("strings.txt:4:"), -1);
    EXPECT_NE(errors[1].Find("strings.txt:5:"), -1);
    EXPECT_NE(errors[2].Find("twice"), -1);
    EXPECT_NE(errors[3].Find("backslash"), -1);
}

TEST(Resources, UnknownIdFailsAndLeavesTheText)
{
    CString s("unchanged");
    EXPECT_FALSE(s.LoadString(4000000));
    EXPECT_EQ(s, "unchanged");
    EXPECT_FALSE(LoadString(4000000, s));
    EXPECT_TRUE(AfxLoadString(4000000).IsEmpty());
}

TEST(Resources, FrameworkTextsAreJapanese)
{
    CString s;
    ASSERT_TRUE(s.LoadString(AFX_IDS_IDLEMESSAGE));
    EXPECT_EQ(s, "ヘルプを表示するには [F1] を押してください。");
    ASSERT_TRUE(s.LoadString(AFX_IDS_UNTITLED));
    EXPECT_EQ(s, "無題");
    EXPECT_EQ(AfxLoadString(AFX_IDS_UNTITLED), "無題");
    for (UINT id : {AFX_IDP_FAILED_TO_CREATE_DOC, AFX_IDP_COMMAND_FAILURE, AFX_IDP_PARSE_INT, AFX_IDP_PARSE_REAL})
        EXPECT_TRUE(s.LoadString(id)) << id;

    AfxFormatString1(s, AFX_IDP_ASK_TO_SAVE, "M31.fts");
    EXPECT_EQ(s, "M31.fts への変更を保存しますか?");
    // The first argument is itself "%2": inserted text must not be scanned again, or the result
    // would start with 10.
    AfxFormatString2(s, AFX_IDP_PARSE_INT_RANGE, "%2", "10");
    EXPECT_EQ(s, "%2 から 10 までの整数を入力してください。");

    // The framework's own table parses cleanly.
    for (const CString& e : CResourceRegistry::Instance().StringTableErrors())
        EXPECT_EQ(e.Find(":/res/framework/"), -1) << e.GetString();
}
