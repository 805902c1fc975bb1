// The templates of the detail dialogs, registered as the library's RT_DIALOG
// resources, in "ＭＳ Ｐゴシック" 9.
#include "ui/dialogs/detail_dialogs.h"

namespace {

constexpr WCHAR kFont[] = u"ＭＳ Ｐゴシック";
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kDefault = BS_DEFPUSHBUTTON | WS_TABSTOP;
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
constexpr DWORD kFirstRadio = BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kGroup = BS_GROUPBOX;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kSpin = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS;
constexpr DWORD kPlainSpin = UDS_ALIGNRIGHT | UDS_ARROWKEYS;
constexpr DWORD kHidden = SS_LEFT; // hidden: see Hide below
constexpr WCHAR kCancel[] = u"ｷｬﾝｾﾙ";

template <size_t N>
constexpr W32_DIALOG_TEMPLATE Dialog(LPCWSTR caption, SHORT cx, SHORT cy, const W32_DIALOG_ITEM (&items)[N]) {
    return {kDialogStyle, caption, kFont, 9, 0, 0, cx, cy, items, UINT(N)};
}

// Binding margin.
const W32_DIALOG_ITEM kGutterItems[] = {
    {2303, WC_STATICW, u"とじ位置(&P)", WS_VISIBLE | SS_LEFT, 7, 9, 60, 8},
    {2304, WC_COMBOBOXW, nullptr, WS_VISIBLE | kList | CBS_SORT, 70, 7, 120, 80},
    {2305, WC_STATICW, u"ｵﾓﾃ面(&F)", WS_VISIBLE | SS_LEFT, 7, 28, 60, 8},
    {2306, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 70, 26, 30, 12},
    {2307, UPDOWN_CLASSW, nullptr, WS_VISIBLE | kSpin, 100, 26, 10, 12},
    {2308, WC_STATICW, nullptr, WS_VISIBLE | SS_LEFT, 114, 28, 60, 8},
    {2309, WC_STATICW, u"ｳﾗ面(&B)", WS_VISIBLE | SS_LEFT, 7, 45, 60, 8},
    {2310, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 70, 43, 30, 12},
    {2311, UPDOWN_CLASSW, nullptr, WS_VISIBLE | kSpin, 100, 43, 10, 12},
    {2312, WC_STATICW, nullptr, WS_VISIBLE | SS_LEFT, 114, 45, 60, 8},
    {2313, WC_BUTTONW, u"ｼﾌﾄﾓｰﾄﾞ", WS_VISIBLE | kGroup, 7, 62, 130, 40},
    {2301, WC_BUTTONW, u"平行移動(&M)", WS_VISIBLE | kFirstRadio, 14, 74, 110, 10},
    {2302, WC_BUTTONW, u"自動縮小(&A)", WS_VISIBLE | kRadio, 14, 87, 110, 10},
    {2315, WC_BUTTONW, u"ｵﾓﾃ面とｳﾗ面を同じ値にする(&D)", WS_VISIBLE | kCheck | WS_GROUP, 7, 107, 180, 10},
    {2314, WC_STATICW, nullptr, kHidden, 145, 20, 60, 60},
    {2316, WC_BUTTONW, nullptr, WS_VISIBLE | BS_OWNERDRAW, 0, 0, 1, 1},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | kDefault, 200, 7, 50, 14},
    {IDCANCEL, WC_BUTTONW, kCancel, WS_VISIBLE | kPush, 200, 24, 50, 14},
};

