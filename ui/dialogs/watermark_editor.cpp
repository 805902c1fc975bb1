// The watermark editor: dialog 1100 on a copy of the sheet's UI_CONTEXT. All
// edits go straight into the copy's watermark block; the Watermark page
// copies the copy back on OK and drops it otherwise.
#include "ui/dialogs/watermark_editor.h"

#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "settings/ui_context.h"
#include "ui/dialogs/edit_filters.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/page_help.h"
#include "ui/pages/page_commands.h"
#include "ui/pictures/watermark_preview.h"

#include <cstring>

namespace {

// Controls.
constexpr WORD kTextLabel = 1101;
constexpr WORD kList = 1103;
constexpr WORD kNew = 1104;
constexpr WORD kDelete = 1105;
constexpr WORD kText = 1106;
constexpr WORD kFaceLabel = 1107;
constexpr WORD kFace = 1108;
constexpr WORD kStyleLabel = 1109;
constexpr WORD kStyle = 1110;
constexpr WORD kSizeLabel = 1111;
constexpr WORD kSizeMinLabel = 1112;
constexpr WORD kSizeMaxLabel = 1113;
constexpr WORD kSize = 1114;
constexpr WORD kSizeBar = 1115;
constexpr WORD kSizeSpin = 1116;
constexpr WORD kAngle = 1117;
constexpr WORD kAngleSpin = 1118;
constexpr WORD kAngleUnit = 1119;
constexpr WORD kAngleBar = 1120;
constexpr WORD kAngleGroup = 1124;
constexpr WORD kPreviewArea = 1125;
constexpr WORD kXLabel = 1126;
constexpr WORD kXValue = 1127;
constexpr WORD kYLabel = 1128;
constexpr WORD kYValue = 1129;
constexpr WORD kYBar = 1130;
constexpr WORD kXBar = 1131;
constexpr WORD kCentre = 1132;
constexpr WORD kDensitySample = 1133;
constexpr WORD kDensityBar = 1134;
constexpr WORD kPreviewGroup = 1139;
constexpr WORD kRestore = 1140;

constexpr UINT kNoWatermarkText = 20403;
constexpr UINT kStyleTexts = 21115; // 21115 to 21118
constexpr UINT kRangeWarning = 21014;
constexpr UINT kWarningCaption = 30000;
constexpr UINT kSizeName = 30001;
constexpr UINT kHoverCursor = 11000;
constexpr UINT kDragCursor = 11001;

constexpr LONG kMinSize = 8;
constexpr LONG kMaxSize = 400;
constexpr LONG kMaxAngle = 900;
constexpr BYTE kChecking = 2;
constexpr WCHAR kDefaultFace[] = u"ＭＳ Ｐゴシック";

// The controls enabled only while a watermark (not slot 0) is selected.
constexpr WORD kEntryFields[] = {
    kDelete,    kText,      kFace,       kStyle,      kSize,         kSizeSpin,     kSizeBar,
    kAngle,     kAngleSpin, kAngleBar,   kXBar,       kYBar,         kCentre,       kDensityBar,
    kTextLabel, kFaceLabel, kStyleLabel, kSizeLabel,  kSizeMinLabel, kSizeMaxLabel, kAngleUnit,
    1121,       1122,       1123,        kAngleGroup, kXLabel,       kXValue,       kYLabel,
    kYValue,    1135,       1136,        1137,        1138};

struct EDITOR_BLOCK {
    UI_CONTEXT* context;
    WORD slot;
    SHORT size, angle, density, centreX, centreY; // shadows of the selected entry
    WNDPROC textProc, sizeProc, angleProc;
    HCURSOR hover, drag, arrow;
    HBRUSH frameBrush, sampleBrush;
    WATERMARK_PREVIEW_GEOMETRY preview;
    RECT sample;
    LOGFONTW font;
    LONG paintDensity;
    LONG offsetX, offsetY;
    LONG scratch;
    BYTE checking;
};

EDITOR_BLOCK* BlockOf(HWND dialog) {
    return static_cast<EDITOR_BLOCK*>(GetDialogBlock(dialog));
}

WATERMARK_BLOCK* WatermarksOf(const EDITOR_BLOCK* block) {
    if (!block || !block->context || !block->context->pBlockSet) return nullptr;
    WATERMARK_BLOCK* w = block->context->pBlockSet->waterMark;
    return w && w->list && w->current ? w : nullptr;
}

// The block of a dialog whose watermark list is there, else null.
EDITOR_BLOCK* ReadyBlock(HWND dialog) {
    EDITOR_BLOCK* block = BlockOf(dialog);
    return WatermarksOf(block) ? block : nullptr;
}

WATERMARK_ENTRY& Selected(EDITOR_BLOCK* block) {
    return WatermarksOf(block)->list[block->slot < kWatermarkCapacity ? block->slot : 0];
}

DWORD& Mask(EDITOR_BLOCK* block) {
    return block->context->UpdateMask[kMaskWatermarkEditor];
}

LONG Clamp(LONG v, LONG low, LONG high) {
    return v < low ? low : v > high ? high : v;
}

void SetMillimetres(HWND dialog, WORD control, LONG tenths) {
    WCHAR text[16];
    wsprintfW(text, u"%dmm", int(tenths / 10));
    SetDlgItemTextW(dialog, control, text);
}

void Repaint(HWND dialog, EDITOR_BLOCK* block) {
    InvalidateRect(dialog, &block->preview.square, FALSE);
    InvalidateRect(dialog, &block->sample, FALSE);
}

void EnableEntryFields(HWND dialog, BOOL enable) {
    for (WORD id : kEntryFields)
        EnableWindow(GetDlgItem(dialog, id), enable);
}

LONG PaperPixelsX(const EDITOR_BLOCK* b) {
    return b->preview.paper.right - b->preview.paper.left;
}
LONG PaperPixelsY(const EDITOR_BLOCK* b) {
    return b->preview.paper.bottom - b->preview.paper.top;
}

void SetPreviewHeight(EDITOR_BLOCK* block, LONG size) {
    block->font.lfHeight = size < kMinSize ? -1 : -(size / 6);
}

void SetPreviewStyle(EDITOR_BLOCK* block, DWORD style) {
    block->font.lfWeight = (style == 2 || style == 4) ? FW_BOLD : FW_NORMAL;
    block->font.lfItalic = (style == 3 || style == 4) ? 1 : 0;
}

void SetPreviewFace(HWND dialog, EDITOR_BLOCK* block, LPCWSTR face) {
    lstrcpynW(block->font.lfFaceName, face, LF_FACESIZE);
    HDC dc = GetDC(dialog);
    WATERMARK_FONT_SEARCH search{};
    SetTrueTypeFaceCharset(dc, &block->font, &search);
    ReleaseDC(dialog, dc);
}

// The watermark centre (0.1 mm) from the pixel offsets, and everything that
// shows it.
void StoreCentre(HWND dialog, EDITOR_BLOCK* block) {
    const LONG w = block->preview.paperWidth, h = block->preview.paperHeight;
    const LONG px = PaperPixelsX(block), py = PaperPixelsY(block);
    const LONG x = px ? block->offsetX * w / px / 10 : 0;
    const LONG y = py ? block->offsetY * h / py / 10 : 0;
    WATERMARK_ENTRY& e = Selected(block);
    block->centreX = SHORT(x);
    block->centreY = SHORT(y);
    e.centerX = x;
    e.centerY = y;
    SetScrollPos(GetDlgItem(dialog, kXBar), SB_CTL, x, TRUE);
    SetScrollPos(GetDlgItem(dialog, kYBar), SB_CTL, y, TRUE);
    SetMillimetres(dialog, kXValue, x);
    SetMillimetres(dialog, kYValue, -y);
}

} // namespace

