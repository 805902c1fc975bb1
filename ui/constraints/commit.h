// The single commit of all settings at every page's apply, and the per-user
// reset of the private job fields when a sheet is created.
#pragma once

#include <w32/windows.h>

struct UI_CONTEXT;

// Per-user outcomes of CheckSettingsUser.
enum : WORD {
    kUserNotCompared = 0,  // no comparison made (no context)
    kUserNoNames = 1,      // neither a stored nor a current user name
    kUserSame = 2,         // the same user
    kUserNoStoredName = 3, // no stored user name
    kUserNoCurrentName = 4,
    kUserOther = 5, // another user
};

// Makes the current value of every document setting its applied value and
// settles the output paper, a fax job without destinations and a missing
// cover-sheet image. The installed options, the page language and the
// inserted-sheet settings are left to their own pages. `page` is the page
// whose apply commits: when a fax is switched to print, the page on screen
// of its sheet and the Fax page show the output as it now is. Without a
// page, the sheet is the active window.
void CommitAllSettings(UI_CONTEXT* context, HWND page = nullptr);

// Compares the Windows user with the user stored in the settings, stores the
// current user into the context and returns the outcome (kUser*).
WORD CheckSettingsUser(UI_CONTEXT* context);

// Clears the job-handling entries that belong to a person unless the stored
// outcome (wSettingsUserOutcome) says the same user or no user at all.
void ResetPrivateJobFieldsForUser(HWND window, UI_CONTEXT* context);

// 1 when a cover that is on is fed from tray 4 (the bypass tray), else 0.
int IsCoverFedFromTray4(UI_CONTEXT* context);
