// The shared dialog helpers of the pages and dialogs.
#include "ui/pages/dialog_helpers.h"

#include <w32/comctl.h>
#include <w32/window_tree.h>

#include "settings/driver_services.h"
#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "settings/ui_context.h"
#include "ui/constraints/resolution.h"
#include "ui/pages/pages.h"

namespace {

// The help file beside the driver, after the system directory.
constexpr WCHAR kHelpFileChm[] = u"\\spool\\drivers\\w32x86\\3\\V586QBHZ.chm";
// ShowHelp picks this file before NT 6 and the .chm from NT 6 on. Both strings go through
// FillHelpPath, so each starts with a backslash to follow the system directory.
constexpr WCHAR kHelpFileHlp[] = u"\\spool\\drivers\\w32x86\\3\\V586QBHZ.hlp";

// The notices of settings not saved and of memory run out.
constexpr UINT kSettingsNotSavedText = 25701;
constexpr UINT kSettingsNotSavedCaption = 21102;
constexpr UINT kNotEnoughMemoryText = 25702;
constexpr UINT kNotEnoughMemoryCaption = 21103;

// Contexts of the shared rows.
constexpr DWORD kHelpPreview = 901;
constexpr DWORD kHelpRestoreDefaults = 903;
constexpr DWORD kHelpSettingsButton = 5000;
constexpr DWORD kHelpButton = 904; // the Help buttons of the dialogs

// The path buffer must hold MAX_PATH characters. An empty path is the failure signal, which
// ShowHelp tests before opening anything.
void FillHelpPath(LPWSTR path, LPCWSTR file) {
    UINT n = GetSystemDirectoryW(path, MAX_PATH);
    // GetSystemDirectoryW returns the length without the terminator, 0 on failure, or a size
    // beyond the buffer when it is too small; the sum test catches the last case as well. With a
    // directory of 19 characters and a file part of 36, the sum is 55; the largest accepted sum is
    // 259, which leaves room for the terminator.
    if (n == 0 || n + lstrlenW(file) >= MAX_PATH) {
        path[0] = 0;
        return;
    }
    lstrcatW(path, file);
}

} // namespace

