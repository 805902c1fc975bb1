// The Fax page (page 900): printer or PC-fax output, the fax resolution, the
// cover sheet and the fax details, and the list of at most 100 destinations
// (fax_destinations.cpp). The destinations live in the page until the sheet
// is applied.
#include "ui/fax/fax_page.h"

#include <w32/comctl_views.h>

#include <cstring>
#include <initializer_list>

#include "settings/driver_services.h"
#include "settings/drv_devmode.h"
#include "settings/registry_access.h"
#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "settings/ui_context_params.h"
#include "ui/constraints/commit.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/paper_table.h"
#include "ui/constraints/resolution.h"
#include "ui/constraints/table_rules.h"
#include "ui/dialogs/edit_filters.h"
#include "ui/fax/fax_dialogs.h"
#include "ui/fax/fax_types.h"
#include "ui/library/recall_details.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/page_help.h"
#include "ui/pages/pages.h"
#include "ui/pictures/pictures.h"

namespace faxpage {
namespace {

// Returns a reference, so callers set and clear the fax page's pending bits in place.
// RefreshFaxPage consumes them: a bit stays set until a refresh has dealt with it.
DWORD& Mask(UI_CONTEXT* c) {
    return c->UpdateMask[kMaskFaxPage];
}

// A context without an output list counts as printing, so callers need no null test of their own
// before asking.
bool IsFax(const UI_CONTEXT* c) {
    return c->lpOutput != nullptr && c->lpOutput->current == kOutputFax;
}

// The printer has no fax unit: the installed value reads as none (a value no
// row names reads so too).
bool NoFaxUnit(const UI_CONTEXT* c) {
    // A context that carries no fax-unit option at all is not treated as lacking the unit; only an
    // option that reads as not installed is.
    return c->lpFAXUnit != nullptr && ReadInstalledOption(c->lpFAXUnit) == OPTION_NOT_INSTALLED;
}

// Both ends are included: 904 to 909 touches six controls.
void EnableRange(HWND page, WORD first, WORD last, bool on) {
    for (WORD id = first; id <= last; ++id)
        EnableControl(page, id, on);
}

// A value list's current value (its row follows).
void SetValue(VALUE_LIST* list, SHORT value) {
    // The lists are optional in a context, so a missing one is skipped here and callers may pass
    // the pointer unchecked.
    if (list == nullptr) return;
    list->current = value;
    // The value is stored even when no row carries it; currentIndex then keeps its former row. If
    // two rows had the same value, the later one would win.
    for (WORD i = 0; i < list->count; ++i)
        if (list->items[i].value == value) list->currentIndex = i;
}

// The option-list counterpart of SetValue. RowIndexOfValue answers 0xFFFF for a value without a
// row, and that must not reach currentIndex, so the old row stays while the value itself changes.
void SetOption(OPTION_LIST* list, SHORT value) {
    if (list == nullptr) return;
    list->current = value;
    const WORD row = RowIndexOfValue(list, value);
    if (row != 0xFFFF) list->currentIndex = row;
}

// Formats one notice line and adds it to text. The line is built only when pattern and value
// together stay below kNoticeChars - 1, so wsprintfW cannot run past the local buffer; a longer
// one is left empty and adds nothing. The caller lends work, which is overwritten on each call.
void AppendFormatted(LPWSTR text, LPWSTR work, UINT format, LPCWSTR value) {
    WCHAR line[kNoticeChars] = {};
    LPCWSTR pattern = GetResString(format);
    if (lstrlenW(pattern) + lstrlenW(value) < kNoticeChars - 1) wsprintfW(line, pattern, value ? value : u"");
    lstrcpynW(work, line, kNoticeChars);
    Append(text, work);
}

// Turns a missing name into empty text, so the result can go straight into a %s pattern.
LPCWSTR ValueName(WORD feature, SHORT value) {
    LPCWSTR name = GetValueName(feature, value);
    return name ? name : u"";
}

// ---------------------------------------------------------------------------
// Pictures.

void DrawPictures(FAX_PAGE_BLOCK* b) {
    // The state comes from the context and not from the check boxes, so a caller that has just
    // changed a control must bring the context up to date first. Of each on/off or fax/printer
    // pair only the box that applies is drawn.
    UI_CONTEXT* c = b->context;
    DrawPictureBox(b->pictures[kPhoneBookBox], nullptr);
    DrawPictureBox(b->pictures[c->CoverSheet.current == 1 ? kCoverOnBox : kCoverOffBox], nullptr);
    const bool fax = IsFax(c);
    DrawPictureBox(b->pictures[fax ? kOutputFaxBox : kOutputPrinterBox], nullptr);
    DrawPictureBox(b->pictures[fax ? kOutput2FaxBox : kOutput2PrinterBox], nullptr);
}

// ---------------------------------------------------------------------------
// Refresh.

// The settings a fax cannot carry, on every refresh with fax output.
void ForceFaxSettings(FAX_PAGE_BLOCK* b) {
    // Only current values are changed here; the committed ones are left for the apply. Most
    // settings go to 0, but sorting, collation and the output method return to their own defaults.
    UI_CONTEXT* c = b->context;
    c->Nup_Check.current = 0;
    c->Layout_Check.current = 0;
    SetValue(c->lpLayout_Select, 0);
    c->OverlayOrder_Check.current = 1;
    c->Staple_Check.current = 0;
    c->Punch_Check.current = 0;
    c->Duplex_Check.current = 0;
    c->Booklet_Check.current = 0;
    c->BindMargin_Check.current = 0;
    c->EngBooklet_Check.current = 0;
    c->Set_CenterFinish_Check.current = 0;
    c->Sort_Check.current = c->Sort_Check.defaultValue;
    c->Collate_Check.current = c->Collate_Check.defaultValue;
    c->Password_Check.current = 0;
    if (c->lpOutputMethod) SetOption(c->lpOutputMethod, c->lpOutputMethod->defaultValue);
    c->Front_Check.current = 0;
    c->Back_Check.current = 0;
    c->InterSheet_Check.current = 0;
    SetValue(c->lpOverlay, 1);
    SetValue(c->lpGraphicsMode, 2);
    // The bits are added with |= so that work already pending for the form and image pages is
    // kept.
    c->UpdateMask[kMaskFormPage] |= 0x20;
    c->UpdateMask[kMaskImagePage] |= 0x02 | 0x08;
    DrawPictures(b);
}

// Switching to fax: the paper, tray, media type, copies and output tray a fax
// cannot use, told to the user and then applied. 0 without memory for the
// notice (nothing is forced then).
int ForceFaxPaper(HWND page, UI_CONTEXT* c) {
    // The five decisions are taken before anything is changed, because both the notice and the
    // changes further down rely on them. A rotated paper is replaced by its base paper; one that
    // is not rotated stays as it is.
    const SHORT paper = c->lpOutputPaper ? c->lpOutputPaper->current : 0;
    const bool forcePaper = c->lpOutputPaper && IsRotatedPaperCode(paper);
    const SHORT newPaper = forcePaper ? RotatedToBasePaper(paper) : paper;
    const bool forceSource = c->lpMediaSource && c->lpMediaSource->current != c->lpMediaSource->defaultValue;
    // The media type is compared with the fixed value 1 and the copies with 1, while tray and
    // output tray are compared with their defaults. The forced values below use the same targets,
    // so a second switch finds nothing left to change.
    const bool forceType = c->lpMediaType && c->lpMediaType->current != 1;
    const bool forceCopies = c->Copies.current != 1;
    const bool forceTray = c->lpOutputTray && c->lpOutputTray->current != c->lpOutputTray->defaultValue;

    // The second block is requested only when the first was obtained, so a null work covers both
    // failures and text alone tells whether there is something to free.
    auto* text = static_cast<WCHAR*>(AllocLockedBlock(kNoticeBytes));
    auto* work = text ? static_cast<WCHAR*>(AllocLockedBlock(kNoticeBytes)) : nullptr;
    if (work == nullptr) {
        if (text) FreeLockedBlock(text);
        return 0;
    }
    // With bPrintingDefaults at 1 the notice lists each replacement by name, between a fixed
    // opening and closing. Otherwise a single line with the PDL name is shown, yet the same
    // settings are still replaced below.
    if (c->bPrintingDefaults == 1) {
        Append(text, GetResString(31620));
        if (forcePaper) AppendFormatted(text, work, 31621, ValueName(114, newPaper));
        if (forceSource) AppendFormatted(text, work, 31622, ValueName(120, c->lpMediaSource->defaultValue));
        if (forceType) AppendFormatted(text, work, 31623, ValueName(122, 1));
        if (forceCopies) Append(text, GetResString(31624));
        if (forceTray) AppendFormatted(text, work, 31625, ValueName(139, c->lpOutputTray->defaultValue));
        // The closing text depends on whether a replacement was listed: 31626 after at least one,
        // 31627 when there was nothing to replace.
        const bool any = forcePaper || forceSource || forceType || forceCopies || forceTray;
        Append(text, GetResString(any ? 31626 : 31627));
        Append(text, GetResString(31628));
        Append(text, GetResString(31629));
    } else {
        AppendFormatted(text, work, 31630, GetPdlName());
    }
    // The message box is modal, so the replacements take effect only after the user has closed it.
    MessageBoxW(page, text, GetResString(31631), MB_ICONINFORMATION);
    FreeLockedBlock(work);
    FreeLockedBlock(text);

    if (forcePaper) SetOption(c->lpOutputPaper, newPaper);
    if (forceSource) SetOption(c->lpMediaSource, c->lpMediaSource->defaultValue);
    if (forceType) SetOption(c->lpMediaType, 1);
    if (forceCopies) c->Copies.current = 1;
    if (forceTray) SetOption(c->lpOutputTray, c->lpOutputTray->defaultValue);
    return 1;
}

// Back to the printer: the paper, tray, media type and output tray that the
// printer's rules no longer allow are replaced and told.
void ReportPrinterReplacements(HWND page, UI_CONTEXT* c) {
    // The enable states must be current before the loop asks for them, since GetControlEnableState
    // takes no context and reads what the last evaluation left.
    EvaluateControlEnableRules(page, c);
    // 139 is the output tray, 122 the media type, 120 the media source and 114 the output paper.
    // The index in this array is also the index in noted, so reordering it means changing the four
    // notice lines below as well.
    const WORD features[4] = {139, 122, 120, 114};
    bool noted[4] = {};
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        // A feature whose control is not enabled is left alone; a result of 0 from
        // EnsureSelectableValue means that its value could stay.
        if (GetControlEnableState(SHORT(features[i])) != 1) continue;
        if (EnsureSelectableValue(c, features[i]) == 0) continue;
        noted[i] = any = true;
        // One replacement can change what the rules allow for the next feature, so they are
        // evaluated again before the loop goes on.
        EvaluateControlEnableRules(page, c);
    }
    if (!any) return;
    auto* text = static_cast<WCHAR*>(AllocLockedBlock(kNoticeBytes));
    auto* work = text ? static_cast<WCHAR*>(AllocLockedBlock(kNoticeBytes)) : nullptr;
    // By now the values are already replaced. Without memory only the notice is lost, unlike
    // ForceFaxPaper, which then changes nothing.
    if (work == nullptr) {
        if (text) FreeLockedBlock(text);
        return;
    }
    Append(text, GetResString(31634));
    // The names are read after the loop, so the notice shows the values finally chosen.
    if (noted[3]) AppendFormatted(text, work, 31621, ValueName(114, c->lpOutputPaper->current));
    if (noted[2]) AppendFormatted(text, work, 31622, ValueName(120, c->lpMediaSource->current));
    if (noted[1]) AppendFormatted(text, work, 31623, ValueName(122, c->lpMediaType->current));
    if (noted[0]) AppendFormatted(text, work, 31625, ValueName(139, c->lpOutputTray->current));
    MessageBoxW(page, text, GetResString(31635), MB_ICONINFORMATION);
    FreeLockedBlock(work);
    FreeLockedBlock(text);
}

// Rebuilds the combo from the quality list and selects the current value. Rows are added in list
// order and the template gives the combo no sort style, so a combo index equals a list row; the
// selection below depends on that.
void FillResolutionCombo(HWND page, UI_CONTEXT* c) {
    OPTION_LIST* list = c->lpQuality;
    HWND combo = GetDlgItem(page, kResolutionCombo);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    if (list == nullptr) return;
    for (WORD i = 0; i < list->count; ++i) {
        list->items[i].state = OPTION_STATE_SELECTABLE;
        list->items[i].index = i;
        SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(list->items[i].name));
    }
    WORD row = RowIndexOfValue(list, list->current);
    // A current value that the list does not hold gives way to the default. If the default has no
    // row either, the combo is left without a selection and currentIndex is not touched.
    if (row == 0xFFFF) {
        list->current = list->defaultValue;
        row = RowIndexOfValue(list, list->current);
    }
    if (row != 0xFFFF) list->currentIndex = row;
    SendMessageW(combo, CB_SETCURSEL, row == 0xFFFF ? WPARAM(-1) : WPARAM(row), 0);
}