// Booklet.
const W32_DIALOG_ITEM kBookletItems[] = {
    {2764, WC_BUTTONW, u"出力", WS_VISIBLE | kGroup, 7, 7, 200, 60},
    {2761, WC_BUTTONW, u"ﾓｰﾄﾞ(*2) (&E)", WS_VISIBLE | kFirstRadio, 14, 20, 90, 10},
    {2762, WC_BUTTONW, u"ﾓｰﾄﾞ(*1) (&D)", WS_VISIBLE | kRadio, 14, 33, 90, 10},
    {2765, WC_STATICW, u"※  ［出力用紙］を2倍した用紙に印刷します。", WS_VISIBLE | SS_LEFT, 14, 50, 190, 8},
    {2766, WC_STATICW, u"※  ［出力用紙］で指定した用紙に印刷します。", WS_VISIBLE | SS_LEFT, 14, 50, 190, 8},
    {2763, WC_STATICW, nullptr, kHidden, 110, 16, 90, 30},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | kDefault, 214, 7, 50, 14},
    {IDCANCEL, WC_BUTTONW, kCancel, WS_VISIBLE | kPush, 214, 24, 50, 14},
};

// OHP interleaf.
const W32_DIALOG_ITEM kOhpItems[] = {
    {2021, WC_BUTTONW, u"白紙合紙を挿入(&B)", WS_VISIBLE | kFirstRadio, 7, 9, 110, 10},
    {2022, WC_BUTTONW, u"印刷合紙を挿入(&P)", WS_VISIBLE | kRadio, 7, 22, 110, 10},
    {2023, WC_STATICW, u"給紙ﾄﾚｲ(&T)", WS_VISIBLE | SS_LEFT, 7, 42, 50, 8},
    {2024, WC_COMBOBOXW, nullptr, WS_VISIBLE | kList | WS_GROUP, 60, 40, 100, 80},
    {2025, WC_STATICW, nullptr, kHidden, 120, 7, 60, 30},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | kDefault, 190, 7, 50, 14},
    {IDCANCEL, WC_BUTTONW, kCancel, WS_VISIBLE | kPush, 190, 24, 50, 14},
};

// Punch.
const W32_DIALOG_ITEM kPunchItems[] = {
    {2791, WC_BUTTONW, u"ﾊﾟﾝﾁ穴数", WS_VISIBLE | kGroup, 7, 7, 110, 42},
    {2792, WC_BUTTONW, u"2穴(&W)", WS_VISIBLE | kFirstRadio, 14, 20, 90, 10},
    {2793, WC_BUTTONW, u"3穴(&T)", WS_VISIBLE | kRadio, 14, 33, 90, 10},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | kDefault, 124, 7, 50, 14},
    {IDCANCEL, WC_BUTTONW, kCancel, WS_VISIBLE | kPush, 124, 24, 50, 14},
};