// clang-format off
const DWORD g_helpIdTable[] = {
    // Setup page.
    105, 1, 106, 1, 107, 1, 108, 1,
    110, 2, 111, 2,
    113, 3, 114, 3,
    115, 4, 116, 4, 117, 4, 118, 4,
    119, 5, 120, 5,
    121, 6, 122, 6,
    123, 7,
    124, 8, 125, 8,
    126, 9, 127, 9, 128, 9, 129, 9,
    134, 10, 135, 10, 159, 10, 160, 10,
    130, 11, 131, 11,
    132, 12, 133, 12,
    101, 14, 102, 14, 103, 14, 104, 14,
    138, 15, 139, 15,
    142, 17,
    143, 18,
    145, 19,
    144, 23,
    157, 30,
    155, 32, 156, 32,
    151, kHelpRestoreDefaults,
    146, 17, 147, 18, 158, 30,
    // Cover page.
    201, 101, 202, 101, 203, 101, 204, 101,
    205, 102, 206, 102, 207, 102, 208, 102,
    227, 103, 209, 103, 210, 103,
    237, kHelpRestoreDefaults,
    // Form page.
    401, 301, 402, 301, 403, 301, 414, 301,
    405, 302,
    404, 303,
    406, 304,
    407, 305, 417, 305,
    409, 306, 410, 306,
    411, 307,
    412, 308,
    // Font page.
    701, 701,
    702, 702, 703, 702, 704, 702, 705, 702,
    706, 703, 707, 703, 708, 703, 710, 703, 709, 703,
    711, kHelpRestoreDefaults,
    // User ID and password dialogs.
    1805, 20, 1806, 20, 1809, 20,
    1801, 21, 1802, 21, 1808, 21,
    1807, 22,
    // Device options page.
    801, 801, 802, 801,
    803, 802, 804, 802,
    805, 808, 806, 808,
    807, 811, 808, 811,
    816, 810,
    815, kHelpRestoreDefaults,
    // Recall details dialog.
    2542, 5061, 2543, 5062, 2544, 5063, 2545, 5064, 2546, 5065,
    2548, 5066, 2549, 5067, 2550, 5068, 2547, 5069,
    // Detail dialogs: user paper sizes, OHP interleaf, binding margin, booklet.
    2201, 24, 2202, 24, 2214, 25, 2215, 25, 2212, 27,
    2203, 26, 2204, 26, 2205, 26, 2206, 26, 2207, 26, 2208, 26, 2209, 26,
    2210, 26, 2211, 26, 2213, 26, 2217, 26, 2218, 26, 2219, 26,
    2021, 28, 2022, 28, 2025, 28, 2023, 29, 2024, 29,
    2301, 36, 2302, 36, 2303, 33, 2304, 33,
    2305, 34, 2306, 34, 2307, 34, 2308, 34,
    2309, 35, 2310, 35, 2311, 35, 2312, 35, 2315, 37,
    2761, 38, 2762, 38, 2763, 38, 2764, 38, 2765, 38, 2766, 38,
    // Watermark page.
    501, 401, 502, 402, 503, 403, 509, 404, 504, 404, 505, 404, 506, 405, 510, 406, 507, 406,
    // Image page.
    619, 601, 618, 602, 601, 602, 602, 607, 637, 611, 638, 611, 639, 611,
    603, 603, 604, 603, 620, 604, 606, 604, 607, 604,
    621, 606, 609, 606, 610, 606, 608, 606, 640, 612,
    622, 608, 611, 608, 612, 608, 615, kHelpRestoreDefaults,
    // Watermark editor.
    1103, 501, 1104, 502, 1105, 503, 1101, 504, 1106, 504, 1107, 505, 1108, 505, 1109, 506, 1110, 506,
    1111, 507, 1114, 507, 1115, 507, 1116, 507,
    1117, 508, 1118, 508, 1119, 508, 1120, 508, 1121, 508, 1122, 508, 1123, 508,
    1125, 509, 1139, 509, 1126, 510, 1127, 510, 1128, 510, 1129, 510, 1131, 511, 1130, 512, 1132, 513,
    1133, 514, 1134, 514, 1135, 514, 1136, 514, 1137, 514, 1140, 515,
    // Fax cover-sheet dialog.
    1200, 1101, 1210, 1101,
    1287, 1102, 1288, 1102, 1289, 1102,
    1211, 1103, 1212, 1103, 1213, 1103, 1214, 1103,
    1234, 1106,
    1216, 1107, 1217, 1107, 1218, 1107, 1219, 1107, 1220, 1107, 1221, 1107,
    1230, 1108,
    1222, 1109,
    1201, 1110, 1223, 1110, 1249, 1110, 1250, 1110,
    1202, 1111, 1251, 1111,
    1226, 1112, 1252, 1112,
    1231, 1113,
    1245, 1114, 1253, 1114,
    1224, 1115,
    1203, 1116, 1254, 1116,
    1233, 1117,
    1204, 1118, 1225, 1118, 1227, 1118, 1280, 1118,
    1205, 1119, 1206, 1119, 1228, 1119, 1229, 1119, 1247, 1119, 1248, 1119, 1255, 1119, 1256, 1119,
    1232, 1132,
    1301, 1133, 1302, 1133,
    // Fax sender and destination dialogs.
    1239, 1126, 1281, 1126, 1240, 1127, 1282, 1127, 1243, 1128, 1283, 1128,
    1241, 1129, 1284, 1129, 1242, 1130, 1285, 1130, 1244, 1131, 1286, 1131,
    1290, 1120, 1291, 1120, 1292, 1120,
    1297, 1121, 1298, 1121, 1299, 1122, 1207, 1122,
    1293, 1123, 1294, 1123, 1295, 1124, 1296, 1124,
    1208, 1125,
    // Fax details dialog.
    1821, 1015, 1822, 1016, 1831, 1017, 1832, 1017,
    1823, 1018, 1824, 1018, 1825, 1018, 1826, 1018, 1827, 1018, 1828, 1018,
    1830, 1019,
    929, 1020, 930, 1020, 931, 1021, 932, 1021,
    // Fax page.
    901, 1001, 902, 1001, 903, 1001, 2370, 1001, 2371, 1001,
    904, 1002, 905, 1002, 906, 1002,
    907, 1003,
    909, 1004, 910, 1004, 933, 1004,
    911, 1005, 913, 1005, 914, 1005,
    915, 1006, 916, 1006,
    917, 1007,
    918, 1008,
    928, 1009,
    919, 1010,
    920, 1011, 923, 1011,
    921, 1012, 925, 1012,
    924, 1013,
    926, 1014, 927, 1014,
    // Box save dialog.
    2002, 40, 2003, 40,
    // Settings library: save, recall and organise dialogs.
    2502, 5001, 2503, 5001, 2512, 5001, 2513, 5001,
    2504, 5002, 2505, 5002, 2506, 5003, 2507, 5003,
    2508, 5004, 2509, 5004, 2510, 5004,
    2511, 5007, 2700, 5007, 2701, 5007, 2501, kHelpButton,
    2522, 5021, 2523, 5021, 2536, 5021, 2537, 5021,
    2524, 5022, 2525, 5022, 2526, 5023, 2527, 5023, 2528, 5024, 2529, 5024,
    2535, 5025,
    2531, 5027, 2702, 5027, 2703, 5027, 2521, kHelpButton,
    2562, 5041, 2563, 5041, 2573, 5041, 2574, 5041,
    2564, 5042, 2565, 5042, 2566, 5043, 2567, 5043,
    2572, 5044, 2569, 5045, 2570, 5045, 2571, 5046,
    2568, 5047, 2704, 5047, 2705, 5047, 2575, 5049, 2561, kHelpButton,
    // Inserted-sheet dialogs: cover insert, insert sheet, list rename, tab text, index paper.
    2801, 111, 2802, 111, 2803, 112, 2804, 112, 2805, 112,
    2402, 122, 2403, 122, 393, 122,
    2404, 123, 2405, 123, 2406, 124, 2407, 124,
    2408, 127, 2409, 127, 2411, 128, 2412, 129, 2413, 129, 2414, 130, 2415, 130, 2416, 131,
    2417, 147, 2418, 148, 2419, kHelpButton,
    2432, 125, 2433, 125, 2434, 126, 2435, 126, 2436, kHelpButton,
    2452, 132, 2453, 132, 2454, 133, 2455, 133, 2457, 134, 2458, 134, 2459, 135, 2460, 135,
    2461, 136, 2462, 136, 2463, 136, 2464, 137, 2466, 148, 2465, kHelpButton,
    2723, 139, 2724, 139, 2725, 140, 2726, 140,
    2728, 141, 2729, 141, 2730, 141, 2744, 141, 2748, 141,
    2731, 142, 2732, 142, 2733, 142, 2745, 142, 2749, 142,
    2734, 143, 2735, 143, 2736, 143, 2746, 143, 2750, 143,
    2737, 144, 2738, 144, 2739, 144, 2747, 144, 2751, 144,
    2741, 145, 2743, 146, 2752, kHelpButton,
    // Shared rows: the preview area and the settings buttons of the pages.
    163, kHelpPreview, 164, kHelpPreview, 165, kHelpPreview,
    166, kHelpPreview, 167, kHelpPreview, 168, kHelpPreview,
    170, kHelpSettingsButton, 256, kHelpSettingsButton, 347, kHelpSettingsButton,
    416, kHelpSettingsButton, 512, kHelpSettingsButton, 648, kHelpSettingsButton,
    0, 0,
};
// clang-format on
const int g_helpIdPairCount = int(sizeof(g_helpIdTable) / sizeof(g_helpIdTable[0]) / 2) - 1;

