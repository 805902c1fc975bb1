// The resources of the phone book's small dialogs and menus: the person,
// folder, group and About templates, the window's menu, the context menus of
// the tree and the person list, and the length message of the field checks.
#include "phonebook/dialogs.h"
#include "phonebook/phonebook.h"

#include <w32/module.h>

namespace phonebook {
namespace {

// WS_VISIBLE is left out, as DialogBoxParamW shows the dialog itself once WM_INITDIALOG has been
// handled.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | 0x0080L /* DS_MODALFRAME */;
// ES_AUTOHSCROLL lets the text grow past the visible width; without it an edit refuses what does
// not fit its box.
constexpr DWORD kEditStyle = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
// An automatic check box flips its own state on a click, so ExchangeCheck has only to read it
// back.
constexpr DWORD kCheckStyle = WS_TABSTOP | BS_AUTOCHECKBOX;

// ExchangeText passes its byte limit as the argument for %1. The number of entries is written by
// hand in kTable and has to follow this array.
const W32_RESOURCE_STRING kStrings[] = {
    {61716, u"%1 文字以内で入力してください。"},
};

// Template 5000. The four labels come after the buttons.
const W32_DIALOG_ITEM kPersonItems[] = {
    {IDC_PERSON_NAME, WC_EDITW, nullptr, WS_VISIBLE | kEditStyle, 62, 10, 130, 13},
    {IDC_PERSON_FAX, WC_EDITW, nullptr, WS_VISIBLE | kEditStyle, 62, 28, 130, 13},
    {IDC_PERSON_COMPANY, WC_EDITW, nullptr, WS_VISIBLE | kEditStyle, 62, 46, 130, 13},
    {IDC_PERSON_DEPARTMENT, WC_EDITW, nullptr, WS_VISIBLE | kEditStyle, 62, 64, 130, 13},
    {IDC_PERSON_ECM, WC_BUTTONW, u"ECM(&E)", WS_VISIBLE | kCheckStyle, 10, 86, 50, 10},
    {IDC_PERSON_OVERSEAS, WC_BUTTONW, u"海外通信(&T)", WS_VISIBLE | kCheckStyle, 66, 86, 60, 10},
    {IDC_PERSON_V34, WC_BUTTONW, u"V.34(&V)", WS_VISIBLE | kCheckStyle, 132, 86, 50, 10},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | WS_TABSTOP | WS_DISABLED | BS_DEFPUSHBUTTON, 202, 10, 50, 14},
    {IDCANCEL, WC_BUTTONW, u"ｷｬﾝｾﾙ", WS_VISIBLE | WS_TABSTOP, 202, 28, 50, 14},
    {IDC_DIALOG_HELP, WC_BUTTONW, u"ヘルプ(&H)", WS_VISIBLE | WS_TABSTOP, 202, 46, 50, 14},
    {0xFFFF, WC_STATICW, u"名前(&N)", WS_VISIBLE | SS_LEFT, 10, 12, 50, 10},
    {0xFFFF, WC_STATICW, u"FAX番号(&X)", WS_VISIBLE | SS_LEFT, 10, 30, 50, 10},
    {0xFFFF, WC_STATICW, u"会社名(&C)", WS_VISIBLE | SS_LEFT, 10, 48, 50, 10},
    {0xFFFF, WC_STATICW, u"部署名(&D)", WS_VISIBLE | SS_LEFT, 10, 66, 50, 10},
};
// The size follows from the items: the buttons end at 202 + 50 = 252 and the check boxes at 86 +
// 10 = 96, which leaves 10 units on the right and at the bottom. The item count is computed, so
// adding a control needs no change here unless it needs more room.
const W32_DIALOG_TEMPLATE kPersonTemplate = {kDialogStyle,
                                             u"個人情報",
                                             u"ＭＳ Ｐゴシック",
                                             9,
                                             0,
                                             0,
                                             262,
                                             106,
                                             kPersonItems,
                                             sizeof kPersonItems / sizeof kPersonItems[0]};

// The label stands directly before the edit, so its Alt key moves the focus to the edit, the next
// control that can take it. OK starts disabled and stays so until code enables it.
const W32_DIALOG_ITEM kFolderItems[] = {
    {0xFFFF, WC_STATICW, u"フォルダ名(&F)", WS_VISIBLE | SS_LEFT, 10, 12, 56, 10},
    {IDC_FOLDER_NAME, WC_EDITW, nullptr, WS_VISIBLE | kEditStyle, 68, 10, 124, 13},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | WS_TABSTOP | WS_DISABLED | BS_DEFPUSHBUTTON, 202, 10, 50, 14},
    {IDCANCEL, WC_BUTTONW, u"ｷｬﾝｾﾙ", WS_VISIBLE | WS_TABSTOP, 202, 28, 50, 14},
    {IDC_DIALOG_HELP, WC_BUTTONW, u"ヘルプ(&H)", WS_VISIBLE | WS_TABSTOP, 202, 46, 50, 14},
};
// The help button ends at 46 + 14 = 60, leaving 8 units below it.
const W32_DIALOG_TEMPLATE kFolderTemplate = {kDialogStyle,
                                             u"フォルダ情報",
                                             u"ＭＳ Ｐゴシック",
                                             9,
                                             0,
                                             0,
                                             262,
                                             68,
                                             kFolderItems,
                                             sizeof kFolderItems / sizeof kFolderItems[0]};

