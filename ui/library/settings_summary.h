// The settings summary of the save, recall and organise dialogs: a tab
// control of seven tabs over a read-only edit showing a plain-text summary
// of one area of a setting set, and the previews of that set beside it.
//
// Tab controls and their edits: 2700/2701 (save), 2702/2703 (recall),
// 2704/2705 (organise).
#pragma once

#include <w32/windows.h>

struct UI_CONTEXT;

// Inserts the seven tabs and shows the selected tab's summary; 0 when a tab
// cannot be inserted (the tab control is destroyed) or memory runs out.
int InitSummaryTabs(HWND dialog, WORD tabControl, UI_CONTEXT* context);
// The summary of the selected tab; 0 for a null context.
int RefreshSummaryTab(HWND dialog, WORD tabControl, UI_CONTEXT* context);
// Builds the text of a tab and puts it into the tab control's edit; 0
// without memory.
int ShowSummaryText(HWND dialog, WORD tabControl, UI_CONTEXT* context, int tab);
// The summary text of a tab (0-6) into a zero-filled buffer of 65,536
// characters; the enable states of the open pages are left as they were.
// 0 for a null buffer or context.
int BuildSettingsSummary(LPWSTR buffer, UI_CONTEXT* context, int tab);
// 1 when the selected tab is the font and device options tab (6).
int IsFontSummaryTab(HWND dialog, WORD tabControl);
// With a context: the previews 166 and 167 are redrawn from it; without
// one: blank frames (result 0).
int RefreshLibraryPreview(HWND dialog, UI_CONTEXT* context);
// An empty white area with a sunken border over the control.
void DrawBlankPreview(HWND dialog, WORD control);
// The tab fill of a pad selector for this system.
LPCWSTR GetPadLabel(WORD selector);
