// The sender dialog 1235, the destination dialog 1238 and the layout-check
// dialog 1236 of the cover-sheet dialog. All three write straight into the
// context's cover-sheet block and settings; the cover-sheet dialog puts the
// sender and destination fields back when their dialog is cancelled.
#include <w32/comctl_views.h>

#include <initializer_list>

#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "settings/ui_context.h"
#include "ui/fax/fax_dialogs.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/page_help.h"

namespace {

// Runs three modal dialogs that edit one context's cover-sheet data. The sender and destination
// dialogs share RunInfoDialog and differ only in an INFO_DIALOG description. Opening sets the
// dialog's bits in the context's update mask, the fill shows the fields whose bits are set, and
// each later edit change is copied straight back into the block. The layout check instead keeps a
// CHECK_BLOCK with a preview in pixels, which RefreshCheck derives from the block and the mouse
// and paint handlers then use. The templates at the end are registered during static
// initialisation and share their control numbers with the tables and constants above them.
constexpr int kFieldChars = 40;

// Ties one edit control to its update-mask bit and to its place in the block. StoreField may write
// kFieldChars + 1 characters at the offset, so a field listed here needs room for 41, terminator
// included.
struct FIELD_ROW {
    WORD edit;
    DWORD bit;
    size_t offset; // of the field in the cover-sheet block
};

// The sender fields, in the order of the refresh.
constexpr FIELD_ROW kSenderFields[] = {
    {1239, 0x1, offsetof(FAXCOVER_BLOCK, SenderCompany1)},
    {1240, 0x2, offsetof(FAXCOVER_BLOCK, SenderCompany2)},
    {1243, 0x10, offsetof(FAXCOVER_BLOCK, SenderName)},
    {1241, 0x4, offsetof(FAXCOVER_BLOCK, SenderTelnum)},
    {1242, 0x8, offsetof(FAXCOVER_BLOCK, SenderFaxnum)},
    {1244, 0x20, offsetof(FAXCOVER_BLOCK, SenderEmail)},
};
// The six row bits together: 0x1 + 0x2 + 0x4 + 0x8 + 0x10 + 0x20 = 0x3F. The bit of a new row has
// to be added here, or its field stays blank when the dialog opens.
constexpr DWORD kSenderAll = 0x3F;

// The typed destination fields, in the order of the refresh (after the
// layout bit 0x10).
constexpr FIELD_ROW kDestinationFields[] = {
    {1294, 0x1, offsetof(FAXCOVER_BLOCK, ReceiptCompany1)},
    {1296, 0x2, offsetof(FAXCOVER_BLOCK, ReceiptCompany2)},
    {1298, 0x8, offsetof(FAXCOVER_BLOCK, ReceiptName)},
    {1207, 0x4, offsetof(FAXCOVER_BLOCK, ReceiptFaxnum)},
};
// The four field bits, 0xF, and the layout bit 0x10.
constexpr DWORD kDestinationAll = 0x1F;
constexpr DWORD kLayoutBit = 0x10;
// The three radio numbers must stay consecutive and in this order: DestinationCommand takes the
// stored setting as the distance from this one, and CheckRadioButton clears the whole range from
// first to last.
constexpr WORD kJointRadio = 1290;
constexpr WORD kPerDestinationRadio = 1291;
constexpr WORD kTypedRadio = 1292;
constexpr WORD kLoadButton = 1208;
constexpr WORD kDestinationLabels[] = {1293, 1295, 1297, 1299};

// The five bits 0x40000, 0x80000, 0x100000, 0x200000 and 0x400000, which RefreshCheck tests one by
// one.
constexpr DWORD kCheckAll = 0x7C0000;
constexpr WORD kCheckPreview = 1246;
constexpr WORD kXReadout = 1834;
constexpr WORD kYReadout = 1836;

// The offset counts bytes, hence the step through BYTE*; adding it to a WCHAR pointer would go
// twice as far.
WCHAR* Field(FAXCOVER_BLOCK* block, size_t offset) {
    return reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(block) + offset);
}

// The block of the sender and destination dialogs.
struct INFO_BLOCK {
    UI_CONTEXT* context;
};