// Resolves cover-sheet settings that do not fit the number of destinations. Each rule shows its
// notice and then changes a value it tested, so the next refresh does not repeat the notice.
void ApplyCoverSheetRules(HWND page, UI_CONTEXT* c) {
    if (!IsFax(c) || c->CoverSheet.current != 1) return;
    const LONG n = c->nRecipientsLoaded;
    if (n == 0 && c->FaxCover_ReceivePersonal.current == 2 && c->FaxCover_ReceiveSetup.current == 1) {
        ShowCoverSheetNotice(page, 2);
        c->FaxCover_ReceivePersonal.current = 0;
    }
    // This rule must come before the next one. With 12 destinations and ReceiveSetup at 1 it sets
    // ReceiveSetup to 0, so the following rule no longer applies and one notice is shown; with 5
    // destinations this rule is skipped and the next may clear PcFaxPas_Check.
    if (n > 10 && c->FaxCover_ReceiveSetup.current == 1) {
        ShowCoverSheetNotice(page, 1);
        c->FaxCover_ReceiveSetup.current = 0;
    }
    if (n > 1 && c->PcFaxPas_Check.current == 1 && c->FaxCover_ReceiveSetup.current == 1 &&
        c->FaxCover_ReceivePersonal.current == 1) {
        ShowCoverSheetNotice(page, 0);
        c->PcFaxPas_Check.current = 0;
        // The committed value is cleared together with the current one, which the two rules above
        // do not do.
        c->PcFaxPas_Check.committed = 0;
    }
}

