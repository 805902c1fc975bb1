// Test-facing side of the keyboard: keys a person presses in a window.
#pragma once

#include <w32/keyboard.h>

namespace w32test {

// Modifier keys held while a key is pressed.
enum KeyModifiers : unsigned { kNoKeys = 0, kCtrl = 1, kAlt = 2, kShift = 4 };
// A key pressed and released while the window has the focus: the window gets
// the focus, the modifiers are held (GetKeyState), and WM_KEYDOWN (with Alt,
// WM_SYSKEYDOWN) goes through the modal loop as a posted message would: the
// message-filter hooks first (MSGF_DIALOGBOX, when the window belongs to a
// dialog), then the dialog manager's keys, then the window itself.
void PressKey(HWND window, UINT vk, unsigned modifiers = kNoKeys);

} // namespace w32test
