// The device options page (template 800) of the printer's own sheet: the
// installed paper feed unit, output unit, hard disk and FAX unit, constrained
// like every setting, committed at apply and published to the directory
// service.
#include "settings/drv_devmode.h"
#include "settings/ui_context.h"
#include "ui/constraints/commit.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/resolution.h"
#include "ui/constraints/table_rules.h"
#include "ui/library/recall_details.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/device_options_page.h"
#include "ui/pages/page_help.h"
#include "ui/pages/pages.h"
#include "ui/pictures/pictures.h"

#include <cstddef>

namespace {

enum : WORD {
    kSourceUnit = 802,
    kOutputUnit = 804,
    kHardDisk = 806,
    kFaxUnit = 808,
    kPicture = 816,
    kGroup = 817,
    kNoticeButton = 848,
};
// The sum of the bits in kRefreshBits: 0x3F for 802 to 812, 0x3FF80 for 0x80 to 0x20000, 0x80000
// for 828 and 0x100000 for 844 and 845.
constexpr DWORD kRefreshAll = 0x1BFFBF;
constexpr int kHelpContext = 2010;
constexpr SHORT kNoHardDisk = 1;

// One device-option list: its control, its list in the context and its bit
// of the page's refresh mask; rows in the order of the refresh.
struct DEVICE_LIST {
    WORD control;
    // ListOf adds this offset to the context's address and reads the pointer there, so it must
    // name a member of type OPTION_LIST*; the compiler does not check that.
    size_t slot; // offset of the OPTION_LIST pointer in the UI_CONTEXT
    DWORD bit;
};
// Only 802 to 808 have a combo on the template. The other rows pass through the same refresh to
// have their options evaluated and an excluded value replaced. The row number is also the index
// into the block's values array, and the refresh follows the row order, not the order of the bits.
constexpr DEVICE_LIST kLists[] = {
    {802, offsetof(UI_CONTEXT, lpSourceUnit), 0x1},
    {804, offsetof(UI_CONTEXT, lpOutputUnit), 0x2},
    {806, offsetof(UI_CONTEXT, lpHardDisk), 0x4},
    {808, offsetof(UI_CONTEXT, lpFAXUnit), 0x8},
    {810, offsetof(UI_CONTEXT, lpMemory), 0x10},
    {812, offsetof(UI_CONTEXT, lpNetworkCard), 0x20},
    {820, offsetof(UI_CONTEXT, lpFinisher), 0x80},
    {822, offsetof(UI_CONTEXT, lpLargeCapacityTray), 0x100},
    {824, offsetof(UI_CONTEXT, lpCoverSheetTray), 0x200},
    {826, offsetof(UI_CONTEXT, lpTrimmer), 0x400},
    {828, offsetof(UI_CONTEXT, lpPunchKit), 0x80000},
    {830, offsetof(UI_CONTEXT, lpPunchZFold), 0x800},
    {832, offsetof(UI_CONTEXT, lpFoldUnit), 0x1000},
    {834, offsetof(UI_CONTEXT, lpEngine), 0x2000},
    {836, offsetof(UI_CONTEXT, lpTandem), 0x4000},
    {838, offsetof(UI_CONTEXT, lpCopierHardDisk), 0x8000},
    {840, offsetof(UI_CONTEXT, lpAutoDuplexUnit), 0x10000},
    {842, offsetof(UI_CONTEXT, lpSaddleUnit), 0x20000},
};
constexpr int kListCount = sizeof(kLists) / sizeof(kLists[0]);

// The DEVICE_REFRESH_BIT table: the lists' bits and the page-language
// radios' bit, ended by control 0.
struct DEVICE_REFRESH_BIT {
    WORD control;
    DWORD bit;
};
// Repeats the bits of kLists, so a list added there needs its row here too; otherwise
// DeviceOptionsMarkChanged would see 0 for its control and skip the refresh.
constexpr DEVICE_REFRESH_BIT kRefreshBits[] = {
    {802, 0x1},      {804, 0x2},      {806, 0x4},    {808, 0x8},    {810, 0x10},    {812, 0x20},
    {820, 0x80},     {822, 0x100},    {824, 0x200},  {826, 0x400},  {828, 0x80000}, {830, 0x800},
    {832, 0x1000},   {834, 0x2000},   {836, 0x4000}, {838, 0x8000}, {840, 0x10000}, {842, 0x20000},
    {844, 0x100000}, {845, 0x100000}, {0, 0},
};

// The page's block: the context, the rows' values of every list (one
// allocation) and the network address.
struct DEVICE_OPTIONS_BLOCK {
    UI_CONTEXT* context;
    // Each entry points into valueMemory at the start of its list's share, so none of them is
    // freed separately.
    SHORT* values[kListCount];
    HGLOBAL valueMemory;
    WCHAR networkAddress[16];
};

// The result may be null, as a context need not hold every list; callers test it before they use
// it.
OPTION_LIST* ListOf(UI_CONTEXT* context, const DEVICE_LIST& list) {
    return *reinterpret_cast<OPTION_LIST**>(reinterpret_cast<BYTE*>(context) + list.slot);
}

DWORD& RefreshMask(UI_CONTEXT* context) {
    return context->UpdateMask[kMaskDeviceOptionsPage];
}

DEVICE_OPTIONS_BLOCK* Block(HWND page) {
    return static_cast<DEVICE_OPTIONS_BLOCK*>(GetPageBlock(page, kDeviceOptionsPageTemplate));
}

} // namespace

