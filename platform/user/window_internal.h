// The window system's own records: every window as an object, the window
// classes, and the helpers the controls, the dialogs and the property sheets
// share.
#pragma once

#include <w32/user.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace w32::user {

// One item of a combo box or list box.
struct ListItem {
    std::u16string text;
    LPARAM data = 0;
};

struct Window {
    HWND handle = nullptr;
    std::u16string className;
    WNDPROC proc = nullptr;      // the current procedure (subclassing replaces it)
    WNDPROC classProc = nullptr; // the class's procedure
    HINSTANCE instance = nullptr;
    int id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::u16string text;
    HWND parent = nullptr;
    std::vector<HWND> children; // creation order
    bool enabled = true;
    bool visible = false;
    RECT rect{}; // in the parent's client coordinates (screen for top-level windows)
    LONG userData = 0;
    std::vector<BYTE> extra; // window extra bytes (dialogs: DWL_MSGRESULT, DWL_DLGPROC, DWL_USER)
    bool destroying = false;
    HMENU menu = nullptr; // the menu bar (SetMenu); destroyed with the window

    // Dialogs.
    bool isDialog = false;
    DLGPROC dlgProc = nullptr;
    bool dialogEnded = false;
    INT_PTR dialogResult = 0;

    // Controls.
    int check = BST_UNCHECKED;
    std::vector<ListItem> items;
    int curSel = -1;
    DWORD selStart = 0, selEnd = 0;
    DWORD limit = 32767;
    int itemHeight = 0; // combo and list boxes: 0 until set (the font's default)

    // State a family attaches to its own windows (the property sheet).
    std::shared_ptr<void> familyState;

    // The pixels of the client area (paint.cpp), made at the first DC.
    std::shared_ptr<void> pixels;
};

// The state a family keeps for one of its windows, made at its first use.
template <class State> State* FamilyStateOf(Window* w) {
    if (!w->familyState) w->familyState = std::make_shared<State>();
    return static_cast<State*>(w->familyState.get());
}

// A position held within a range whose two ends may come in either order (a
// scroll bar's or an up-down control's range may run downwards).
inline int ClampBetween(int value, int end1, int end2) {
    return std::clamp(value, std::min(end1, end2), std::max(end1, end2));
}

// The window behind a handle; null for an unknown or destroyed window.
Window* Find(HWND hwnd);

// The class procedures of the standard controls and of dialogs.
LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ScrollBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK DialogProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK UpDownProc(HWND, UINT, WPARAM, LPARAM); // input.cpp

// Sends WM_COMMAND (id, code) from a control to its parent.
void NotifyParent(Window* control, WORD code);

// A dialog from a template: the window (of the dialog class, or of the
// window procedure given instead), its controls, WM_SETFONT and
// WM_INITDIALOG. Null when the template is missing.
HWND CreateDialogFromTemplate(const W32_DIALOG_TEMPLATE* tmpl, HINSTANCE instance, HWND parent, DLGPROC proc,
                              LPARAM init);
const W32_DIALOG_TEMPLATE* FindDialogTemplate(HINSTANCE instance, LPCWSTR name);

// The top-level windows alive, oldest first.
std::vector<HWND> TopLevelWindows();

// Records an InvalidateRect for the tests (paint.cpp).
void RecordInvalidation(HWND window, const RECT* rect, BOOL erase);

// Delivers the posted messages until the queue is empty.
void DrainQueue();

// Runs the next user script on the window of a modal loop; false when none
// is registered.
bool RunUserScript(HWND window);

} // namespace w32::user
