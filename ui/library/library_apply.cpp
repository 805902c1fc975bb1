// Applying a library entry to the sheet: the key groups a recall copies by
// the recall options, and the settings that follow a recalled set (preview
// view, user paper sizes, their margins, the automatic zoom, the current
// inserted-sheet list).
#include "settings/drv_devmode.h"
#include "settings/option_lists.h"
#include "settings/ui_context.h"
#include "settings/ui_settings_text.h"
#include "ui/constraints/paper_table.h"
#include "ui/library/library_services.h"
#include "ui/library/settings_library.h"
#include "ui/pages/intersheet_lists.h"
#include "ui/pages/zoom_geometry.h"

#include <cstring>
#include <initializer_list>

namespace {

constexpr WORD kDocumentSize = 111;
constexpr WORD kOutputPaper = 114;
constexpr SHORT kPaperView = 1;
// The Form page's refresh bit of its form list.
constexpr DWORD kFormListBit = 0x80;

// Recall option -> copy bit, in the order the options are read.
struct OPTION_BIT {
    // Index into the option bytes that GetRecallOptions fills; the highest index used here is 6,
    // so the array must hold at least seven bytes.
    int option;
    DWORD bit;
};
// The row order differs from the option numbers, and option 4 has no row. For example, options 0
// and 5 set to 1 give kCopyPaperAndCopies | kCopyFaxCoverSheet.
constexpr OPTION_BIT kOptionBits[] = {
    {0, kCopyPaperAndCopies}, {1, kCopyUserPaperSizes}, {3, kCopyInsertSheetLists},
    {6, kCopyFormFileList},   {2, kCopyWatermarkList},  {5, kCopyFaxCoverSheet},
};

SHORT Current(const OPTION_LIST* list) {
    return list != nullptr ? list->current : 0;
}

} // namespace

// The print group is copied whatever the bits say; each other group needs its own bit. Returns 0,
// with nothing copied, when either context is null.
int CopySettingGroups(UI_CONTEXT* destination, UI_CONTEXT* source, DWORD bits) {
    if (destination == nullptr || source == nullptr) return 0;
    CopySettingsGroups(destination, source, kKeyGroupPrint);
    if (bits & kCopyPaperAndCopies) CopySettingsGroups(destination, source, kKeyGroupPaperAndCopies);
    if (bits & kCopyUserPaperSizes) CopySettingsGroups(destination, source, kKeyGroupUserPaperSizes);
    if (bits & kCopyInsertSheetLists) {
        CopySettingsGroups(destination, source, kKeyGroupInsertSheetLists);
        ReloadInsertSheetLists(destination, source);
    }
    if (bits & kCopyFormFileList) {
        // The clearing has to come before the copy: done after it, it would wipe the list just
        // recalled.
        ClearFormFileList(destination);
        CopySettingsGroups(destination, source, kKeyGroupFormFiles);
    }
    if (bits & kCopyWatermarkList) CopySettingsGroups(destination, source, kKeyGroupWatermarks);
    if (bits & kCopyFaxCoverSheet) CopySettingsGroups(destination, source, kKeyGroupFaxCoverSheet);
    if (bits & kCopyInstalledOptions) CopySettingsGroups(destination, source, kKeyGroupInstalledOptions);
    return 1;
}

// Checks everything before it touches the sheet, so a return of 0 means that the sheet is
// unchanged. An option counts as chosen only when its byte is exactly 1.
int ApplyLibraryEntry(SETTINGS_LIBRARY* library, int position, UI_CONTEXT* context, const BYTE* options) {
    if (library == nullptr || context == nullptr || options == nullptr || position < 0 ||
        position >= library->count || position >= kLibraryMaxEntries)
        return 0;
    // Entries are addressed by display position: a moved entry keeps its slot.
    const SHORT slot = library->displayOrder[position];
    if (slot < 0 || slot >= kLibraryMaxEntries) return 0;
    LIBRARY_ENTRY* entry = library->slots[slot];
    if (entry == nullptr || entry->settings == nullptr) return 0;
    UI_CONTEXT* stored = entry->settings;

    DWORD bits = 0;
    for (const OPTION_BIT& row : kOptionBits)
        if (options[row.option] == 1) bits |= row.bit;

    // These are the stored set's sizes. They are compared with the sheet's after the copy, to find
    // out whether the sheet ended up on other sizes than the set was saved with.
    const SHORT storedSize = Current(stored->lpMediaSize);
    const SHORT storedOutput = Current(stored->lpOutputPaper);
    CopySettingGroups(context, stored, bits);

    VALUE_LIST view{};
    std::memcpy(&view, context->PreviewViewList, sizeof view);
    view.current = kPaperView;
    std::memcpy(context->PreviewViewList, &view, sizeof view);
    LoadUserPaperSizes(context);
    context->UpdateMask[kMaskFormPage] |= kFormListBit;

    const bool sizesDiffer =
        Current(context->lpMediaSize) != storedSize || Current(context->lpOutputPaper) != storedOutput;
    bool userSize = false;
    // Document and output size are tested separately, after LoadUserPaperSizes, so margins may be
    // computed for one, both or neither.
    for (WORD feature : {kDocumentSize, kOutputPaper}) {
        const SHORT code = Current(feature == kDocumentSize ? context->lpMediaSize : context->lpOutputPaper);
        if (!IsUserPaperCode(code)) continue;
        ComputeUserSizeMargins(context, feature, code);
        userSize = true;
    }

    const bool paper = (bits & kCopyPaperAndCopies) != 0;
    const bool userSizes = (bits & kCopyUserPaperSizes) != 0;
    // With both groups recalled the zoom is left alone. With paper only, it is updated if a user
    // size is in use; with user sizes only, if the sizes differ; with neither, if either holds.
    bool zoom = false;
    if (paper && userSizes)
        zoom = false;
    else if (paper)
        zoom = userSize;
    else if (userSizes)
        zoom = sizesDiffer;
    else
        zoom = userSize || sizesDiffer;
    if (zoom) UpdateAutoZoom(context);

    context->InterSheetListData_nCurrent = Current(context->lpInterSheetList);
    return 1;
}