// The block comes zeroed (GHND) and stays locked for its whole life, so its pointer can be kept in
// the dialog's DWL_USER slot. FreeDialogBlock ends that life.
void* AllocDialogBlock(HWND window, DWORD size) {
    HGLOBAL handle = GlobalAlloc(GHND, size);
    if (!handle) return nullptr;
    void* block = GlobalLock(handle);
    if (!block) {
        GlobalFree(handle);
        return nullptr;
    }
    SetWindowLongW(window, DWL_USER, LONG(reinterpret_cast<LONG_PTR>(block)));
    return block;
}

// Null means the window holds no block, either because none was stored or because FreeDialogBlock
// has cleared the slot.
void* GetDialogBlock(HWND window) {
    return reinterpret_cast<void*>(LONG_PTR(GetWindowLongW(window, DWL_USER)));
}

// The template id is written only once the block exists, so a page whose allocation failed does
// not carry the tag that GetPageBlock and LaterPageApplies look for.
void* AllocPageBlock(HWND page, DWORD size, WORD templateId) {
    void* block = AllocDialogBlock(page, size);
    if (block != nullptr) SetWindowLongW(page, GWL_USERDATA, templateId);
    return block;
}

// The tag check keeps one page's block from being read with another page's layout. FreeDialogBlock
// leaves the tag in place, but the block slot is then 0, so the answer is still null.
void* GetPageBlock(HWND page, WORD templateId) {
    if (page == nullptr || GetWindowLongW(page, GWL_USERDATA) != LONG(templateId)) return nullptr;
    return GetDialogBlock(page);
}

