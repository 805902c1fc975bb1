// The single commit of all settings and the per-user reset of the private
// job fields.
#include "ui/constraints/commit.h"

#include <cstddef>
#include <cstring>
#include <iterator>

#include "settings/driver_services.h"
#include "settings/option_lists.h"
#include "settings/param_descriptors.h"
#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "settings/ui_context_params.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/table_rules.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/fax_cover_services.h"
#include "ui/pages/intersheet_lists.h"
#include "ui/pages/pages.h"
#include "ui/pages/zoom_geometry.h"

namespace {

// Parameters whose applied values the commit leaves alone: the installed
// options and the page language (the device options page commits them), the
// inserted-sheet and index-tab settings, the wide-paper position, the second
// slots of the user paper type, width and length, and the keyless check and
// list at ENV_EXTRA 164 and 165 and checks at 1155 to 1161. The output paper
// (4) has its own rule.
constexpr WORD kNotCommitted[] = {
    40,  41,  42,  43,  44,  45,  119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 131, 98, // options
    91,  92,  133, 134, 135, 136, 137, 184, 185, 186, // inserted sheets and index tabs
    143,                                              // lpWidePaperPos
    142, 155, 156,                                    // second user-paper slots
    27,  28,  177, 178, 179, 180, 181, 182, 183,      // keyless values
    4,                                                // lpOutputPaper
};

constexpr SHORT kSameAsDocument = 257;
constexpr SHORT kFamilyBit = 0x1000;
constexpr SHORT kOutputFax = 1;
constexpr SHORT kOutputPrint = 2;
constexpr SHORT kBypassTray = 4;

// The notices.
constexpr UINT kFaxNoDestinationText = 22300; // any sheet but the printing defaults
constexpr UINT kFaxNoDestinationDefaultsText = 22301;
constexpr UINT kFaxNoDestinationCaption = 22302;
constexpr UINT kCoverImageTexts[] = {22303, 22304, 22305};
constexpr UINT kCoverImageCaption = 22306;
constexpr UINT kSettingsChangedText = 22307;

// The settings a fax without destinations may have to replace, in the order
// they are checked, and the order their lines are listed.
constexpr WORD kFaxCheckOrder[] = {139, 122, 120, 114};
struct CHANGED_LINE {
    WORD feature;
    UINT format; // one %s: the display name of the new value
};
constexpr CHANGED_LINE kFaxChangedLines[] = {{114, 31621}, {120, 31622}, {122, 31623}, {139, 31625}};

constexpr DWORD kFirstTextBytes = 512;
constexpr DWORD kLineBufferBytes = 1024;
constexpr int kCoverNoticeChars = 1024;
constexpr int kImageNameChars = 261;

bool IsNotCommitted(WORD paramId) {
    for (WORD id : kNotCommitted)
        if (id == paramId) return true;
    return false;
}

// applied := current of a list head or a check/range record at `slot`.
void CommitListSlot(void* slot) {
    SHORT value;
    std::memcpy(&value, static_cast<BYTE*>(slot) + offsetof(OPTION_LIST, current), sizeof value);
    std::memcpy(static_cast<BYTE*>(slot) + offsetof(OPTION_LIST, committed), &value, sizeof value);
}
void CommitValueSlot(void* slot) {
    SHORT value;
    std::memcpy(&value, static_cast<BYTE*>(slot) + offsetof(CHECK_VALUE, current), sizeof value);
    std::memcpy(static_cast<BYTE*>(slot) + offsetof(CHECK_VALUE, committed), &value, sizeof value);
}

void CommitList(OPTION_LIST* list) {
    if (list != nullptr) list->committed = list->current;
}
void CommitList(VALUE_LIST* list) {
    if (list != nullptr) list->committed = list->current;
}
void Commit(CHECK_VALUE& check) {
    check.committed = check.current;
}
void Commit(RANGE_VALUE& range) {
    range.committed = range.current;
}

SHORT CurrentOf(const OPTION_LIST* list) {
    return list != nullptr ? list->current : 0;
}
SHORT CommittedOf(const OPTION_LIST* list) {
    return list != nullptr ? list->committed : 0;
}
SHORT CommittedOf(const VALUE_LIST* list) {
    return list != nullptr ? list->committed : 0;
}

// Step 4: every list, radio-group, check-box and number parameter.
void CommitParameters(UI_CONTEXT* context) {
    for (int i = 0; i < kDescriptorRowCount; ++i) {
        const PARAM_DESCRIPTION& d = g_ParamDescriptions[i];
        if (IsNotCommitted(d.paramId)) continue;
        const bool list = d.type == kTypeOptionList || d.type == kTypeValueList;
        if (!list && d.type != kTypeCheck && d.type != kTypeRange) continue;
        void* slot = nullptr;
        if (CallParamDescriptor(d.paramId, static_cast<WORD>(i), context, &slot, nullptr, nullptr) == 0 ||
            slot == nullptr)
            continue;
        if (list)
            CommitListSlot(slot);
        else
            CommitValueSlot(slot);
    }
    // Keyless values the pages show: the preview view and the watermark.
    CommitListSlot(context->PreviewViewList);
    context->bWatermarkFixed = context->bWatermarkCurrent;
}

void ShowInformation(LPCWSTR text, UINT caption) {
    MessageBoxW(GetActiveWindow(), text, GetResString(caption), MB_ICONINFORMATION);
}

// Step 5. Returns false when the commit must end here. The destinations are
// counted by the live count, which the Fax page keeps equal to its list as
// destinations are added, deleted or taken from the phone book: the pages
// apply in the sheet's order, and a page applied before the Fax page must
// see the destinations the Fax page holds but has not yet stored.
bool SettleFaxWithoutDestinations(UI_CONTEXT* context) {
    VALUE_LIST* output = context->lpOutput;
    if (output == nullptr || output->current != kOutputFax || context->nRecipientsLoaded > 0) return true;
    auto* first = static_cast<LPWSTR>(AllocLockedBlock(kFirstTextBytes));
    if (first == nullptr) return false;
    output->current = kOutputPrint;
    output->committed = kOutputPrint;
    constexpr int kFirstChars = kFirstTextBytes / sizeof(WCHAR);
    AppendFitting(first, kFirstChars,
                  GetResString(context->bPrintingDefaults == 1 ? kFaxNoDestinationText
                                                               : kFaxNoDestinationDefaultsText));

    EvaluateControlEnableRules(nullptr, context);
    bool changed[std::size(kFaxCheckOrder)] = {};
    bool anyChanged = false;
    for (size_t i = 0; i < std::size(kFaxCheckOrder); ++i) {
        const WORD feature = kFaxCheckOrder[i];
        if (GetControlEnableState(static_cast<SHORT>(feature)) != 1) continue;
        if (!EnsureSelectableValue(context, feature)) continue;
        changed[i] = anyChanged = true;
        // The replacement is applied with the rest of the commit: the job
        // must not keep a value the fax output no longer allows.
        if (auto* list = static_cast<OPTION_LIST*>(GetFeatureStorage(feature)))
            list->committed = list->current;
        EvaluateControlEnableRules(nullptr, context);
    }

    if (!anyChanged) {
        ShowInformation(first, kFaxNoDestinationCaption);
    } else {
        auto* message = static_cast<LPWSTR>(AllocLockedBlock(kLineBufferBytes));
        auto* line = static_cast<LPWSTR>(AllocLockedBlock(kLineBufferBytes));
        if (message != nullptr && line != nullptr) {
            constexpr int kChars = kLineBufferBytes / sizeof(WCHAR);
            AppendFitting(message, kChars, first);
            AppendFitting(message, kChars, GetResString(kSettingsChangedText));
            for (const CHANGED_LINE& row : kFaxChangedLines) {
                size_t i = 0;
                while (kFaxCheckOrder[i] != row.feature)
                    ++i;
                if (!changed[i]) continue;
                LPCWSTR name = GetValueName(row.feature, static_cast<SHORT>(GetFeatureValue(row.feature)));
                line[0] = 0;
                wsprintfW(line, GetResString(row.format), name != nullptr ? name : u"");
                AppendFitting(message, kChars, line);
            }
            ShowInformation(message, kFaxNoDestinationCaption);
        }
        FreeLockedBlock(line);
        FreeLockedBlock(message);
    }
    EvaluateControlEnableRules(nullptr, context);
    FreeLockedBlock(first);
    return true;
}

// Step 6.
void DropMissingCoverImage(UI_CONTEXT* context) {
    if (context->lpOutput == nullptr || context->lpOutput->current != kOutputFax) return;
    if (context->CoverSheet.current != 1 || context->FaxCover_Image.current != 1) return;
    if (CoverImageFileUsable(context) != 0) return;
    auto* name = static_cast<LPWSTR>(AllocLockedBlock(kImageNameChars * sizeof(WCHAR)));
    auto* text = static_cast<LPWSTR>(AllocLockedBlock(kCoverNoticeChars * sizeof(WCHAR)));
    if (name != nullptr && text != nullptr) {
        CopyCoverImageFileName(context, name, kImageNameChars);
        name[kImageNameChars - 1] = 0;
        wsprintfW(text, u"\n'%s'\n", name);
        for (UINT id : kCoverImageTexts)
            AppendFitting(text, kCoverNoticeChars, GetResString(id));
        ShowInformation(text, kCoverImageCaption);
    }
    FreeLockedBlock(text);
    FreeLockedBlock(name);
    context->FaxCover_Image.current = 0;
    context->FaxCover_Image.committed = 0;
}

// After step 5 switched a fax back to print: the page on screen, and the
// Fax page wherever it stands, show the output as it now is, by what each
// does when it is shown. The sheet is the parent of the page that applies
// (a dialog the page opened and closed leaves another window active), or
// without a page the active window; a commit outside a sheet of these pages
// refreshes nothing.
void ShowSettledOutput(HWND page) {
    HWND sheet = page != nullptr ? GetParent(page) : GetActiveWindow();
    if (sheet == nullptr) return;
    // The document pages keep their template id in GWL_USERDATA.
    const auto templateOf = [](HWND page) { return GetWindowLongW(page, GWL_USERDATA); };
    const auto isDocumentPage = [&templateOf](HWND page) {
        for (WORD own : {kSetupPageTemplate, kCoverPageTemplate, kFormPageTemplate, kWatermarkPageTemplate,
                         kImagePageTemplate, kFaxPageTemplate})
            if (templateOf(page) == LONG(own)) return true;
        return false;
    };
    HWND shown = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    if (shown == nullptr || GetParent(shown) != sheet || !isDocumentPage(shown)) return;
    const auto activate = [sheet](HWND page) {
        PSHNOTIFY notice{{sheet, UINT_PTR(GetDlgCtrlID(page)), UINT(PSN_SETACTIVE)}, 0};
        SendMessageW(page, WM_NOTIFY, notice.hdr.idFrom, LPARAM(&notice));
    };
    constexpr WPARAM kMostPages = 32;
    for (WPARAM i = 0; i < kMostPages; ++i) {
        HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_INDEXTOHWND, i, 0));
        if (page != nullptr && page != shown && templateOf(page) == LONG(kFaxPageTemplate)) activate(page);
    }
    // The page on screen last: the current dialog stays its own.
    activate(shown);
}

