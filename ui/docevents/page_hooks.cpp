// The print-time page hooks: the overlay-form check before the first page
// and the watermark drawn at the end of every page with ordinary graphics
// calls on the printer device context, between watermark escapes; the
// integer sine the watermark and its previews use; the font-enumeration
// callbacks.
#include <climits>
#include <cstring>

#include "settings/driver_services.h"
#include "settings/feature_switches.h"
#include "settings/setting_blocks.h"
#include "ui/docevents/doc_events.h"

#include <w32/user.h>

namespace {

// 16384 * sin n degrees, rounded, n = 0..90.
constexpr LONG kSineTable[91] = {
    0,     286,   572,   857,   1143,  1428,  1713,  1997,  2280,  2563,  2845,  3126,  3406,
    3686,  3964,  4240,  4516,  4790,  5063,  5334,  5604,  5872,  6138,  6402,  6664,  6924,
    7182,  7438,  7692,  7943,  8192,  8438,  8682,  8923,  9162,  9397,  9630,  9860,  10087,
    10311, 10531, 10749, 10963, 11174, 11381, 11585, 11786, 11982, 12176, 12365, 12551, 12733,
    12911, 13085, 13255, 13421, 13583, 13741, 13894, 14044, 14189, 14330, 14466, 14598, 14726,
    14849, 14968, 15082, 15191, 15296, 15396, 15491, 15582, 15668, 15749, 15826, 15897, 15964,
    16026, 16083, 16135, 16182, 16225, 16262, 16294, 16322, 16344, 16362, 16374, 16382, 16384,
};

// Overlay modes ("lpOverlay") and graphics modes ("lpGraphicsMode").
constexpr BYTE kNoForm = 1;
constexpr BYTE kCreateForm = 2;
constexpr BYTE kPrintWithForm = 3;
constexpr BYTE kFaxOutput = 1; // lpOutput of a PC fax
constexpr BYTE kRasterMode = 1;
constexpr BYTE kVectorMode = 2;

const DRV_DEVMODE* FromDrvExtra(const BYTE* drvExtra) {
    return reinterpret_cast<const DRV_DEVMODE*>(drvExtra - DRV_EXTRA_OFFSET);
}

// The printer named by the DEVMODE's mirror, terminated.
void MirrorPrinterName(const DRV_DEVMODE* dm, WCHAR (&name)[CCHDEVICENAME + 1]) {
    std::memset(name, 0, sizeof name);
    std::memcpy(name, dm->PublicMirror.dmDeviceName, sizeof dm->PublicMirror.dmDeviceName);
}

// The prompt message as a format with exactly one text argument: its first
// "%s" stays, every other "%" is written as "%%" so that no further argument
// is read.
void SafePromptFormat(const WCHAR* message, int chars, WCHAR* out, int outChars) {
    bool argumentTaken = false;
    int n = 0;
    for (int i = 0; i < chars && message[i] != 0 && n < outChars - 2; ++i) {
        if (message[i] != u'%') {
            out[n++] = message[i];
            continue;
        }
        if (!argumentTaken && i + 1 < chars && message[i + 1] == u's') {
            out[n++] = u'%';
            out[n++] = u's';
            argumentTaken = true;
            ++i;
            continue;
        }
        out[n++] = u'%';
        out[n++] = u'%';
    }
    out[n] = 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Overlay form

bool BuildFormPrompt(const BYTE* drvExtra, FORM_PROMPT_TEXT* out) {
    std::memset(out, 0, sizeof *out);
    const DRV_DEVMODE* dm = FromDrvExtra(drvExtra);
    std::memcpy(out->formPath, dm->szOverlayFile, sizeof out->formPath);
    out->formPath[kFormPathChars - 1] = 0;

    FORM_BLOCK* block = AllocFormBlock();
    BLOCK_DEF_PART part{};
    LoadFormDefs(&part);
    // With the form list switched off there are no prompts; a block that
    // cannot be had or read leaves the prompt unknown.
    bool whole = IsBlockEnabled(kBlockForm) == 0;
    if (block != nullptr) {
        WCHAR printer[CCHDEVICENAME + 1];
        MirrorPrinterName(dm, printer);
        whole = LoadFormBlock(block, &part, printer) == 1;
    }
    const int which = dm->lpOverlay == kPrintWithForm ? 1 : dm->lpOverlay == kCreateForm ? 2 : -1;
    if (block != nullptr && block->prompts != nullptr && which >= 0) {
        const FORM_PROMPT& prompt = block->prompts[which];
        out->style = prompt.style;
        const WCHAR* name = out->formPath;
        for (const WCHAR* p = out->formPath; *p; ++p)
            if (*p == u'\\') name = p + 1;
        WCHAR format[2 * kFormPromptChars + 1];
        SafePromptFormat(prompt.message, kFormPromptChars, format,
                         static_cast<int>(sizeof format / sizeof format[0]));
        // wsprintfW writes at most 1,024 characters; the field holds the
        // message and one file name.
        WCHAR text[1025] = {};
        wsprintfW(text, format, name);
        const size_t room = sizeof out->prompt / sizeof out->prompt[0] - 1;
        for (size_t i = 0; i < room && text[i] != 0; ++i)
            out->prompt[i] = text[i];
    }
    FreeFormBlock(&block);
    FreeFormDefs(&part);
    return whole;
}

bool GetFormPrompt(const BYTE* drvExtra, FORM_PROMPT_TEXT* out) {
    return BuildFormPrompt(drvExtra, out);
}

int CheckOverlayFormOnFirstPage(HANDLE, HDC hdc) {
    if (SendEscape(hdc, ESC_GET_PAGE_NUMBER) != 0) return 1;
    // Without the job's settings it is not known whether a form or its
    // prompt is due: the page fails.
    DRV_DEVMODE* dm = ReadJobDevmode(hdc);
    if (dm == nullptr) return -1;
    // A PC fax goes without a form (the rendering library leaves it out: its
    // dots are the paper job's) and makes none: nothing to ask about.
    if (dm->lpOverlay == kNoForm || dm->lpOutput == kFaxOutput) {
        FreeLockedBlock(dm);
        return 1;
    }
    auto* prompt = static_cast<FORM_PROMPT_TEXT*>(AllocLockedBlock(sizeof(FORM_PROMPT_TEXT)));
    const bool promptKnown =
        prompt != nullptr && GetFormPrompt(reinterpret_cast<const BYTE*>(dm) + DRV_EXTRA_OFFSET, prompt);

    if (dm->lpOverlay == kPrintWithForm) {
        WCHAR path[kFormPathChars + 1] = {};
        std::memcpy(path, dm->szOverlayFile, sizeof dm->szOverlayFile);
        HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            // No form file: the job prints without a form.
            dm->OverlayFileSize = 0;
            dm->bOverlayIndex = 0;
            std::memset(dm->szOverlayFile, 0, sizeof dm->szOverlayFile);
            dm->lpOverlay = kNoForm;
        } else {
            dm->OverlayFileSize = static_cast<LONG>(GetFileSize(file, nullptr));
            CloseHandle(file);
        }
    }
    if (dm->OverlayPrompt != 0 && dm->lpOverlay == kPrintWithForm) {
        // The person is asked before the form prints; a prompt that could
        // not be made would print the form unasked (or ask nothing).
        if (!promptKnown) {
            FreeLockedBlock(prompt);
            FreeLockedBlock(dm);
            return -1;
        }
        const int answer = MessageBoxW(nullptr, prompt->prompt, prompt->formPath, prompt->style);
        if (answer == IDNO || answer == IDCANCEL) {
            dm->lpOverlay = kNoForm;
            dm->bOverlayIndex = 0;
        }
    }
    SendEscape(hdc, ESC_SET_DEVMODE, DRV_DEVMODE_SIZE, dm);
    FreeLockedBlock(prompt);
    FreeLockedBlock(dm);
    return 1;
}

// ---------------------------------------------------------------------------
// Watermark

bool LookupPageWatermark(const BYTE* drvExtra, PAGE_WATERMARK* out) {
    std::memset(out, 0, sizeof *out);
    // With the watermark list switched off there is no watermark; a block
    // that cannot be had leaves the watermark unknown, not absent.
    if (IsBlockEnabled(kBlockWaterMark) == 0) return true;
    WATERMARK_BLOCK* block = AllocWatermarkBlock();
    if (block == nullptr) return false;
    BLOCK_DEF_PART part{};
    LoadWatermarkDefs(&part);
    const DRV_DEVMODE* dm = FromDrvExtra(drvExtra);
    WCHAR printer[CCHDEVICENAME + 1];
    MirrorPrinterName(dm, printer);
    const bool whole = LoadWatermarkBlock(block, &part, printer) == 1;
    const int index = dm->bWatermarkIndex;
    if (whole && block->list != nullptr && index < kWatermarkCapacity) {
        const WATERMARK_ENTRY& e = block->list[index];
        out->style = e.style;
        out->size = e.size;
        out->angle = e.angle;
        std::memcpy(out->face, e.font, sizeof out->face);
        out->face[kWatermarkFontChars - 1] = 0;
        std::memcpy(out->text, e.text, sizeof out->text);
        out->text[kWatermarkTextChars - 1] = 0;
        out->gray = static_cast<BYTE>(e.color & 0xFF);
        out->centerX = e.centerX;
        out->centerY = e.centerY;
    }
    FreeWatermarkDefs(&part);
    FreeWatermarkBlock(&block);
    return whole;
}

bool GetPageWatermark(const BYTE* drvExtra, PAGE_WATERMARK* out) {
    return LookupPageWatermark(drvExtra, out);
}

LONG SinDeciDegrees(LONG angle) {
    LONG a = angle % 3600;
    if (a < 0) a += 3600;
    bool negate = false;
    if (a >= 1800) {
        a -= 1800;
        negate = true;
    }
    if (a > 900) a = 1800 - a;
    const LONG i = a / 10, r = a % 10;
    LONG v = kSineTable[i];
    if (r != 0) v += (kSineTable[i + 1] - v) * r / 10;
    return negate ? -v : v;
}

LONG CosDeciDegrees(LONG angle) {
    return SinDeciDegrees(angle % 3600 + 900); // the same angle, and no overflow near the end of the range
}

int CALLBACK CopyFontCharsetProc(const LOGFONTW* found, const TEXTMETRICW*, DWORD, LPARAM lParam) {
    auto* target = reinterpret_cast<LOGFONTW*>(lParam);
    target->lfCharSet = found->lfCharSet;
    target->lfPitchAndFamily = found->lfPitchAndFamily;
    return 1;
}

int CALLBACK FontListProc(const LOGFONTW* found, const TEXTMETRICW*, DWORD type, LPARAM lParam) {
    const auto* record = reinterpret_cast<const FONT_LIST_RECORD*>(lParam);
    if (record->mode == 0 && (type & TRUETYPE_FONTTYPE) && found->lfFaceName[0] != u'@')
        SendMessageW(GetDlgItem(record->dialog, record->listId), LB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(found->lfFaceName));
    return 1;
}

namespace {

// A value worked out in 64 bits, held at the nearest LONG when it does not
// fit: the numbers come from a DEVMODE and the registry, which an
// application or a user may have filled with anything.
LONG Saturated(long long v) {
    return v < LONG_MIN ? LONG_MIN : v > LONG_MAX ? LONG_MAX : static_cast<LONG>(v);
}

// The width and height of a {left, top, right, bottom} rectangle, exchanged
// when asked.
SIZE AreaSize(const LONG* area, bool exchange) {
    // The rectangle lies in the packed DEVMODE: read it by a byte copy.
    LONG r[4];
    std::memcpy(r, area, sizeof r);
    const LONG w = Saturated(static_cast<long long>(r[2]) - r[0]);
    const LONG h = Saturated(static_cast<long long>(r[3]) - r[1]);
    return exchange ? SIZE{h, w} : SIZE{w, h};
}

LONG Clamp(LONG v, LONG low, LONG high) {
    return v < low ? low : v > high ? high : v;
}

} // namespace

int DrawWatermarkOnPage(HANDLE, HDC hdc, const RECT* clip) {
    // Without the job's settings the page's watermark is unknown: the page
    // fails rather than end without it.
    DRV_DEVMODE* dm = ReadJobDevmode(hdc);
    if (dm == nullptr) return -1;
    if (dm->bWatermarkIndex == 0 || dm->Watermark_Use == 0) {
        FreeLockedBlock(dm);
        return 1;
    }
    const int orientation = SendEscape(hdc, ESC_GET_ORIENTATION);
    // The rendering library counts a page when it starts drawing it. A DC
    // drawn band by band hands the page over only after its end, once this
    // hook has run: the page being ended is not counted yet.
    int page = SendEscape(hdc, ESC_GET_PAGE_NUMBER);
    if (GetDeviceCaps(hdc, RASTERCAPS) & RC_BANDING) ++page;
    if (dm->FirstPageOnly != 0 && page != 1) {
        FreeLockedBlock(dm);
        return 1;
    }
    const SIZE paper = AreaSize(dm->PaperPrintAreaDots, orientation == 2);
    PAGE_WATERMARK wm;
    // A watermark list that could not be read would put another watermark,
    // or none, on the page: the page fails instead.
    if (!GetPageWatermark(reinterpret_cast<const BYTE*>(dm) + DRV_EXTRA_OFFSET, &wm)) {
        FreeLockedBlock(dm);
        return -1;
    }
    if (wm.size == 0) {
        FreeLockedBlock(dm);
        return 1;
    }
    const LONG xDpi = dm->PublicMirror.dmPrintQuality;
    const LONG yDpi = dm->PublicMirror.dmYResolution;
    LOGFONTW lf{};
    lf.lfHeight =
        -static_cast<SHORT>(Saturated(static_cast<long long>(yDpi) * static_cast<LONG>(wm.size) / 72));
    lf.lfEscapement = wm.angle;
    lf.lfWeight = wm.style == 2 || wm.style == 4 ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = wm.style == 3 || wm.style == 4 ? 1 : 0;
    std::memcpy(lf.lfFaceName, wm.face, sizeof lf.lfFaceName);
    // The character set and pitch of the face as the screen has it. Without
    // the screen's DC they are unknown, and the text would come out in
    // another font: the page fails.
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) {
        FreeLockedBlock(dm);
        return -1;
    }
    EnumFontFamiliesW(screen, lf.lfFaceName, CopyFontCharsetProc, reinterpret_cast<LPARAM>(&lf));
    ReleaseDC(nullptr, screen);