namespace {
// Counts the PageMessageScope objects alive on this thread, so that the destructor can tell a
// nested scope from the outermost one.
thread_local int g_pageMessageDepth = 0;
} // namespace

// Remembers the page id in force before this message, then makes this page the current one for as
// long as the scope lives.
PageMessageScope::PageMessageScope(UI_CONTEXT* context, WORD pageId)
    : context_(context), outer_(context != nullptr ? context->wSubDialogId : 0) {
    ++g_pageMessageDepth;
    if (context_ != nullptr) context_->wSubDialogId = static_cast<SHORT>(pageId);
}

// Only a nested scope puts the former id back. If page A's message leads to one for page B, the
// end of B's scope lowers the depth from 2 to 1 and restores A; the end of A's scope reaches 0 and
// leaves A in the context. The decrement therefore has to come before the test.
PageMessageScope::~PageMessageScope() {
    --g_pageMessageDepth;
    if (g_pageMessageDepth > 0 && context_ != nullptr) context_->wSubDialogId = outer_;
}

// True tells the caller to stop before it touches the block. OK and Cancel still end the dialog,
// with the button's id as result, so a dialog without its block can be closed.
bool DialogBlockMissing(HWND dialog, const void* block, WORD control) {
    if (block != nullptr) return false;
    if (control == IDOK || control == IDCANCEL) EndDialog(dialog, control);
    return true;
}

void FreeDialogBlock(HWND window) {
    void* block = GetDialogBlock(window);
    if (!block) return;
    // The slot is cleared before the memory goes, so a message arriving later finds null instead
    // of a freed block, and a second call does nothing.
    SetWindowLongW(window, DWL_USER, 0);
    FreeLockedBlock(block);
}

// The capacity counts the terminator, and the buffer must already be a terminated string. With
// capacity 8 and "abcde" in the buffer, appending "xyz" stops at length 7 and gives "abcdexy".
// Null text leaves the buffer untouched.
void AppendFitting(LPWSTR buffer, int capacity, LPCWSTR text) {
    if (text == nullptr) return;
    int length = lstrlenW(buffer);
    for (int i = 0; text[i] != 0 && length < capacity - 1; ++i)
        buffer[length++] = text[i];
    buffer[length] = 0;
}

// Takes the lParam of a page's WM_INITDIALOG. The sheet page's own lParam is the address of a
// context pointer, not the context itself, hence the extra dereference; the pointer found there
// may be null too.
UI_CONTEXT* SheetPageContext(LPARAM initParam) {
    const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEW*>(initParam);
    if (sheetPage == nullptr || sheetPage->lParam == 0) return nullptr;
    return *reinterpret_cast<UI_CONTEXT* const*>(sheetPage->lParam);
}