// Null when the dialog has no block, and also while the block has no context yet.
UI_CONTEXT* ContextOf(HWND dialog) {
    auto* b = static_cast<INFO_BLOCK*>(GetDialogBlock(dialog));
    return b ? b->context : nullptr;
}

// The copy is cut to 40 characters because EM_LIMITTEXT restrains typing only, not text set by the
// program. Setting the text raises EN_CHANGE, so outside the first fill the same text is stored
// back into the field.
void ShowField(HWND dialog, FAXCOVER_BLOCK* block, const FIELD_ROW& row) {
    WCHAR text[kFieldChars + 1] = {};
    lstrcpynW(text, Field(block, row.offset), kFieldChars + 1);
    SetDlgItemTextW(dialog, row.edit, text);
}

// An edit's first 40 characters into its field; false for another control.
bool StoreField(HWND dialog, FAXCOVER_BLOCK* block, const FIELD_ROW* rows, int count, WORD id) {
    for (int i = 0; i < count; ++i) {
        if (rows[i].edit != id) continue;
        // The size passed includes the terminator, so 41 yields at most 40 characters and a
        // terminated field.
        GetDlgItemTextW(dialog, id, Field(block, rows[i].offset), kFieldChars + 1);
        InvalidateRect(dialog, nullptr, FALSE);
        return true;
    }
    return false;
}

// Passes the number of the pressed button on as the result. OK has nothing left to save, since
// every edit change was stored when it happened.
INT_PTR CloseInfoDialog(HWND dialog, WPARAM wParam) {
    EndBlockDialog(dialog, LOWORD(wParam));
    return TRUE;
}

// The fields whose bit the dialog's update mask holds are shown, their bits
// cleared.
void ShowChangedFields(HWND dialog, FAXCOVER_BLOCK* block, const FIELD_ROW* rows, int count, DWORD& mask) {
    // The mask is a reference to the context's own slot, so clearing a bit lasts beyond this call.
    // With the sender rows and a mask of 0x12, SenderCompany2 (0x2) and SenderName (0x10) are
    // shown and the mask ends at 0; bits that no row owns are left as they were.
    for (int i = 0; i < count; ++i) {
        if ((mask & rows[i].bit) == 0) continue;
        mask &= ~rows[i].bit;
        ShowField(dialog, block, rows[i]);
    }
}

// What the sender and destination dialogs differ in: their fields, their
// update-mask slot with all its bits, the steps that fill the dialog and the
// commands of their own controls (true when the control was one of them; an
// edit's change is stored into its field otherwise).
struct INFO_DIALOG {
    const FIELD_ROW* fields;
    int fieldCount;
    // Index into the context's UpdateMask array; each dialog needs a slot of its own.
    int maskSlot;
    DWORD allBits;
    // Called once, after the mask is set but before the block receives the context. It must
    // therefore work from its argument and not look the context up through the dialog.
    void (*fill)(HWND dialog, UI_CONTEXT* c);
    // May be null for a dialog that has no controls besides its edits and the closing buttons.
    bool (*command)(HWND dialog, UI_CONTEXT* c, WORD id);
};

