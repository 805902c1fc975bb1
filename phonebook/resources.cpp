// The phone book's own resources: its string table, the window's dialog
// template, the tree's bitmaps and the window icon.
#include "phonebook/phonebook.h"

#include <w32/module.h>

namespace phonebook {
namespace {

// Constant tables that reach the resource library by one registration call made while the module's
// static objects are initialised. The arrays come first, kTable gathers their addresses and
// counts, and the last line hands kTable over. Strings are found by id, so an id must keep its
// meaning, and the arguments passed with a text must match its %s, %c or %d. Group names are not
// in one run: groups 1 to 5 are ids 9 to 13 (number + 8), groups 6 to 10 are ids 53 to 57 (number
// + 47). Group 6 taken as 6 + 8 would give 14, an error message.
const W32_RESOURCE_STRING kStrings[] = {
    {1, u"名前"},
    {2, u"FAX番号"},
    {3, u"会社名"},
    {4, u"部署名"},
    {5, u"ECM"},
    {6, u"海外通信"},
    {7, u"V.34"},
    {8, u"同報グループ"},
    {9, u"同報グループ1"},
    {10, u"同報グループ2"},
    {11, u"同報グループ3"},
    {12, u"同報グループ4"},
    {13, u"同報グループ5"},
    {14, u"個人の下に個人は作成できません。"},
    {15, u"同報グループ内に個人は作成できません。"},
    {16, u"個人の下にフォルダは作成できません。"},
    {17, u"同報グループ内にフォルダは作成できません。"},
    {18, u"これ以上の階層にフォルダは作成できません。"},
    {19, u"これ以上個人は作成できません。"},
    {20, u"これ以上個人データは入力できません。"},
    {21, u"フォルダ '%s' とフォルダ内のすべての情報を削除してもよろしいですか？"},
    {22, u"個人 '%s' を削除してもよろしいですか？"},
    {24, u"同じ送付先(FAX番号=%s)が登録済みです。確認してください。"},
    {25, u"同じ個人情報が同報グループ '%s' に登録済みです。"},
    {26, u"文字 '%c' は入力できません。"},
    {27, u"#####################################################################################\r\n"},
    {28, u"# 「FILE = DIR」は電話帳のデータを意味し、有効な行に記述されていなければなりません。\r\n"},
    {29, u"# 「FILE = DIR」以降にある最初の有効な行は項目の見出し行で、同報グループ1-10の項目名\r\n"},
    {30, u"# は、実際の同報グループ名になります。\r\n"},
    {31, u"# カンマ(，)の数は合わせてください。省略されている項目はデータ無しと解釈します。\r\n"},
    {32, u"# 行の先頭にシャープ(#)がある場合、その行をコメント行と解釈します。\r\n"},
    {33, u"# ファイルの終わりにはEOFが必要です。\r\n"},
    {34, u"# 電話帳(FILE=DIR)\r\n"},
    {35, u"# 名前         : 最大全角20文字まで入力可(必須)\r\n"},
    {36, u"# FAX番号      : 使用可能文字(0～9､#､*､-､E､P､T､(スペース))で最大38桁まで入力可(必須)\r\n"},
    {37, u"# 会社名       : 最大全角20文字まで入力可(省略可)\r\n"},
    {38, u"# 部署名       : 最大全角20文字まで入力可(省略可)\r\n"},
    {39, u"# ECM設定      : '1' で設定ON、それ以外(省略時含む)は設定OFF\r\n"},
    {40, u"# 海外通信     : '1' で設定ON、それ以外(省略時含む)は設定OFF\r\n"},
    {41, u"# V.34設定     : '1' で設定ON、それ以外(省略時含む)は設定OFF\r\n"},
    {42, u"# フォルダ1    : 最大全角20文字まで入力可(省略可)\r\n"},
    {43, u"# フォルダ2    : 最大全角20文字まで入力可(省略可)\r\n"},
    {44, u"# フォルダ3    : 最大全角20文字まで入力可(省略可)\r\n"},
    {45, u"# %-13s: '1' で同報1グループに登録、それ以外(省略時含む)は未登録\r\n"},
    {46, u"# %-13s: '1' で同報2グループに登録、それ以外(省略時含む)は未登録\r\n"},
    {47, u"# %-13s: '1' で同報3グループに登録、それ以外(省略時含む)は未登録\r\n"},
    {48, u"# %-13s: '1' で同報4グループに登録、それ以外(省略時含む)は未登録\r\n"},
    {49, u"# %-13s: '1' で同報5グループに登録、それ以外(省略時含む)は未登録\r\n"},
    {50, u"名前,FAX番号,会社名,部署名,ECM設定,海外通信,V.34設定,フォルダ1,フォルダ2,フォルダ3"},
    {51, u"同じフォルダ名が作成済みです。確認してください。"},
    {52, u"編集内容を保存しますか？"},
    {53, u"同報グループ6"},
    {54, u"同報グループ7"},
    {55, u"同報グループ8"},
    {56, u"同報グループ9"},
    {57, u"同報グループ10"},
    {58, u"# %-13s: '1' で同報6グループに登録、それ以外(省略時含む)は未登録\r\n"},
    {59, u"# %-13s: '1' で同報7グループに登録、それ以外(省略時含む)は未登録\r\n"},
    {60, u"# %-13s: '1' で同報8グループに登録、それ以外(省略時含む)は未登録\r\n"},
    {61, u"# %-13s: '1' で同報9グループに登録、それ以外(省略時含む)は未登録\r\n"},
    {62, u"# %-13s: '1' で同報10グループに登録、それ以外(省略時含む)は未登録\r\n"},
    {63, u"これ以上同報グループ '%s' に追加できません。"},
    {64, u"送付先一覧に追加できる個人データは %d件までです。登録件数を確認してください。"},
    {65, u"指定した場所に保存できません。"},
    {IDS_BOOK_DAMAGED,
     u"電話帳ファイル '%s' "
     u"は壊れているか、電話帳に入らないデータを含んでいます。読み取れたデータだけを表示します。"},
    {IDS_BOOK_UNREADABLE, u"電話帳ファイル '%s' を読み込めません。"},
    {IDS_SAVE_FAILED, u"電話帳ファイル '%s' に保存できませんでした。元のファイルは変更されていません。"},
    {IDS_BOOK_ENCODING,
     u"電話帳ファイルは %s で書かれています。システムの文字コードにない文字は '?' に置き換えました。"},
    {IDS_CLIPBOARD_FAILED, u"クリップボードに書き込めません。"},
    {IDS_NOT_A_BOOK, u"ファイル '%s' は電話帳ファイルではありません。"},
    {IDS_FAX_FILTERED, u"電話帳ファイル '%s' のFAX番号から、使用できない文字を取り除きました。"},
    {IDS_CHANGED_ON_DISK,
     u"電話帳ファイル '%s' は、読み込んだ後にほかのプログラムによって変更されています。"
     u"この画面の編集内容で上書きすると、ほかのプログラムによる変更は失われます。上書きしますか？"},
    {IDS_BOOK_NOT_REMEMBERED,
     u"電話帳ファイル '%s' を、次に起動したときに開く電話帳として記録できませんでした。"
     u"次に起動したときは、前の電話帳が開きます。"},
    {IDS_BREAKS_IN_CELLS, u"電話帳ファイル '%s' のセル内の改行は、空白に置き換えて読み込みました。"},
    {IDS_REMEMBERED_UNREAD, u"前回使用した電話帳の記録を読み込めませんでした。電話帳を開けません。しばらくし"
                            u"てからもう一度お試しください。"},
};

// Template 141. The buttons 1003 and 1002 and their group box are created
// hidden, the buttons also disabled.
const W32_DIALOG_ITEM kMainItems[] = {
    {IDC_TREE, WC_TREEVIEWW, u"Tree1",
     WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_SHOWSELALWAYS, 7, 7, 110, 150},
    {IDC_NEW_PERSON, WC_BUTTONW, u"個人(P)", WS_VISIBLE | WS_TABSTOP, 14, 174, 45, 14},
    {IDC_NEW_FOLDER, WC_BUTTONW, u"フォルダ(F)", WS_VISIBLE | WS_TABSTOP, 64, 174, 45, 14},
    {0xFFFF, WC_BUTTONW, u"新規", WS_VISIBLE | BS_GROUPBOX, 7, 162, 110, 32},
    {IDC_PERSON_LIST, WC_LISTVIEWW, u"List3",
     WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SORTASCENDING | LVS_SHOWSELALWAYS, 124, 7, 218,
     112},
    {IDC_ADD_DESTINATION, WC_BUTTONW, u"▼ 送付先一覧に追加(A)", WS_VISIBLE | WS_TABSTOP, 124, 124, 90, 14},
    {IDC_EDIT, WC_BUTTONW, u"編集(E)", WS_VISIBLE | WS_TABSTOP, 242, 124, 48, 14},
    {IDC_DELETE, WC_BUTTONW, u"削除(D)", WS_VISIBLE | WS_TABSTOP, 294, 124, 48, 14},
    {0xFFFF, WC_BUTTONW, u"送付先一覧", WS_VISIBLE | BS_GROUPBOX, 124, 142, 218, 100},
    {IDC_DESTINATION_LIST, WC_LISTVIEWW, u"List2",
     WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 130, 154, 206, 64},
    {IDC_REMOVE_DESTINATION, WC_BUTTONW, u"削除(&D)", WS_VISIBLE | WS_TABSTOP, 130, 222, 48, 14},
    {0xFFFF, WC_STATICW, u"現在の登録件数", WS_VISIBLE | SS_LEFT, 220, 225, 60, 10},
    {IDC_COUNTER, WC_EDITW, nullptr, WS_VISIBLE | WS_BORDER | ES_READONLY | 0x0002 /* ES_RIGHT */, 284, 222,
     50, 14},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 124, 250, 50, 14},
    {IDCANCEL, WC_BUTTONW, u"ｷｬﾝｾﾙ", WS_VISIBLE | WS_TABSTOP, 180, 250, 50, 14},
    {IDC_APPLY, WC_BUTTONW, u"適用(&A)", WS_VISIBLE | WS_TABSTOP, 236, 250, 50, 14},
    {IDC_HELP_BUTTON, WC_BUTTONW, u"ヘルプ", WS_VISIBLE | WS_TABSTOP, 292, 250, 50, 14},
    {IDC_LOAD, WC_BUTTONW, u"ロード", WS_TABSTOP | WS_DISABLED, 14, 212, 45, 14},
    {IDC_SAVE_AS, WC_BUTTONW, u"セーブ", WS_TABSTOP | WS_DISABLED, 64, 212, 45, 14},
    {IDC_FILE_FRAME, WC_BUTTONW, u"電話帳管理", BS_GROUPBOX, 7, 200, 110, 32},
};
// The window measures 349 by 271 in dialog units, which leaves a margin of 7 around the controls:
// the person list ends at 124 + 218 = 342 across, and the bottom row of buttons at 250 + 14 = 264
// down. A control that is moved or enlarged past those edges needs these two numbers raised with
// it. The item count is computed from kMainItems, so a control added there is counted without a
// change here.
const W32_DIALOG_TEMPLATE kMainTemplate = {WS_POPUP | WS_CAPTION | WS_SYSMENU |
                                               0x00020000L /* WS_MINIMIZEBOX */,
                                           u"Phonebook",
                                           u"ＭＳ Ｐゴシック",
                                           9,
                                           0,
                                           0,
                                           349,
                                           271,
                                           kMainItems,
                                           sizeof kMainItems / sizeof kMainItems[0]};

// The tree's pictures: closed folder, open folder, grey person, blue person,
// telephone, blue telephone (16 x 16).
const W32_RESOURCE_BITMAP kBitmaps[] = {
    {2001, 16, 16, 24, nullptr, nullptr}, {2002, 16, 16, 24, nullptr, nullptr},
    {2003, 16, 16, 24, nullptr, nullptr}, {2004, 16, 16, 24, nullptr, nullptr},
    {2005, 16, 16, 24, nullptr, nullptr}, {2006, 16, 16, 24, nullptr, nullptr},
};
// The count of this array is written in kTable as a plain 1, not computed, so a second icon added
// here must be counted there as well.
const W32_RESOURCE_ICON kIcons[] = {{IDI_PHONEBOOK, 32, 32, 0, 0, nullptr}};

// Ties the resource type and id to the template, so that a request for dialog IDD_PHONEBOOK leads
// to kMainTemplate. The entry holds the template's address, not a copy, which is why the template
// has to be declared above it. As with the icons, kTable counts this array with a literal 1.
const W32_RESOURCE_ITEM kItems[] = {{RT_DIALOG, IDD_PHONEBOOK, &kMainTemplate, 0}};

// The initialiser goes by position: each array is followed by its count, and the nullptr, 0 pair
// after the bitmaps is a kind with no entries. Only the string count is computed. The 6 for the
// bitmaps and the 1s for icons and items are typed by hand: too low a number leaves the last
// entries out, too high a one lets a reader run past the end of the array. The table holds
// pointers only, and the arrays behind them have static storage, so they last as long as the
// module is loaded.
const W32_RESOURCE_TABLE kTable = {
    kStrings, sizeof kStrings / sizeof kStrings[0], kBitmaps, 6, nullptr, 0, kIcons, 1, kItems, 1, nullptr,
    nullptr};

} // namespace

// A const at namespace scope is private to its source file unless it was declared extern first.
// This declaration gives the flag external linkage, so other files can refer to it by name. Such a
// reference also makes a linker pull this object file out of a static library, where it would
// otherwise be left out, and the registration with it.
extern const bool g_resourcesRegistered;
// The call runs as a side effect of initialising the flag, before ordinary calls into the module,
// so no start-up function has to make it. kTable is defined earlier in the same file and is
// therefore complete by then. The order between source files is not fixed, so the initialiser of a
// static object elsewhere must not count on these resources being registered yet.
const bool g_resourcesRegistered = W32RegisterModuleResources(&kTable, &kTable);

} // namespace phonebook