void DrawPreviewLine(HDC dc, int x1, int y1, int x2, int y2, int width) {
    HPEN pen = CreatePen(PS_SOLID, width ? width : 1, RGB(0, 0, 0xFF));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void RefreshWatermarkEditControls(HWND dialog) {
    EDITOR_BLOCK* block = ReadyBlock(dialog);
    if (!block) return;
    DWORD& mask = Mask(block);
    WATERMARK_ENTRY& e = Selected(block);
    mask &= ~DWORD(kEditList);
    if (TakeBit(mask, kEditText)) {
        SetDlgItemTextW(dialog, kText, e.text);
    }
    if (TakeBit(mask, kEditFace)) {
        HWND combo = GetDlgItem(dialog, kFace);
        LRESULT row = SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(e.font));
        if (row == CB_ERR)
            row = SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(kDefaultFace));
        SendMessageW(combo, CB_SETCURSEL, row == CB_ERR ? 0 : WPARAM(row), 0);
        // The preview asks for the stored face even when it is not installed.
        SetPreviewFace(dialog, block, e.font);
    }
    if (TakeBit(mask, kEditStyle)) {
        SendDlgItemMessageW(dialog, kStyle, CB_SETCURSEL, WPARAM(e.style - 1), 0);
        SetPreviewStyle(block, e.style);
    }
    if (TakeBit(mask, kEditSize)) {
        e.size = DWORD(Clamp(LONG(e.size), kMinSize, kMaxSize));
        block->size = SHORT(e.size);
        SetDlgItemInt(dialog, kSize, e.size, FALSE);
        SetScrollPos(GetDlgItem(dialog, kSizeBar), SB_CTL, int(e.size), TRUE);
        SetPreviewHeight(block, LONG(e.size));
    }
    if (TakeBit(mask, kEditAngle)) {
        e.angle = Clamp(e.angle, -kMaxAngle, kMaxAngle);
        block->angle = SHORT(e.angle);
        SetDlgItemInt(dialog, kAngle, UINT(e.angle / 10), TRUE);
        SendDlgItemMessageW(dialog, kAngleBar, TBM_SETPOS, TRUE, e.angle / 10);
        block->font.lfEscapement = e.angle;
    }
    if (TakeBit(mask, kEditDensity)) {
        block->density = SHORT(e.color & 0xFF);
        SendDlgItemMessageW(dialog, kDensityBar, TBM_SETPOS, TRUE, 255 - LONG(e.color & 0xFF));
        InvalidateRect(dialog, &block->sample, FALSE);
    }
    if (TakeBit(mask, kEditCentreX)) {
        block->centreX = SHORT(e.centerX);
        block->offsetX = WatermarkOffsetPixels(PaperPixelsX(block), e.centerX, block->preview.paperWidth);
        SetScrollPos(GetDlgItem(dialog, kXBar), SB_CTL, e.centerX, TRUE);
        SetMillimetres(dialog, kXValue, e.centerX);
    }
    if (TakeBit(mask, kEditCentreY)) {
        block->centreY = SHORT(e.centerY);
        block->offsetY = WatermarkOffsetPixels(PaperPixelsY(block), e.centerY, block->preview.paperHeight);
        SetScrollPos(GetDlgItem(dialog, kYBar), SB_CTL, e.centerY, TRUE);
        SetMillimetres(dialog, kYValue, -e.centerY);
    }
}