// IDC_GROUP_NAME has the same value as IDC_PERSON_V34. That does no harm, because Item looks an id
// up only within its own dialog. The layout is that of the folder dialog, whose class also serves
// this one with another template, name id and help topic.
const W32_DIALOG_ITEM kGroupItems[] = {
    {0xFFFF, WC_STATICW, u"グループ名(&G)", WS_VISIBLE | SS_LEFT, 10, 12, 56, 10},
    {IDC_GROUP_NAME, WC_EDITW, nullptr, WS_VISIBLE | kEditStyle, 68, 10, 124, 13},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | WS_TABSTOP | WS_DISABLED | BS_DEFPUSHBUTTON, 202, 10, 50, 14},
    {IDCANCEL, WC_BUTTONW, u"ｷｬﾝｾﾙ", WS_VISIBLE | WS_TABSTOP, 202, 28, 50, 14},
    {IDC_DIALOG_HELP, WC_BUTTONW, u"ヘルプ(&H)", WS_VISIBLE | WS_TABSTOP, 202, 46, 50, 14},
};
const W32_DIALOG_TEMPLATE kGroupTemplate = {kDialogStyle,
                                            u"同報グループ情報",
                                            u"ＭＳ Ｐゴシック",
                                            9,
                                            0,
                                            0,
                                            262,
                                            68,
                                            kGroupItems,
                                            sizeof kGroupItems / sizeof kGroupItems[0]};

// The statics share the id 0xFFFF, so they cannot be told apart by id. There is no cancel button,
// yet Escape and the close box still send IDCANCEL, which PbDialog::OnCancel answers.
const W32_DIALOG_ITEM kAboutItems[] = {
    {0xFFFF, WC_STATICW, nullptr, WS_VISIBLE | 0x0003L /* SS_ICON */, 10, 10, 20, 20},
    {0xFFFF, WC_STATICW, u"TVPBK Version 1.0", WS_VISIBLE | SS_LEFT | 0x0080L /* SS_NOPREFIX */, 40, 10, 120,
     8},
    {0xFFFF, WC_STATICW, u"Copyright (C) Tessaly", WS_VISIBLE | SS_LEFT, 40, 24, 120, 8},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 170, 7, 50, 14},
};
// OK ends at 170 + 50 = 220 and the lower text at 24 + 8 = 32, both inside 228 by 48.
const W32_DIALOG_TEMPLATE kAboutTemplate = {kDialogStyle,
                                            u"バージョン情報",
                                            u"ＭＳ Ｐゴシック",
                                            9,
                                            0,
                                            0,
                                            228,
                                            48,
                                            kAboutItems,
                                            sizeof kAboutItems / sizeof kAboutItems[0]};