constexpr int kStoredNameChars = 32;
constexpr DWORD kUserNameChars = 256;

} // namespace

int IsCoverFedFromTray4(UI_CONTEXT* context) {
    if (context == nullptr) return 0;
    return (context->Front_Check.current == 1 && CurrentOf(context->lpFrontCoverTray) == kBypassTray) ||
                   (context->Back_Check.current == 1 && CurrentOf(context->lpBackCoverTray) == kBypassTray)
               ? 1
               : 0;
}

void CommitAllSettings(UI_CONTEXT* context, HWND page) {
    if (context == nullptr) return;
    BindFeatureRegistry(context);
    // 1. The combined layout values first.
    UpdateLayoutMode(context);

    // 2. Orientation, paper size, zoom; what the user chose is kept apart.
    CommitList(context->lpOrientation);
    CommitList(context->lpMediaSize);
    Commit(context->ZoomCheck);
    Commit(context->Zoom);
    context->bZoomFitted = static_cast<BYTE>(context->ZoomCheck.current);
    context->TVOutputPaperSize = CurrentOf(context->lpOutputPaper);

    // 3. The output paper: the chosen one only while the zoom applies to it.
    if (OPTION_LIST* output = context->lpOutputPaper) {
        const SHORT chosen = output->current;
        output->committed = context->ZoomCheck.current == 1 && chosen != kSameAsDocument
                                ? chosen
                                : CurrentOf(context->lpMediaSize);
        if (CommittedOf(context->lpMediaSize) & kFamilyBit) output->committed |= kFamilyBit;
    }

    // 4. Every other setting.
    CommitParameters(context);

    // 5, 6. Fax output.
    const bool fax = context->lpOutput != nullptr && context->lpOutput->current == kOutputFax;
    if (!SettleFaxWithoutDestinations(context)) return;
    const bool settled = fax && context->lpOutput->current != kOutputFax;
    DropMissingCoverImage(context);

    // 7. The owner identity written back.
    context->OwnerNameSum2 = context->OwnerNameSum;
    context->OwnerNameLength2 = context->OwnerNameLength;

    // 8. The current inserted-sheet list into its named list.
    StoreInsertSheetList(nullptr, context);

    // 9. The media type of the bypass tray.
    SHORT bypassMedia = 0;
    if (CommittedOf(context->lpMediaSource) == kBypassTray)
        bypassMedia = CommittedOf(context->lpMediaType);
    else if (IsCoverFedFromTray4(context))
        bypassMedia = CommittedOf(context->lpCoverMediaType);
    context->wParam231 = bypassMedia;

    // 10. What the next sheet compares the page language and hard disk with.
    context->bParam235 = CommittedOf(context->lpPDLType);
    context->bParam239 = CommittedOf(context->lpCopierHardDisk);

    if (settled) ShowSettledOutput(page);
}