// Image shift.
const W32_DIALOG_ITEM kImageShiftItems[] = {
    {2350, WC_BUTTONW, u"ﾄﾞﾗｲﾊﾞの設定値を使用する(&D)", WS_VISIBLE | kFirstRadio, 7, 7, 150, 10},
    {2351, WC_BUTTONW, u"本体の設定値を使用する(&C)", WS_VISIBLE | kRadio, 7, 20, 150, 10},
    {2352, WC_BUTTONW, u"ｵﾓﾃ面", WS_VISIBLE | kGroup, 7, 34, 150, 100},
    {2321, WC_BUTTONW, u"左ｼﾌﾄ(&E)", WS_VISIBLE | kFirstRadio, 14, 46, 60, 10},
    {2322, WC_BUTTONW, u"右ｼﾌﾄ(&F)", WS_VISIBLE | kRadio, 80, 46, 60, 10},
    {2323, WC_EDITW, nullptr, WS_VISIBLE | kEdit | WS_GROUP, 14, 58, 40, 12},
    {2324, UPDOWN_CLASSW, nullptr, WS_VISIBLE | kSpin, 54, 58, 10, 12},
    {2343, WC_STATICW, u"(0-2500)", WS_VISIBLE | SS_LEFT, 70, 60, 50, 8},
    {2325, WC_BUTTONW, u"上ｼﾌﾄ(&G)", WS_VISIBLE | kFirstRadio, 14, 74, 60, 10},
    {2326, WC_BUTTONW, u"下ｼﾌﾄ(&H)", WS_VISIBLE | kRadio, 80, 74, 60, 10},
    {2327, WC_EDITW, nullptr, WS_VISIBLE | kEdit | WS_GROUP, 14, 86, 40, 12},
    {2328, UPDOWN_CLASSW, nullptr, WS_VISIBLE | kSpin, 54, 86, 10, 12},
    {2344, WC_STATICW, u"(0-2500)", WS_VISIBLE | SS_LEFT, 70, 88, 50, 8},
    {2329, WC_STATICW, u"ﾍﾟｰｼﾞ間隔(&I)", WS_VISIBLE | SS_LEFT, 14, 104, 50, 8},
    {2330, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 64, 102, 40, 12},
    {2331, UPDOWN_CLASSW, nullptr, WS_VISIBLE | kSpin, 104, 102, 10, 12},
    {2347, WC_STATICW, u"(0-2500)", WS_VISIBLE | SS_LEFT, 110, 104, 40, 8},
    {2353, WC_BUTTONW, u"ｳﾗ面", WS_VISIBLE | kGroup, 164, 34, 150, 100},
    {2332, WC_BUTTONW, u"左ｼﾌﾄ(&J)", WS_VISIBLE | kFirstRadio, 171, 46, 60, 10},
    {2333, WC_BUTTONW, u"右ｼﾌﾄ(&K)", WS_VISIBLE | kRadio, 237, 46, 60, 10},
    {2334, WC_EDITW, nullptr, WS_VISIBLE | kEdit | WS_GROUP, 171, 58, 40, 12},
    {2335, UPDOWN_CLASSW, nullptr, WS_VISIBLE | kSpin, 211, 58, 10, 12},
    {2345, WC_STATICW, u"(0-2500)", WS_VISIBLE | SS_LEFT, 227, 60, 50, 8},
    {2336, WC_BUTTONW, u"上ｼﾌﾄ(&L)", WS_VISIBLE | kFirstRadio, 171, 74, 60, 10},
    {2337, WC_BUTTONW, u"下ｼﾌﾄ(&M)", WS_VISIBLE | kRadio, 237, 74, 60, 10},
    {2338, WC_EDITW, nullptr, WS_VISIBLE | kEdit | WS_GROUP, 171, 86, 40, 12},
    {2339, UPDOWN_CLASSW, nullptr, WS_VISIBLE | kSpin, 211, 86, 10, 12},
    {2346, WC_STATICW, u"(0-2500)", WS_VISIBLE | SS_LEFT, 227, 88, 50, 8},
    {2340, WC_STATICW, u"ﾍﾟｰｼﾞ間隔(&N)", WS_VISIBLE | SS_LEFT, 171, 104, 50, 8},
    {2341, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 221, 102, 40, 12},
    {2342, UPDOWN_CLASSW, nullptr, WS_VISIBLE | kSpin, 261, 102, 10, 12},
    {2348, WC_STATICW, u"(0-2500)", WS_VISIBLE | SS_LEFT, 267, 104, 40, 8},
    {2354, WC_BUTTONW, u"ｳﾗ面を自動設定(&O)", WS_VISIBLE | kCheck | WS_GROUP, 164, 138, 150, 10},
    {2349, WC_STATICW, u"※ 設定値は 0.1mm 単位。", WS_VISIBLE | SS_LEFT, 7, 140, 150, 8},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | kDefault, 320, 7, 50, 14},
    {IDCANCEL, WC_BUTTONW, kCancel, WS_VISIBLE | kPush, 320, 24, 50, 14},
};