// Menu 2018, the window's menu.
const W32_MENU_ITEM kFileMenu[] = {
    {ID_FILE_NEW, u"新規(&N)\tCtrl+N", 0, nullptr, 0},
    {ID_FILE_OPEN, u"開く(&O)\tCtrl+O", 0, nullptr, 0},
    {ID_FILE_SAVE, u"上書き保存(&S)\tCtrl+S", 0, nullptr, 0},
    {ID_FILE_SAVE_AS, u"名前を付けて保存(&A)\tCtrl+A", 0, nullptr, 0},
    {0, nullptr, 0, nullptr, 0},
    {ID_APP_EXIT, u"終了(&X)\tCtrl+X", 0, nullptr, 0},
};
// The part after the tab is only shown at the right edge of the entry; it does not make the key
// work, so a changed shortcut has to be changed where keys are handled too.
const W32_MENU_ITEM kHelpMenu[] = {
    {ID_HELP_FILE, u"ヘルプファイル(&H)\tF1", 0, nullptr, 0},
    {ID_APP_ABOUT, u"バージョン情報(&A)\tCtrl+F1", 0, nullptr, 0},
};
// The entry counts are written by hand and include separators: the file menu has five commands and
// one entry without text, hence 6. They have to be raised with each entry added.
const W32_MENU_ITEM kWindowMenu[] = {
    {0, u"ファイル(&F)", MF_POPUP, kFileMenu, 6},
    {0, u"ヘルプ(&H)", MF_POPUP, kHelpMenu, 2},
};
const W32_MENU_TEMPLATE kWindowMenuTemplate = {kWindowMenu, 2};

// Menu 2015, the tree's context menus.
const W32_MENU_ITEM kTreePerson[] = {
    {ID_CUT, u"切り取り(&T)", 0, nullptr, 0},
    {ID_COPY, u"コピー(&C)", 0, nullptr, 0},
    {ID_TREE_DELETE_PERSON, u"削除(&D)", 0, nullptr, 0},
    {ID_TREE_EDIT_PERSON, u"編集(&E)", 0, nullptr, 0},
    {ID_TREE_ADD_PERSON, u"送付先一覧に追加(&A)", 0, nullptr, 0},
    {ID_ADD_TO_GROUP, u"同報グループに追加(&G)", 0, nullptr, 0},
};
// Cutting is greyed because OnCut and CopyItemToClipboard turn away items whose data is -1, which
// is how folders are marked.
const W32_MENU_ITEM kTreeFolder[] = {
    {ID_CUT, u"切り取り(&T)", MF_GRAYED, nullptr, 0},
    {ID_PASTE, u"貼り付け(&P)", 0, nullptr, 0},
    {ID_TREE_DELETE_FOLDER, u"削除(&D)", 0, nullptr, 0},
    {ID_TREE_EDIT_FOLDER, u"編集(&E)", 0, nullptr, 0},
};
// These ids differ from those of the person menu, so the same labels can act on a membership
// instead of on the person in the book.
const W32_MENU_ITEM kTreeMember[] = {
    {ID_TREE_REMOVE_MEMBER, u"同報グループから削除(&D)", 0, nullptr, 0},
    {ID_TREE_EDIT_MEMBER, u"編集(&E)", 0, nullptr, 0},
    {ID_TREE_ADD_MEMBER, u"送付先一覧に追加(&A)", 0, nullptr, 0},
};
// There is no delete entry, in line with OnDelete, which leaves a group node alone.
const W32_MENU_ITEM kTreeGroup[] = {
    {ID_TREE_EDIT_GROUP, u"編集(&E)", 0, nullptr, 0},
    {ID_TREE_ADD_GROUP, u"送付先一覧に追加(&A)", 0, nullptr, 0},
};
// Each entry holds one complete context menu, one for each kind of tree item. Submenus are
// addressed by position, so inserting or reordering entries shifts the numbers a caller has to
// use.
const W32_MENU_ITEM kTreeMenu[] = {
    {0, u"電話帳・個人", MF_POPUP, kTreePerson, 6},
    {0, u"電話帳・フォルダ", MF_POPUP, kTreeFolder, 4},
    {0, u"同報・個人", MF_POPUP, kTreeMember, 3},
    {0, u"同報・グループ", MF_POPUP, kTreeGroup, 2},
};
const W32_MENU_TEMPLATE kTreeMenuTemplate = {kTreeMenu, 4};

