// The Form page (template 400): the overlay-form mode of the job (no form,
// create a form, print with a form), the form to create or to print with,
// the transparent and confirm-before-printing options, the deletion of form
// files and the pictures of the chosen mode.
#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "ui/constraints/commit.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/resolution.h"
#include "ui/library/recall_details.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/page_commands.h"
#include "ui/pages/form_page.h"
#include "ui/pages/page_help.h"
#include "ui/pages/pages.h"
#include "ui/pages/page_services.h"
#include "ui/pictures/pictures.h"

#include <initializer_list>

namespace {

// Controls of template 400.
enum : WORD {
    kNoForm = 401,
    kCreateForm = 402,
    kPrintForm = 403,
    kConfirm = 404,
    kTransparent = 405,
    kDelete = 406,
    kFolderLabel = 407,
    kNameLabel = 409,
    kNameField = kFormPageNameField,
    kBrowse = 411,
    kList = kFormPageList,
    kModeGroup = 414,
    kNoticeButton = 415,
    kSettingsButton = 416,
    kFolderField = kFormPageFolderField,
    kPaperView = 163,
    kDeviceView = 164,
    kBackdrop = 165,
    kPicture = 166,
    kStatus = 167,
    kViewLabel = 168,
    // Hidden frames whose only use is to mark where the three mode pictures go.
    kNoFormAnchor = 2366,
    kPrintAnchor = 2367,
    kCreateAnchor = 2368,
};

// Overlay modes ("lpOverlay").
enum : SHORT { kModeNone = 1, kModeCreate = 2, kModePrint = 3 };

// Bits of the page's update mask.
enum : DWORD {
    // A set bit asks RefreshFormPage to bring that part of the page up to date from the context.
    // FormPageMarkChanged sets single bits; opening, activating and applying the page set several
    // at once.
    kMarkMode = 0x01,
    kMarkConfirm = 0x02,
    kMarkTransparent = 0x08,
    // Holds back the mode and confirm parts for one refresh; their own bits stay set, so the next
    // refresh does them. While it is set, FileNameChanged does not report a change to the sheet
    // either.
    kMarkHeld = 0x10,
    // Like kMarkGraphicsMode, forces the mode part of the refresh even while kMarkHeld is set.
    kMarkFaxReset = 0x20,
    kMarkView = 0x40,
    kMarkGraphicsMode = 0x100,
};

// Texts.
enum : UINT {
    kTitlePrint = 29510,
    kTitleCreate = 29511,
    kTitleDelete = 29512,
    kFilter = 29513,
    kAskOverwrite = 29518,
    kAskDelete = 29519,
    kNoFolderText = 29540,
};
// Shown when there is no form to name. ValidateFormPage refuses it as a file name because of the
// star before the dot.
constexpr WCHAR kPlaceholder[] = u"*.vfo";
constexpr int kHelpContext = 2005;

// Warning kinds of WarnFormFile.
enum : int { kBadExtension = 0, kNoUsableName = 1, kTooLong = 2, kNotPcl = 3, kOtherPcl = 4 };

const WCHAR kPageFont[] = u"ＭＳ Ｐゴシック";
// WS_GROUP is missing here, so the first button of each radio group adds it in kItems. The check
// boxes carry it themselves, which ends the group of mode buttons before them.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP;
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kHiddenFrame = 0x00000007L; // SS_BLACKFRAME, shown only as an anchor
// The order of the items is also the tab order and bounds the radio groups, so the three mode
// buttons have to stay next to each other.
const W32_DIALOG_ITEM kItems[] = {
    {kNoForm, WC_BUTTONW, u"なし(&N)", WS_VISIBLE | kRadio | WS_GROUP, 25, 22, 75, 11},
    {kPrintForm, WC_BUTTONW, u"ﾌｫｰﾑを印刷する(&P)", WS_VISIBLE | kRadio, 25, 42, 75, 11},
    {kCreateForm, WC_BUTTONW, u"ﾌｫｰﾑを作成する(&E)", WS_VISIBLE | kRadio, 25, 62, 75, 11},
    {kModeGroup, WC_BUTTONW, u"ﾌｫｰﾑ印刷", WS_VISIBLE | BS_GROUPBOX, 8, 5, 240, 85},
    {kNoFormAnchor, WC_STATICW, nullptr, kHiddenFrame, 100, 18, 18, 18},
    {kPrintAnchor, WC_STATICW, nullptr, kHiddenFrame, 100, 38, 18, 18},
    {kCreateAnchor, WC_STATICW, nullptr, kHiddenFrame, 100, 58, 18, 18},
    {kTransparent, WC_BUTTONW, u"透過にする(&T)", WS_VISIBLE | kCheck, 132, 22, 95, 11},
    {kConfirm, WC_BUTTONW, u"印刷前に確認する(&Q)", WS_VISIBLE | kCheck, 132, 42, 95, 11},
    {kDelete, WC_BUTTONW, u"ﾌｫｰﾑの削除(&D)", WS_VISIBLE | kPush, 132, 62, 64, 14},
    {kFolderLabel, WC_STATICW, u"ﾌｫﾙﾀﾞ名", WS_VISIBLE, 19, 100, 40, 10},
    {kFolderField, WC_EDITW, nullptr, WS_VISIBLE | ES_READONLY | ES_AUTOHSCROLL | WS_TABSTOP, 69, 100, 110,
     13},
    {kNameLabel, WC_STATICW, u"ﾌｧｲﾙ名", WS_VISIBLE, 19, 116, 40, 10},
    {kNameField, WC_EDITW, nullptr, WS_VISIBLE | ES_AUTOHSCROLL | WS_TABSTOP, 69, 115, 110, 13},
    {kBrowse, WC_BUTTONW, u"ﾌｧｲﾙ参照(&S)...", WS_VISIBLE | kPush, 189, 115, 55, 14},
    {kList, WC_LISTVIEWW, nullptr, WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | WS_TABSTOP, 8, 140, 240, 77},
    {kSettingsButton, WC_BUTTONW, u"設定の保存／呼出(&K)...", WS_VISIBLE | kPush, 263, 8, 84, 14},
    {kBackdrop, WC_BUTTONW, nullptr, WS_VISIBLE | BS_PUSHBUTTON | WS_DISABLED, 257, 27, 97, 179},
    {kPicture, WC_BUTTONW, nullptr, WS_VISIBLE | BS_OWNERDRAW, 260, 43, 92, 98},
    {kStatus, WC_BUTTONW, nullptr, WS_VISIBLE | BS_OWNERDRAW, 260, 143, 92, 58},
    {kViewLabel, WC_STATICW, u"ﾋﾞｭｰ：", WS_VISIBLE, 262, 31, 19, 10},
    {kPaperView, WC_BUTTONW, u"用紙(&U)", WS_VISIBLE | kRadio | WS_GROUP, 281, 31, 34, 10},
    {kDeviceView, WC_BUTTONW, u"本体(&V)", WS_VISIBLE | kRadio, 318, 31, 34, 10},
    {kNoticeButton, WC_BUTTONW, nullptr, WS_VISIBLE | BS_OWNERDRAW, 1, 1, 1, 1},
};

// Pictures of the modes: image, mask, anchor; drawn by DrawFormModePictures.
struct MODE_PICTURE {
    // The chosen and the unchosen picture of a mode share the anchor and are drawn over one
    // another at the same place.
    WORD image;
    WORD mask;
    WORD anchor;
};
// DrawFormModePictures picks entries by their number, and FORM_PAGE_BLOCK holds one handle for
// each, so a change of order or count has to be made in all three places.
constexpr MODE_PICTURE kPictures[7] = {
    {15830, 15833, kNoFormAnchor}, // no form, chosen
    {15836, 15833, kNoFormAnchor}, // no form, not chosen
    {15831, 15834, kPrintAnchor},  // print, chosen
    {15841, 15842, kPrintAnchor},  // print, chosen, transparent
    {15837, 15834, kPrintAnchor},  // print, not chosen
    {15832, 15835, kCreateAnchor}, // create, chosen
    {15838, 15835, kCreateAnchor}, // create, not chosen
};

// Null when InitFormPage stopped before it had a block, so callers that can run on such a page
// test it.
FORM_PAGE_BLOCK* Block(HWND page) {
    return static_cast<FORM_PAGE_BLOCK*>(GetPageBlock(page, kFormPageTemplate));
}

SHORT Mode(UI_CONTEXT* context) {
    // Without an overlay list the page behaves as if no form were wanted.
    return context->lpOverlay ? context->lpOverlay->current : SHORT(kModeNone);
}

// Returns a reference, so that callers set and clear the bits in the context itself.
DWORD& UpdateMask(UI_CONTEXT* context) {
    return context->UpdateMask[kMaskFormPage];
}

void DrawFormModePictures(HWND page) {
    FORM_PAGE_BLOCK* block = Block(page);
    if (!block) return;
    const SHORT mode = Mode(block->context);
    const bool transparent = block->context->OverlayOrder_Check.current == 1;
    // One picture for each of the three places, as indexes into kPictures: no form, print, create.
    // Print mode with transparency gives 1, 3 and 6. An unknown mode returns before the -1 values
    // could be used as indexes.
    int chosen[3] = {-1, -1, -1};
    switch (mode) {
    case kModeNone:
        chosen[0] = 0, chosen[1] = 4, chosen[2] = 6;
        break;
    case kModeCreate:
        chosen[0] = 1, chosen[1] = 4, chosen[2] = 5;
        break;
    case kModePrint:
        chosen[0] = 1, chosen[1] = transparent ? 3 : 2, chosen[2] = 6;
        break;
    default:
        return;
    }
    for (int k : chosen)
        if (block->pictures[k]) DrawPictureBox(block->pictures[k], nullptr);
}

// A null folder leaves the folder field alone. Setting the name raises EN_CHANGE, so
// FileNameChanged runs before this method returns.
void SetNameAndFolder(HWND page, LPCWSTR name, LPCWSTR folder) {
    SetDlgItemTextW(page, kNameField, name);
    if (folder) SetDlgItemTextW(page, kFolderField, folder);
}

// The folder with a trailing backslash when it is not empty and lacks one.
void FolderWithBackslash(LPWSTR folder) {
    const int length = lstrlenW(folder);
    // Only done when the buffer has room for one more character; "c:\forms" becomes "c:\forms\",
    // so that a name can be appended directly.
    if (length > 0 && length < kFormPathChars - 1 && folder[length - 1] != u'\\') lstrcatW(folder, u"\\");
}

// Splits a path after its last backslash into the two fields.
void ShowSplitPath(HWND page, LPCWSTR path) {
    // cut is the index after the last backslash. For "c:\forms\a.vfo" it is 9: nine characters go
    // to the folder and "a.vfo" to the name. The count for lstrcpynW includes the terminator,
    // hence cut + 1.
    int cut = 0;
    for (int i = 0; path[i]; ++i)
        if (path[i] == u'\\') cut = i + 1;
    WCHAR folder[kFormPathChars] = {};
    lstrcpynW(folder, path, cut + 1 < kFormPathChars ? cut + 1 : kFormPathChars);
    SetNameAndFolder(page, path + cut, folder);
}

} // namespace

