// The controller's texts come from its string table alone: every id it uses is there, no other table of
// the program hides one, and the table's escapes give the lines the messages need.
#include <gtest/gtest.h>

#include "ObsctlStrings.h"
#include "Resources.h"

namespace {

// Both loops over ids below run on this list, so an id that is not entered here goes unchecked by
// them.
const UINT kIds[] = {
    IDS_CAT_CCD_MAKER, IDS_CAT_CCD_MODEL, IDS_CAT_NEW_SITE_NAME, IDS_CAT_FIRST_SITE, IDS_CAT_OBSERVER_DEFAULT,
    IDS_CAT_ASK_SYNC, IDS_CAT_ASK_GOTO, IDS_CAT_FILTER_CHANGING, IDS_CAT_GOTO_RUNNING, IDS_CAT_BELOW_HORIZON,
    IDS_CAT_GUIDE_SETTLE, IDS_CAT_DARK_EXPOSING, IDS_CAT_EXPOSING, IDS_CAT_DARK_SUFFIX, IDS_CAT_FLAT_SUFFIX,
    IDS_CAT_NO_MULTI_OPERATION, IDS_CAT_FILTER_MOVING, IDS_CAT_FILTERS_CFW5, IDS_CAT_FILTERS_CFW8,
    IDS_CAT_FILTERS_GENERIC, IDS_CAT_FILTERS_CFW402, IDS_CAT_FILTERS_CFW9, IDS_CAT_GOTO_SETTLING,
    IDS_CAT_START_TIME_WAIT, IDS_PLAN_BAD_LINE, IDS_PLAN_NO_EXPOSURE, IDS_PLAN_BAD_VALUE, IDS_PLAN_BAD_NAME,
    IDS_PLAN_LINE_TOO_LONG, IDS_PLAN_CONTROL_CHAR, IDS_PLAN_OPEN_FAILED, IDS_PLAN_FILE_TOO_BIG,
    IDS_PLAN_SAVE_FAILED, IDS_CAT_START_LOST, IDS_CAT_READ_LOST, IDS_CAT_DARK_READ_LOST, IDS_CAT_GOTO_FAILED,
};

}  // namespace

TEST(ObsctlStrings, EveryTextIsInTheTableAndNoOtherTableHidesIt)
{
    // The errors cover the string tables of the whole program; only those that mention this
    // table's path, where Find does not return -1, fail the test.
    for (const CString& e : CResourceRegistry::Instance().StringTableErrors())
        EXPECT_EQ(e.Find(":/res/obsctl/"), -1) << e.GetString();
    // An empty text counts as a missing one, and the id is printed to identify it.
    for (UINT id : kIds) EXPECT_FALSE(ObsctlString(id).IsEmpty()) << id;
    // Duplicates among ids outside the list are tolerated. For a listed id, the message names both
    // the table that wins and the other one.
    for (const auto& d : CResourceRegistry::Instance().DuplicateStringIds())
        for (UINT id : kIds) EXPECT_NE(d.id, id) << d.winner.GetString() << " / " << d.other.GetString();

    // The expected text holds a real line break, so the table's escape must already be converted,
    // while %s must remain for later formatting.
    EXPECT_EQ(ObsctlString(IDS_CAT_NO_MULTI_OPERATION),
              CString("お使いの CCD (%s) はマルチ動作に対応していません。\nメーカーから別途オプションをご購入下さい。"));
    EXPECT_EQ(ObsctlString(IDS_CAT_GOTO_FAILED), CString("望遠鏡の導入に失敗しました。\nバッチ撮影を中止します。"));
    // Three groups separated by bars, each with six entries separated by commas.
    EXPECT_EQ(ObsctlString(IDS_CAT_FILTERS_GENERIC),
              CString("Filter1,Filter2,Filter3,Filter4,Filter5,Filter6|L1,L2,L3,L4,L5,L6|1.0,1.0,1.0,1.0,1.0,1.0"));
}