// EndDialog only marks the dialog for closing, so messages can still arrive afterwards; with the
// block freed first, they get null from GetDialogBlock.
void EndBlockDialog(HWND dialog, INT_PTR result) {
    FreeDialogBlock(dialog);
    EndDialog(dialog, result);
}

// The notice comes first because it needs the dialog as its owner; the caller of the dialog then
// sees an ordinary Cancel.
void EndDialogWithoutMemory(HWND dialog) {
    ShowNotEnoughMemory(dialog);
    EndDialog(dialog, IDCANCEL);
}

// Gives 0 for a failed query and for each version not listed here, so 0 means "none of these" and
// not "older". NT 6 and later also give 0; IsWindowsNT6OrLater tells those apart.
DWORD GetOsClass() {
    OSVERSIONINFOW info{};
    // GetVersionExW fails unless the size is set first: five DWORDs (20 bytes) and 128 wide
    // characters (256 bytes) make 276.
    info.dwOSVersionInfoSize = sizeof info; // 276
    if (!GetVersionExW(&info)) return 0;
    // Platform 1 is the Windows 95 line. Minor version 0 is Windows 95 and 10 is Windows 98;
    // Windows Me, 4.90, gets 0.
    if (info.dwPlatformId == 1 && info.dwMajorVersion == 4) {
        if (info.dwMinorVersion == 0) return kOsWindows95;
        if (info.dwMinorVersion == 10) return kOsWindows98;
        return 0;
    }
    // Platform 2 is the NT line. Version 5.2 matches none of the tests and falls through to 0.
    if (info.dwPlatformId == 2) {
        if (info.dwMajorVersion == 4) return kOsWindowsNT4;
        if (info.dwMajorVersion == 5 && info.dwMinorVersion == 0) return kOsWindows2000;
        if (info.dwMajorVersion == 5 && info.dwMinorVersion == 1) return kOsWindowsXP;
    }
    return 0;
}

// A failed query counts as an earlier system, which sends ShowHelp to the WinHelp file.
BOOL IsWindowsNT6OrLater() {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    return GetVersionExW(&info) && info.dwPlatformId == 2 && info.dwMajorVersion >= 6;
}

namespace {

// The context whose sheet result went out with its blocks' save (the save
// sets it, AnswerPageApplied takes it).
thread_local const UI_CONTEXT* t_reportedWithSave = nullptr;

// The sheet's result stored with the blocks: a result the sheet cannot keep
// (its fax destinations could not be written; the person is told) puts the
// blocks back, so that a Cancel then leaves everything as it was.
int ReportWithBlocks(UI_CONTEXT* context) {
    // Cleared first, so that a refusal read below belongs to this report and not to an earlier
    // attempt.
    context->wSheetStoreRefused = 0;
    ReportSheetResultOk(context);
    // The mark is set for a refused result too; this is how the saving function tells a refusal
    // from a save that failed for another reason.
    t_reportedWithSave = context;
    return context->wSheetStoreRefused ? 0 : 1;
}

} // namespace

// Answers 1 when the page may go on to AnswerPageApplied and 0 when the save failed. A context
// without a printer name has nothing saved and still gets 1; another mode or a null context gets
// 0.
int SaveSettingBlocksOnApply(UI_CONTEXT* context, int mode) {
    if (mode != kSaveBlocksOnApply || !context) return 0;
    if (!context->lpShortPrinterName || !context->lpShortPrinterName[0]) return 1;
    t_reportedWithSave = nullptr;
    // The function pointer as second argument selects the other overload, which saves the blocks
    // and calls ReportWithBlocks along the way.
    if (SaveSettingBlocksOnApply(context, ReportWithBlocks) == 1) return 1;
    // A refused result was told already: the page answers it through
    // AnswerPageApplied, which keeps the sheet open.
    return t_reportedWithSave == context && context->wSheetStoreRefused ? 1 : 0;
}