// The procedure of both: the block, the fields limited to their characters
// and all shown; OK and Cancel close; help on the context menu.
INT_PTR RunInfoDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, const INFO_DIALOG& d) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* c = reinterpret_cast<UI_CONTEXT*>(lParam);
        // Without a context no block is made and the dialog stays open with nothing filled in;
        // with a context but no memory it is ended at once.
        auto* b = c ? static_cast<INFO_BLOCK*>(AllocDialogBlock(dialog, sizeof(INFO_BLOCK))) : nullptr;
        if (b == nullptr) {
            if (c != nullptr) EndDialogWithoutMemory(dialog);
            return TRUE;
        }
        for (int i = 0; i < d.fieldCount; ++i)
            SendDlgItemMessageW(dialog, d.fields[i].edit, EM_LIMITTEXT, kFieldChars, 0);
        // Every bit is set, whatever an earlier run left in the slot, so that the fill shows all
        // the fields.
        c->UpdateMask[d.maskSlot] = d.allBits;
        d.fill(dialog, c);
        b->context = c; // the fill's own change notifications are not stored
        return TRUE;
    }
    case WM_COMMAND: {
        const WORD id = LOWORD(wParam);
        // Tested before the context is looked up, so that both buttons close the dialog even when
        // it has no block.
        if (id == IDOK || id == IDCANCEL) return CloseInfoDialog(dialog, wParam);
        UI_CONTEXT* c = ContextOf(dialog);
        FAXCOVER_BLOCK* block = GetCoverSheetRecord(c);
        // The dialog's own controls come first. DestinationCommand answers false for an edit,
        // which lets the edit's notification go on to the next step.
        if (block == nullptr || (d.command != nullptr && d.command(dialog, c, id))) return TRUE;
        // EN_CHANGE arrives after the edit's text has changed, so the text read back is the new
        // one. Other notifications, such as a change of focus, store nothing.
        if (HIWORD(wParam) == EN_CHANGE) StoreField(dialog, block, d.fields, d.fieldCount, id);
        return TRUE;
    }
    default:
        return AnswerContextMenuHelp(dialog, message);
    }
}

// ---------------------------------------------------------------------------
// Sender dialog.

void RefreshSender(HWND dialog, UI_CONTEXT* c) {
    FAXCOVER_BLOCK* block = GetCoverSheetRecord(c);
    if (block == nullptr) return;
    // The count has to match the rows of kSenderFields; a larger one would read past the table.
    ShowChangedFields(dialog, block, kSenderFields, 6, c->UpdateMask[kMaskFaxSenderDialog]);
}

void FillSender(HWND dialog, UI_CONTEXT* c) {
    for (const FIELD_ROW& row : kSenderFields)
        EnableWindow(GetDlgItem(dialog, row.edit), TRUE);
    RefreshSender(dialog, c);
}

// ---------------------------------------------------------------------------
// Destination dialog.

void RefreshDestination(HWND dialog, UI_CONTEXT* c) {
    FAXCOVER_BLOCK* block = GetCoverSheetRecord(c);
    if (block == nullptr) return;
    DWORD& mask = c->UpdateMask[kMaskFaxDestinationDialog];
    // The radio buttons and the enabled states are worked out again only when the layout bit is
    // set. A refresh for a field alone leaves them untouched.
    if (mask & kLayoutBit) {
        mask &= ~kLayoutBit;
        const SHORT personal = c->FaxCover_ReceivePersonal.current;
        // A setting of 0 checks button 1290, 1 checks 1291 and every other value checks 1292.
        const WORD radio = personal == 0 ? kJointRadio : personal == 1 ? kPerDestinationRadio : kTypedRadio;
        CheckRadioButton(dialog, kJointRadio, kTypedRadio, radio);
        const bool typed = personal == 2;
        for (WORD id : kDestinationLabels)
            EnableWindow(GetDlgItem(dialog, id), typed);
        for (const FIELD_ROW& row : kDestinationFields)
            EnableWindow(GetDlgItem(dialog, row.edit), typed);
        // Loading copies destination 0 into the typed fields, so the button needs both the typed
        // mode and at least one destination.
        EnableWindow(GetDlgItem(dialog, kLoadButton), typed && RecipientCount(c) != 0);
    }
    // The fields are shown in every mode; outside the typed mode their text stays readable in
    // disabled edits.
    ShowChangedFields(dialog, block, kDestinationFields, 4, mask);
}

