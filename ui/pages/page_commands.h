// What the document pages with a settings button share: the settings-menu
// commands and the library dialogs they open, and the preview view switch
// (radios 163 and 164, a value list held in place in the UI_CONTEXT).
#pragma once

#include <w32/windows.h>

struct UI_CONTEXT;

// The steps a page runs after a recall changed the context.
typedef void (*PAGE_AFTER_RECALL)(HWND page, UI_CONTEXT* context);
// The steps of a page that shows nothing of its own from the recalled
// settings: the changed features are noted, the recall resolved and the
// sheet's Apply comes alive.
void ResolveAfterRecall(HWND page, UI_CONTEXT* context);

// Carries out a command of the settings menu (an entry 2600 to 2649, or
// 2582 to 2586) on the page; the dialogs run modally on the page's own
// instance with the context as parameter. FALSE for any other command.
BOOL RunPageMenuCommand(HWND page, UI_CONTEXT* context, WORD command, PAGE_AFTER_RECALL afterRecall);

// The preview view: 1 paper (output-page picture), 2 device.
SHORT GetPreviewView(const UI_CONTEXT* context);
void SetPreviewView(UI_CONTEXT* context, SHORT view);
// The view's initial value := its current value.
void CommitPreviewView(UI_CONTEXT* context);
// The view's radios show the view: 1 checks 163 (paper) and unchecks 164
// (device), 2 the other way round; any other view leaves them as they are.
void MarkPreviewViewRadios(HWND page, SHORT view);

// The view switch: a click on 163 (paper) or 164 (device) that changes the
// view invalidates the previews, stores the view and marks the radios
// through the page's mark routine. No resolution; the sheet stays unchanged.
typedef LONG (*PAGE_MARK_ROUTINE)(HWND page, WORD control, SHORT value);
void SwitchPreviewView(HWND page, UI_CONTEXT* context, WORD control, PAGE_MARK_ROUTINE mark);

// What a page with a settings button and the preview view does alike with
// a command: the page's template becomes the context's sub-dialog id, then a
// settings-menu command (RunPageMenuCommand), a view radio (163, 164:
// SwitchPreviewView with the page's mark routine) or the settings button (its
// menu) is carried out. TRUE when the command was one of these.
struct PAGE_COMMANDS {
    WORD templateId;
    WORD settingsButton;
    PAGE_AFTER_RECALL afterRecall;
    PAGE_MARK_ROUTINE mark;
};
BOOL RunSharedPageCommand(HWND page, UI_CONTEXT* context, WORD control, const PAGE_COMMANDS& commands);

// The owner-drawn preview items of a page: 166 the output-page picture (view
// 1) or the device picture with its options, 167 the status icons, and the
// page's one-unit notice button. FALSE for any other item.
BOOL DrawPagePreviewItem(HWND page, UI_CONTEXT* context, const DRAWITEMSTRUCT* item, WORD noticeButton);

// WM_MEASUREITEM of a page: the settings menu's owner-drawn items (wParam
// 0) are measured and TRUE returned; FALSE for any other item.
INT_PTR MeasurePageMenuItem(HWND page, WPARAM wParam, LPARAM lParam);

// What the Image and Watermark pages answer alike: WM_MEASUREITEM
// (MeasurePageMenuItem), WM_HELP and WM_CONTEXTMENU (AnswerHelpMessage).
// FALSE for any other message.
INT_PTR AnswerPageMenuAndHelp(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
