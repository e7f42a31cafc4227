/*
 * Maps a file-error code to its text and shows that text, with the path added, in a message box
 * that has an owner only while the given window exists.
 */
#include "FileioMsg.h"

#include "MsgBox.h"
#include "Wnd.h"

CString FileioMsgText(int code)
{
    switch (code) {
    case 1: return "ファイルを読み込めません。";
    case 2: return "ファイルを作成できません。";
    case 3: return "ファイルを開くことができません。";
    case 4: return "CCDカメラから画像を取得できません。";
    case 5: return "ファイルが壊れているか、途中で終わっています。";
    case 6: return "メモリが不足しています。";
    case 7: return "このファイルは読み込める形式ではありません。";
    case 8: return "画像の圧縮中にエラーが発生しました。";
    case 9: return "画像の展開中にエラーが発生しました。";
    case 10: return "ファイルの書き込み中にエラーが発生しました。";
    case 11: return "このデータ形式には対応していません。";
    case 12: return "このファイルの種類には対応していません。";
    case 17: return "この形式では保存できません。";
    case 22: return "処理を中止しました。";
    default: break;
    }
    // Codes without a case, negative ones included, end here with their number: 99 gives "(コード
    // 99)".
    CString text;
    text.Format("ファイルエラーが発生しました。(コード %d)", code);
    return text;
}

void FileioMsgBox(HWND window, int code, const char* title, const char* path, UINT icon)
{
    // The path is shown as it stands: it is appended, never used as a format.
    CString text = FileioMsgText(code);
    if (path && *path) {
        text += "\n\n";
        text += path;
    }
    // A handle whose window is already destroyed becomes null, so the box still appears, only
    // without an owner.
    HWND owner = (window && ::IsWindow(window)) ? window : nullptr;
    ::MessageBox(owner, text, title, MB_OK | icon);
}