// Brings the controls in line with the context, doing the costly parts only for bits set in the
// mask. Each bit is cleared as its part begins. Returns 0 only when a switch to fax found no
// memory for its notice, and the rest of the refresh is then skipped.
int RefreshFaxPage(HWND page, FAX_PAGE_BLOCK* b) {
    UI_CONTEXT* c = b->context;
    DWORD& mask = Mask(c);
    const bool fax = IsFax(c);
    // Creation and activation set kOutputChanged too, but the user has not switched anything then,
    // so no notice is shown. The flag is read here because both bits are cleared further down.
    const bool quiet = (mask & (kActivated | kCreated)) != 0;
    if (mask & kOutputChanged) {
        mask &= ~kOutputChanged;
        if (fax) {
            CheckControl(page, kFaxRadio, true);
            CheckControl(page, kPrinterRadio, false);
            if (!quiet && !ForceFaxPaper(page, c)) return 0;
            // This runs for quiet refreshes as well: a page that opens or becomes active with fax
            // output gets the same forced settings, just without the paper notice.
            ForceFaxSettings(b);
        } else {
            CheckControl(page, kFaxRadio, false);
            CheckControl(page, kPrinterRadio, true);
            if (!quiet) ReportPrinterReplacements(page, c);
        }
        // These ranges depend on the output alone. The cover, Add, Delete and ECM controls need a
        // further condition and are set after them, so the narrower state is the one that remains.
        EnableRange(page, 904, 909, fax);
        EnableRange(page, 911, 918, fax);
        EnableRange(page, 920, 923, fax);
        EnableRange(page, 926, 928, fax);
    }
    if (mask & kResolutionList) {
        mask &= ~kResolutionList;
        FillResolutionCombo(page, c);
    }
    if (mask & kCoverChanged) {
        mask &= ~kCoverChanged;
        // The button depends on the output as well as on the check box, which is why the code that
        // raises kOutputChanged raises kCoverChanged with it.
        EnableControl(page, kCoverButton, fax && Checked(page, kCoverCheck));
        DrawPictures(b);
    }
    // These three follow typed text, list contents and the V.34 box, which have no mask bit, so
    // they are worked out on each refresh. Add needs a number but no name.
    EnableControl(page, kAddButton, fax && GetWindowTextLengthW(GetDlgItem(page, kNumberEdit)) > 0);
    EnableControl(page, kDeleteButton, fax && ListCount(page) > 0);
    // ECM cannot be changed while V.34 is checked, because ReadControls forces it on in that case.
    EnableControl(page, kEcmCheck, fax && !Checked(page, kV34Check));
    // From the next refresh on, a change of output counts as the user's own and is announced.
    mask &= ~(kActivated | kCreated);
    ApplyCoverSheetRules(page, c);
    // This comes after the enabling above and overrides it: with bPrintingDefaults at 0 the
    // destination controls stay disabled even for fax output.
    if (c->bPrintingDefaults == 0 && fax) {
        EnableRange(page, 911, 918, false);
        EnableControl(page, kV34Check, false);
        EnableRange(page, 919, 925, false);
        EnableControl(page, kCoverPicture, false);
    }
    EvaluateControlEnableRules(page, c);
    return 1;
}