// Menu 2016, the person list's context menus.
const W32_MENU_ITEM kListBook[] = {
    {ID_LIST_DELETE, u"削除(&D)", 0, nullptr, 0},
    {ID_LIST_EDIT, u"編集(&E)", 0, nullptr, 0},
    {ID_LIST_ADD, u"送付先一覧に追加(&A)", 0, nullptr, 0},
    {ID_ADD_TO_GROUP, u"同報グループに追加(&G)", 0, nullptr, 0},
};
// Has no entry for ID_ADD_TO_GROUP, which is why ShowPersonListMenu calls BuildGroupSubmenu only
// for the other popup.
const W32_MENU_ITEM kListGroup[] = {
    {ID_LIST_REMOVE_MEMBERS, u"同報グループから削除(&D)", 0, nullptr, 0},
    {ID_LIST_EDIT_MEMBER, u"編集(&E)", 0, nullptr, 0},
    {ID_LIST_ADD_MEMBERS, u"送付先一覧に追加(&A)", 0, nullptr, 0},
};
// ShowPersonListMenu picks popup 0 for the book and 1 for groups with GetSubMenu, so this order is
// fixed. The top-level texts are not displayed, as only the chosen popup is tracked.
const W32_MENU_ITEM kListMenu[] = {
    {0, u"電話帳・個人", MF_POPUP, kListBook, 4},
    {0, u"同報・個人", MF_POPUP, kListGroup, 3},
};
const W32_MENU_TEMPLATE kListMenuTemplate = {kListMenu, 2};

// The ids have to match the ones asked for at run time: the dialog constructors hand theirs to
// DoModal, and ShowPersonListMenu loads IDM_PERSON_LIST. A template without an entry here is not
// registered with this table.
const W32_RESOURCE_ITEM kItems[] = {
    {RT_DIALOG, IDD_PERSON, &kPersonTemplate, 0},      {RT_DIALOG, IDD_FOLDER, &kFolderTemplate, 0},
    {RT_DIALOG, IDD_GROUP, &kGroupTemplate, 0},        {RT_DIALOG, IDD_ABOUT, &kAboutTemplate, 0},
    {RT_MENU, IDM_WINDOW, &kWindowMenuTemplate, 0},    {RT_MENU, IDM_TREE, &kTreeMenuTemplate, 0},
    {RT_MENU, IDM_PERSON_LIST, &kListMenuTemplate, 0},
};

// Only the strings and the typed items are filled in. Everything pointed to has static storage, so
// the pointers stay valid after registration.
const W32_RESOURCE_TABLE kTable = {kStrings, 1,       nullptr, 0,      nullptr,
                                   0,        nullptr, 0,       kItems, sizeof kItems / sizeof kItems[0],
                                   nullptr,  nullptr};

} // namespace

// A const at namespace scope is local to its file by default; this declaration gives it a name
// that other files can refer to.
extern const bool g_dialogResourcesRegistered;
// The registration is a side effect of initialising this constant, so it runs during static
// initialisation without an explicit call.
const bool g_dialogResourcesRegistered = W32RegisterModuleResources(&kTable, &kTable);

} // namespace phonebook