WORD CheckSettingsUser(UI_CONTEXT* context) {
    if (context == nullptr) return kUserNotCompared;
    // The names fit the frame: the comparison, and the owner written into
    // the settings, never wait on memory that could run out (the owner
    // would go from what the sheet hands back without a word).
    WCHAR stored[kStoredNameChars + 1] = {};
    WCHAR current[kUserNameChars] = {};
    WCHAR cut[kStoredNameChars + 1] = {};
    std::memcpy(stored, context->szOwnerName, kStoredNameChars * sizeof(WCHAR));
    const DWORD storedSum = context->OwnerNameSum;
    const DWORD storedLength = context->OwnerNameLength;

    DWORD size = kUserNameChars;
    DWORD length = 0, sum = 0;
    if (GetUserNameW(current, &size) && size > 0) {
        length = size - 1;
        for (DWORD i = 0; i < length; ++i)
            sum += current[i];
    } else {
        current[0] = 0;
    }
    for (DWORD i = 0; i < kStoredNameChars && i < length; ++i)
        cut[i] = current[i];

    WORD outcome;
    if (lstrcmpW(stored, cut) == 0 && storedSum == sum && storedLength == length)
        outcome = stored[0] != 0 || cut[0] != 0 ? kUserSame : kUserNoNames;
    else if (stored[0] == 0)
        outcome = kUserNoStoredName;
    else if (cut[0] == 0)
        outcome = kUserNoCurrentName;
    else
        outcome = kUserOther;

    std::memset(context->szOwnerName, 0, sizeof context->szOwnerName);
    std::memcpy(context->szOwnerName, cut, kStoredNameChars * sizeof(WCHAR));
    context->OwnerNameSum = sum;
    context->OwnerNameLength = static_cast<BYTE>(length & 0xFF);
    return outcome;
}

void ResetPrivateJobFieldsForUser(HWND, UI_CONTEXT* context) {
    if (context == nullptr) return;
    const WORD outcome = context->wSettingsUserOutcome;
    if (outcome == kUserNoNames || outcome == kUserSame) return;
    if (context->lpOutputMethod != nullptr)
        context->lpOutputMethod->current = context->lpOutputMethod->defaultValue;
    std::memset(context->szUserId, 0, sizeof context->szUserId);
    std::memset(context->szBoxNumber, 0, sizeof context->szBoxNumber);
    context->Password_Check.current = context->Password_Check.defaultValue;
    context->UnDisplayPassword_Check.current = context->UnDisplayPassword_Check.defaultValue;
    std::memset(context->szSecureId, 0, sizeof context->szSecureId);
    std::memset(context->szSecurePassword, 0, sizeof context->szSecurePassword);
    context->JobComb_Check.current = context->JobComb_Check.defaultValue;
    context->UnDisplayJob_Check.current = context->UnDisplayJob_Check.defaultValue;
    std::memset(context->szBoxText, 0, sizeof context->szBoxText);
}