// The controls into the settings; V.34 always goes with ECM.
void ReadControls(HWND page, UI_CONTEXT* c) {
    SetValue(c->lpOutput, Checked(page, kFaxRadio) ? kOutputFax : kOutputPrinter);
    c->CoverSheet.current = Checked(page, kCoverCheck) ? 1 : 0;
    c->EcmTab.current = Checked(page, kEcmCheck) ? 1 : 0;
    c->IntlComTab.current = Checked(page, kOverseasCheck) ? 1 : 0;
    c->FaxV34_CheckTab.current = Checked(page, kV34Check) ? 1 : 0;
    if (c->FaxV34_CheckTab.current == 1) {
        c->EcmTab.current = 1;
        CheckControl(page, kEcmCheck, true);
    }
}

// The usual end of a command. Reading comes first because the refresh draws and decides from the
// context.
void Tail(HWND page, FAX_PAGE_BLOCK* b) {
    ReadControls(page, b->context);
    RefreshFaxPage(page, b);
}

// ---------------------------------------------------------------------------
// The cover-sheet dialog on a copy of the context that sees the page's
// destinations.

struct RECIPIENT_TEXTS {
    LONG count;
    WCHAR names[kRecipientCapacity][kRecipientTextChars];
    WCHAR numbers[kRecipientCapacity][kRecipientTextChars];
    WCHAR companies[kRecipientCapacity][kRecipientTextChars];
    WCHAR departments[kRecipientCapacity][kRecipientTextChars];
};

// Copies in one of two directions: into saved when save is true, back into the context when it is
// false. The sizes are those of the saved arrays, so the context's arrays must keep the same row
// count and row width.
void SwapRecipientTexts(UI_CONTEXT* c, RECIPIENT_TEXTS* saved, bool save) {
    if (save) {
        saved->count = c->nRecipients;
        std::memcpy(saved->names, c->szRecipientName, sizeof saved->names);
        std::memcpy(saved->numbers, c->szRecipientFaxNumber, sizeof saved->numbers);
        std::memcpy(saved->companies, c->szRecipientCompany, sizeof saved->companies);
        std::memcpy(saved->departments, c->szRecipientDepartment, sizeof saved->departments);
    } else {
        c->nRecipients = saved->count;
        std::memcpy(c->szRecipientName, saved->names, sizeof saved->names);
        std::memcpy(c->szRecipientFaxNumber, saved->numbers, sizeof saved->numbers);
        std::memcpy(c->szRecipientCompany, saved->companies, sizeof saved->companies);
        std::memcpy(c->szRecipientDepartment, saved->departments, sizeof saved->departments);
    }
}

void RunCoverSheetDialog(HWND page, FAX_PAGE_BLOCK* b) {
    UI_CONTEXT* sheet = b->context;
    // Without memory for its copy of the settings, or for the page's
    // destinations it shows, the dialog does not open: the person is told,
    // and the sheet keeps what it has.
    UI_CONTEXT* copy = DuplicateContext(sheet);
    auto* saved =
        copy == nullptr ? nullptr : static_cast<RECIPIENT_TEXTS*>(AllocLockedBlock(sizeof(RECIPIENT_TEXTS)));
    if (saved == nullptr) {
        if (copy != nullptr) FreeContextCopy(&copy);
        ShowNotEnoughMemory(page);
        return;
    }
    // While the dialog is open, page messages such as WM_PAINT still arrive and use b->context, so
    // they see the copy and not the sheet's settings.
    b->context = copy;
    SwapRecipientTexts(copy, saved, true);
    copy->nRecipients = LONG(b->count);
    // The whole capacity is copied and not just b->count rows, so no text of the former recipients
    // remains behind the page's own. Longer texts are cut to kRecipientTextChars - 1 characters.
    for (int i = 0; i < kRecipientCapacity; ++i) {
        const FAX_DESTINATION& row = b->rows[i];
        lstrcpynW(copy->szRecipientName[i], row.name, kRecipientTextChars);
        lstrcpynW(copy->szRecipientFaxNumber[i], row.faxNumber, kRecipientTextChars);
        lstrcpynW(copy->szRecipientCompany[i], row.company, kRecipientTextChars);
        lstrcpynW(copy->szRecipientDepartment[i], row.department, kRecipientTextChars);
    }
    const INT_PTR result =
        DialogBoxParamW(reinterpret_cast<HINSTANCE>(GetWindowLongW(page, GWL_HINSTANCE)),
                        MAKEINTRESOURCEW(kCoverSheetDialog), page, CoverSheetDlgProc, LPARAM(copy));
    // The former recipients must be back before CopyContext runs. Otherwise OK would carry the
    // page's unapplied destinations into the sheet along with the cover-sheet settings.
    SwapRecipientTexts(copy, saved, false);
    FreeLockedBlock(saved);
    // Cancel, or a dialog that could not be created, gives another result and leaves the sheet as
    // it was.
    if (result == IDOK) CopyContext(sheet, copy);
    // The page must point to the sheet's context again before the copy is freed.
    b->context = sheet;
    FreeContextCopy(&copy);
    if (result == IDOK) NotifySheetChanged(page);
}