LONG MarkWatermarkEditChanged(HWND dialog, WORD control, SHORT) {
    if (control < kList || control > 1142) return 0;
    EDITOR_BLOCK* block = ReadyBlock(dialog);
    if (!block) return 0;
    DWORD bit = 0;
    if (control == kList)
        bit = kEditList;
    else if (control == kFace)
        bit = kEditFace;
    else if (control == kStyle)
        bit = kEditStyle;
    if (bit == 0) return 1;
    Mask(block) |= bit;
    RefreshWatermarkEditControls(dialog);
    return 1;
}

void RestoreWatermarkFields(HWND dialog, DWORD fields, WORD slot) {
    EDITOR_BLOCK* block = ReadyBlock(dialog);
    if (!block || slot >= kWatermarkCapacity) return;
    WATERMARK_BLOCK* w = WatermarksOf(block);
    const WATERMARK_ENTRY& t = *w->current;
    WATERMARK_ENTRY& e = w->list[slot];
    if (fields & kFieldText) std::memcpy(e.text, t.text, sizeof e.text);
    if (fields & kFieldFace) std::memcpy(e.font, t.font, sizeof e.font);
    if (fields & kFieldStyle) e.style = t.style;
    if (fields & kFieldSize) e.size = t.size, block->size = SHORT(t.size);
    if (fields & kFieldAngle) e.angle = t.angle, block->angle = SHORT(t.angle);
    if (fields & kFieldSelectColor) e.selectColor = t.selectColor;
    if (fields & kFieldDensity) e.color = t.color, block->density = SHORT(t.color & 0xFF);
    if (fields & kFieldCentreX) e.centerX = t.centerX, block->centreX = SHORT(t.centerX);
    if (fields & kFieldCentreY) e.centerY = t.centerY, block->centreY = SHORT(t.centerY);
}

int CheckWatermarkSize(HWND dialog) {
    EDITOR_BLOCK* block = ReadyBlock(dialog);
    if (!block) return 0;
    WATERMARK_ENTRY& e = Selected(block);
    const LONG size = LONG(WORD(e.size));
    if (size >= kMinSize && size <= kMaxSize) return 1;
    const int focus = GetDlgCtrlID(GetFocus());
    if (focus != kSizeBar && focus != kAngleBar && focus != kYBar && focus != kXBar && focus != kDensityBar) {
        // Room for the two texts of at most 999 characters and the numbers;
        // on the stack, as editors of two threads may warn at once.
        WCHAR text[2 * 1000 + 64];
        WCHAR caption[1000];
        lstrcpynW(caption, GetResString(kWarningCaption), 1000);
        WCHAR name[1000];
        lstrcpynW(name, GetResString(kSizeName), 1000);
        wsprintfW(text, GetResString(kRangeWarning), name, int(kMinSize), int(kMaxSize));
        MessageBoxW(dialog, text, caption, MB_ICONWARNING);
    }
    e.size = DWORD(Clamp(size, kMinSize, kMaxSize));
    HWND box = GetDlgItem(dialog, kSize);
    SetFocus(box);
    SetWindowLongW(dialog, DWL_MSGRESULT, 1);
    SetDlgItemInt(dialog, kSize, e.size, FALSE);
    SendMessageW(box, EM_SETSEL, 0, -1);
    return 0;
}

namespace {

// ---------------------------------------------------------------------------
// Key filters of the three edit boxes.

bool Refuse() {
    RefuseKey();
    return true;
}

struct EditState {
    WCHAR text[64];
    int length;
    DWORD start, end;
};

EditState ReadEdit(HWND edit) {
    EditState s{};
    s.length = GetWindowTextW(edit, s.text, 64);
    SendMessageW(edit, EM_GETSEL, WPARAM(&s.start), LPARAM(&s.end));
    return s;
}

bool RefuseTextKey(HWND edit, WCHAR c) {
    if (c < 0x20) return false;
    const EditState s = ReadEdit(edit);
    return s.length >= 32 && s.start == s.end && Refuse();
}

bool RefuseSizeKey(HWND edit, WCHAR c) {
    if (c < 0x20) return false;
    const EditState s = ReadEdit(edit);
    const bool selected = s.start != s.end;
    if (s.length > 2 && !selected) return Refuse();
    if (c == u'0' && s.start == 0 && !selected) return Refuse();
    if (c == u'0' && s.start == 1 && !selected && s.text[0] == u'0') return Refuse();
    if ((c >= 0x20 && c <= 0x2F) || c > u'9') return Refuse();
    return false;
}

bool RefuseAngleKey(HWND edit, WCHAR c) {
    if (c < 0x20) return false;
    const EditState s = ReadEdit(edit);
    const bool selected = s.start != s.end;
    const bool minus = s.text[0] == u'-';
    if (s.start == 0 && !selected && minus) return Refuse();
    if (c == u'-') {
        if (s.length == 0) return false;
        if (s.start == 0 && !selected && !minus) {
            BOOL ok = FALSE;
            const UINT v = GetDlgItemInt(GetParent(edit), kAngle, &ok, FALSE);
            if (v <= 90) return false;
        }
        if (selected && s.start == 0) return false;
    }
    if (c == u'0') {
        if (selected) return false;
        if (s.start == 0 && s.length > 0) return Refuse();
        if (s.start == 1 && (s.text[0] == u'0' || s.text[0] == u'-')) return Refuse();
    }
    if ((c >= 0x20 && c <= 0x2F) || c > u'9') return Refuse();
    return false;
}

LRESULT CALLBACK FilterProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND dialog = GetParent(edit);
    EDITOR_BLOCK* block = BlockOf(dialog);
    const int id = GetDlgCtrlID(edit);
    WNDPROC previous = !block        ? nullptr
                       : id == kText ? block->textProc
                       : id == kSize ? block->sizeProc
                                     : block->angleProc;
    if (!previous) return DefWindowProcW(edit, msg, wParam, lParam);
    if (msg == WM_CHAR) {
        const WCHAR c = WCHAR(wParam);
        const bool refused = id == kText   ? RefuseTextKey(edit, c)
                             : id == kSize ? RefuseSizeKey(edit, c)
                                           : RefuseAngleKey(edit, c);
        if (refused) return 0;
    }
    if (msg == WM_KILLFOCUS && id == kSize) {
        const int to = GetDlgCtrlID(reinterpret_cast<HWND>(wParam));
        if (to != 0 && to != IDCANCEL && to != kRestore && to != kDelete && block->checking == 0 &&
            !CheckWatermarkSize(dialog))
            return 0;
    }
    return CallWindowProcW(previous, edit, msg, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Opening.

int CALLBACK AddTrueTypeFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM combo) {
    if (type & TRUETYPE_FONTTYPE)
        SendMessageW(reinterpret_cast<HWND>(combo), CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(font->lfFaceName));
    return 1;
}

RECT ClientRectOf(HWND dialog, WORD id) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    RectScreenToClient(dialog, &r);
    return r;
}