// Print position.
const W32_DIALOG_ITEM kPrintPositionItems[] = {
    {2356, WC_BUTTONW, u"ﾜｲﾄﾞ紙/不定形ｻｲｽﾞ 印刷位置", WS_VISIBLE | kGroup, 7, 7, 160, 56},
    {2357, WC_BUTTONW, u"先端(&F)", WS_VISIBLE | kFirstRadio, 14, 20, 60, 10},
    {2358, WC_BUTTONW, u"中央(&C)", WS_VISIBLE | kRadio, 14, 33, 60, 10},
    {2359, WC_BUTTONW, u"後端(&E)", WS_VISIBLE | kRadio, 14, 46, 60, 10},
    {2360, WC_STATICW, nullptr, kHidden, 80, 18, 60, 30},
    {2361, WC_STATICW, u"用紙送り方向", WS_VISIBLE | SS_LEFT, 80, 50, 60, 8},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | kDefault, 174, 7, 50, 14},
    {IDCANCEL, WC_BUTTONW, kCancel, WS_VISIBLE | kPush, 174, 24, 50, 14},
};

// User paper sizes.
const W32_DIALOG_ITEM kUserPaperItems[] = {
    {2202, WC_STATICW, u"不定形ｻｲｽﾞ一覧(&S)", WS_VISIBLE | SS_LEFT, 7, 9, 70, 8},
    {2201, WC_COMBOBOXW, nullptr, WS_VISIBLE | kList, 80, 7, 150, 80},
    {2214, WC_STATICW, u"不定形名称(&N)", WS_VISIBLE | SS_LEFT, 7, 27, 70, 8},
    {2215, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 80, 25, 100, 12},
    {2203, WC_BUTTONW, u"ｻｲｽﾞ設定", WS_VISIBLE | kGroup, 7, 44, 170, 50},
    {2206, WC_STATICW, u"幅(&W)", WS_VISIBLE | SS_LEFT, 14, 58, 30, 8},
    {2204, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 46, 56, 50, 12},
    {2205, UPDOWN_CLASSW, nullptr, WS_VISIBLE | kPlainSpin, 96, 56, 10, 12},
    {2211, WC_STATICW, nullptr, kHidden, 108, 58, 66, 8},
    {2209, WC_STATICW, u"長さ(&L)", WS_VISIBLE | SS_LEFT, 14, 76, 30, 8},
    {2207, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 46, 74, 50, 12},
    {2208, UPDOWN_CLASSW, nullptr, WS_VISIBLE | kPlainSpin, 96, 74, 10, 12},
    {2210, WC_STATICW, nullptr, kHidden, 108, 76, 66, 8},
    {2217, WC_BUTTONW, u"単位", WS_VISIBLE | kGroup, 184, 44, 60, 50},
    {2218, WC_BUTTONW, u"mm(&M)", WS_VISIBLE | kFirstRadio, 190, 58, 50, 10},
    {2219, WC_BUTTONW, u"inch(&I)", WS_VISIBLE | kRadio, 190, 74, 50, 10},
    {2212, WC_STATICW, nullptr, kHidden, 7, 100, 237, 10},
    {2213, WC_STATICW, nullptr, kHidden, 250, 44, 60, 50},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | kDefault | WS_GROUP, 250, 7, 50, 14},
    {IDCANCEL, WC_BUTTONW, kCancel, WS_VISIBLE | kPush, 250, 24, 50, 14},
};

// Timer print.
const W32_DIALOG_ITEM kTimerItems[] = {
    {2771, WC_STATICW, u"印刷開始時刻(&T)", WS_VISIBLE | SS_LEFT, 7, 9, 60, 8},
    {2772, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 70, 7, 22, 12},
    {2773, UPDOWN_CLASSW, nullptr, WS_VISIBLE | kSpin, 92, 7, 10, 12},
    {2774, WC_STATICW, u"：", WS_VISIBLE | SS_LEFT, 103, 9, 8, 8},
    {2775, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 112, 7, 22, 12},
    {2776, UPDOWN_CLASSW, nullptr, WS_VISIBLE | kSpin, 134, 7, 10, 12},
    {2778, WC_BUTTONW, u"現在時刻", WS_VISIBLE | kGroup, 7, 26, 140, 40},
    {2779, WC_STATICW, u"00:00", WS_VISIBLE | SS_LEFT, 14, 40, 40, 8},
    {2777, WC_BUTTONW, u"現在時刻を反映(&C)", WS_VISIBLE | kPush, 60, 38, 80, 14},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | kDefault, 154, 7, 50, 14},
    {IDCANCEL, WC_BUTTONW, kCancel, WS_VISIBLE | kPush, 154, 24, 50, 14},
};

