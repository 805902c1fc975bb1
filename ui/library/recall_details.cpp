// The recall details: the seven choices in the UI_CONTEXT, their commit at a
// page's apply, their packing into the recall options of an apply, and the
// dialog 2540 with its template.
#include "ui/library/recall_details.h"

#include "settings/ui_context.h"
#include "ui/library/settings_library.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/page_help.h"

#include <cstddef>

namespace {

// One choice: its control in dialog 2540 (2543, 2545 and 2548 have none in
// the template), its bit in the dialog's update mask and its value in the
// UI_CONTEXT. Rows in the order of the recall options.
struct RECALL_DETAIL {
    WORD control;
    DWORD maskBit;
    size_t slot; // offset of the CHECK_VALUE in the UI_CONTEXT
};

constexpr RECALL_DETAIL kDetails[kRecallOptionCount] = {
    {2542, 0x01, offsetof(UI_CONTEXT, Param177_Check)}, // document size, orientation and copies
    {2543, 0x02, offsetof(UI_CONTEXT, Param178_Check)}, // user paper sizes
    {2546, 0x08, offsetof(UI_CONTEXT, Param180_Check)}, // watermark message list
    {2545, 0x04, offsetof(UI_CONTEXT, Param179_Check)}, // inserted-sheet lists
    {2548, 0x40, offsetof(UI_CONTEXT, Param183_Check)}, // nothing
    {2547, 0x10, offsetof(UI_CONTEXT, Param181_Check)}, // fax cover-sheet settings
    {2544, 0x20, offsetof(UI_CONTEXT, Param182_Check)}, // form file-reference list
};
constexpr int kUserPaperChoice = 1;
constexpr DWORD kMarkAll = 0x7F;

constexpr WORD kGroupBox = 2541;
constexpr WORD kSelectAll = 2549;
constexpr WORD kDefaults = 2550;

CHECK_VALUE* Choice(UI_CONTEXT* context, int k) {
    return reinterpret_cast<CHECK_VALUE*>(reinterpret_cast<BYTE*>(context) + kDetails[k].slot);
}

// The dialog's block (its DIALOG_BLOCK).
struct RECALL_DETAILS_BLOCK {
    UI_CONTEXT* context;
    BYTE choices[kRecallOptionCount]; // in the order of the recall options
    DWORD printerData;                // IsPrinterDataEditable at creation
};

DWORD& UpdateMask(UI_CONTEXT* context) {
    return context->UpdateMask[kMaskLibraryRecallDetailsDialog];
}

void RefreshRecallDetails(HWND dialog, RECALL_DETAILS_BLOCK* block) {
    DWORD& mask = UpdateMask(block->context);
    for (int k = 0; k < kRecallOptionCount; ++k) {
        if ((mask & kDetails[k].maskBit) == 0) continue;
        mask &= ~kDetails[k].maskBit;
        if (k == kUserPaperChoice && block->printerData != 1) continue;
        CheckDlgButton(dialog, kDetails[k].control, block->choices[k] == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
}

void MarkRecallDetail(HWND dialog, RECALL_DETAILS_BLOCK* block, WORD control) {
    for (const RECALL_DETAIL& detail : kDetails)
        if (detail.control == control) UpdateMask(block->context) |= detail.maskBit;
    RefreshRecallDetails(dialog, block);
}

RECALL_DETAILS_BLOCK* CreateRecallDetailsRecord(HWND dialog, UI_CONTEXT* context) {
    auto* block = static_cast<RECALL_DETAILS_BLOCK*>(AllocDialogBlock(dialog, sizeof(RECALL_DETAILS_BLOCK)));
    if (block != nullptr) block->context = context;
    return block;
}

void InitRecallDetails(HWND dialog, UI_CONTEXT* context) {
    if (context == nullptr) return;
    RECALL_DETAILS_BLOCK* block = CreateRecallDetailsRecord(dialog, context);
    if (block == nullptr) return;
    block->printerData = static_cast<DWORD>(IsPrinterDataEditable(context));
    for (int k = 0; k < kRecallOptionCount; ++k)
        block->choices[k] = static_cast<BYTE>(Choice(context, k)->current);
    UpdateMask(context) = kMarkAll;
    RefreshRecallDetails(dialog, block);
    if (context->bMayEdit == 0) {
        for (WORD control = kGroupBox; control <= 2548; ++control)
            EnableWindow(GetDlgItem(dialog, control), FALSE);
        EnableWindow(GetDlgItem(dialog, kDefaults), FALSE);
        EnableWindow(GetDlgItem(dialog, kSelectAll), FALSE);
    }
    // The user paper sizes are printer data: without the right to change
    // them the choice is shown off and cannot be changed (its value stays).
    if (block->printerData == 0) {
        CheckDlgButton(dialog, kDetails[kUserPaperChoice].control, BST_UNCHECKED);
        EnableWindow(GetDlgItem(dialog, kDetails[kUserPaperChoice].control), FALSE);
    }
}

void CloseRecallDetails(HWND dialog, int result) {
    FreeDialogBlock(dialog);
    EndDialog(dialog, result);
}

void RecallDetailsCommand(HWND dialog, WORD command) {
    auto* block = static_cast<RECALL_DETAILS_BLOCK*>(GetDialogBlock(dialog));
    if (block == nullptr || block->context == nullptr) {
        // Without its record the dialog has nothing to store; it can still
        // be closed.
        if (command == IDOK || command == IDCANCEL) EndDialog(dialog, command);
        return;
    }
    switch (command) {
    case IDOK:
        for (int k = 0; k < kRecallOptionCount; ++k)
            Choice(block->context, k)->current = block->choices[k];
        CloseRecallDetails(dialog, IDOK);
        return;
    case IDCANCEL:
        CloseRecallDetails(dialog, IDCANCEL);
        return;
    case kSelectAll:
    case kDefaults:
        for (int k = 0; k < kRecallOptionCount; ++k)
            block->choices[k] =
                command == kSelectAll ? 1 : static_cast<BYTE>(Choice(block->context, k)->defaultValue);
        UpdateMask(block->context) = kMarkAll;
        RefreshRecallDetails(dialog, block);
        return;
    default:
        break;
    }
    for (int k = 0; k < kRecallOptionCount; ++k) {
        if (kDetails[k].control != command) continue;
        BYTE checked = IsDlgButtonChecked(dialog, command) == BST_CHECKED ? 1 : 0;
        if (checked != block->choices[k]) {
            block->choices[k] = checked;
            MarkRecallDetail(dialog, block, command);
            NotifySheetChanged(dialog);
        }
        return;
    }
}

// The template.
constexpr WCHAR kFont[] = u"ＭＳ Ｐゴシック";
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
const W32_DIALOG_ITEM kItems[] = {
    {kGroupBox, WC_BUTTONW, u"呼び出す項目（以下の項目は選択可能です）", WS_VISIBLE | BS_GROUPBOX, 7, 7, 206,
     78},
    {2542, WC_BUTTONW, u"原稿ｻｲｽﾞ､用紙方向､部数(&S)", WS_VISIBLE | kCheck, 15, 20, 190, 12},
    {2546, WC_BUTTONW, u"ｳｫｰﾀｰﾏｰｸの［ﾒｯｾｰｼﾞﾘｽﾄ情報］(&W)", WS_VISIBLE | kCheck, 15, 35, 190, 12},
    {2547, WC_BUTTONW, u"FAXの［FAXｶﾊﾞｰｼｰﾄ設定］(&C)", WS_VISIBLE | kCheck, 15, 50, 190, 12},
    {2544, WC_BUTTONW, u"ﾌｫｰﾑの［ﾌｧｲﾙ参照ﾘｽﾄ情報］(&F)", WS_VISIBLE | kCheck, 15, 65, 190, 12},
    {kSelectAll, WC_BUTTONW, u"全て選択(&A)", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 7, 92, 70, 14},
    {kDefaults, WC_BUTTONW, u"初期値に戻す(&D)", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 81, 92, 70, 14},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 220, 7, 50, 14},
    {IDCANCEL, WC_BUTTONW, u"ｷｬﾝｾﾙ", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 220, 24, 50, 14},
};
const W32_DIALOG_TEMPLATE kTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU, u"呼出の詳細設定", kFont, 9, 0, 0, 277, 113, kItems,
    sizeof(kItems) / sizeof(kItems[0])};
const W32_RESOURCE_ITEM kResources[] = {{RT_DIALOG, kRecallDetailsDialog, &kTemplate, 0}};
const W32_RESOURCE_TABLE kTable = {nullptr, 0, nullptr,    0, nullptr, 0,
                                   nullptr, 0, kResources, 1, nullptr, nullptr};
const bool g_registered = W32RegisterModuleResources(&g_registered, &kTable);

} // namespace