void InitEditor(HWND dialog, UI_CONTEXT* context) {
    if (!context || !context->pBlockSet || !context->pBlockSet->waterMark ||
        !context->pBlockSet->waterMark->list || !context->pBlockSet->waterMark->current)
        return;
    auto* block = static_cast<EDITOR_BLOCK*>(AllocDialogBlock(dialog, sizeof(EDITOR_BLOCK)));
    if (!block) {
        EndDialogWithoutMemory(dialog);
        return;
    }
    block->context = context;
    WATERMARK_BLOCK* w = context->pBlockSet->waterMark;
    const int count = w->WMarkListNum < kWatermarkCapacity ? w->WMarkListNum : kWatermarkCapacity;
    block->slot = context->bWatermarkCurrent < count ? context->bWatermarkCurrent : 0;
    WATERMARK_ENTRY& e = Selected(block);

    HWND angleBar = GetDlgItem(dialog, kAngleBar);
    SendMessageW(angleBar, TBM_SETPAGESIZE, 0, 10);
    SendMessageW(angleBar, TBM_SETLINESIZE, 0, 1);
    SendMessageW(angleBar, TBM_SETTICFREQ, 10, 0);
    SendMessageW(angleBar, TBM_SETRANGE, TRUE, MAKELONG(WORD(-90), 90));
    SendMessageW(angleBar, TBM_SETPOS, TRUE, e.angle / 10);
    HWND densityBar = GetDlgItem(dialog, kDensityBar);
    SendMessageW(densityBar, TBM_SETPAGESIZE, 0, 10);
    SendMessageW(densityBar, TBM_SETLINESIZE, 0, 1);
    SendMessageW(densityBar, TBM_SETTICFREQ, 32, 0);
    SendMessageW(densityBar, TBM_SETRANGE, TRUE, MAKELONG(0, 255));
    SendMessageW(densityBar, TBM_SETPOS, TRUE, 255 - LONG(e.color & 0xFF));
    SendDlgItemMessageW(dialog, kSizeSpin, UDM_SETBUDDY, WPARAM(GetDlgItem(dialog, kSize)), 0);
    SendDlgItemMessageW(dialog, kSizeSpin, UDM_SETRANGE, 0, MAKELONG(kMaxSize, kMinSize));
    SendDlgItemMessageW(dialog, kAngleSpin, UDM_SETBUDDY, WPARAM(GetDlgItem(dialog, kAngle)), 0);
    SendDlgItemMessageW(dialog, kAngleSpin, UDM_SETRANGE, 0, MAKELONG(90, WORD(-90)));
    SendDlgItemMessageW(dialog, kSize, EM_LIMITTEXT, 3, 0);
    SendDlgItemMessageW(dialog, kAngle, EM_LIMITTEXT, 3, 0);
    SendDlgItemMessageW(dialog, kText, EM_LIMITTEXT, 32, 0);
    SetScrollRange(GetDlgItem(dialog, kSizeBar), SB_CTL, kMinSize, kMaxSize, FALSE);
    SetScrollPos(GetDlgItem(dialog, kSizeBar), SB_CTL, int(e.size), TRUE);

    // The cursor chosen on mouse moves stays in force.
    SetClassLongW(dialog, GCL_HCURSOR, 0);

    Mask(block) = kEditAll;
    HWND list = GetDlgItem(dialog, kList);
    for (int i = 1; i < count; ++i)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w->list[i].text));
    SendMessageW(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(GetResString(kNoWatermarkText)));
    const LRESULT itemHeight = SendMessageW(list, LB_GETITEMHEIGHT, 0, 0);
    if (itemHeight != LB_ERR) SendMessageW(list, LB_SETITEMHEIGHT, 0, itemHeight + 2);
    if (w->WMarkListNum > 50) EnableWindow(GetDlgItem(dialog, kNew), FALSE);
    SendMessageW(list, LB_SETCURSEL, block->slot, 0);

    HWND faces = GetDlgItem(dialog, kFace);
    SendMessageW(faces, CB_RESETCONTENT, 0, 0);
    HDC dc = GetDC(dialog);
    EnumFontFamiliesW(dc, nullptr, AddTrueTypeFamily, reinterpret_cast<LPARAM>(faces));
    ReleaseDC(dialog, dc);
    for (UINT id = kStyleTexts; id < kStyleTexts + 4; ++id)
        SendDlgItemMessageW(dialog, kStyle, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GetResString(id)));
    EnableEntryFields(dialog, block->slot != 0);

    block->sample = ClientRectOf(dialog, kDensitySample);
    const SHORT paper = context->lpMediaSize ? context->lpMediaSize->current : 0;
    const bool landscape = context->lpOrientation && context->lpOrientation->current == 2;
    ComputeWatermarkPreview(ClientRectOf(dialog, kPreviewArea), WORD(paper), landscape, &block->preview);
    const LONG halfWidth = block->preview.paperWidth / 20, halfHeight = block->preview.paperHeight / 20;
    SetScrollRange(GetDlgItem(dialog, kXBar), SB_CTL, -halfWidth, halfWidth, FALSE);
    SetScrollRange(GetDlgItem(dialog, kYBar), SB_CTL, -halfHeight, halfHeight, FALSE);

    HMODULE module = LoadResLibrary();
    block->hover = LoadResCursor(module, MAKEINTRESOURCEW(kHoverCursor));
    block->drag = LoadResCursor(module, MAKEINTRESOURCEW(kDragCursor));
    FreeResLibrary();
    block->arrow = LoadCursorW(nullptr, IDC_ARROW);
    RefreshWatermarkEditControls(dialog);
    block->textProc = SubclassEdit(dialog, kText, FilterProc);
    block->sizeProc = SubclassEdit(dialog, kSize, FilterProc);
    block->angleProc = SubclassEdit(dialog, kAngle, FilterProc);
}