// Network address.
const W32_DIALOG_ITEM kAddressItems[] = {
    {1811, WC_STATICW, u"IPｱﾄﾞﾚｽ(&I)", WS_VISIBLE | SS_LEFT, 7, 9, 50, 8},
    {1812, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 60, 7, 20, 12},
    {1816, WC_STATICW, u".", WS_VISIBLE | SS_LEFT, 81, 9, 4, 8},
    {1813, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 86, 7, 20, 12},
    {1817, WC_STATICW, u".", WS_VISIBLE | SS_LEFT, 107, 9, 4, 8},
    {1814, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 112, 7, 20, 12},
    {1818, WC_STATICW, u".", WS_VISIBLE | SS_LEFT, 133, 9, 4, 8},
    {1815, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 138, 7, 20, 12},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | kDefault, 166, 7, 50, 14},
    {IDCANCEL, WC_BUTTONW, kCancel, WS_VISIBLE | kPush, 166, 24, 50, 14},
};

const W32_DIALOG_TEMPLATE kGutter = Dialog(u"とじしろ設定", 257, 124, kGutterItems);
const W32_DIALOG_TEMPLATE kBooklet = Dialog(u"小冊子設定", 271, 74, kBookletItems);
const W32_DIALOG_TEMPLATE kOhp = Dialog(u"OHP合紙設定", 247, 60, kOhpItems);
const W32_DIALOG_TEMPLATE kPunch = Dialog(u"ﾊﾟﾝﾁ設定", 181, 56, kPunchItems);
const W32_DIALOG_TEMPLATE kImageShift = Dialog(u"ｲﾒｰｼﾞｼﾌﾄ設定", 377, 155, kImageShiftItems);
const W32_DIALOG_TEMPLATE kPrintPosition = Dialog(u"印刷位置設定", 231, 70, kPrintPositionItems);
const W32_DIALOG_TEMPLATE kUserPaper = Dialog(u"不定形ｻｲｽﾞ設定", 317, 117, kUserPaperItems);
const W32_DIALOG_TEMPLATE kTimer = Dialog(u"ﾀｲﾏｰ設定", 211, 73, kTimerItems);
const W32_DIALOG_TEMPLATE kAddress = Dialog(u"IPｱﾄﾞﾚｽ設定", 223, 45, kAddressItems);

const W32_RESOURCE_ITEM kResources[] = {
    {RT_DIALOG, kGutterDialog, &kGutter, 0},          {RT_DIALOG, kBookletDialog, &kBooklet, 0},
    {RT_DIALOG, kOhpInterleaveDialog, &kOhp, 0},      {RT_DIALOG, kPunchDialog, &kPunch, 0},
    {RT_DIALOG, kImageShiftDialog, &kImageShift, 0},  {RT_DIALOG, kPrintPositionDialog, &kPrintPosition, 0},
    {RT_DIALOG, kUserPaperDialog, &kUserPaper, 0},    {RT_DIALOG, kTimerPrintDialog, &kTimer, 0},
    {RT_DIALOG, kNetworkAddressDialog, &kAddress, 0},
};

const W32_RESOURCE_TABLE kTable = {
    nullptr, 0,       nullptr, 0,          nullptr,
    0,       nullptr, 0,       kResources, sizeof(kResources) / sizeof(kResources[0]),
    nullptr, nullptr};

const bool g_registered = W32RegisterModuleResources(&g_registered, &kTable);

} // namespace

void UseDetailDialogTemplates() {}