// ---------------------------------------------------------------------------
// Creation, apply and destruction.

void InitFaxPage(HWND page, FAX_PAGE_BLOCK* b, UI_CONTEXT* c) {
    DetectDefaultsSheet(page, c);
    b->context = c;
    c->wSubDialogId = SHORT(kFaxPageTemplate);
    // All parts are marked for the first refresh; kCreated keeps that refresh free of switch
    // notices.
    Mask(c) = kOutputChanged | kCoverChanged | kCreated | kResolutionList;
    SendDlgItemMessageW(page, kNameEdit, EM_LIMITTEXT, 40, 0);
    SendDlgItemMessageW(page, kNumberEdit, EM_LIMITTEXT, 38, 0);
    if (NoFaxUnit(c)) {
        // Without a fax unit a stored fax output is turned back to the printer before the first
        // refresh, so the forced fax settings are not applied.
        if (IsFax(c)) {
            SetValue(c->lpOutput, kOutputPrinter);
            CheckControl(page, kPrinterRadio, true);
            CheckControl(page, kFaxRadio, false);
        }
        EnableControl(page, kFaxRadio, false);
    } else {
        EnableControl(page, kFaxRadio, true);
    }
    const LONG count = RecipientCount(c);
    b->count = 0;
    // Copies the stored recipients without gaps. A row that turns out empty is zeroed and its slot
    // used again: with recipients 0 and 2 filled and 1 empty, rows 0 and 1 are filled and count is
    // 2. Loading stops at kMaxFaxDestinations.
    for (LONG i = 0; i < count && b->count < kMaxFaxDestinations; ++i) {
        ReadRecipient(c, i, &b->rows[b->count]);
        if (Occupied(b->rows[b->count]))
            ++b->count;
        else
            std::memset(&b->rows[b->count], 0, sizeof(FAX_DESTINATION));
    }
    StoreDestinations(b);
    for (BYTE& flag : b->ascending)
        flag = 0;

    // The previous window procedures are kept in the block, because Destroy has to put them back.
    b->nameProc = SubclassEdit(page, kNameEdit, &NameEditFilter);
    b->numberProc = SubclassEdit(page, kNumberEdit, &NumberEditFilter);
    // The characters a fax number may hold: without their text (no memory
    // for it) the page would take no number as typed, so it is a page that
    // could not be made.
    const DWORD shortfalls = GetResStringShortfalls();
    lstrcpynW(b->allowed, GetResString(31500), kAllowedChars + 1);
    const bool numbersUnread = GetResStringShortfalls() != shortfalls;
    SetDlgItemTextW(page, kCountLabel, u"0/100");
    HMODULE res = LoadResLibrary();
    CreateAnchoredPictures(res, page, kPictures, b->pictures);
    FreeResLibrary();

    RefreshFaxPage(page, b);
    // Must follow the refresh, which enables the same controls for fax output.
    if (c->bMayEdit == 0) {
        EnableControl(page, kUntitledGroup, false);
        EnableRange(page, 901, 918, false);
        EnableControl(page, kV34Check, false);
        EnableRange(page, 919, 925, false);
        EnableControl(page, kCoverPicture, false);
        EnableControl(page, 926, false);
        EnableControl(page, kCountLabel, false);
    }
    CheckControl(page, kFaxRadio, IsFax(c));
    CheckControl(page, kPrinterRadio, !IsFax(c));
    // The boxes are filled from the context here; later ReadControls copies them back, so a
    // setting added there needs its line here too.
    CheckControl(page, kCoverCheck, c->CoverSheet.current == 1);
    CheckControl(page, kEcmCheck, c->EcmTab.current == 1);
    CheckControl(page, kOverseasCheck, c->IntlComTab.current == 1);
    CheckControl(page, kV34Check, c->FaxV34_CheckTab.current == 1);
    DrawPictures(b);
    InsertColumns(page);
    FillList(page, b);
    // Comes last, since the refresh and the enabling above would otherwise undo part of it.
    if (numbersUnread) DisableDeadPage(page, c);
}