// Tells whether a page further along in the sheet still has its own apply to do. The save and the
// sheet's result are left to the last such page, so they happen once for the whole sheet.
bool LaterPageApplies(HWND page) {
    HWND sheet = GetParent(page);
    if (sheet == nullptr) return false;
    const LRESULT own = SendMessageW(sheet, PSM_HWNDTOINDEX, WPARAM(page), 0);
    // A page the sheet does not know counts as the last one, so its changes are saved at once
    // rather than left to a page that may not come.
    if (own < 0) return false;
    // The pages keep their template id in GWL_USERDATA while they hold their
    // block (AllocPageBlock).
    constexpr WORD kApplying[] = {kSetupPageTemplate,     kCoverPageTemplate, kFormPageTemplate,
                                  kWatermarkPageTemplate, kImagePageTemplate, kFontPageTemplate,
                                  kFaxPageTemplate};
    constexpr WPARAM kMostPages = 32;
    for (WPARAM i = WPARAM(own) + 1; i < kMostPages; ++i) {
        HWND later = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_INDEXTOHWND, i, 0));
        // A page that was never opened has no window yet, and one without a block has nothing to
        // apply. Both are passed over without ending the search, since a page behind them may
        // still apply.
        if (later == nullptr || GetDialogBlock(later) == nullptr) continue;
        const LONG templateId = GetWindowLongW(later, GWL_USERDATA);
        for (WORD applying : kApplying)
            if (templateId == LONG(applying)) return true;
    }
    return false;
}

// With a later page still to apply, 1 is answered without saving anything. For example, if the
// setup and font pages are both open and font comes later, setup gets 1 here and font does the
// save.
int SaveSettingBlocksOnApply(HWND page, UI_CONTEXT* context) {
    if (LaterPageApplies(page)) return context != nullptr ? 1 : 0;
    return SaveSettingBlocksOnApply(context, kSaveBlocksOnApply);
}

void DetectDefaultsSheet(HWND page, UI_CONTEXT* context) {
    // On systems that IsWindowsNT5 turns down, the field keeps the value it had.
    if (!context || !IsWindowsNT5()) return;
    context->bPrintingDefaults = IsNotDefaultsSheet(page) ? 1 : 0;
}

// The path is the caller's work buffer of at least MAX_PATH characters and is overwritten with the
// help file's name. For WinHelpW the meaning of data follows from the command; HTML Help gets it
// as a context number.
void ShowHelp(HWND window, LPWSTR path, UINT command, ULONG_PTR data) {
    if (!path) return;
    if (IsWindowsNT6OrLater()) {
        FillHelpPath(path, kHelpFileChm);
        // F1 and the context menu show nothing with the HTML help file.
        if (command != HELP_CONTEXT || !path[0]) return;
        // The HTML Help control is bound at run time, so the driver still loads where the control
        // is absent; help then does not open.
        typedef HWND(WINAPI * HtmlHelpFn)(HWND, LPCWSTR, UINT, DWORD_PTR);
        HMODULE control = LoadLibraryW(u"HHCTRL.OCX");
        if (!control) return;
        if (auto fn = reinterpret_cast<HtmlHelpFn>(GetProcAddress(control, "HtmlHelpW")))
            fn(window, path, HH_HELP_CONTEXT, data);
        FreeLibrary(control);
        return;
    }
    FillHelpPath(path, kHelpFileHlp);
    if (path[0]) WinHelpW(window, path, command, data);
}

// PSM_CHANGED makes the sheet enable its Apply button. It must go to the page's parent, which is
// the sheet.
void NotifySheetChanged(HWND page) {
    SendMessageW(GetParent(page), PSM_CHANGED, WPARAM(page), 0);
}

void CheckControl(HWND window, WORD control, bool on) {
    CheckDlgButton(window, control, on ? BST_CHECKED : BST_UNCHECKED);
}

// CheckDlgButton does not clear the neighbouring button, so both are set here and exactly one ends
// up checked.
void CheckRadioPair(HWND window, WORD first, WORD second, bool secondOn) {
    CheckControl(window, first, !secondOn);
    CheckControl(window, second, secondOn);
}

void EnableControl(HWND window, WORD control, bool on) {
    // A control absent from the dialog is passed over, so one list of ids can serve templates that
    // lack some of them.
    if (HWND item = GetDlgItem(window, control)) EnableWindow(item, on ? TRUE : FALSE);
}

