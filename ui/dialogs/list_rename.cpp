// The list rename dialog 2430: the name of the current inserted-sheet list
// and its mixed simplex/duplex mode.
#include "settings/feature_switches.h"
#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "ui/constraints/feature_registry.h"
#include "ui/dialogs/dialog_services.h"
#include "ui/dialogs/intersheet_dialogs.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/page_help.h"

#include <cstring>

namespace {

// Runs a modal edit of one list's name and mode. Opening copies the stored mode into
// Mixplex_Check, which serves as the working value while the dialog is up, and fills the edit from
// the option list. A click changes the working value and sets a bit in listRenameMask, and Refresh
// turns that bit into the check mark. OK asks, validates and then writes the name and mode to the
// places that hold them, before telling the owner window. The block ties the window procedures to
// the context, so they do nothing of their own without it.
constexpr WORD kGroup = 2431;
constexpr WORD kNameEdit = 2433;
constexpr WORD kMixplexCheck = 2434;
constexpr WORD kHelpButton = 2436;
// Counts characters without the terminating null, so buffers need at least 17 elements.
constexpr int kNameChars = 16;
constexpr WORD kInterSheetFeature = 2;

struct RENAME_LIST_BLOCK {
    HWND dialog;
    UI_CONTEXT* context;
    // The mode at opening. OK compares the working value with it to detect a change, and goes back
    // to it when the question is answered with No.
    SHORT mixplexAtOpening;
    WNDPROC previousEditProc;
};

RENAME_LIST_BLOCK* Block(HWND dialog) {
    return static_cast<RENAME_LIST_BLOCK*>(GetDialogBlock(dialog));
}

// Returns a reference so that callers set and clear bits in place. Bit 1 means the check mark no
// longer matches Mixplex_Check.
DWORD& Mask(UI_CONTEXT* context) {
    return InterSheetDialogState(context)->listRenameMask;
}

// Clears the bit as it redraws, so a second call without a new mark does nothing.
void Refresh(HWND dialog, UI_CONTEXT* context) {
    if (Mask(context) & 1) {
        Mask(context) &= ~1u;
        CheckDlgButton(dialog, kMixplexCheck,
                       context->Mixplex_Check.current == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
}

// Filters typed characters before the edit sees them. Without a block the previous procedure is
// unknown, so the message goes to the system default.
LRESULT CALLBACK NameEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    RENAME_LIST_BLOCK* block = Block(GetParent(edit));
    if (block == nullptr) return DefWindowProcW(edit, message, wParam, lParam);
    if (message == WM_CHAR) {
        const DWORD selection = static_cast<DWORD>(SendMessageW(edit, EM_GETSEL, 0, 0));
        // EM_GETSEL packs the start in the low word and the end in the high word; equal halves
        // mean a bare caret. In a full edit of 16 characters, a selection from 3 to 5 lets the key
        // through because it replaces text, while a caret at 3 refuses it.
        const bool nothingSelected = LOWORD(selection) == HIWORD(selection);
        // Codes below 32 pass, so Backspace still works in a full edit. A space is refused at
        // position 0, which keeps a typed name from starting with one.
        if ((wParam >= 32 && GetWindowTextLengthW(edit) >= kNameChars && nothingSelected) ||
            (wParam == u' ' && LOWORD(selection) == 0))
            return RefuseKey();
    }
    return CallWindowProcW(block->previousEditProc, edit, message, wParam, lParam);
}

// The saved procedure is read from the block, so the edit gets it back before EndBlockDialog.
void Close(HWND dialog, RENAME_LIST_BLOCK* block, int result) {
    RestoreEditProc(dialog, kNameEdit, block->previousEditProc);
    EndBlockDialog(dialog, result);
}

void Init(HWND dialog, UI_CONTEXT* context) {
    auto* block = StartDialogBlock<RENAME_LIST_BLOCK>(dialog, context);
    if (block == nullptr) return;
    // The limit also holds for pasted text, which does not arrive as single WM_CHAR messages.
    SendDlgItemMessageW(dialog, kNameEdit, EM_LIMITTEXT, kNameChars, 0);
    // Reloading the working value here discards a toggle left behind by an earlier Cancel.
    context->Mixplex_Check.current = context->InterSheetListData_Mixplex;
    block->mixplexAtOpening = context->InterSheetListData_Mixplex;
    Mask(context) |= 1;
    Refresh(dialog, context);
    const OPTION_LIST* lists = context->lpInterSheetList;
    // nCurrent counts from 1: list 3 is row 2, and 0 gives row -1, which fails the range test and
    // leaves the edit empty.
    const int row = context->InterSheetListData_nCurrent - 1;
    if (lists != nullptr && row >= 0 && row < lists->count)
        SetDlgItemTextW(dialog, kNameEdit, lists->items[row].name);
    SetListGroupText(dialog, kGroup, context);
    block->previousEditProc = SubclassEdit(dialog, kNameEdit, NameEditProc);
}

// Nothing is stored until the question, the name checks and the feature check have passed; an exit
// before that leaves the dialog open.
void Ok(HWND dialog, RENAME_LIST_BLOCK* block) {
    UI_CONTEXT* context = block->context;
    // The Cover page that opened the dialog owns the controls to refresh.
    HWND owner = GetParent(dialog);
    bool clearEntries = false;
    // The question is asked only if the mode changed and the list has entries, since those entries
    // are cleared along with the change.
    if (context->Mixplex_Check.current != block->mixplexAtOpening &&
        context->InterSheetListData_PageListNum > 0) {
        WCHAR text[512] = {};
        const DWORD shortfalls = GetResStringShortfalls();
        lstrcpynW(text, GetResString(28543), 256);
        lstrcatW(text, GetResString(28544));
        if (AskQuestion(dialog, text, GetResString(28545), MB_ICONINFORMATION | MB_YESNO, shortfalls) !=
            IDYES) {
            context->Mixplex_Check.current = block->mixplexAtOpening;
            Mask(context) |= 1;
            Refresh(dialog, context);
            return;
        }
        // Just a note for later: the name may still be refused below, and then the entries must
        // survive.
        clearEntries = true;
    }
    WCHAR name[kNameChars + 2] = {};
    GetDlgItemTextW(dialog, kNameEdit, name, kNameChars + 1);
    UINT problem = 0;
    OPTION_LIST* lists = context->lpInterSheetList;
    const int currentRow = context->InterSheetListData_nCurrent - 1;
    if (name[0] == 0) {
        problem = 28547;
    } else if (lists != nullptr) {
        // The list's own row is skipped, so confirming an unchanged name is not reported as a
        // duplicate.
        for (int row = 0; row < lists->count; ++row)
            if (row != currentRow && lstrcmpW(lists->items[row].name, name) == 0) problem = 28548;
    }
    if (problem != 0) {
        MessageBoxW(dialog, GetResString(problem), GetResString(28546), MB_ICONWARNING);
        SetFocus(GetDlgItem(dialog, kNameEdit));
        return;
    }
    if (IsFeatureEnabled(kInterSheetFeature) == 0) return;
    INTERSHEET_LIST* list = CurrentInterSheetList(context);
    if (list != nullptr) {
        // The whole field is zeroed first, so no tail of a longer old name stays behind the
        // terminator.
        std::memset(list->name, 0, sizeof list->name);
        lstrcpynW(list->name, name, kNameChars + 1);
        list->Mixplex = context->Mixplex_Check.current;
    }
    if (lists != nullptr && currentRow >= 0 && currentRow < lists->count)
        lstrcpynW(lists->items[currentRow].name, name, kNameChars + 1);
    // The name is kept in the list record, the option list and the dialog state; a change to one
    // has to reach the others.
    lstrcpynW(InterSheetDialogState(context)->currentListName, name, kNameChars + 1);
    context->InterSheetListData_Mixplex = context->Mixplex_Check.current;
    // Both the context's working entries and the list's own entries are cleared, with their
    // counts, so the two copies agree.
    if (clearEntries) {
        if (context->lpInterSheetEntries != nullptr)
            std::memset(context->lpInterSheetEntries, 0, kInterSheetEntryCapacity * sizeof(INTERSHEET_ENTRY));
        context->InterSheetListData_PageListNum = 0;
        if (list != nullptr) {
            if (list->entries != nullptr)
                std::memset(list->entries, 0, kInterSheetEntryCapacity * sizeof(INTERSHEET_ENTRY));
            list->pageCount = 0;
        }
    }
    // The mixed mode switches these three choices off. Their values are set before the owner is
    // notified.
    if (context->Mixplex_Check.current == 1) {
        context->Front_Check.current = 0;
        context->Back_Check.current = 0;
        context->InsertCoverSheet_Check.current = 0;
        CoverPageMarkChanged(owner, 201, 0);
        CoverPageMarkChanged(owner, 205, 0);
        CoverPageMarkChanged(owner, 240, 0);
    }
    CoverPageMarkChanged(owner, 247, 0);
    Close(dialog, block, IDOK);
}

void Command(HWND dialog, WORD control) {
    auto* block = EnterDialogCommand<RENAME_LIST_BLOCK>(dialog, control, kListRenameDialog);
    if (block == nullptr) return;
    UI_CONTEXT* context = block->context;
    switch (control) {
    case kMixplexCheck:
        // The toggle starts from the context value rather than from the button, and the button is
        // then redrawn from it. Switching on shows a notice first; switching off is silent.
        if (context->Mixplex_Check.current == 0) {
            WCHAR text[512] = {};
            lstrcpynW(text, GetResString(28540), 256);
            lstrcatW(text, GetResString(28541));
            MessageBoxW(dialog, text, GetResString(28542), MB_ICONINFORMATION);
            context->Mixplex_Check.current = 1;
        } else {
            context->Mixplex_Check.current = 0;
        }
        MarkRenameListChanged(dialog, kMixplexCheck, context->Mixplex_Check.current);
        return;
    case IDOK:
        Ok(dialog, block);
        return;
    case IDCANCEL:
        // InterSheetListData_Mixplex has not been touched yet, so closing is enough to drop the
        // mode change.
        Close(dialog, block, IDCANCEL);
        return;
    case kHelpButton:
        ShowHelpTopic(dialog, 3110);
        return;
    default:
        return;
    }
}

constexpr WCHAR kFont[] = u"ＭＳ Ｐゴシック";
const W32_DIALOG_ITEM kItems[] = {
    {2432, WC_STATICW, u"ﾘｽﾄ名(&N)", WS_VISIBLE | SS_LEFT, 7, 9, 50, 10},
    {kNameEdit, WC_EDITW, u"", WS_VISIBLE | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60, 7, 100, 12},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 170, 7, 50, 14},
    {IDCANCEL, WC_BUTTONW, u"ｷｬﾝｾﾙ", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 170, 24, 50, 14},
};
const W32_DIALOG_TEMPLATE kTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU, u"ﾘｽﾄ名の変更", kFont, 9, 0, 0, 227, 45, kItems,
    sizeof(kItems) / sizeof(kItems[0])};
