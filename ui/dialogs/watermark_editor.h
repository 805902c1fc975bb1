// The watermark editor (dialog 1100): the watermark list of a UI_CONTEXT
// copy, each watermark's text, font, style, size, angle, density and
// position, with a live preview of the page.
#pragma once

#include <w32/windows.h>

constexpr WORD kWatermarkEditorTemplate = 1100;

// Update-mask bits of the editor (kMaskWatermarkEditor).
enum : DWORD {
    kEditList = 0x01,
    kEditText = 0x02,
    kEditFace = 0x04,
    kEditStyle = 0x08,
    kEditSize = 0x10,
    kEditAngle = 0x20,
    kEditDensity = 0x80,
    kEditCentreX = 0x100,
    kEditCentreY = 0x200,
    kEditAll = 0x3FF,
};

// Field flags of RestoreWatermarkFields.
enum : DWORD {
    kFieldText = 0x01,
    kFieldFace = 0x02,
    kFieldSize = 0x04,
    kFieldAngle = 0x08,
    kFieldStyle = 0x10,
    kFieldSelectColor = 0x20,
    kFieldDensity = 0x40,
    kFieldCentreX = 0x80,
    kFieldCentreY = 0x100,
};

// The dialog procedure; the creation parameter is the UI_CONTEXT copy. The
// dialog ends with IDOK (the copy is to replace the sheet's context, its
// watermark index set to the selected entry) or IDCANCEL.
INT_PTR WatermarkEditDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// A solid blue (COLORREF 0xFF0000) line of the pen width (1 for 0); the DC's
// pen comes back.
void DrawPreviewLine(HDC dc, int x1, int y1, int x2, int y2, int width);

// ORs the control's bit (1103, 1108, 1110) into the update mask and refreshes;
// other ids from 1103 to 1142 refresh nothing. 0 without a dialog block.
LONG MarkWatermarkEditChanged(HWND dialog, WORD control, SHORT value);
// Brings the controls of every set bit up to date from the selected entry.
void RefreshWatermarkEditControls(HWND dialog);
// Copies the flagged fields of the template entry into the slot.
void RestoreWatermarkFields(HWND dialog, DWORD fields, WORD slot);
// 1 when the selected entry's size lies within 8..400; else the warning, the
// size clamped and 0.
int CheckWatermarkSize(HWND dialog);