void CloseEditor(HWND dialog, INT_PTR result) {
    if (EDITOR_BLOCK* block = BlockOf(dialog)) {
        RestoreEditProc(dialog, kText, block->textProc);
        RestoreEditProc(dialog, kSize, block->sizeProc);
        RestoreEditProc(dialog, kAngle, block->angleProc);
        if (block->hover) DestroyCursor(block->hover);
        if (block->drag) DestroyCursor(block->drag);
        FreeDialogBlock(dialog);
    }
    EndDialog(dialog, result);
}

// ---------------------------------------------------------------------------
// Commands.

// A size still out of range when its entry is left without leaving the size
// box (a list key, a mnemonic) is brought into the range.
void KeepSizeInRange(EDITOR_BLOCK* block) {
    WATERMARK_ENTRY& e = Selected(block);
    e.size = DWORD(Clamp(LONG(WORD(e.size)), kMinSize, kMaxSize));
}

void SelectSlot(HWND dialog, EDITOR_BLOCK* block) {
    const LRESULT row = SendDlgItemMessageW(dialog, kList, LB_GETCURSEL, 0, 0);
    if (row == LB_ERR) return;
    KeepSizeInRange(block);
    block->slot = WORD(row);
    Mask(block) = kEditAll & ~DWORD(kEditList);
    RefreshWatermarkEditControls(dialog);
    EnableEntryFields(dialog, block->slot != 0);
    Repaint(dialog, block);
}