void Activate(HWND page, FAX_PAGE_BLOCK* b) {
    UI_CONTEXT* c = b->context;
    // A page that may not be edited keeps the disabled state from its creation; a refresh here
    // would enable controls again.
    if (c->bMayEdit == 0) return;
    c->wSubDialogId = SHORT(kFaxPageTemplate);
    Mask(c) = kOutputChanged | kCoverChanged | kActivated | kResolutionList;
    // The paper may have been changed on another page since. Fax is refused for a user-defined
    // output paper, and also when the output follows the document and the document itself has a
    // user-defined paper.
    const SHORT output = c->lpOutputPaper ? c->lpOutputPaper->current : 0;
    const SHORT document = c->lpMediaSize ? c->lpMediaSize->current : 0;
    const bool noFax =
        NoFaxUnit(c) || IsUserPaperCode(output) || (output == kSameAsDocument && IsUserPaperCode(document));
    if (noFax) {
        // The output is corrected before the refresh, which decides from it which controls to
        // enable.
        if (IsFax(c)) SetValue(c->lpOutput, kOutputPrinter);
        CheckControl(page, kPrinterRadio, true);
        CheckControl(page, kFaxRadio, false);
        EnableControl(page, kFaxRadio, false);
    } else {
        EnableControl(page, kFaxRadio, true);
    }
    RefreshFaxPage(page, b);
}

// The page's share of the sheet's apply: 1, or 0 when the setting blocks
// could not be saved.
int Apply(HWND page, FAX_PAGE_BLOCK* b) {
    UI_CONTEXT* c = b->context;
    // The destinations have to be in the context before the commit and the save below, or the save
    // would not include the latest list.
    StoreDestinations(b);
    if (c->lpOutput) c->lpOutput->committed = c->lpOutput->current;
    if (c->lpQuality) c->lpQuality->committed = c->lpQuality->current;
    for (CHECK_VALUE* check : {&c->CoverSheet, &c->EcmTab, &c->IntlComTab, &c->FaxV34_CheckTab})
        check->committed = check->current;
    CommitAllSettings(c);
    CommitRecallDetails(c);
    // On failure bApplied stays unset and the caller answers the sheet that the page was not
    // saved. The committed values have already been changed by then.
    if (SaveSettingBlocksOnApply(c, kSaveBlocksOnApply) == 0) return 0;
    c->bApplied = 1;
    CheckControl(page, kFaxRadio, IsFax(c));
    CheckControl(page, kPrinterRadio, !IsFax(c));
    return 1;
}

void Destroy(HWND page, FAX_PAGE_BLOCK* b) {
    // WM_DESTROY reaches the page before its child windows are gone, so the controls can still be
    // read one last time.
    ReadControls(page, b->context);
    // The edits get their former procedures back while the block that holds them still exists.
    RestoreEditProc(page, kNameEdit, b->nameProc);
    RestoreEditProc(page, kNumberEdit, b->numberProc);
    b->nameProc = b->numberProc = nullptr;
    for (HGLOBAL& box : b->pictures) {
        if (box) FreePictureBox(box);
        box = nullptr;
    }
    // Frees the block behind b, so this must stay the last step.
    FreeDialogBlock(page);
}

// Handles one control message. Cases that break end in Tail, which reads the controls and
// refreshes; those that return skip it, either because they have refreshed already or because
// nothing changed.
void Command(HWND page, FAX_PAGE_BLOCK* b, WPARAM wParam) {
    UI_CONTEXT* c = b->context;
    const WORD id = LOWORD(wParam), code = HIWORD(wParam);
    switch (id) {
    case kFaxRadio:
    case kPrinterRadio: {
        const SHORT output = id == kFaxRadio ? kOutputFax : kOutputPrinter;
        // An auto radio button has changed its check before the message arrives. A click on the
        // output already in force therefore fails the last test and causes neither a notice nor a
        // change mark.
        if (Checked(page, id) && c->lpOutput && c->lpOutput->current != output) {
            SetValue(c->lpOutput, output);
            Mask(c) |= kOutputChanged | kCoverChanged;
            RefreshFaxPage(page, b);
            NotifySheetChanged(page);
            return;
        }
        break;
    }
    case kResolutionCombo:
        if (code == CBN_SELCHANGE && c->lpQuality) {
            // The row comes from the combo's selection; 0xFFFF means none, and the old value then
            // stays. The list bit makes the refresh refill the combo and select the value again.
            const WORD row = FindComboSelectionInOptions(GetDlgItem(page, id), c->lpQuality);
            if (row != 0xFFFF) {
                c->lpQuality->current = c->lpQuality->items[row].value;
                c->lpQuality->currentIndex = row;
            }
            Mask(c) |= kResolutionList;
            RefreshFaxPage(page, b);
            NotifySheetChanged(page);
        }
        break;
    case kDetailsButton:
        // Leaving the details with anything but OK returns at once, without marking the sheet as
        // changed.
        if (DialogBoxParamW(reinterpret_cast<HINSTANCE>(GetWindowLongW(page, GWL_HINSTANCE)),
                            MAKEINTRESOURCEW(kFaxDetailsDialog), page, FaxDetailsDlgProc, LPARAM(c)) != IDOK)
            return;
        NotifySheetChanged(page);
        break;
    case kCoverCheck:
        // Only the bit is set here; Tail first reads the box into CoverSheet, so the picture and
        // the button then follow the new state.
        Mask(c) |= kCoverChanged;
        NotifySheetChanged(page);
        break;
    case kCoverButton:
        RunCoverSheetDialog(page, b);
        break;
    case kNameEdit:
    case kNumberEdit:
    case kEcmCheck:
    case kOverseasCheck:
    case kV34Check:
        NotifySheetChanged(page);
        break;
    case kAddButton:
        AddDestination(page, b);
        NotifySheetChanged(page);
        break;
    case kPhoneBookButton:
        ExchangeWithPhoneBook(page, b);
        break;
    case kDeleteButton:
        DeleteDestination(page, b);
        NotifySheetChanged(page);
        break;
    default:
        return;
    }
    Tail(page, b);
}

