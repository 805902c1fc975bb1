// The recall details: seven on/off choices, kept with the printer's
// settings, that say which optional parts of a stored setting set a recall
// copies, and the dialog 2540 that edits them.
#pragma once

#include <w32/windows.h>

struct UI_CONTEXT;

constexpr WORD kRecallDetailsDialog = 2540;

// The dialog procedure of 2540; its parameter is the sheet's UI_CONTEXT. The
// dialog ends with IDOK or IDCANCEL; callers mark the sheet changed on IDOK.
INT_PTR RecallDetailsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// A page's apply: each choice's committed value := its current value.
void CommitRecallDetails(UI_CONTEXT* context);

// Fills the seven flags of a RECALL_OPTIONS block from the current choices;
// the user paper sizes count only while IsPrinterDataEditable holds.
void GetRecallOptions(BYTE* options, UI_CONTEXT* context);

// 1 when the sheet is the printer's printing-defaults sheet and the user may
// change the printer's data; else 0.
int IsPrinterDataEditable(UI_CONTEXT* context);

// 1 when a printer-data value can be written (a value "DUMMY" is written and
// removed again); 0 for a null handle or a refused write.
int CanWritePrinterData(HANDLE printer);
// Removes the probe's value that a program ended between its write and its
// removal left behind.
void RemoveLeftProbe(HANDLE printer);