INT_PTR RecallDetailsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        InitRecallDetails(dialog, reinterpret_cast<UI_CONTEXT*>(lParam));
        return TRUE;
    case WM_COMMAND:
        RecallDetailsCommand(dialog, LOWORD(wParam));
        return 1;
    case WM_HELP:
    case WM_CONTEXTMENU:
        return AnswerHelpMessage(dialog, message, lParam);
    default:
        return 0;
    }
}

void CommitRecallDetails(UI_CONTEXT* context) {
    if (context == nullptr) return;
    for (int k = 0; k < kRecallOptionCount; ++k) {
        CHECK_VALUE* choice = Choice(context, k);
        choice->committed = choice->current;
    }
}

void GetRecallOptions(BYTE* options, UI_CONTEXT* context) {
    if (options == nullptr || context == nullptr) return;
    const bool printerData = IsPrinterDataEditable(context) != 0;
    for (int k = 0; k < kRecallOptionCount; ++k)
        options[k] =
            k == kUserPaperChoice && !printerData ? 0 : static_cast<BYTE>(Choice(context, k)->current);
}

int IsPrinterDataEditable(UI_CONTEXT* context) {
    if (context == nullptr || context->bPrintingDefaults != 0) return 0;
    return CanWritePrinterData(context->hPrinter);
}

int CanWritePrinterData(HANDLE printer) {
    if (printer == nullptr) return 0;
    DWORD zero = 0;
    if (SetPrinterDataW(printer, u"DUMMY", REG_DWORD, reinterpret_cast<LPBYTE>(&zero), sizeof zero) !=
        ERROR_SUCCESS)
        return 0;
    // The probe leaves nothing: a deletion refused once is tried again (a
    // value left all the same goes with the next probe's deletion).
    for (int tries = 0; tries < 2; ++tries) {
        const DWORD deleted = DeletePrinterDataW(printer, u"DUMMY");
        if (deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND) break;
    }
    return 1;
}

void RemoveLeftProbe(HANDLE printer) {
    if (printer == nullptr) return;
    DWORD type = 0, needed = 0;
    const DWORD found = GetPrinterDataW(printer, u"DUMMY", &type, nullptr, 0, &needed);
    if (found == ERROR_SUCCESS || found == ERROR_MORE_DATA) DeletePrinterDataW(printer, u"DUMMY");
}