INT_PTR Notify(HWND page, FAX_PAGE_BLOCK* b, const NMHDR* header) {
    // For a column click the header is the start of an NMLISTVIEW, whose iSubItem is the clicked
    // column.
    if (header->idFrom == kDestinationList && header->code == LVN_COLUMNCLICK) {
        // The order is the job's: a sort that moved a destination is a change.
        if (SortDestinations(page, b, reinterpret_cast<const NMLISTVIEW*>(header)->iSubItem))
            NotifySheetChanged(page);
        return TRUE;
    }
    switch (header->code) {
    case PSN_SETACTIVE:
        Activate(page, b);
        // A dialog procedure's TRUE only says that the message was handled; the answer to the
        // sheet goes into DWL_MSGRESULT, where 0 accepts the activation.
        SetWindowLongW(page, DWL_MSGRESULT, 0);
        return TRUE;
    case PSN_APPLY:
        if (Apply(page, b) == 0) return AnswerPageNotSaved(page);
        return AnswerPageApplied(page, b->context);
    // 0 lets the page lose the focus without a check of its contents. Cancel needs no undoing
    // here.
    case PSN_KILLACTIVE:
    case PSN_RESET:
        SetWindowLongW(page, DWL_MSGRESULT, 0);
        return TRUE;
    case PSN_HELP:
        ShowHelpTopic(page, 2012);
        return TRUE;
    default:
        return FALSE;
    }
}

// ---------------------------------------------------------------------------
// The page's template.

constexpr DWORD kCheckStyle = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kEditStyle = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kButtonStyle = BS_PUSHBUTTON | WS_TABSTOP;
// The order of the rows is also the tab order. WS_GROUP on the fax radio button starts the group
// in which it and the printer button exclude each other. Positions and sizes are in dialog units.
const W32_DIALOG_ITEM kItems[] = {
    {kUntitledGroup, WC_BUTTONW, nullptr, WS_VISIBLE | BS_GROUPBOX, 4, 2, 342, 224},
    {kGroupBox, WC_BUTTONW, u"出力方法", WS_VISIBLE | BS_GROUPBOX, 10, 10, 160, 36},
    {kFaxRadio, WC_BUTTONW, u"FAX(&F)", WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 18, 24, 50,
     10},
    {kPrinterRadio, WC_BUTTONW, u"ﾌﾟﾘﾝﾀ(&P)", WS_VISIBLE | BS_AUTORADIOBUTTON | WS_TABSTOP, 80, 24, 60, 10},
    {904, WC_BUTTONW, u"FAX設定", WS_VISIBLE | BS_GROUPBOX, 10, 50, 160, 62},
    {905, WC_STATICW, u"解像度(&R)", WS_VISIBLE | SS_LEFT, 18, 64, 40, 8},
    {kResolutionCombo, WC_COMBOBOXW, nullptr, WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 60, 62,
     100, 60},
    {kDetailsButton, WC_BUTTONW, u"詳細設定(&D)...", WS_VISIBLE | kButtonStyle, 18, 78, 70, 14},
    {908, WC_STATICW, nullptr, WS_VISIBLE | SS_LEFT, 92, 80, 4, 8},
    {kCoverCheck, WC_BUTTONW, u"FAXｶﾊﾞｰｼｰﾄ(&C)", WS_VISIBLE | kCheckStyle, 18, 96, 80, 10},
    {kCoverButton, WC_BUTTONW, u"設定(&S)...", WS_VISIBLE | kButtonStyle, 104, 94, 56, 14},
    {911, WC_BUTTONW, u"宛先", WS_VISIBLE | BS_GROUPBOX, 10, 116, 330, 106},
    {912, WC_STATICW, nullptr, WS_VISIBLE | SS_LEFT, 18, 128, 4, 8},
    {913, WC_STATICW, u"名前(&N)", WS_VISIBLE | SS_LEFT, 18, 130, 40, 8},
    {kNameEdit, WC_EDITW, nullptr, WS_VISIBLE | kEditStyle, 60, 128, 90, 12},
    {915, WC_STATICW, u"FAX番号(&X)", WS_VISIBLE | SS_LEFT, 156, 130, 40, 8},
    {kNumberEdit, WC_EDITW, nullptr, WS_VISIBLE | kEditStyle, 198, 128, 90, 12},
    {kEcmCheck, WC_BUTTONW, u"ECM(&E)", WS_VISIBLE | kCheckStyle, 18, 144, 40, 10},
    {kOverseasCheck, WC_BUTTONW, u"海外(&O)", WS_VISIBLE | kCheckStyle, 62, 144, 40, 10},
    {kV34Check, WC_BUTTONW, u"V.34(&V)", WS_VISIBLE | kCheckStyle, 106, 144, 40, 10},
    {kAddButton, WC_BUTTONW, u"追加(&A)", WS_VISIBLE | kButtonStyle, 292, 127, 44, 14},
    {920, WC_STATICW, u"宛先一覧", WS_VISIBLE | SS_LEFT, 18, 158, 40, 8},
    {kPhoneBookButton, WC_BUTTONW, u"電話帳(&B)...", WS_VISIBLE | kButtonStyle, 240, 142, 50, 14},
    {922, WC_STATICW, nullptr, WS_VISIBLE | SS_LEFT, 60, 158, 4, 8},
    {kDestinationList, WC_LISTVIEWW, nullptr,
     WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 18, 168, 270, 50},
    {kDeleteButton, WC_BUTTONW, u"削除(&L)", WS_VISIBLE | kButtonStyle, 292, 168, 44, 14},
    {kPhoneBookPicture, WC_STATICW, nullptr, WS_VISIBLE | SS_LEFT, 216, 142, 20, 14},
    {926, WC_STATICW, u"宛先数", WS_VISIBLE | SS_LEFT, 292, 196, 30, 8},
    {kCountLabel, WC_STATICW, u"0/100", WS_VISIBLE | SS_LEFT, 292, 206, 44, 8},
    {kCoverPicture, WC_STATICW, nullptr, WS_VISIBLE | SS_LEFT, 176, 94, 24, 20},
    {kOutputPicture, WC_STATICW, nullptr, WS_VISIBLE | SS_LEFT, 180, 10, 70, 60},
    {kOutputPicture2, WC_STATICW, nullptr, WS_VISIBLE | SS_LEFT, 256, 10, 70, 60},
    {kDeferredButton, WC_BUTTONW, nullptr, WS_VISIBLE | BS_OWNERDRAW, 0, 0, 1, 1},
};
// The item count is computed from kItems, so a control can be added there without a change here.
const W32_DIALOG_TEMPLATE kTemplate = {
    WS_CHILD | WS_CAPTION | WS_DISABLED, nullptr, u"ＭＳ Ｐゴシック", 9, 0, 0, 350, 230, kItems,
    sizeof(kItems) / sizeof(kItems[0])};
