#include "ObsctlStrings.h"

#include "Resources.h"

AFX_REGISTER_RESOURCES("obsctl")

CString ObsctlString(UINT id)
{
    (void)fw_resourcesRegistered;
    CString text;
    if (text.LoadString(id) && !text.IsEmpty()) return text;
    switch (id) {
    case IDS_CAT_NEW_SITE_NAME: return "場所%d";
    case IDS_CAT_FIRST_SITE: return "135.0, 35.0, 0, 9.0, 場所";
    case IDS_CAT_OBSERVER_DEFAULT: return "Observer Name";
    case IDS_CAT_ASK_SYNC: return "同期します";
    case IDS_CAT_ASK_GOTO: return "導入します";
    case IDS_CAT_BELOW_HORIZON: return "天体が地平線下なので導入できません。";
    case IDS_PLAN_BAD_LINE: return "%s の %d 行目を読めません: %s\n  %s\n";
    case IDS_PLAN_NO_EXPOSURE: return "露出時間がありません。";
    case IDS_PLAN_BAD_VALUE: return "%s の値 \"%s\" が正しくありません。";
    case IDS_PLAN_BAD_NAME: return "目標の名前に使えない文字 (\" ; 改行など) があります。";
    case IDS_PLAN_LINE_TOO_LONG: return "行が長すぎます。";
    case IDS_PLAN_CONTROL_CHAR: return "制御文字があります。";
    case IDS_PLAN_OPEN_FAILED: return "%s を開けません。";
    case IDS_PLAN_FILE_TOO_BIG: return "%s は撮影計画としては大きすぎます (%d KB まで)。";
    case IDS_PLAN_SAVE_FAILED: return "%s に保存できません。元のファイルはそのままです。";
    default: return CString();
    }
}