// Brings the mode into line with the number of destinations before anything is shown. None: the
// typed radio is disabled and a typed mode goes back to 0. One to ten: nothing is changed. Eleven
// or more: only the typed radio is left enabled and the mode becomes 2. The stored mode is
// changed, with a notice, only while FaxCover_ReceiveSetup is 1.
void InitDestination(HWND dialog, UI_CONTEXT* c) {
    const LONG n = RecipientCount(c);
    if (n == 0) {
        if (c->FaxCover_ReceivePersonal.current == 2 && c->FaxCover_ReceiveSetup.current == 1) {
            ShowCoverSheetNotice(dialog, 2);
            c->FaxCover_ReceivePersonal.current = 0;
        }
        EnableWindow(GetDlgItem(dialog, kJointRadio), TRUE);
        EnableWindow(GetDlgItem(dialog, kPerDestinationRadio), TRUE);
        EnableWindow(GetDlgItem(dialog, kTypedRadio), FALSE);
    } else if (n > 10) {
        if (c->FaxCover_ReceivePersonal.current != 2 && c->FaxCover_ReceiveSetup.current == 1) {
            ShowCoverSheetNotice(dialog, 1);
            c->FaxCover_ReceivePersonal.current = 2;
        }
        EnableWindow(GetDlgItem(dialog, kJointRadio), FALSE);
        EnableWindow(GetDlgItem(dialog, kPerDestinationRadio), FALSE);
        EnableWindow(GetDlgItem(dialog, kTypedRadio), TRUE);
    }
    // Comes last so that the checked radio and the enabled fields reflect a mode corrected above.
    // The layout bit is already set, because RunInfoDialog sets all bits before the fill.
    RefreshDestination(dialog, c);
}

// The first destination of the Fax page into the typed fields (their change
// notifications store them), after asking when a field holds text.
void LoadFirstDestination(HWND dialog, UI_CONTEXT* c) {
    if (RecipientCount(c) == 0) return;
    bool filled = false;
    for (const FIELD_ROW& row : kDestinationFields)
        if (GetWindowTextLengthW(GetDlgItem(dialog, row.edit)) != 0) filled = true;
    // Read in a statement of its own so that it precedes both GetResString calls below; C++ does
    // not fix the order in which a call's arguments are evaluated.
    const DWORD shortfalls = GetResStringShortfalls();
    // With all four edits empty the question is skipped. Only an answer of No stops the loading.
    if (filled && AskQuestion(dialog, GetResString(31601), GetResString(31600), MB_YESNO | MB_ICONQUESTION,
                              shortfalls) == IDNO)
        return;
    // The control numbers repeat those of kDestinationFields and must change with them. A longer
    // text is cut to 40 characters when its change notification stores it.
    SetDlgItemTextW(dialog, 1298, c->szRecipientName[0]);
    SetDlgItemTextW(dialog, 1207, c->szRecipientFaxNumber[0]);
    SetDlgItemTextW(dialog, 1294, c->szRecipientCompany[0]);
    SetDlgItemTextW(dialog, 1296, c->szRecipientDepartment[0]);
}

bool DestinationCommand(HWND dialog, UI_CONTEXT* c, WORD id) {
    if (id == kJointRadio || id == kPerDestinationRadio || id == kTypedRadio) {
        // The distance from the first radio is the setting: 1290 gives 0, 1291 gives 1 and 1292
        // gives 2.
        const SHORT value = SHORT(id - kJointRadio);
        // A click on the radio already in force changes nothing and needs no refresh.
        if (value != c->FaxCover_ReceivePersonal.current) {
            c->FaxCover_ReceivePersonal.current = value;
            // Only the layout bit is raised, so changing the mode enables or disables the typed
            // fields without rewriting their text.
            c->UpdateMask[kMaskFaxDestinationDialog] |= kLayoutBit;
            RefreshDestination(dialog, c);
        }
        return true;
    }
    if (id != kLoadButton) return false;
    LoadFirstDestination(dialog, c);
    return true;
}

// ---------------------------------------------------------------------------
// Layout-check dialog.

struct CHECK_BLOCK {
    UI_CONTEXT* context;
    // Loaded by InitCheck and destroyed when OK or Cancel closes the dialog, before the block that
    // holds them is freed.
    COVER_CURSORS cursors;
    // Holds the image position in pixels of the preview page, while the cover-sheet block holds it
    // in ten-thousandths of the page size.
    COVER_PREVIEW preview;
};

CHECK_BLOCK* CheckBlockOf(HWND dialog) {
    return static_cast<CHECK_BLOCK*>(GetDialogBlock(dialog));
}