    const BYTE mode = dm->lpGraphicsMode;
    const BYTE order = dm->lpWatermarkOrder;
    COLORREF color = RGB(0, 0, 0);
    if (mode != kVectorMode)
        SendEscape(hdc, ESC_SET_WATERMARK_GRAY, 1, &wm.gray);
    else
        color = RGB(wm.gray, wm.gray, wm.gray);
    if (mode == kVectorMode) {
        BYTE orderBytes[4];
        std::memcpy(orderBytes, &dm->lpWatermarkOrder, sizeof orderBytes);
        SendEscape(hdc, ESC_BEGIN_WATERMARK, sizeof orderBytes, orderBytes);
    } else if (mode == kRasterMode && order == 2) {
        SendEscape(hdc, ESC_ERASE_SURFACE);
    }

    // Plain device units for the drawing. The application's origins and
    // extents are taken while its mapping mode still holds them (MM_TEXT
    // resets the extents to 1), the viewport extent before the window
    // extent, which MM_ISOTROPIC would refit it to; all of it is put back
    // after the drawing.
    POINT oldWindowOrg{}, oldViewportOrg{};
    SIZE oldWindowExt{}, oldViewportExt{};
    SetWindowOrgEx(hdc, 0, 0, &oldWindowOrg);
    SetViewportOrgEx(hdc, 0, 0, &oldViewportOrg);
    SetViewportExtEx(hdc, 1, 1, &oldViewportExt);
    SetWindowExtEx(hdc, 1, 1, &oldWindowExt);
    const int oldMapMode = SetMapMode(hdc, MM_TEXT);
    // The application's clip region (in device units) comes back after the
    // drawing as it was, and none where it had none: a rectangle of its clip
    // box would keep this page's edges on later pages, whatever their paper.
    HRGN savedRegion = CreateRectRgn(0, 0, 0, 0);
    const int hadRegion = savedRegion ? GetClipRgn(hdc, savedRegion) : -1;
    RECT savedClip{};
    if (hadRegion < 0) GetClipBox(hdc, &savedClip);
    HRGN pageRegion = CreateRectRgn(0, 0, paper.cx, paper.cy);
    SelectClipRgn(hdc, pageRegion);
    DeleteObject(pageRegion);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ oldFont = font ? SelectObject(hdc, font) : nullptr;
    RECT textRect = clip ? *clip : RECT{0, 0, paper.cx, paper.cy};
    const COLORREF oldText = SetTextColor(hdc, color);
    const COLORREF oldBack = SetBkColor(hdc, RGB(255, 255, 255));
    const int oldBkMode = SetBkMode(hdc, TRANSPARENT);
    const UINT oldAlign = SetTextAlign(hdc, TA_CENTER | TA_BOTTOM);