// Source 1 shows the selected row, as print mode needs; any other value shows the remembered path
// of the form to create.
void ShowFormFileName(FORM_PAGE_BLOCK* block, int source) {
    HWND page = block->page;
    if (source == 1) {
        WCHAR name[kFormPathChars], folder[kFormPathChars];
        // Fails for kNoFormRow and for an empty list; the placeholder and the "no folder" text
        // then take the fields.
        if (!GetFormRowText(page, block->selectedRow, 0, name, kFormNameChars + 1)) {
            SetNameAndFolder(page, kPlaceholder, GetResString(kNoFolderText));
            return;
        }
        GetFormRowText(page, block->selectedRow, 1, folder, kFormPathChars);
        FolderWithBackslash(folder);
        SetNameAndFolder(page, name, folder);
        return;
    }
    if (block->rememberedPath[0] == 0) {
        SetNameAndFolder(page, kPlaceholder, GetResString(kNoFolderText));
    } else if (PathHasDirectory(block->rememberedPath)) {
        ShowSplitPath(page, block->rememberedPath);
    } else {
        // A remembered name without a folder leaves the folder field as it stands.
        SetNameAndFolder(page, block->rememberedPath, nullptr);
    }
}

// Carries the context's settings to the controls, part by part as the mask asks, and uses up the
// bits it has handled. Callers set their bits first; the previews are repainted in any case.
void RefreshFormPage(HWND page, UI_CONTEXT* context) {
    FORM_PAGE_BLOCK* block = Block(page);
    if (!block || !context) return;
    DWORD& mask = UpdateMask(context);
    // Activating the page sets mode, confirm, transparent, view and held together: this part and
    // the confirm part are skipped then, and their bits wait for the next refresh.
    if (((mask & kMarkMode) && !(mask & kMarkHeld)) || (mask & (kMarkFaxReset | kMarkGraphicsMode))) {
        mask &= ~kMarkMode;
        const SHORT mode = Mode(context);
        CheckDlgButton(page, kNoForm, mode == kModeNone ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(page, kCreateForm, mode == kModeCreate ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(page, kPrintForm, mode == kModePrint ? BST_CHECKED : BST_UNCHECKED);
        if (mode == kModePrint) {
            // Print mode needs a row, so "none" becomes the first one before the fields and the
            // selection are set from it.
            if (block->selectedRow == kNoFormRow) block->selectedRow = 0;
            ShowFormFileName(block, 1);
            SelectFormFileRow(block);
        } else {
            ShowFormFileName(block, 2);
        }
        DrawFormModePictures(page);
    }
    if (mask & kMarkTransparent) {
        mask &= ~kMarkTransparent;
        CheckDlgButton(page, kTransparent,
                       context->OverlayOrder_Check.current == 1 ? BST_CHECKED : BST_UNCHECKED);
        DrawFormModePictures(page);
    }
    if ((mask & kMarkConfirm) && !(mask & kMarkHeld)) {
        mask &= ~kMarkConfirm;
        CheckDlgButton(page, kConfirm, context->OverlayPrompt.current == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
    if (TakeBit(mask, kMarkView)) MarkPreviewViewRadios(page, GetPreviewView(context));
    // The held bit and the two forcing bits count for one refresh only. They may be cleared only
    // here, after the parts above have tested them.
    mask &= ~(kMarkHeld | kMarkFaxReset | kMarkGraphicsMode);
    InvalidateAllPreviews(page, context);
}

// Maps a changed control to its bit and refreshes at once. The result 0 means that the control has
// no part in the refresh, or that the page has no block.
LONG FormPageMarkChanged(HWND page, WORD control, SHORT) {
    FORM_PAGE_BLOCK* block = Block(page);
    if (!block) return 0;
    DWORD bit = 0;
    switch (control) {
    case kPaperView:
    case kDeviceView:
        bit = kMarkView;
        break;
    case kNoForm:
    case kCreateForm:
    case kPrintForm:
        bit = kMarkMode;
        break;
    case kConfirm:
        bit = kMarkConfirm;
        break;
    case kTransparent:
        bit = kMarkTransparent;
        break;
    default:
        return 0;
    }
    UpdateMask(block->context) |= bit;
    RefreshFormPage(page, block->context);
    return 1;
}

void WarnFormFile(HWND page, LPCWSTR name, int type, int kind) {
    // One row for each warning kind, with the text for creating first and for printing second. The
    // last two kinds occur only when printing, so their first text is 0.
    static constexpr UINT kTexts[5][2] = {
        {29516, 29517}, {29514, 29515}, {29520, 29520}, {0, 29521}, {0, 29522},
    };
    const UINT id = kind >= 0 && kind < 5 ? kTexts[kind][type == kModePrint ? 1 : 0] : 0;
    WCHAR shown[2 * 32 + 8] = {};
    // The shortened path has at most 64 characters, which fits here and keeps the message within
    // bounds however long the path is.
    FormatFormDisplayPath(page, shown, name);
    WCHAR message[512];
    wsprintfW(message, GetResString(id), shown);
    MessageBoxW(page, message, GetResString(type == kModeCreate ? kTitleCreate : kTitlePrint),
                MB_ICONWARNING);
    // Done after the box is closed, so the user can correct the name straight away.
    FocusAndSelectEdit(page, GetDlgItem(page, kNameField));
}

int ConfirmOverwriteForm(HWND page, FORM_PAGE_BLOCK*, LPCWSTR path) {
    WCHAR shown[2 * 32 + 8] = {};
    FormatFormDisplayPath(page, shown, path);
    WCHAR message[512];
    // Taken before the texts of the question are loaded and handed to AskQuestion afterwards;
    // DeleteForm keeps the same order.
    const DWORD shortfalls = GetResStringShortfalls();
    wsprintfW(message, GetResString(kAskOverwrite), shown);
    if (AskQuestion(page, message, GetResString(kTitleCreate), MB_YESNO | MB_ICONQUESTION, shortfalls) ==
        IDYES)
        return IDYES;
    // Any answer but yes counts as no and leads back to the name.
    FocusAndSelectEdit(page, GetDlgItem(page, kNameField));
    return IDNO;
}

// The offset of the file name in the chosen path; 0 when cancelled.
int BrowseFormFile(HWND page, LPWSTR path, int kind) {
    // The record as the dialog takes it, with the room of the three fields
    // that later versions of the dialog add (lStructSize 88).
    struct {
        // Has to stay the first member: the dialog gets a pointer to it but is told a size of 88
        // bytes, so it may also use the bytes that follow.
        OPENFILENAMEW ofn;
        BYTE laterFields[88 - sizeof(OPENFILENAMEW)];
    } record{};
    static_assert(sizeof record == 88);
    WCHAR filter[256] = {};
    // At most 254 characters are copied into a zeroed buffer of 256, so two zeros follow in any
    // case; the dialog needs a double zero to find the end of the filter list.
    lstrcpynW(filter, GetResString(kFilter), 255);
    const int length = lstrlenW(filter);
    if (length > 0) {
        // The text's last character names its own separator. "Forms|*.vfo|" ends in "|", so each
        // "|" becomes a zero and leaves the pair of strings the dialog expects.
        const WCHAR separator = filter[length - 1];
        for (int i = 0; i < length; ++i)
            if (filter[i] == separator) filter[i] = 0;
    }
    WCHAR folder[kFormPathChars] = {};
    GetDlgItemTextW(page, kFolderField, folder, kFormPathChars);
    // The "no folder" text is a message and not a path, so the dialog starts at the root of drive
    // c instead.
    if (lstrcmpW(folder, GetResString(kNoFolderText)) == 0) lstrcpyW(folder, u"c:\\");
    OPENFILENAMEW& ofn = record.ofn;
    ofn.lStructSize = 88;
    ofn.hwndOwner = page;
    ofn.hInstance = reinterpret_cast<HINSTANCE>(GetWindowLongW(page, GWL_HINSTANCE));
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    // Serves both ways: it brings the proposed name in and takes the chosen path, so the caller's
    // buffer must hold MAX_PATH characters.
    ofn.lpstrFile = path;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrInitialDir = folder;
    ofn.lpstrTitle = GetResString(kind == 3 ? kTitlePrint : kTitleCreate);
    // The dialog appends this when the user types a name without an extension.
    ofn.lpstrDefExt = u"vfo";
    ofn.Flags = kind == 3 ? 0x1C04 : 0x2406;
    const BOOL ok = kind == 3 ? GetOpenFileNameW(&ofn) : GetSaveFileNameW(&ofn);
    return ok ? ofn.nFileOffset : 0;
}

// Returns 0 when the page may be left and 1 when the user has to correct something. It completes
// the name, builds the full path, checks it for the mode, and only then writes to the context.
// Every refusal has already told the user why or asked a question.
int ValidateFormPage(HWND page, FORM_PAGE_BLOCK* block, UI_CONTEXT* context) {
    const SHORT mode = Mode(context);
    auto fail = [&](LPCWSTR name, int kind) {
        WarnFormFile(page, name, mode, kind);
        return 1;
    };
    auto pass = [&]() {
        // Zero is the answer to PSN_KILLACTIVE that lets the page lose its activation.
        SetWindowLongW(page, DWL_MSGRESULT, 0);
        return 0;
    };
    if (mode != kModeCreate && mode != kModePrint) return pass();

    // The extra room takes the ".vfo" that may be appended below.
    WCHAR name[kFormPathChars + 8] = {};
    GetDlgItemTextW(page, kNameField, name, kFormNameChars + 1);
    // The field is read with room for 259 characters, so a longer name arrives cut to exactly 259
    // and is caught here as well.
    if (lstrlenW(name) >= kFormNameChars) return fail(name, kTooLong);
    LPCWSTR dot = nullptr;
    for (LPCWSTR p = name; *p && !dot; ++p)
        if (*p == u'.') dot = p;
    // Refuses ".vfo", "*.vfo" and "a .vfo". The test for a dot at the very start comes first,
    // because dot[-1] would otherwise lie before the buffer.
    if (dot && (dot == name || dot[-1] == u'*' || dot[-1] == u' ')) return fail(name, kNoUsableName);
    const int hasDirectory = PathHasDirectory(name);
    if (!dot) {
        // Checked before appending: 254 characters grow to 258 and pass, 255 would reach 259 and
        // are refused.
        if (lstrlenW(name) + 4 >= kFormNameChars) return fail(name, kTooLong);
        lstrcatW(name, u".vfo");
        // The completed name goes back into the fields, so the page shows the name that is checked
        // and stored.
        if (hasDirectory)
            ShowSplitPath(page, name);
        else
            SetDlgItemTextW(page, kNameField, name);
    }
    WCHAR folder[kFormPathChars] = {};
    GetDlgItemTextW(page, kFolderField, folder, kFormPathChars);
    // Room for folder and name together, because their joint length is tested only after they are
    // joined.
    WCHAR path[2 * kFormPathChars] = {};
    // A name with its own directory stands alone and the folder field is ignored for it.
    if (hasDirectory) {
        lstrcpyW(path, name);
    } else {
        lstrcpyW(path, folder);
        lstrcatW(path, name);
    }
    if (mode == kModePrint) {
        if (!hasDirectory && lstrlenW(path) >= kFormNameChars) return fail(name, kTooLong);
        // Printing needs a form that is in the list. The call also moves selectedRow to that form,
        // and ApplyFormPage later saves that number.
        if (!FindFormFileRow(block, path)) return fail(name, kNoUsableName);
    }
    if (hasDirectory) {
        if (mode == kModeCreate) {
            if (!HasFormExtension(name)) return fail(name, kBadExtension);
            // Tried before the overwrite question, so the user is not asked about a folder that
            // cannot be written. The message is the same as for a path that is too long.
            if (!ProbeFormFolderWritable(page, name, context)) return fail(name, kTooLong);
            // A path equal to the remembered one was accepted before, so leaving the page again
            // does not repeat the question. After a no, the result is 1 without a warning, since
            // the question has already led back to the name.
            if (lstrcmpW(name, block->rememberedPath) != 0 && FormFileExists(name) &&
                ConfirmOverwriteForm(page, block, name) == IDNO)
                return 1;
        } else {
            // For printing the file must really open for reading. FormFileExists would also accept
            // one that another program holds.
            HANDLE file =
                CreateFileW(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE) return fail(name, kNoUsableName);
            CloseHandle(file);
        }
    } else {
        // No folder has been chosen yet, so a bare name cannot become a path.
        if (lstrcmpW(folder, GetResString(kNoFolderText)) == 0) return fail(name, kNoUsableName);
        if (!HasFormExtension(name)) return fail(name, kBadExtension);
        if (lstrlenW(path) >= kFormNameChars) return fail(name, kTooLong);
        if (mode == kModeCreate) {
            if (!ProbeFormFolderWritable(page, name, context)) return fail(name, kTooLong);
            if (lstrcmpW(path, block->rememberedPath) != 0 && FormFileExists(path) &&
                ConfirmOverwriteForm(page, block, path) == IDNO)
                return 1;
        }
    }
    if (mode == kModePrint) {
        const int mismatch = CheckFormLanguageMismatch(context, path);
        if (mismatch == 1) return fail(name, kOtherPcl);
        if (mismatch == 2) return fail(name, kNotPcl);
        // Writes the rows in their shown order, so that the row number saved on apply refers to
        // the same order as the stored list.
        StoreFormFileRows(page, context);
        return pass();
    }
    lstrcpynW(block->rememberedPath, path, kFormPathChars);
    // Kept in the form block too, where InitFormPage finds it the next time the page opens.
    if (FORM_BLOCK* form = GetFormBlock(context)) lstrcpynW(form->CreateFileName, path, kFormPathChars);
    return pass();
}

// Makes the page's current values the committed ones, then commits the rest and saves. All values
// have to be in place before SaveSettingBlocksOnApply; if that fails the result is 0 and bApplied
// stays untouched.
int ApplyFormPage(UI_CONTEXT* context, HWND page) {
    FORM_PAGE_BLOCK* block = Block(page);
    if (context->lpOverlay) context->lpOverlay->committed = context->lpOverlay->current;
    context->OverlayPrompt.committed = context->OverlayPrompt.current;
    // The selected row becomes the job's form index; without a block the old index is kept.
    if (block) context->bOverlayIndex = block->selectedRow;
    context->OverlayOrder_Check.committed = context->OverlayOrder_Check.current;
    auto* view = reinterpret_cast<VALUE_LIST*>(context->PreviewViewList);
    view->committed = view->current;
    CommitAllSettings(context, page);
    CommitRecallDetails(context);
    if (SaveSettingBlocksOnApply(page, context) == 0) return 0;
    context->bApplied = 1;
    return 1;
}

namespace {

void CreateFormPictures(FORM_PAGE_BLOCK* block) {
    HMODULE module = LoadResLibrary();
    // The resource module has to stay loaded until all the pictures are made from it.
    CreateAnchoredPictures(module, block->page, kPictures, block->pictures);
    FreeResLibrary();
}

void FreeFormPictures(FORM_PAGE_BLOCK* block) {
    FreePictureBoxes(block->pictures);
}

// Sets the page up in a fixed order: block and pictures, the form list, columns, rows, selection,
// rules and the first refresh. Later steps read what earlier ones have written.
void InitFormPage(HWND page, UI_CONTEXT* context) {
    FORM_BLOCK* form = GetFormBlock(context);
    // Without a form list the page gets no block, and FormPageProc then leaves commands and
    // notifications alone.
    if (!form || !form->formList) return;
    auto* block =
        static_cast<FORM_PAGE_BLOCK*>(AllocPageBlock(page, sizeof(FORM_PAGE_BLOCK), kFormPageTemplate));
    if (!block) return DisableDeadPage(page, context);
    block->page = page;
    block->context = context;
    block->selectedRow = context->bOverlayIndex;
    for (WORD anchor : {kNoFormAnchor, kPrintAnchor, kCreateAnchor})
        ShowWindow(GetDlgItem(page, anchor), SW_HIDE); // the pictures' places, never drawn themselves
    CreateFormPictures(block);
    DetectDefaultsSheet(page, context);
    // Replaces any older bits, so the first refresh below brings mode, confirm, transparent and
    // view up to date.
    UpdateMask(context) = kMarkMode | kMarkConfirm | kMarkTransparent | kMarkView;
    CheckDlgButton(page, kConfirm, context->OverlayPrompt.committed == 1 ? BST_CHECKED : BST_UNCHECKED);
    if (form->CreateFileName[0] != 0) {
        // Copied before the entry below may be cleared. If the file does not exist yet, the name
        // stays in the form block and is tried again at the next opening.
        lstrcpynW(block->rememberedPath, form->CreateFileName, kFormPathChars);
        if (FormFileExists(form->CreateFileName)) {
            // A form written by an earlier create-form job joins the list.
            AddFormFileEntry(context, form->CreateFileName);
            form->CreateFileName[0] = 0;
        }
    } else {
        block->rememberedPath[0] = 0;
    }
    // The columns come before the rows, because cell texts can only be set for columns that exist.
    InsertFormListColumns(page);
    FillFormFileList(page, context);
    if (context->lpOverlay && context->lpOverlay->committed == kModePrint && block->selectedRow != kNoFormRow)
        SelectFormFileRow(block);
    EnterDialogRules(page, context, kFormPageTemplate);
    RefreshFormPage(page, context);
    // Comes last, after the rules and the refresh have set up the controls, so that a page that
    // may not be edited ends up locked.
    if (!context->bMayEdit) {
        static constexpr WORD kLocked[] = {
            kNoForm,     kCreateForm, kPrintForm, kConfirm,   kDelete,      kFolderLabel,   kNameLabel,
            kNameField,  kBrowse,     kList,      kModeGroup, kFolderField, kTransparent,   kPaperView,
            kDeviceView, kBackdrop,   kPicture,   kStatus,    kViewLabel,   kSettingsButton};
        DisableControls(page, kLocked);
    }
}

// The row whose name column equals the text (case ignored); -1 when none.
int RowOfName(HWND page, LPCWSTR name) {
    const int rows = static_cast<int>(SendDlgItemMessageW(page, kList, LVM_GETITEMCOUNT, 0, 0));
    WCHAR rowName[kFormPathChars];
    for (int row = 0; row < rows; ++row) {
        GetFormRowText(page, row, 0, rowName, kFormPathChars);
        if (lstrcmpiW(rowName, name) == 0) return row;
    }
    return -1;
}

void DeleteForm(HWND page, FORM_PAGE_BLOCK* block) {
    WCHAR name[kFormPathChars] = {}, folder[kFormPathChars] = {}, shownPath[2 * kFormPathChars] = {};
    GetDlgItemTextW(page, kNameField, name, kFormNameChars + 1);
    GetDlgItemTextW(page, kFolderField, folder, kFormPathChars);
    lstrcpyW(shownPath, folder);
    lstrcatW(shownPath, name);
    WCHAR shown[2 * 32 + 8] = {};
    WCHAR message[512];
    const int row = RowOfName(page, name);
    FormatFormDisplayPath(page, shown, shownPath);
    // A name that is not in the list gives a warning; neither a file nor an entry is touched.
    if (row < 0) {
        wsprintfW(message, GetResString(29515), shown);
        MessageBoxW(page, message, GetResString(kTitlePrint), MB_ICONWARNING);
        return;
    }
    // Set before the question, so this row stays the selected one even when the user says no.
    block->selectedRow = static_cast<BYTE>(row);
    const DWORD shortfalls = GetResStringShortfalls();
    wsprintfW(message, GetResString(kAskDelete), shown);
    if (AskQuestion(page, message, GetResString(kTitleDelete), MB_YESNO | MB_ICONQUESTION, shortfalls) !=
        IDYES)
        return;
    // The path to delete is put together from the row's own columns and not from the two edit
    // fields.
    WCHAR rowName[kFormPathChars], rowFolder[kFormPathChars], file[2 * kFormPathChars];
    GetFormRowText(page, row, 0, rowName, kFormPathChars);
    GetFormRowText(page, row, 1, rowFolder, kFormPathChars);
    lstrcpyW(file, rowFolder);
    lstrcatW(file, rowName);
    DeleteFileW(file); // a failure is not reported: the form leaves the list all the same
    // The row has to go before the rows are stored, since StoreFormFileRows copies exactly what
    // the view shows.
    SendDlgItemMessageW(page, kList, LVM_DELETEITEM, row, 0);
    StoreFormFileRows(page, block->context);
    if (SendDlgItemMessageW(page, kList, LVM_GETITEMCOUNT, 0, 0) > 0) {
        // The first remaining row takes over the selection; it has to be set before the name field
        // is emptied below.
        block->selectedRow = 0;
        SelectFormFileRow(block);
    } else {
        SetDlgItemTextW(page, kFolderField, GetResString(kNoFolderText));
    }
    // Emptying the field raises EN_CHANGE, and FileNameChanged fills it again: with the row
    // selected above, or with the placeholder when the list is empty.
    SetDlgItemTextW(page, kNameField, u"");
    NotifySheetChanged(page);
}

void BrowseForForm(HWND page, FORM_PAGE_BLOCK* block) {
    UI_CONTEXT* context = block->context;
    // The values 2 and 3 equal kModeCreate and kModePrint, so kind can also be passed to
    // WarnFormFile as its type. Every mode but create opens the dialog for an existing file.
    const int kind = Mode(context) == kModeCreate ? 2 : 3;
    WCHAR path[MAX_PATH + 8] = {};
    // The name in the field is what the dialog proposes.
    GetDlgItemTextW(page, kNameField, path, MAX_PATH);
    const int offset = BrowseFormFile(page, path, kind);
    if (offset == 0) return;
    LPCWSTR name = path + offset;
    if (!HasFormExtension(name)) {
        WarnFormFile(page, name, kind, kBadExtension);
        return;
    }
    bool dot = false;
    for (LPCWSTR p = name; *p; ++p)
        dot |= *p == u'.';
    if (!dot && lstrlenW(path) + 4 < MAX_PATH) lstrcatW(path, u".vfo");
    if (kind == 3) {
        // When the form is not listed yet, this leaves selectedRow at the row count, or at 0 for
        // an empty list.
        if (!FindFormFileRow(block, path)) {
            const int rows = static_cast<int>(SendDlgItemMessageW(page, kList, LVM_GETITEMCOUNT, 0, 0));
            if (!FormFitsPrinterLanguage(context, path)) {
                WarnFormFile(page, path, kModePrint, kNotPcl);
            } else if (rows >= kFormListCapacity) {
                // The stored list holds at most 100 forms: a further one is
                // refused like a form that cannot be listed.
                WarnFormFile(page, path, kModePrint, kNoUsableName);
                return;
            } else {
                // selectedRow is the end of the list here, so the form is appended and
                // SelectFormFileRow then picks that new row.
                AddFormFileRow(page, block->selectedRow, context, path);
            }
        }
        StoreFormFileRows(page, context);
        SelectFormFileRow(block);
        WCHAR folder[MAX_PATH + 8] = {};
        // offset is the index of the file name and the count includes the terminator. With
        // "c:\forms\a.vfo" offset is 9, and nine characters, "c:\forms\", are copied.
        lstrcpynW(folder, path, offset + 1);
        SetDlgItemTextW(page, kFolderField, folder);
    } else {
        // For creating, the path is only remembered and shown; the form list does not change.
        lstrcpynW(block->rememberedPath, path, kFormPathChars);
        ShowFormFileName(block, 2);
    }
    NotifySheetChanged(page);
}

// EN_CHANGE of the file-name field.
void FileNameChanged(HWND page, FORM_PAGE_BLOCK* block) {
    // An emptied field is filled again from the selected row. Setting the text raises EN_CHANGE
    // once more, but the field is no longer empty then, so this goes one level deep.
    if (GetWindowTextLengthW(GetDlgItem(page, kNameField)) == 0) {
        WCHAR name[kFormPathChars], folder[kFormPathChars];
        if (GetFormRowText(page, block->selectedRow, 0, name, kFormPathChars) &&
            GetFormRowText(page, block->selectedRow, 1, folder, kFormPathChars) &&
            lstrlenW(folder) + lstrlenW(name) < kFormPathChars) {
            lstrcpyW(block->rememberedPath, folder);
            lstrcatW(block->rememberedPath, name);
            SetNameAndFolder(page, name, folder);
        } else {
            block->rememberedPath[0] = 0;
            SetNameAndFolder(page, kPlaceholder, GetResString(kNoFolderText));
        }
    }
    // While an update is being held, the text was changed by the page itself and not by the user,
    // so the sheet is not told.
    if (!(UpdateMask(block->context) & kMarkHeld)) NotifySheetChanged(page);
}

void AfterRecall(HWND page, FORM_PAGE_BLOCK* block) {
    UI_CONTEXT* context = block->context;
    // Taken over before the settings are resolved, so that a refresh on the way already works with
    // the recalled row.
    block->selectedRow = context->bOverlayIndex;
    SnapshotChangedFeatures(context);
    ResolveAfterSettingsRecall(page, context);
    // Needed because the recalled settings may bring another form list or printer language.
    FillFormFileList(page, context);
    NotifySheetChanged(page);
}

// Gives AfterRecall the form in which RunPageMenuCommand calls it back, and fetches the block
// again from the page.
void AfterFormRecall(HWND page, UI_CONTEXT*) {
    if (FORM_PAGE_BLOCK* block = Block(page)) AfterRecall(page, block);
}

void OnCommand(HWND page, FORM_PAGE_BLOCK* block, WORD id, WORD code) {
    UI_CONTEXT* context = block->context;
    const PageMessageScope scope(context, kFormPageTemplate);
    // Menu commands are tried first; the switch sees only what they did not take.
    if (RunPageMenuCommand(page, context, id, AfterFormRecall)) return;
    switch (id) {
    case kSettingsButton:
        ShowSettingsMenu(page, context, MAKELONG(id, code));
        return;
    case kPaperView:
    case kDeviceView:
        SwitchPreviewView(page, context, id, FormPageMarkChanged);
        return;
    case kNoForm:
    case kCreateForm:
    case kPrintForm: {
        const SHORT mode = id == kNoForm ? kModeNone : id == kCreateForm ? kModeCreate : kModePrint;
        // The auto radio button has already checked itself when the command arrives. A
        // notification for an unchecked button, or for the mode that already holds, changes
        // nothing and ends here.
        if (IsDlgButtonChecked(page, id) != BST_CHECKED || Mode(context) == mode) return;
        ResolveControlChange(page, context, id);
        return;
    }
    case kConfirm:
    case kTransparent:
        ResolveControlChange(page, context, id);
        return;
    case kDelete:
        DeleteForm(page, block);
        return;
    case kBrowse:
        BrowseForForm(page, block);
        return;
    case kNameField:
        // The other notifications of an edit control, such as a change of focus, are ignored.
        if (code == EN_CHANGE) FileNameChanged(page, block);
        return;
    default:
        return;
    }
}

void OnListNotify(HWND page, FORM_PAGE_BLOCK* block, const NMHDR* header) {
    // NMHDR is the first member of NMLISTVIEW, so the pointer can be read as the longer record for
    // the three codes handled here.
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    switch (header->code) {
    case LVN_COLUMNCLICK:
        SortFormFileList(block, change->iSubItem);
        return;
    case LVN_ITEMCHANGED: {
        constexpr UINT kBoth = LVIS_SELECTED | LVIS_FOCUSED;
        // A change of selection sends several notifications, also for the row that loses it. Only
        // one that leaves a row both selected and focused counts.
        if (!(change->uChanged & LVIF_STATE) || (change->uNewState & kBoth) != kBoth) return;
        const int row = static_cast<int>(
            SendDlgItemMessageW(page, kList, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED | LVNI_FOCUSED));
        const BYTE selected = row < 0 ? kNoFormRow : static_cast<BYTE>(row);
        // The sheet is told only when the row really differs. Selections made by the page set
        // selectedRow beforehand and so do not count as a user's change.
        if (selected != block->selectedRow) NotifySheetChanged(page);
        block->selectedRow = selected;
        // The row already has this state, so the call causes no further change notification.
        SelectFormFileRow(block);
        ShowFormFileName(block, 1);
        return;
    }
    // Before the selection moves, the fields are put back to the row that is still selected, so a
    // half-typed name does not outlive the change.
    case LVN_ITEMCHANGING: {
        WCHAR name[kFormPathChars], folder[kFormPathChars], field[kFormPathChars];
        if (!GetFormRowText(page, block->selectedRow, 0, name, kFormPathChars) ||
            !GetFormRowText(page, block->selectedRow, 1, folder, kFormPathChars))
            return;
        GetDlgItemTextW(page, kNameField, field, kFormPathChars);
        // The field is set only when it differs, since each setting raises EN_CHANGE and may
        // report a change to the sheet.
        if (lstrcmpW(field, name) != 0) SetDlgItemTextW(page, kNameField, name);
        FolderWithBackslash(folder);
        SetDlgItemTextW(page, kFolderField, folder);
        return;
    }
    default:
        return;
    }
}

INT_PTR OnSheetNotify(HWND page, FORM_PAGE_BLOCK* block, UINT code) {
    UI_CONTEXT* context = block->context;
    switch (code) {
    case PSN_SETACTIVE: {
        const PageMessageScope scope(context, kFormPageTemplate);
        BindFeatureRegistry(context);
        if (context->bMayEdit) {
            // The held bit keeps the mode and confirm parts out of this refresh; their bits remain
            // for the next one.
            UpdateMask(context) |= kMarkMode | kMarkConfirm | kMarkTransparent | kMarkHeld | kMarkView;
            RefreshFormPage(page, context);
            // The files may have changed while another page was shown, so the rows are built
            // again. The enable rules follow and see the finished page.
            FillFormFileList(page, context);
            EvaluateAndApplyEnableRules(page, context);
        }
        return TRUE;
    }
    case PSN_KILLACTIVE:
        // The result is not needed here, because the validation itself informs the user and writes
        // the message result when the page passes.
        ValidateFormPage(page, block, context);
        return TRUE;
    case PSN_APPLY: {
        // When saving fails, the mask and the remembered path stay as they are.
        if (ApplyFormPage(context, page) == 0) return AnswerPageNotSaved(page);
        AnswerPageApplied(page, context);
        // 0x6B is 0x01 + 0x02 + 0x08 + 0x20 + 0x40: mode, confirm, transparent, fax reset and
        // view, all due at the next refresh.
        UpdateMask(context) = 0x6B;
        // In create mode the applied path becomes the remembered one, so ValidateFormPage does not
        // ask about overwriting it when the page is left again.
        if (Mode(context) == kModeCreate) {
            WCHAR name[kFormPathChars] = {}, folder[kFormPathChars] = {};
            GetDlgItemTextW(page, kNameField, name, kFormPathChars);
            GetDlgItemTextW(page, kFolderField, folder, kFormPathChars);
            if (name[0] != 0 && PathHasDirectory(name)) {
                lstrcpynW(block->rememberedPath, name, kFormPathChars);
            } else if (lstrlenW(folder) + lstrlenW(name) < kFormPathChars) {
                lstrcpyW(block->rememberedPath, folder);
                lstrcatW(block->rememberedPath, name);
            }
        }
        SetWindowLongW(page, DWL_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
    }
    case PSN_HELP:
        ShowHelpTopic(page, kHelpContext);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

INT_PTR FormPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    TrackSettingsButtonClick(message, lParam);
    // There is no block yet at WM_INITDIALOG. In the other cases it can still be null, and each
    // branch that needs it tests for that.
    FORM_PAGE_BLOCK* block = message == WM_INITDIALOG ? nullptr : Block(page);
    switch (message) {
    case WM_INITDIALOG: {
        UI_CONTEXT* context = SheetPageContext(lParam);
        if (!context) return TRUE;
        InitFormPage(page, context);
        InvalidateAllPreviews(page, context);
        return TRUE;
    }
    case WM_DESTROY:
        // The picture handles live in the block, so they are freed before it.
        if (block) FreeFormPictures(block);
        FreeDialogBlock(page);
        return FALSE;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(page, &paint);
        // The mode pictures belong to no control that draws itself, so each paint of the page has
        // to draw them.
        DrawFormModePictures(page);
        EndPaint(page, &paint);
        return TRUE;
    }
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        // WM_DRAWITEM carries 0 here when a menu and not a control asks to be drawn, so this case
        // works without a block.
        if (wParam == 0) {
            DrawSettingsMenuItem(item);
            return TRUE;
        }
        if (!block) return FALSE;
        DrawPagePreviewItem(page, block->context, item, kNoticeButton);
        return TRUE;
    }
    case WM_MEASUREITEM:
        return MeasurePageMenuItem(page, wParam, lParam);
    case WM_HELP:
    case WM_CONTEXTMENU:
        return AnswerHelpMessage(page, message, lParam);
    case WM_COMMAND:
        if (block) OnCommand(page, block, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!block || !header) return FALSE;
        // The list's notifications are told apart by its control id; what remains is handled as
        // coming from the property sheet.
        if (header->idFrom == kList) {
            OnListNotify(page, block, header);
            return TRUE;
        }
        return OnSheetNotify(page, block, header->code);
    }
    default:
        return FALSE;
    }
}

// The item count is computed from the array, so a control added to kItems is included without
// further change.
const W32_DIALOG_TEMPLATE g_formPageTemplate = {
    WS_CHILD | WS_CAPTION | WS_DISABLED, u"ﾌｫｰﾑ", kPageFont, 9, 0, 0, 350, 230, kItems,
    sizeof(kItems) / sizeof(kItems[0])};

namespace {

const W32_RESOURCE_ITEM kResources[] = {{RT_DIALOG, kFormPageTemplate, &g_formPageTemplate, 0}};
const W32_RESOURCE_TABLE kTable = {nullptr, 0, nullptr,    0, nullptr, 0,
                                   nullptr, 0, kResources, 1, nullptr, nullptr};
// Initialising this constant registers the table, so the template is known without any page having
// to ask for it.
const bool g_registered = W32RegisterModuleResources(&g_registered, &kTable);

} // namespace