void RefreshCheck(HWND dialog, CHECK_BLOCK* b) {
    FAXCOVER_BLOCK* block = GetCoverSheetRecord(b->context);
    if (block == nullptr) return;
    DWORD& mask = b->context->UpdateMask[kMaskFaxCoverCheckDialog];
    // The size counts the terminator, so at most 260 characters of the path are taken.
    if (mask & 0x40000) lstrcpynW(b->preview.fileName, block->Filename, 261);
    if (mask & 0x80000) b->preview.zoom = block->Zoom;
    if (mask & 0x100000) {
        // A position of 10000 is the full page width, and adding half the divisor rounds to the
        // nearest pixel. For a position of 3333 on a page 300 pixels wide, (999900 + 5000) / 10000
        // gives 100, and the readout shows (3333 + 50) / 100 = 33 percent. The 64-bit product
        // cannot overflow as a 32-bit one could.
        b->preview.image.x = LONG((LONGLONG(block->XPosition) * b->preview.pageWidthPx + 5000) / 10000);
        SetDlgItemInt(dialog, kXReadout, (block->XPosition + 50) / 100, FALSE);
    }
    if (mask & 0x200000) {
        b->preview.image.y = LONG((LONGLONG(block->YPosition) * b->preview.pageHeightPx + 5000) / 10000);
        SetDlgItemInt(dialog, kYReadout, (block->YPosition + 50) / 100, FALSE);
    }
    // The block counts styles from 1 and the preview from 0, so 5 becomes 4. A value outside 1 to
    // 5, such as 0 or 9, is previewed as the first style.
    if (mask & 0x400000) b->preview.style = block->Style >= 1 && block->Style <= 5 ? block->Style - 1 : 0;
    // Cleared only after all five tests, and only this dialog's bits.
    mask &= ~kCheckAll;
}

void InitCheck(HWND dialog, UI_CONTEXT* c) {
    // The static control is not meant to be seen: its number is given to FitCoverPreviewPage, and
    // the painting goes to the dialog itself.
    ShowWindow(GetDlgItem(dialog, kCheckPreview), SW_HIDE);
    auto* b = static_cast<CHECK_BLOCK*>(AllocDialogBlock(dialog, sizeof(CHECK_BLOCK)));
    if (b == nullptr) {
        EndDialogWithoutMemory(dialog);
        return;
    }
    b->context = c;
    // Windows puts the class cursor back on each mouse move unless the class has none, which would
    // undo a cursor chosen during tracking. The change applies to the whole window class, not just
    // to this dialog.
    SetClassLongW(dialog, GCL_HCURSOR, 0);
    c->UpdateMask[kMaskFaxCoverCheckDialog] = kCheckAll;
    // Has to precede RefreshCheck, which multiplies the stored positions by the page size held in
    // the preview.
    FitCoverPreviewPage(dialog, kCheckPreview, &b->preview, c);
    if (FAXCOVER_BLOCK* block = GetCoverSheetRecord(c)) {
        b->preview.zoom = block->Zoom;
        CoverImagePixelsFromBlock(&b->preview, block);
    }
    LoadCoverCursors(&b->cursors);
    RefreshCheck(dialog, b);
}

// The same path serves moves, presses and releases. A dialog without a block ignores them.
void CheckMouse(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    CHECK_BLOCK* b = CheckBlockOf(dialog);
    if (b == nullptr) return;
    TrackCoverImageMouse(dialog, message, wParam, lParam, &b->preview, b->context, b->cursors, kXReadout,
                         kYReadout, 0);
}

// ---------------------------------------------------------------------------
// Templates.

constexpr WCHAR kFont[] = u"ＭＳ Ｐゴシック";
constexpr DWORD kEdit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;