    int length = 0;
    while (length < kWatermarkTextChars && wm.text[length] != 0)
        ++length;
    SIZE extent{};
    GetTextExtentPointW(hdc, wm.text, length, &extent);
    const LONG half = extent.cy / 2;
    const LONG dx = ((SinDeciDegrees(wm.angle) * 10000 / 16384) * half) / 10000;
    const LONG dy = ((CosDeciDegrees(wm.angle) * 10000 / 16384) * half) / 10000;
    LONG x =
        paper.cx / 2 + dx + static_cast<SHORT>(Saturated(static_cast<long long>(xDpi) * wm.centerX / 254));
    LONG y =
        paper.cy / 2 + dy + static_cast<SHORT>(Saturated(static_cast<long long>(yDpi) * wm.centerY / 254));
    SIZE output = AreaSize(dm->OutputPrintAreaDots, orientation != 1);
    if (dm->ZoomCheck != 0 && dm->Zoom > 0) {
        output.cx = Saturated(static_cast<long long>(output.cx) * 100 / dm->Zoom);
        output.cy = Saturated(static_cast<long long>(output.cy) * 100 / dm->Zoom);
    }
    x = Clamp(x, 0, output.cx);
    y = Clamp(y, 0, output.cy);

    ExtTextOutW(hdc, x, y, ETO_CLIPPED, &textRect, wm.text, static_cast<UINT>(length), nullptr);
    if (mode == kRasterMode && order == 1) {
        SendEscape(hdc, ESC_ERASE_SURFACE);
        ExtTextOutW(hdc, x, y, ETO_CLIPPED, &textRect, wm.text, static_cast<UINT>(length), nullptr);
    }