const W32_RESOURCE_ITEM kResources[] = {{RT_DIALOG, kFaxPageTemplate, &kTemplate, 0}};
const W32_RESOURCE_TABLE kTable = {nullptr, 0, nullptr,    0, nullptr, 0,
                                   nullptr, 0, kResources, 1, nullptr, nullptr};
// Registration happens as a static initialiser, before the page can be created from the template.
// The table points to other constants of this file, which exist as long as the module does.
const bool g_registered = W32RegisterModuleResources(&g_registered, &kTable);

} // namespace
} // namespace faxpage

using namespace faxpage;

namespace {

constexpr UINT kFaxWithoutUnitText = 22309;      // no fax unit, the output is printing: printer name
constexpr UINT kPrinterOutputCaption = 31635;    // the notices of a switch to printer output
constexpr int kFaxWithoutUnitChars = 1025;       // wsprintfW's limit and the terminator
constexpr int kPrinterNameChars = CCHDEVICENAME; // as much of the name as a DEVMODE keeps

} // namespace

// Turns a fax job into a print job when the printer has no fax unit, and returns 1 only if it did
// so, letting the caller know that there is something to tell. Null is tested first because both
// checks after it read the context.
int PrintFaxWithoutFaxUnit(UI_CONTEXT* context) {
    if (context == nullptr || !NoFaxUnit(context) || !IsFax(context)) return 0;
    SetValue(context->lpOutput, kOutputPrinter);
    return 1;
}

// The name is cut to 32 characters: of a 40-character name the first 32 are shown. With no name
// the text is formatted with an empty one.
void TellFaxWithoutFaxUnit(LPCWSTR printerName) {
    WCHAR name[kPrinterNameChars + 1] = {};
    if (printerName != nullptr) lstrcpynW(name, printerName, kPrinterNameChars + 1);
    WCHAR text[kFaxWithoutUnitChars] = {};
    wsprintfW(text, GetResString(kFaxWithoutUnitText), name);
    // When the calling thread has no active window the box simply has no owner.
    MessageBoxW(GetActiveWindow(), text, GetResString(kPrinterOutputCaption), MB_ICONINFORMATION);
}

INT_PTR FaxPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)g_registered;
    if (message == WM_INITDIALOG) {
        UI_CONTEXT* context = SheetPageContext(lParam);
        if (context == nullptr) return FALSE;
        auto* b =
            static_cast<FAX_PAGE_BLOCK*>(AllocPageBlock(page, sizeof(FAX_PAGE_BLOCK), kFaxPageTemplate));
        if (b == nullptr) {
            // The page stays visible but disabled. Having no block, it falls out at the test below
            // for later messages.
            DisableDeadPage(page, context);
            return FALSE;
        }
        InitFaxPage(page, b, context);
        return TRUE;
    }
    // Messages that arrive before WM_INITDIALOG has attached a block end here with FALSE, which
    // leaves them to the default handling.
    FAX_PAGE_BLOCK* b = BlockOf(page);
    if (b == nullptr || b->context == nullptr) return FALSE;
    switch (message) {
    case WM_COMMAND:
        Command(page, b, wParam);
        return TRUE;
    case WM_NOTIFY:
        return Notify(page, b, reinterpret_cast<const NMHDR*>(lParam));
    case WM_PAINT: {
        // BeginPaint validates the update region; without it Windows would keep sending WM_PAINT.
        PAINTSTRUCT ps{};
        BeginPaint(page, &ps);
        DrawPictures(b);
        EndPaint(page, &ps);
        return TRUE;
    }
    case WM_DRAWITEM:
        // The tiny owner-drawn button exists for this message: its first drawing shows that the
        // page is on screen, so the deferred resolution work waits until then.
        if (wParam == kDeferredButton) ShowDeferredResolution(page, b->context);
        return TRUE;
    case WM_HELP:
        ShowHelpForControl(lParam);
        return TRUE;
    case WM_CONTEXTMENU:
        ShowHelpForWindow(reinterpret_cast<HWND>(wParam));
        return TRUE;
    case WM_DESTROY:
        // The block is gone after this call, so b must not be used again.
        Destroy(page, b);
        return FALSE;
    default:
        return FALSE;
    }
}