void EnableControls(HWND window, const WORD* ids, size_t count, bool on) {
    for (size_t i = 0; i < count; ++i)
        EnableControl(window, ids[i], on);
}

// Tests and clears in one step, so each pending bit is acted on once: mask 6 with bit 2 gives true
// and leaves 4, and a second call gives false. If bit holds several flags, one set flag is enough
// for true and all of them are cleared.
bool TakeBit(DWORD& mask, DWORD bit) {
    if ((mask & bit) == 0) return false;
    mask &= ~bit;
    return true;
}

// The sheet is marked as changed even when resolving ran out of memory, because the person's
// change to the control has been made.
void ResolveControlChange(HWND page, UI_CONTEXT* context, WORD control) {
    if (!ResolveAfterControlChange(page, context, control)) ShowNotEnoughMemory(page);
    NotifySheetChanged(page);
}

// Passes CPSUI_OK to the property sheet host through the callback kept in the context. Without a
// callback there is nobody to tell, and the call does nothing.
void ReportSheetResultOk(UI_CONTEXT* context) {
    if (context == nullptr) return;
    if (auto callback = reinterpret_cast<PFNCOMPROPSHEET>(context->pfnAddPropertyPage))
        callback(reinterpret_cast<HANDLE>(context->lAddPropertyPageData), CPSFUNC_SET_RESULT,
                 context->lAddPropertyPageResult, CPSUI_OK);
}

