// What the Setup page calls of its neighbours: the settings menu and the
// settings-library dialogs behind its settings button, the detail dialogs it
// opens (binding margin, booklet, user paper sizes) with the user paper
// sizes' name and range warning, and the user ID and password dialogs.
#pragma once

#include <w32/windows.h>

#include "ui/dialogs/detail_dialogs.h"
#include "ui/library/settings_menu.h"

struct UI_CONTEXT;

// Dialog templates of the user ID and password dialogs.
constexpr WORD kUserPasswordDialog = 1800;
constexpr WORD kConfidentialPasswordDialog = 2000;

// The user ID and password dialogs 1800 and 2000 (1 OK, 2 Cancel).
INT_PTR UserPasswordDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