// Each label stands directly before its edit because a static control's mnemonic moves the focus
// to the next control that can take it. The order of the items is also the tab order.
const W32_DIALOG_ITEM kSenderItems[] = {
    {1281, WC_STATICW, u"会社名(&K)", WS_VISIBLE | SS_LEFT, 7, 9, 45, 8},
    {1239, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 55, 7, 108, 12},
    {1282, WC_STATICW, u"部署名(&P)", WS_VISIBLE | SS_LEFT, 7, 27, 45, 8},
    {1240, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 55, 25, 108, 12},
    {1283, WC_STATICW, u"名前(&L)", WS_VISIBLE | SS_LEFT, 7, 45, 45, 8},
    {1243, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 55, 43, 108, 12},
    {1284, WC_STATICW, u"電話番号(&T)", WS_VISIBLE | SS_LEFT, 7, 63, 45, 8},
    {1241, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 55, 61, 108, 12},
    {1285, WC_STATICW, u"FAX番号(&G)", WS_VISIBLE | SS_LEFT, 7, 81, 45, 8},
    {1242, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 55, 79, 108, 12},
    {1286, WC_STATICW, u"E-mail(&E)", WS_VISIBLE | SS_LEFT, 7, 99, 45, 8},
    {1244, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 55, 97, 108, 12},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 57, 144, 50, 14},
    {IDCANCEL, WC_BUTTONW, u"ｷｬﾝｾﾙ", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 113, 144, 50, 14},
};
// 170 by 165 dialog units enclose the items: the Cancel button ends at 113 + 50 = 163 across and
// 144 + 14 = 158 down.
const W32_DIALOG_TEMPLATE kSenderTemplate = {kDialogStyle,
                                             u"発信者情報設定",
                                             kFont,
                                             9,
                                             0,
                                             0,
                                             170,
                                             165,
                                             kSenderItems,
                                             sizeof(kSenderItems) / sizeof(kSenderItems[0])};

// Only the first radio carries WS_GROUP, which puts all three in one group, so checking one clears
// the other two.
const W32_DIALOG_ITEM kDestinationItems[] = {
    {kJointRadio, WC_BUTTONW, u"連名で記載(&Q)", WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 7,
     7, 160, 10},
    {kPerDestinationRadio, WC_BUTTONW, u"送付先毎に変更(&W)", WS_VISIBLE | BS_AUTORADIOBUTTON | WS_TABSTOP, 7,
     21, 160, 10},
    {kTypedRadio, WC_BUTTONW, u"設定した情報を記載(&E)", WS_VISIBLE | BS_AUTORADIOBUTTON | WS_TABSTOP, 7, 35,
     160, 10},
    {1293, WC_STATICW, u"会社名(&C)", WS_VISIBLE | SS_LEFT, 17, 53, 45, 8},
    {1294, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 65, 51, 108, 12},
    {1295, WC_STATICW, u"部署名(&J)", WS_VISIBLE | SS_LEFT, 17, 71, 45, 8},
    {1296, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 65, 69, 108, 12},
    {1297, WC_STATICW, u"名前(&B)", WS_VISIBLE | SS_LEFT, 17, 89, 45, 8},
    {1298, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 65, 87, 108, 12},
    {1299, WC_STATICW, u"FAX番号(&F)", WS_VISIBLE | SS_LEFT, 17, 107, 45, 8},
    {1207, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 65, 105, 108, 12},
    {kLoadButton, WC_BUTTONW, u"読み込み(&L)", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 113, 124, 60, 14},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 67, 156, 50, 14},
    {IDCANCEL, WC_BUTTONW, u"ｷｬﾝｾﾙ", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 123, 156, 50, 14},
};
const W32_DIALOG_TEMPLATE kDestinationTemplate = {kDialogStyle,
                                                  u"送付先情報設定",
                                                  kFont,
                                                  9,
                                                  0,
                                                  0,
                                                  180,
                                                  177,
                                                  kDestinationItems,
                                                  sizeof(kDestinationItems) / sizeof(kDestinationItems[0])};