// The last step of a page's apply, after SaveSettingBlocksOnApply. The answer travels in
// DWL_MSGRESULT, which the dialog manager uses only because TRUE is returned. A page with later
// ones still to apply answers success without reporting.
INT_PTR AnswerPageApplied(HWND page, UI_CONTEXT* context) {
    if (!LaterPageApplies(page) && context != nullptr) {
        // If the save already sent the result, sending it again would report twice. If nothing was
        // saved, as with a context that has no printer name, the report is made here.
        if (t_reportedWithSave != context) {
            context->wSheetStoreRefused = 0;
            ReportSheetResultOk(context);
        }
        // The mark is taken back so that the next Apply reports anew.
        t_reportedWithSave = nullptr;
        // The sheet could not keep the result and told so: it stays open
        // with the changes for another try, answering as before.
        if (context->wSheetStoreRefused) {
            SetWindowLongW(page, DWL_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
            return TRUE;
        }
    }
    SetWindowLongW(page, DWL_MSGRESULT, PSNRET_NOERROR);
    return TRUE;
}

// Used when the save failed: after the notice, the sheet stays open on this page with the changes
// still in its controls.
INT_PTR AnswerPageNotSaved(HWND page) {
    ShowSettingsNotSaved(page);
    SetWindowLongW(page, DWL_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
    return TRUE;
}

namespace {

// A warning of two resource texts, under a use of the resource library of
// its own (the sheet's set-up tells before the sheet holds one).
void ShowWarning(HWND owner, UINT textId, UINT captionId) {
    // The library is held until the message box has closed, because both texts are fetched from it
    // while this use is open.
    LoadResLibrary();
    MessageBoxW(owner, GetResString(textId), GetResString(captionId), MB_OK | MB_ICONWARNING);
    FreeResLibrary();
}

} // namespace

void ShowSettingsNotSaved(HWND owner) {
    ShowWarning(owner, kSettingsNotSavedText, kSettingsNotSavedCaption);
}

void ShowNotEnoughMemory(HWND owner) {
    ShowWarning(owner, kNotEnoughMemoryText, kNotEnoughMemoryCaption);
}

// The shortfall count is the one the caller took before fetching the texts. If it has moved since,
// a text may be incomplete, so the question is not put and IDNO is returned. That can happen with
// a style that has no No button, so callers must handle IDNO in each case.
int AskQuestion(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style, DWORD shortfalls) {
    if (GetResStringShortfalls() != shortfalls) {
        ShowNotEnoughMemory(owner);
        return IDNO;
    }
    return MessageBoxW(owner, text, caption, style);
}

void DisableDeadPage(HWND page, UI_CONTEXT* context) {
    // The bit is added to those already set, so other unread marks survive.
    if (context != nullptr) context->lStoreUnread |= kUnreadPage;
    // Walks the page's direct children in sibling order; the page window itself stays enabled.
    for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        EnableWindow(child, FALSE);
    ShowNotEnoughMemory(page);
}

// Matches by text because the combo box may hold fewer rows than the list, so its position is no
// row index. The result counts all rows, the first of equal names wins, and 0xFFFF stands for no
// selection or no match.
WORD FindComboSelectionInOptions(HWND combo, const OPTION_LIST* list) {
    if (!list) return 0xFFFF;
    LRESULT selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (selected == CB_ERR) return 0xFFFF;
    LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(selected), 0);
    // Names hold at most 64 characters: a longer text matches no row.
    if (length == CB_ERR || length > 64) return 0xFFFF;
    // CB_GETLBTEXT is not told the buffer's size, so the length test above is what keeps 64
    // characters and the terminator within these 65.
    WCHAR text[65] = {};
    SendMessageW(combo, CB_GETLBTEXT, WPARAM(selected), LPARAM(text));
    const OPTION_ITEM* rows = list->items;
    for (WORD i = 0; i < list->count; ++i)
        if (lstrcmpW(rows[i].name, text) == 0) return i;
    return 0xFFFF;
}

// Gives the position among the selectable rows only, as in a combo box filled with just those.
// With values 1, 2, 3 and the row of 2 not selectable, value 3 gives 1 here and 2 from
// RowIndexOfValue, while value 2 gives 0xFFFF here and 1 there.
WORD OptionIndexOfValue(const OPTION_LIST* list, SHORT value) {
    if (!list) return 0xFFFF;
    const OPTION_ITEM* rows = list->items;
    WORD position = 0;
    for (WORD i = 0; i < list->count; ++i) {
        if (rows[i].state != OPTION_STATE_SELECTABLE) continue;
        if (rows[i].value == value) return position;
        ++position;
    }
    return 0xFFFF;
}

// Counts each row whatever its state, so the result indexes list->items directly and must not be
// used as a combo box position.
WORD RowIndexOfValue(const OPTION_LIST* list, SHORT value) {
    if (!list) return 0xFFFF;
    const OPTION_ITEM* rows = list->items;
    for (WORD i = 0; i < list->count; ++i)
        if (rows[i].value == value) return i;
    return 0xFFFF;
}

void FocusAndSelectEdit(HWND window, HWND control) {
    SetFocus(control);
    // Selects up to the first 255 characters, so that typing replaces the rejected entry.
    SendMessageW(control, EM_SETSEL, 0, 255);
    // A message result of 1 takes effect only if the dialog procedure then returns TRUE.
    SetWindowLongW(window, DWL_MSGRESULT, 1);
}

// Converts in place. With the client area's origin at screen (100, 50), the rectangle 110, 60,
// 130, 90 becomes 10, 10, 30, 40.
void RectScreenToClient(HWND window, RECT* rect) {
    POINT topLeft{rect->left, rect->top};
    POINT bottomRight{rect->right, rect->bottom};
    ScreenToClient(window, &topLeft);
    ScreenToClient(window, &bottomRight);
    *rect = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

// Trims the longer side equally at both ends, so the centre stays put. At 100 by 60 the halves are
// 50 and 30, and left and right each move in by 20 to give 60 by 60. Halving drops an odd pixel,
// so 101 by 60 ends as 61 by 60.
void SquareAboutCentre(RECT* rect) {
    const LONG hw = (rect->right - rect->left) / 2, hh = (rect->bottom - rect->top) / 2;
    if (hh > hw) {
        rect->top += hh - hw;
        rect->bottom -= hh - hw;
    } else {
        rect->left += hw - hh;
        rect->right -= hw - hh;
    }
}

// Writes exactly count characters and no terminator; the caller must provide the room and end the
// string itself. A count of 0 writes nothing.
void FillNines(int count, LPWSTR text) {
    for (int i = 0; i < count; ++i)
        text[i] = u'9';
}
