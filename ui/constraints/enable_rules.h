// Control enable rules: whether a control of a page or detail dialog is
// enabled follows from the current settings. Three static tables say it: the
// enable rules proper, the conditions on installed device options and the
// FAX-mode condition. One evaluation computes the state column of every row
// from the bound context; applying the states of the current dialog to its
// window is a second step.
//
// Each thread has its own copy of the tables; their state columns describe
// the context that was evaluated last on the thread. A sheet's pages and
// engine all run on the sheet's thread, so sheets open at once on several
// threads never read each other's states; nothing is locked.
#pragma once

#include <w32/windows.h>

struct UI_CONTEXT;

// A predicate of a mode-3 row: 1 enabled, 0 disabled.
typedef LONG (*ENABLE_PREDICATE)(HWND window, UI_CONTEXT* context, SHORT control, SHORT dialog);

// Combinations of an ENABLE_RULE row.
enum : SHORT {
    kEnableUnconditional = 0,
    kEnableAlone = 1,
    kEnableGroup = 2, // combined with every other row of the same control
};
// Modes of an ENABLE_RULE row.
enum : SHORT {
    kEnableAny = 1,
    kEnableAll = 2,
    kEnablePredicate = 3,
};

struct ENABLE_RULE {
    SHORT control; // -1 ends the table
    SHORT dialog;  // the page or dialog that holds the control
    SHORT conditionControl;
    SHORT requiredValue;
    SHORT combination; // kEnable{Unconditional,Alone,Group}
    SHORT mode;        // kEnable{Any,All,Predicate}
    ENABLE_PREDICATE predicate;
    SHORT level;        // 0 always enabled, 1 the condition decides, 2 ... and its control is enabled
    LONG countsEnabled; // 1: the engine counts the control as enabled whatever its state
    LONG state;         // computed: 1 enabled, 0 disabled
};

struct DEVICE_OPTION_RULE {
    SHORT control; // 0: one more alternative for the control above; -1 ends the table
    SHORT feature; // a feature of the device options page
    SHORT requiredValue;
    SHORT combination; // 0: alternatives; 1 starts a run that holds when it and the following 2/3 rows hold
    LONG state;        // computed for the whole group
};

struct FAX_MODE_RULE {
    SHORT control; // 0: one more alternative; -1 ends the table
    SHORT feature;
    SHORT requiredValue;
    LONG state; // computed for the whole group
};

// A saved state column: one entry per row of a table.
struct ENABLE_STATE_ENTRY {
    SHORT control;
    LONG state;
};

// 83, 15 and 35 rows, each followed by its end row: the calling thread's
// copies.
extern constinit thread_local ENABLE_RULE g_EnableRules[];
extern constinit thread_local DEVICE_OPTION_RULE g_DeviceOptionRules[];
extern constinit thread_local FAX_MODE_RULE g_FaxModeRules[];

// Rows before each end row, counted by InitConstraintTables.
extern WORD g_EnableRuleCount;
extern WORD g_DeviceOptionRuleCount;
extern WORD g_FaxModeRuleCount;
void CountEnableRuleTables();

// Binds the feature registry to the context and computes the state of every
// row of the three tables. The window is only handed to the predicates.
void EvaluateControlEnableRules(HWND window, UI_CONTEXT* context);
// Enables or disables the window's control of every enable-rule row of the
// context's current dialog (wSubDialogId) by the row's state; a control the
// window lacks is passed over.
void ApplyControlEnableState(HWND window, UI_CONTEXT* context);
// The two in turn: the rows evaluated, then the window's controls of the
// context's current dialog enabled or disabled by them.
void EvaluateAndApplyEnableRules(HWND window, UI_CONTEXT* context);
// A page or dialog takes the rules: the feature registry bound to the
// context, the context's current dialog := dialogId, the rules evaluated and
// applied to the window.
void EnterDialogRules(HWND window, UI_CONTEXT* context, WORD dialogId);
// Writes the state into every enable-rule row of the control.
void SetControlEnableState(SHORT control, LONG state);
// The state of the control's first enable-rule row; without rows 1 for a
// registered feature and 0 otherwise.
LONG GetControlEnableState(SHORT control);
// The state of the control's first device-option row; 1 without one.
LONG GetDeviceOptionRuleState(SHORT control);
// The condition control of the control's first enable-rule row; -1 without one.
SHORT GetEnableConditionControl(SHORT control);
// The enable state as the constraint engine counts it: the first row's
// counts-as-enabled flag or its state; without rows 1 for a registered
// feature and 0 otherwise.
LONG IsControlEnabled(WORD feature);

// Copies of the state columns around an evaluation of another setting set.
// Each present argument receives an allocated array (null when memory runs
// out); RestoreEnableStates writes back each present copy, FreeEnableStates
// frees each present copy.
void SaveEnableStates(ENABLE_STATE_ENTRY** enableCopy, ENABLE_STATE_ENTRY** deviceCopy,
                      ENABLE_STATE_ENTRY** faxCopy);
void RestoreEnableStates(const ENABLE_STATE_ENTRY* enableCopy, const ENABLE_STATE_ENTRY* deviceCopy,
                         const ENABLE_STATE_ENTRY* faxCopy);
void FreeEnableStates(ENABLE_STATE_ENTRY* enableCopy, ENABLE_STATE_ENTRY* deviceCopy,
                      ENABLE_STATE_ENTRY* faxCopy);

// The predicates of the table. 402 (create a form) is disabled while the
// graphics mode is 2 and the page language is 1; the dither-pattern controls
// are enabled while the halftoning is dither (0).
LONG EnableFormControl402(HWND window, UI_CONTEXT* context, SHORT control, SHORT dialog);
LONG EnableImageControls(HWND window, UI_CONTEXT* context, SHORT control, SHORT dialog);
