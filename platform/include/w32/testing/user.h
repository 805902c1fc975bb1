// Test-facing side of the window system: user scripts for the modal loops,
// the acts of a person on controls, the help calls made, and the windows alive.
#pragma once

#include <w32/types.h>

#include <functional>
#include <string>
#include <vector>

namespace w32test {

// A user script: called with the window of a modal loop (a dialog of
// DialogBoxParamW, the sheet window of PropertySheetW) when it opens; it acts
// as a person would and ends the loop (a button, EndDialog, PressSheetButton).
// Scripts run in the order they were pushed, one per modal loop. A loop
// without a script cancels; so does a loop whose script left it open.
using UserScript = std::function<void(HWND window)>;
void PushUserScript(UserScript script);
// Scripts not yet used.
int PendingUserScripts();

// What a person does, through the messages a real control sends. Nothing
// happens on a disabled or hidden control.
// Clicks a button, check box or radio button (BM_CLICK).
void Click(HWND control);
// Clicks the dialog's control with that id.
void ClickItem(HWND dialog, int id);
// Picks an item of a combo box or list box (the selection, then
// CBN_SELCHANGE / LBN_SELCHANGE when the list box has LBS_NOTIFY).
void SelectItem(HWND control, int index);
// Focuses an edit box, selects all its text and types the characters
// (WM_CHAR each; the control refuses what it does not take).
void TypeText(HWND edit, const std::u16string& text);
// Moves the focus (WM_KILLFOCUS and WM_SETFOCUS, with the controls'
// notifications), as Tab or a mouse click would.
void MoveFocus(HWND window);
// Presses a property sheet's button (PSBTN_OK, PSBTN_CANCEL, PSBTN_APPLYNOW)
// and selects a sheet's page by index.
void PressSheetButton(HWND sheet, int button);
void SelectSheetPage(HWND sheet, int index);
// The sheet's page window at an index (null while the page is not created).
HWND SheetPage(HWND sheet, int index);
int SheetPageCount(HWND sheet);
// Delivers the posted messages.
void PumpMessages();


// Help calls made through WinHelpW and HtmlHelpW, oldest first.
struct HelpCall {
    bool html = false; // HtmlHelpW
    HWND window = nullptr;
    std::u16string file;
    UINT command = 0;
    ULONG_PTR data = 0;
};
std::vector<HelpCall> HelpCalls();
void ClearHelpCalls();

// Windows alive (not destroyed).
int LiveWindows();

} // namespace w32test