const W32_RESOURCE_ITEM kResources[] = {{RT_DIALOG, kListRenameDialog, &kTemplate, 0}};
const W32_RESOURCE_TABLE kTable = {nullptr, 0, nullptr,    0, nullptr, 0,
                                   nullptr, 0, kResources, 1, nullptr, nullptr};
// The initialiser performs the registration during static initialisation, without a caller. It
// stays below the tables it passes on.
const bool g_registered = W32RegisterModuleResources(&g_registered, &kTable);

} // namespace

INT_PTR CALLBACK RenameListDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    constexpr SHEET_DIALOG_STEPS kSteps = {
        Init, [](HWND dialog, WORD control, WORD) { Command(dialog, control); }, nullptr};
    return RunSheetDialog(hwnd, message, wParam, lParam, kSteps);
}

// Store the new value in the context before calling: the last parameter is ignored and Refresh
// reads Mixplex_Check. Returns 0 with or without a block.
LONG MarkRenameListChanged(HWND hwnd, WORD control, SHORT) {
    RENAME_LIST_BLOCK* block = Block(hwnd);
    if (block == nullptr) return 0;
    Mask(block->context) = 0;
    if (control == kMixplexCheck) {
        Mask(block->context) |= 1;
        Refresh(hwnd, block->context);
    }
    return 0;
}