// The preview item has no WS_VISIBLE, in keeping with InitCheck. It covers the left 230 units, and
// the other controls start at 240 to keep clear of the painted page.
const W32_DIALOG_ITEM kCheckItems[] = {
    {kCheckPreview, WC_STATICW, nullptr, SS_LEFT, 0, 0, 230, 280},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 240, 7, 50, 14},
    {IDCANCEL, WC_BUTTONW, u"ｷｬﾝｾﾙ", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 240, 24, 50, 14},
    {1833, WC_STATICW, u"x:", WS_VISIBLE | SS_LEFT, 240, 50, 10, 8},
    {kXReadout, WC_STATICW, u"0", WS_VISIBLE | SS_LEFT, 252, 50, 30, 8},
    {1835, WC_STATICW, u"y:", WS_VISIBLE | SS_LEFT, 240, 62, 10, 8},
    {kYReadout, WC_STATICW, u"0", WS_VISIBLE | SS_LEFT, 252, 62, 30, 8},
};
const W32_DIALOG_TEMPLATE kCheckTemplate = {kDialogStyle,
                                            u"FAXｶﾊﾞｰｼｰﾄ確認",
                                            kFont,
                                            9,
                                            0,
                                            0,
                                            300,
                                            280,
                                            kCheckItems,
                                            sizeof(kCheckItems) / sizeof(kCheckItems[0])};

const W32_RESOURCE_ITEM kResources[] = {
    {RT_DIALOG, kSenderInfoDialog, &kSenderTemplate, 0},
    {RT_DIALOG, kDestinationInfoDialog, &kDestinationTemplate, 0},
    {RT_DIALOG, kCoverCheckDialog, &kCheckTemplate, 0},
};
// The 3 is the number of rows in kResources and must grow with them.
const W32_RESOURCE_TABLE kTable = {nullptr, 0, nullptr,    0, nullptr, 0,
                                   nullptr, 0, kResources, 3, nullptr, nullptr};
// The registration runs as the initialiser of this constant, during static initialisation, so no
// explicit setup call is made here.
const bool g_registered = W32RegisterModuleResources(&g_registered, &kTable);

} // namespace

// Has no command function: apart from OK and Cancel, only changes of its edits have an effect.
INT_PTR SenderInfoDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    static constexpr INFO_DIALOG kSender = {kSenderFields, 6,          kMaskFaxSenderDialog,
                                            kSenderAll,    FillSender, nullptr};
    return RunInfoDialog(dialog, message, wParam, lParam, kSender);
}

// The fill is InitDestination, so the mode is checked against the number of destinations each time
// the dialog opens.
INT_PTR DestinationInfoDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    static constexpr INFO_DIALOG kDestination = {kDestinationFields,        4,
                                                 kMaskFaxDestinationDialog, kDestinationAll,
                                                 InitDestination,           DestinationCommand};
    return RunInfoDialog(dialog, message, wParam, lParam, kDestination);
}

void DrawCoverCheckPreview(HWND dialog) {
    CHECK_BLOCK* b = CheckBlockOf(dialog);
    if (b == nullptr || GetCoverSheetRecord(b->context) == nullptr) {
        PAINTSTRUCT ps{};
        // BeginPaint validates the update region. Without this pair Windows would go on sending
        // WM_PAINT to a dialog that has nothing to draw.
        BeginPaint(dialog, &ps);
        EndPaint(dialog, &ps);
        return;
    }
    PaintCoverPreview(dialog, b->context, &b->preview, false);
}

INT_PTR CoverSheetCheckDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        // A null parameter leaves the dialog without a block; the paint and mouse handlers allow
        // for that, and OK and Cancel still close it.
        if (lParam) InitCheck(dialog, reinterpret_cast<UI_CONTEXT*>(lParam));
        return TRUE;
    case WM_PAINT:
        DrawCoverCheckPreview(dialog);
        return TRUE;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        CheckMouse(dialog, message, wParam, lParam);
        return TRUE;
    case WM_COMMAND: {
        const WORD id = LOWORD(wParam);
        if (id != IDOK && id != IDCANCEL) return TRUE;
        if (CHECK_BLOCK* b = CheckBlockOf(dialog)) {
            // The cursors are members of the block, so they must be destroyed before it is freed.
            DestroyCoverCursors(b->cursors);
            FreeDialogBlock(dialog);
        }
        // Reached without a block too. The button's number is the dialog's result, which tells the
        // caller whether to keep the changes.
        EndDialog(dialog, id);
        return TRUE;
    }
    default:
        return AnswerContextMenuHelp(dialog, message);
    }
}