    SetBkMode(hdc, oldBkMode);
    SetTextAlign(hdc, oldAlign);
    SetTextColor(hdc, oldText);
    SetBkColor(hdc, oldBack);
    if (oldFont) SelectObject(hdc, oldFont);
    if (font) DeleteObject(font);
    if (hadRegion == 1) {
        SelectClipRgn(hdc, savedRegion);
    } else if (hadRegion == 0) {
        SelectClipRgn(hdc, nullptr);
    } else {
        // The region could not be read: its box is what is known of it.
        HRGN box = CreateRectRgn(savedClip.left, savedClip.top, savedClip.right, savedClip.bottom);
        SelectClipRgn(hdc, box);
        if (box) DeleteObject(box);
    }
    if (savedRegion) DeleteObject(savedRegion);
    // The window extent goes back first: MM_ISOTROPIC fits the viewport
    // extent to the window extent in force when the viewport's is set.
    SetMapMode(hdc, oldMapMode);
    SetWindowExtEx(hdc, oldWindowExt.cx, oldWindowExt.cy, nullptr);
    SetViewportExtEx(hdc, oldViewportExt.cx, oldViewportExt.cy, nullptr);
    SetViewportOrgEx(hdc, oldViewportOrg.x, oldViewportOrg.y, nullptr);
    SetWindowOrgEx(hdc, oldWindowOrg.x, oldWindowOrg.y, nullptr);
    if (mode == kVectorMode) SendEscape(hdc, ESC_END_WATERMARK);
    FreeLockedBlock(dm);
    return 1;
}