// Walks the table to its closing control 0. An id without a row gives 0, which callers take as
// nothing to refresh.
DWORD GetDeviceRefreshBit(WORD control) {
    for (const DEVICE_REFRESH_BIT* row = kRefreshBits; row->control != 0; ++row)
        if (row->control == control) return row->bit;
    return 0;
}

// Two passes over the lists: the first adds up the row counts to size one allocation, the second
// deals it out. Lists of 3 and 2 rows, for instance, take five SHORTs, with the second list
// starting at offset 3. Returns null when either allocation fails.
void* CreateDeviceOptionsBlock(HWND page, UI_CONTEXT* context) {
    size_t rows = 0;
    for (const DEVICE_LIST& list : kLists)
        if (OPTION_LIST* options = ListOf(context, list)) rows += options->count;
    // At least one SHORT is requested, because a movable block of size 0 would be a discarded one
    // that cannot be locked.
    HGLOBAL memory = GlobalAlloc(GHND, (rows ? rows : 1) * sizeof(SHORT));
    if (!memory) return nullptr;
    auto* block = static_cast<DEVICE_OPTIONS_BLOCK*>(
        AllocPageBlock(page, sizeof(DEVICE_OPTIONS_BLOCK), kDeviceOptionsPageTemplate));
    // The row memory is not yet attached to any block here, so it has to be released on the spot.
    if (!block) {
        GlobalFree(memory);
        return nullptr;
    }
    block->context = context;
    block->valueMemory = memory;
    // The memory stays locked for the life of the page, since the block keeps raw pointers into
    // it; FreeDeviceOptionsBlock unlocks it.
    auto* values = static_cast<SHORT*>(GlobalLock(memory));
    for (int k = 0; k < kListCount; ++k) {
        block->values[k] = values;
        // A missing list takes no space, so its entry equals the start of the next one. The counts
        // must be the same as in the first pass, or the shares would run past the allocation.
        if (OPTION_LIST* options = ListOf(context, kLists[k])) values += options->count;
    }
    if (context->szNetworkAddress[0] != 0) lstrcpynW(block->networkAddress, context->szNetworkAddress, 16);
    return block;
}

void FreeDeviceOptionsBlock(HWND page) {
    DEVICE_OPTIONS_BLOCK* block = Block(page);
    // The row memory is released first, because its handle is kept in the block that
    // FreeDialogBlock gives up.
    if (block && block->valueMemory) {
        GlobalUnlock(block->valueMemory);
        GlobalFree(block->valueMemory);
    }
    FreeDialogBlock(page);
}