void AddWatermark(HWND dialog, EDITOR_BLOCK* block) {
    WATERMARK_BLOCK* w = WatermarksOf(block);
    if (w->WMarkListNum >= kWatermarkCapacity) return;
    KeepSizeInRange(block);
    SendDlgItemMessageW(dialog, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
    ++w->WMarkListNum;
    block->slot = WORD(w->WMarkListNum - 1);
    SendDlgItemMessageW(dialog, kList, LB_SETCURSEL, block->slot, 0);
    w->list[block->slot] = *w->current;
    Mask(block) = kEditAll;
    RefreshWatermarkEditControls(dialog);
    SetDlgItemTextW(dialog, kText, u"");
    SetFocus(GetDlgItem(dialog, kText));
    EnableEntryFields(dialog, TRUE);
    if (block->slot >= 50) EnableWindow(GetDlgItem(dialog, kNew), FALSE);
    Repaint(dialog, block);
}

void DeleteWatermark(HWND dialog, EDITOR_BLOCK* block) {
    WATERMARK_BLOCK* w = WatermarksOf(block);
    const int slot = block->slot;
    const int count = w->WMarkListNum < kWatermarkCapacity ? w->WMarkListNum : kWatermarkCapacity;
    if (slot == 0 || slot >= count) return;
    SendDlgItemMessageW(dialog, kList, LB_DELETESTRING, WPARAM(slot), 0);
    for (int i = slot; i + 1 < count; ++i)
        w->list[i] = w->list[i + 1];
    std::memset(&w->list[count - 1], 0, sizeof(WATERMARK_ENTRY));
    --w->WMarkListNum;
    block->slot = WORD(slot - 1);
    SendDlgItemMessageW(dialog, kList, LB_SETCURSEL, block->slot, 0);
    Mask(block) = kEditAll;
    RefreshWatermarkEditControls(dialog);
    if (block->slot == 0) EnableEntryFields(dialog, FALSE);
    EnableWindow(GetDlgItem(dialog, kNew), TRUE);
    Repaint(dialog, block);
}

void TextChanged(HWND dialog, EDITOR_BLOCK* block) {
    if (block->slot == 0) return;
    WCHAR text[kWatermarkTextChars] = {};
    GetDlgItemTextW(dialog, kText, text, kWatermarkTextChars);
    HWND list = GetDlgItem(dialog, kList);
    SendMessageW(list, LB_DELETESTRING, block->slot, 0);
    SendMessageW(list, LB_INSERTSTRING, block->slot, reinterpret_cast<LPARAM>(text));
    SendMessageW(list, LB_SETCURSEL, block->slot, 0);
    WATERMARK_ENTRY& e = Selected(block);
    std::memset(e.text, 0, sizeof e.text);
    lstrcpynW(e.text, text, kWatermarkTextChars);
    Repaint(dialog, block);
}

// The size as it is typed. The range 8..400 is checked when the box is left
// and at OK (CheckWatermarkSize), as number boxes do, never per keystroke:
// "72" passes through "7" on its way. Until then the entry holds the typed
// number, and the preview shows at most the largest size.
void SizeChanged(HWND dialog, EDITOR_BLOCK* block) {
    BOOL number = FALSE;
    LONG v = LONG(GetDlgItemInt(dialog, kSize, &number, FALSE));
    if (!number) v = 0;
    if (v == block->size) return;
    SetScrollPos(GetDlgItem(dialog, kSizeBar), SB_CTL, v, TRUE);
    block->size = SHORT(v);
    Selected(block).size = DWORD(v);
    SetPreviewHeight(block, v < kMaxSize ? v : kMaxSize);
    Repaint(dialog, block);
}

void AngleChanged(HWND dialog, EDITOR_BLOCK* block) {
    BOOL number = FALSE;
    LONG a = LONG(INT(GetDlgItemInt(dialog, kAngle, &number, TRUE)));
    a = number ? a * 10 : 0;
    if (a == block->angle) return;
    if (a < -kMaxAngle || a > kMaxAngle) {
        a = Clamp(a, -kMaxAngle, kMaxAngle);
        SetDlgItemInt(dialog, kAngle, UINT(a / 10), TRUE);
        HWND box = GetDlgItem(dialog, kAngle);
        SetFocus(box);
        SendMessageW(box, EM_SETSEL, 0, -1);
    }
    SendDlgItemMessageW(dialog, kAngleBar, TBM_SETPOS, TRUE, a / 10);
    block->angle = SHORT(a);
    Selected(block).angle = a;
    block->font.lfEscapement = a;
    Repaint(dialog, block);
}

void CentreWatermark(HWND dialog, EDITOR_BLOCK* block) {
    block->offsetX = block->offsetY = 0;
    SetDlgItemTextW(dialog, kXValue, u"0mm");
    SetDlgItemTextW(dialog, kYValue, u"0mm");
    StoreCentre(dialog, block);
    Repaint(dialog, block);
}

void EditorCommand(HWND dialog, WORD control, WORD code) {
    EDITOR_BLOCK* block = ReadyBlock(dialog);
    if (!block) {
        // Without its block the dialog has nothing to hand back.
        if (control == IDOK || control == IDCANCEL) EndDialog(dialog, IDCANCEL);
        return;
    }
    switch (control) {
    case kList:
        if (code == LBN_SELCHANGE) SelectSlot(dialog, block);
        return;
    case kNew:
        AddWatermark(dialog, block);
        return;
    case kDelete:
        DeleteWatermark(dialog, block);
        return;
    case kText:
        if (code == EN_CHANGE) TextChanged(dialog, block);
        return;
    case kFace:
        if (code == CBN_SELCHANGE) {
            WCHAR face[LF_FACESIZE] = {};
            HWND combo = GetDlgItem(dialog, kFace);
            const LRESULT row = SendMessageW(combo, CB_GETCURSEL, 0, 0);
            if (row == CB_ERR || SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(row), 0) >= LF_FACESIZE) return;
            SendMessageW(combo, CB_GETLBTEXT, WPARAM(row), reinterpret_cast<LPARAM>(face));
            WATERMARK_ENTRY& e = Selected(block);
            std::memset(e.font, 0, sizeof e.font);
            lstrcpynW(e.font, face, kWatermarkFontChars);
            lstrcpynW(block->font.lfFaceName, face, LF_FACESIZE);
            MarkWatermarkEditChanged(dialog, kFace, 0);
            Repaint(dialog, block);
        }
        return;
    case kStyle:
        if (code == CBN_SELCHANGE) {
            const LRESULT row = SendDlgItemMessageW(dialog, kStyle, CB_GETCURSEL, 0, 0);
            if (row == CB_ERR) return;
            Selected(block).style = DWORD(row + 1);
            MarkWatermarkEditChanged(dialog, kStyle, 0);
            Repaint(dialog, block);
        }
        return;
    case kSize:
        if (code == EN_CHANGE) SizeChanged(dialog, block);
        return;
    case kAngle:
        if (code == EN_CHANGE) AngleChanged(dialog, block);
        return;
    case kCentre:
        CentreWatermark(dialog, block);
        return;
    case kRestore:
        RestoreWatermarkFields(dialog, 0x1FE, block->slot);
        Mask(block) = kEditAll & ~DWORD(kEditList | kEditText);
        RefreshWatermarkEditControls(dialog);
        Repaint(dialog, block);
        return;
    case IDOK:
        block->checking = kChecking;
        if (!CheckWatermarkSize(dialog)) {
            block->checking = 0;
            return;
        }
        block->checking = 0;
        block->context->bWatermarkCurrent = BYTE(block->slot);
        CloseEditor(dialog, IDOK);
        return;
    case IDCANCEL:
        CloseEditor(dialog, IDCANCEL);
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------------------
// Scrolling, the mouse and painting.

void EditorScroll(HWND dialog, WORD code, SHORT thumb, HWND control) {
    EDITOR_BLOCK* block = ReadyBlock(dialog);
    if (!block || !control) return;
    const int id = GetDlgCtrlID(control);
    const bool position = id == kXBar || id == kYBar;
    LONG step = 0;
    bool absolute = false;
    switch (code) {
    case SB_LINEUP:
        step = position ? -10 : -1;
        break;
    case SB_LINEDOWN:
        step = position ? 10 : 1;
        break;
    case SB_PAGEUP:
        step = position ? -100 : -10;
        break;
    case SB_PAGEDOWN:
        step = position ? 100 : 10;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        absolute = true;
        break;
    default:
        break;
    }
    const auto move = [&](HWND bar) {
        const int target = absolute ? thumb : GetScrollPos(bar, SB_CTL) + step;
        SetScrollPos(bar, SB_CTL, target, TRUE);
        return LONG(GetScrollPos(bar, SB_CTL));
    };
    WATERMARK_ENTRY& e = Selected(block);
    switch (id) {
    case kSizeBar: {
        const LONG v = move(control);
        SetDlgItemInt(dialog, kSize, UINT(v), FALSE);
        block->size = SHORT(v);
        e.size = DWORD(v);
        SetPreviewHeight(block, v);
        return;
    }
    case kAngleBar: {
        const LONG p = LONG(SendMessageW(control, TBM_GETPOS, 0, 0));
        SetDlgItemInt(dialog, kAngle, UINT(p), TRUE);
        block->angle = SHORT(p * 10);
        e.angle = p * 10;
        return;
    }
    case kDensityBar: {
        const LONG density = 255 - LONG(SendMessageW(control, TBM_GETPOS, 0, 0));
        block->density = SHORT(density);
        e.color = DWORD(density);
        Repaint(dialog, block);
        return;
    }
    case kXBar: {
        const LONG x = move(control);
        block->offsetX = WatermarkOffsetPixels(PaperPixelsX(block), x, block->preview.paperWidth);
        block->centreX = SHORT(x);
        e.centerX = x;
        SetMillimetres(dialog, kXValue, x);
        Repaint(dialog, block);
        return;
    }
    case kYBar: {
        const LONG y = move(control);
        block->offsetY = WatermarkOffsetPixels(PaperPixelsY(block), y, block->preview.paperHeight);
        block->centreY = SHORT(y);
        e.centerY = y;
        SetMillimetres(dialog, kYValue, -y);
        Repaint(dialog, block);
        return;
    }
    default:
        return;
    }
}

void EditorMouse(HWND dialog, UINT message, WPARAM keys, LPARAM point) {
    EDITOR_BLOCK* block = ReadyBlock(dialog);
    if (!block || SendDlgItemMessageW(dialog, kList, LB_GETCURSEL, 0, 0) == 0) return;
    const WORD x = LOWORD(point), y = HIWORD(point);
    const RECT& paper = block->preview.paper;
    const bool inside =
        x > WORD(paper.left) && x < WORD(paper.right) && y > WORD(paper.top) && y < WORD(paper.bottom);
    if (!inside) {
        if (message == WM_MOUSEMOVE) SetCursor(block->arrow);
        return;
    }
    if (message == WM_LBUTTONUP || (message == WM_MOUSEMOVE && !(keys & MK_LBUTTON))) {
        SetCursor(block->hover);
        return;
    }
    block->offsetX = LONG(x) - block->preview.centre.x;
    block->offsetY = LONG(y) - block->preview.centre.y;
    SetCursor(block->drag);
    Repaint(dialog, block);
    StoreCentre(dialog, block);
}

void PaintEditor(HWND dialog) {
    EDITOR_BLOCK* block = ReadyBlock(dialog);
    if (!block) return;
    const WATERMARK_ENTRY& e = Selected(block);
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(dialog, &ps);
    block->frameBrush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    FrameRect(dc, &block->preview.paper, block->frameBrush);
    block->paintDensity = LONG(e.color & 0xFF);
    const BYTE v = BYTE(block->paintDensity);
    block->sampleBrush = CreateSolidBrush(RGB(v, v, v));
    FillRect(dc, &block->sample, block->sampleBrush);
    DeleteObject(block->sampleBrush);
    block->sampleBrush = nullptr;
    DrawWatermarkText(dc, &block->font, e.text, RGB(v, v, v), block->preview.centre, block->offsetX,
                      block->offsetY, &block->preview.inner);
    if (e.text[0] != 0)
        DrawWatermarkCentreMark(dc, &block->preview.inner, block->preview.centre.x + block->offsetX,
                                block->preview.centre.y + block->offsetY);
    EndPaint(dialog, &ps);
}

// ---------------------------------------------------------------------------
// Template 1100.
constexpr WCHAR kFont[] = u"ＭＳ Ｐゴシック";
constexpr DWORD kLabel = SS_LEFT;
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kSpin = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS;
const W32_DIALOG_ITEM kItems[] = {
    {1102, WC_BUTTONW, u"ﾒｯｾｰｼﾞ", WS_VISIBLE | BS_GROUPBOX, 5, 4, 118, 178},
    {kList, WC_LISTBOXW, nullptr, WS_VISIBLE | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 10, 16, 108,
     140},
    {kNew, WC_BUTTONW, u"新規(&N)", WS_VISIBLE | kPush, 10, 162, 52, 14},
    {kDelete, WC_BUTTONW, u"削除(&D)", WS_VISIBLE | kPush, 66, 162, 52, 14},
    {kTextLabel, WC_STATICW, u"文字列(&S):", WS_VISIBLE | kLabel, 130, 9, 40, 8},
    {kText, WC_EDITW, nullptr, WS_VISIBLE | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 172, 7, 124, 12},
    {kFaceLabel, WC_STATICW, u"ﾌｫﾝﾄ(&F):", WS_VISIBLE | kLabel, 130, 25, 40, 8},
    {kFace, WC_COMBOBOXW, nullptr, WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 172,
     23, 124, 120},
    {kStyleLabel, WC_STATICW, u"ｽﾀｲﾙ(&Y):", WS_VISIBLE | kLabel, 130, 41, 40, 8},
    {kStyle, WC_COMBOBOXW, nullptr, WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 172, 39, 124,
     80},
    {kSizeLabel, WC_STATICW, u"ｻｲｽﾞ(&Z):", WS_VISIBLE | kLabel, 130, 57, 40, 8},
    {kSize, WC_EDITW, nullptr, WS_VISIBLE | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 172, 55, 26, 12},
    {kSizeSpin, u"msctls_updown32", nullptr, WS_VISIBLE | kSpin, 198, 55, 9, 12},
    {kSizeMinLabel, WC_STATICW, u"8", WS_VISIBLE | kLabel, 212, 57, 8, 8},
    {kSizeBar, WC_SCROLLBARW, nullptr, WS_VISIBLE | SBS_HORZ | WS_TABSTOP, 222, 56, 56, 10},
    {kSizeMaxLabel, WC_STATICW, u"400", WS_VISIBLE | kLabel, 281, 57, 16, 8},
    {kAngleGroup, WC_BUTTONW, u"角度(&A)", WS_VISIBLE | BS_GROUPBOX, 128, 72, 170, 40},
    {kAngle, WC_EDITW, nullptr, WS_VISIBLE | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 134, 84, 24, 12},
    {kAngleSpin, u"msctls_updown32", nullptr, WS_VISIBLE | kSpin, 158, 84, 9, 12},
    {kAngleUnit, WC_STATICW, u"度", WS_VISIBLE | kLabel, 170, 86, 10, 8},
    {kAngleBar, TRACKBAR_CLASSW, nullptr, WS_VISIBLE | TBS_AUTOTICKS | WS_TABSTOP, 184, 80, 108, 16},
    {1121, WC_STATICW, u"-90", WS_VISIBLE | kLabel, 184, 99, 16, 8},
    {1122, WC_STATICW, u"0", WS_VISIBLE | kLabel, 236, 99, 8, 8},
    {1123, WC_STATICW, u"+90", WS_VISIBLE | kLabel, 278, 99, 16, 8},
    {1137, WC_BUTTONW, u"濃度(&I)", WS_VISIBLE | BS_GROUPBOX, 128, 116, 170, 36},
    {1135, WC_STATICW, u"淡", WS_VISIBLE | kLabel, 134, 131, 10, 8},
    {kDensityBar, TRACKBAR_CLASSW, nullptr, WS_VISIBLE | TBS_AUTOTICKS | WS_TABSTOP, 146, 127, 104, 16},
    {1136, WC_STATICW, u"濃", WS_VISIBLE | kLabel, 252, 131, 10, 8},
    {1138, WC_STATICW, nullptr, WS_VISIBLE | kLabel, 264, 124, 26, 22},
    {kDensitySample, WC_STATICW, nullptr, WS_VISIBLE | kLabel, 268, 127, 18, 16},
    {kRestore, WC_BUTTONW, u"初期値に戻す", WS_VISIBLE | kPush, 128, 162, 70, 14},
    {kPreviewGroup, WC_BUTTONW, u"ﾌﾟﾚﾋﾞｭｰ", WS_VISIBLE | BS_GROUPBOX, 304, 4, 116, 178},
    {kPreviewArea, WC_STATICW, nullptr, kLabel, 310, 16, 92, 112},
    {kYBar, WC_SCROLLBARW, nullptr, WS_VISIBLE | SBS_VERT | WS_TABSTOP, 406, 16, 9, 112},
    {kXBar, WC_SCROLLBARW, nullptr, WS_VISIBLE | SBS_HORZ | WS_TABSTOP, 310, 130, 92, 9},
    {kXLabel, WC_STATICW, u"x:", WS_VISIBLE | kLabel, 310, 144, 10, 8},
    {kXValue, WC_STATICW, nullptr, WS_VISIBLE | kLabel, 320, 144, 34, 8},
    {kYLabel, WC_STATICW, u"y:", WS_VISIBLE | kLabel, 358, 144, 10, 8},
    {kYValue, WC_STATICW, nullptr, WS_VISIBLE | kLabel, 368, 144, 34, 8},
    {kCentre, WC_BUTTONW, u"中央に戻す(&C)", WS_VISIBLE | kPush, 330, 160, 70, 14},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 304, 190, 54, 14},
    {IDCANCEL, WC_BUTTONW, u"ｷｬﾝｾﾙ", WS_VISIBLE | kPush, 366, 190, 54, 14},
};
const W32_DIALOG_TEMPLATE kTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU, u"ｳｫｰﾀｰﾏｰｸ編集", kFont, 9, 0, 0, 426, 212, kItems,
    sizeof(kItems) / sizeof(kItems[0])};
const W32_RESOURCE_ITEM kResources[] = {{RT_DIALOG, kWatermarkEditorTemplate, &kTemplate, 0}};
const W32_RESOURCE_TABLE kTable = {nullptr, 0, nullptr,    0, nullptr, 0,
                                   nullptr, 0, kResources, 1, nullptr, nullptr};
const bool g_registered = W32RegisterModuleResources(&g_registered, &kTable);

} // namespace

INT_PTR WatermarkEditDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        InitEditor(dialog, reinterpret_cast<UI_CONTEXT*>(lParam));
        return 1;
    case WM_COMMAND:
        EditorCommand(dialog, LOWORD(wParam), HIWORD(wParam));
        return 1;
    case WM_HSCROLL:
    case WM_VSCROLL:
        EditorScroll(dialog, LOWORD(wParam), SHORT(HIWORD(wParam)), reinterpret_cast<HWND>(lParam));
        return 1;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        EditorMouse(dialog, message, wParam, lParam);
        return 1;
    case WM_PAINT:
        PaintEditor(dialog);
        return 1;
    default:
        return AnswerHelpMessage(dialog, message, lParam);
    }
}