void FillDeviceOptionCombo(HWND page, WORD control, OPTION_LIST* list) {
    DEVICE_OPTIONS_BLOCK* block = Block(page);
    if (!block || !list) return;
    UI_CONTEXT* context = block->context;
    SHORT* values = nullptr;
    for (int k = 0; k < kListCount; ++k)
        if (kLists[k].control == control) values = block->values[k];
    const WORD defaultIndex = OptionIndexOfValue(list, list->defaultValue);
    for (WORD i = 0; i < list->count; ++i) {
        OPTION_ITEM& row = list->items[i];
        row.index = i;
        // Every row starts as selectable, so an exclusion from an earlier pass does not outlive
        // the settings that caused it.
        row.state = OPTION_STATE_SELECTABLE;
        if (values) values[i] = row.value;
        EvaluateOptionRow(context, control, i);
        if (row.state == OPTION_STATE_EXCLUDED) row.index = 0xFFFF;
    }
    // Null for the lists without a control on the template. The messages below then reach no
    // window, while the rows and the current value are still brought up to date.
    HWND combo = GetDlgItem(page, control);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (WORD i = 0; i < list->count; ++i)
        if (list->items[i].state == OPTION_STATE_SELECTABLE)
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(list->items[i].name));
    list->currentIndex = OptionIndexOfValue(list, list->current);
    if (list->currentIndex == 0xFFFF) {
        // A value that no row names (another version's, a damaged record's)
        // shows as none installed, as every part reads it, and stays as
        // stored until the person chooses another; a value the rules exclude
        // gives way to the default.
        if (RowIndexOfValue(list, list->current) != 0xFFFF) list->current = list->defaultValue;
        list->currentIndex = defaultIndex;
    }
    // The combo box sorts its items (CBS_SORT): the current row is found by
    // its name, not by its position among the selectable rows.
    const WORD row = RowIndexOfValue(list, ReadInstalledOption(list));
    // The exact search, begun at -1, covers the whole combo and gives the item's position after
    // sorting. A row that was excluded is not in the combo, so the search fails and the selection
    // is cleared.
    const LRESULT item = row == 0xFFFF ? CB_ERR
                                       : SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1),
                                                      reinterpret_cast<LPARAM>(list->items[row].name));
    SendMessageW(combo, CB_SETCURSEL, item == CB_ERR ? WPARAM(-1) : WPARAM(item), 0);
}

void RefreshDeviceOptions(HWND page, UI_CONTEXT* context) {
    DWORD& mask = RefreshMask(context);
    for (const DEVICE_LIST& list : kLists) {
        if (!(mask & list.bit)) continue;
        // Cleared before the list is filled, so each request is served once. The bit 0x100000
        // belongs to no list and stays set after a full refresh.
        mask &= ~list.bit;
        FillDeviceOptionCombo(page, list.control, ListOf(context, list));
        // Tested after the fill, which may just have replaced an excluded value with the default.
        // The stored value is read through ReadInstalledOption, so one that no row names counts as
        // no disk too. The whole password buffer is zeroed, not just its first character.
        if (list.control == kHardDisk && context->lpHardDisk &&
            ReadInstalledOption(context->lpHardDisk) == kNoHardDisk) {
            // Without a hard disk there is no confidential output to protect.
            for (WCHAR& unit : context->szSecurePassword)
                unit = 0;
            context->UnDisplayPassword_Check.current = context->UnDisplayPassword_Check.defaultValue;
        }
    }
}

LONG DeviceOptionsMarkChanged(HWND page, WORD control, SHORT) {
    DEVICE_OPTIONS_BLOCK* block = Block(page);
    if (!block) return 0;
    const DWORD bit = GetDeviceRefreshBit(control);
    if (bit == 0) return 1;
    // Replaces the mask instead of adding to it, so only the list of this control is refilled. For
    // 844 and 845 the bit matches no list, and the refresh changes nothing.
    RefreshMask(block->context) = bit;
    RefreshDeviceOptions(page, block->context);
    return 1;
}

void CommitDeviceOptions(UI_CONTEXT* context) {
    // The page's own lists are committed before CommitAllSettings and CommitRecallDetails run, so
    // those find the new values in place.
    for (const DEVICE_LIST& list : kLists)
        if (OPTION_LIST* options = ListOf(context, list)) options->committed = options->current;
    if (context->lpPDLType) context->lpPDLType->committed = context->lpPDLType->current;
    CommitAllSettings(context);
    CommitRecallDetails(context);
}

namespace {

typedef DWORD(WINAPI* PFN_SetPrinterDataExW)(HANDLE, LPCWSTR, LPCWSTR, DWORD, LPBYTE, DWORD);

// Publishes whether the printer staples and prints both sides.

// Without memory for the page's block the page is told and disabled: its
// lists would show nothing the sheet could store.
void InitDeviceOptionsPage(HWND page, UI_CONTEXT* context) {
    if (!CreateDeviceOptionsBlock(page, context)) return DisableDeadPage(page, context);
    DetectDefaultsSheet(page, context);
    RefreshMask(context) = kRefreshAll;
    // The rules are entered before the lists are filled, and the controls are locked only after
    // both, so that nothing in between enables them again.
    EnterDialogRules(page, context, kDeviceOptionsPageTemplate);
    RefreshDeviceOptions(page, context);
    if (!context->bMayEdit) {
        static constexpr WORD kLocked[] = {801, 802, 803, 804, 809, 810, 815, 816, 817,
                                           805, 806, 807, 808, 835, 836, 843, 844, 845};
        DisableControls(page, kLocked);
    }
    InvalidateDevicePictureArea(page, kPicture, context);
}

INT_PTR OnNotify(HWND page, DEVICE_OPTIONS_BLOCK* block, UINT code) {
    UI_CONTEXT* context = block->context;
    switch (code) {
    case PSN_SETACTIVE:
        // The registry is bound and the mask filled for every user, but only one who may edit gets
        // the lists refilled and the enable rules applied; for others the controls stay locked as
        // at the start.
        BindFeatureRegistry(context);
        RefreshMask(context) = kRefreshAll;
        if (context->bMayEdit) {
            RefreshDeviceOptions(page, context);
            context->wSubDialogId = kDeviceOptionsPageTemplate;
            EvaluateAndApplyEnableRules(page, context);
            InvalidateDevicePictureArea(page, kPicture, context);
        }
        SetWindowLongW(page, DWL_MSGRESULT, 0);
        return TRUE;
    case PSN_APPLY:
        CommitDeviceOptions(context);
        // The address kept in the block since the page was created goes back into the context
        // after the commit and before the result is reported.
        lstrcpynW(context->szNetworkAddress, block->networkAddress, 16);
        // Cleared first, so that the test after the report sees only a refusal from this apply and
        // not one left by an earlier attempt.
        context->wSheetStoreRefused = 0;
        ReportSheetResultOk(context);
        if (context->wSheetStoreRefused) {
            // Nothing was stored, and the user was told: the sheet stays
            // open with the choices on screen, the directory keeps what it
            // has, and the sheet answers as before this apply.
            auto callback = reinterpret_cast<PFNCOMPROPSHEET>(context->pfnAddPropertyPage);
            if (callback && !context->bApplied)
                callback(reinterpret_cast<HANDLE>(context->lAddPropertyPageData), CPSFUNC_SET_RESULT,
                         context->lAddPropertyPageResult, CPSUI_CANCEL);
            SetWindowLongW(page, DWL_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
            return TRUE;
        }
        context->bApplied = 1;
        SetWindowLongW(page, DWL_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
    case PSN_HELP:
        ShowHelpTopic(page, kHelpContext);
        return TRUE;
    default:
        SetWindowLongW(page, DWL_MSGRESULT, 0);
        return FALSE;
    }
}

const WCHAR kPageFont[] = u"ＭＳ Ｐゴシック";
// Includes CBS_SORT (0x100), which is why FillDeviceOptionCombo finds the current row by name;
// without sorting the lookup would still work, but a selection by row number would not work with
// it.
constexpr DWORD kList = 0x50230103;
const W32_DIALOG_ITEM kItems[] = {
    {kGroup, WC_BUTTONW, u"ｵﾌﾟｼｮﾝ", WS_VISIBLE | BS_GROUPBOX, 6, 12, 208, 94},
    {801, WC_STATICW, u"給紙ﾕﾆｯﾄ(&P)", WS_VISIBLE, 18, 29, 69, 10},
    {kSourceUnit, WC_COMBOBOXW, nullptr, kList, 106, 27, 81, 160},
    {803, WC_STATICW, u"排紙ﾕﾆｯﾄ(&O)", WS_VISIBLE, 18, 47, 67, 10},
    {kOutputUnit, WC_COMBOBOXW, nullptr, kList, 106, 45, 81, 160},
    {805, WC_STATICW, u"ﾊｰﾄﾞﾃﾞｨｽｸ(&H)", WS_VISIBLE, 18, 65, 80, 10},
    {kHardDisk, WC_COMBOBOXW, nullptr, kList, 106, 63, 81, 160},
    {807, WC_STATICW, u"FAXﾕﾆｯﾄ(&F)", WS_VISIBLE, 18, 83, 67, 10},
    {kFaxUnit, WC_COMBOBOXW, nullptr, kList, 106, 81, 81, 160},
    {kPicture, WC_BUTTONW, nullptr, WS_VISIBLE | BS_OWNERDRAW, 223, 27, 110, 80},
    {kNoticeButton, WC_BUTTONW, nullptr, WS_VISIBLE | BS_OWNERDRAW, 1, 1, 1, 1},
};

} // namespace

INT_PTR DeviceOptionsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    // During WM_INITDIALOG the block does not exist yet. For later messages it may still be null
    // when the page had no context or its allocation failed, so each case tests it before use.
    DEVICE_OPTIONS_BLOCK* block = message == WM_INITDIALOG ? nullptr : Block(page);
    switch (message) {
    case WM_INITDIALOG: {
        UI_CONTEXT* context = SheetPageContext(lParam);
        if (context) InitDeviceOptionsPage(page, context);
        return TRUE;
    }
    case WM_COMMAND: {
        const WORD id = LOWORD(wParam);
        if (!block || HIWORD(wParam) != CBN_SELCHANGE) return FALSE;
        // Only the four combos on the template start a resolution; a selection notice from another
        // id is left to the default handling.
        if (id != kSourceUnit && id != kOutputUnit && id != kHardDisk && id != kFaxUnit) return FALSE;
        block->context->wSubDialogId = kDeviceOptionsPageTemplate;
        ResolveControlChange(page, block->context, id);
        return TRUE;
    }
    case WM_DRAWITEM:
        if (!block) return FALSE;
        block->context->wSubDialogId = kDeviceOptionsPageTemplate;
        if (wParam == kPicture) {
            DrawDevicePicture(page, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), block->context);
            return TRUE;
        }
        // This one-unit owner-draw button serves as a paint signal: when Windows asks for it to be
        // drawn, the deferred resolution is shown instead of any picture.
        if (wParam == kNoticeButton) {
            ShowDeferredResolution(page, block->context);
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY:
        if (!block || !lParam) return FALSE;
        return OnNotify(page, block, reinterpret_cast<const NMHDR*>(lParam)->code);
    case WM_HELP:
    case WM_CONTEXTMENU:
        return AnswerHelpMessage(page, message, lParam);
    case WM_DESTROY:
        FreeDeviceOptionsBlock(page);
        return FALSE;
    default:
        return FALSE;
    }
}

const W32_DIALOG_TEMPLATE g_deviceOptionsPageTemplate = {
    0x80C80040, u"ｵﾌﾟｼｮﾝ", kPageFont, 9, 0, 0, 350, 230, kItems, sizeof(kItems) / sizeof(kItems[0])};

namespace {

const W32_RESOURCE_ITEM kResources[] = {
    {RT_DIALOG, kDeviceOptionsPageTemplate, &g_deviceOptionsPageTemplate, 0}};
const W32_RESOURCE_TABLE kTable = {nullptr, 0, nullptr,    0, nullptr, 0,
                                   nullptr, 0, kResources, 1, nullptr, nullptr};
// Registered during static initialisation, so the template can be found before the sheet creates
// the page.
const bool g_registered = W32RegisterModuleResources(&g_registered, &kTable);

} // namespace

// Returns a Windows error code: ERROR_MOD_NOT_FOUND without the library, ERROR_PROC_NOT_FOUND
// without the function, otherwise the status of the last write. The second value is written only
// when the first succeeded.
DWORD WriteDirectoryServiceValues(UI_CONTEXT* context) {
    // The 16 extra characters hold the file name: at most 259 for the directory, 13 for the
    // backslash and name and 1 for the terminator make 273 of 276.
    WCHAR path[MAX_PATH + 16] = {};
    GetSystemDirectoryW(path, MAX_PATH);
    lstrcatW(path, u"\\WINSPOOL.DRV");
    HMODULE spooler = LoadLibraryW(path);
    if (!spooler) return ERROR_MOD_NOT_FOUND;
    auto setData = reinterpret_cast<PFN_SetPrinterDataExW>(GetProcAddress(spooler, "SetPrinterDataExW"));
    DWORD status = ERROR_PROC_NOT_FOUND;
    if (setData) {
        // A missing output unit list is treated like a unit that is not installed. The current
        // value is used, not the committed one.
        const SHORT unit = context->lpOutputUnit ? context->lpOutputUnit->current : OPTION_NOT_INSTALLED;
        BYTE stapling = OutputUnitStaples(static_cast<BYTE>(unit)) ? 1 : 0;
        BYTE duplex = 1;
        status = setData(context->hPrinter, u"DsDriver", u"printStaplingSupported", REG_BINARY, &stapling, 1);
        if (status == ERROR_SUCCESS)
            status = setData(context->hPrinter, u"DsDriver", u"printDuplexSupported", REG_BINARY, &duplex, 1);
    }
    FreeLibrary(spooler);
    return status;
}
