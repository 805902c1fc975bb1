// The vocabulary of the option-constraint engine. A feature is the id of the
// dialog control that shows a setting; the feature registry ties each feature
// to its value record in the bound UI_CONTEXT, its display name, its kind of
// control, the dialog that owns it and the bit sets of the resolution cycle.
// Beside it stand the value-name table (the display text of each value of a
// feature) and the radio-value table (the value a radio button stands for).
//
// The registry is one table for each thread. Its storage and snapshot columns
// belong to the UI_CONTEXT bound last on the thread: every operation that
// reaches values through it binds its own context first
// (BindFeatureRegistry). A sheet's pages, dialogs and engine all run on the
// sheet's thread, so sheets that threads of one application open at once
// each work in a copy of their own; nothing is locked.
#pragma once

#include <w32/windows.h>

struct UI_CONTEXT;
struct OPTION_LIST;

// Kinds of control.
enum : WORD {
    kFeatureList = 1,      // combo box; storage is an OPTION_LIST
    kFeatureRadio = 2,     // one radio button of a group; storage is the group's VALUE_LIST
    kFeatureCheck = 4,     // check box; storage is a CHECK_VALUE
    kFeatureNumber = 8,    // number in an edit box; storage is a RANGE_VALUE
    kFeatureTrackbar = 16, // trackbar; storage is a RANGE_VALUE
    kFeatureRestore = 32,  // restore-defaults push button; no storage
};

// Owners: the page or dialog that holds the control.
enum : WORD {
    kOwnerSetup = 100,
    kOwnerCover = 200,
    kOwnerForm = 400,
    kOwnerWatermark = 500,
    kOwnerImage = 600,
    kOwnerFont = 700,
    kOwnerDeviceOptions = 800,
    kOwnerFax = 900,
    kOwnerGutterDialog = 2300,
    kOwnerBookletDialog = 2760,
};

// Group bits: one bit per page family; kGroupRestore marks a restore button.
enum : DWORD {
    kGroupRestore = 0x4,
    kGroupSetup = 0x8,
    kGroupCover = 0x10,
    kGroupDeviceOptions = 0x20,
    kGroupGutterDialog = 0x40,
    kGroupImage = 0x80,
    kGroupFax = 0x100,
    kGroupFont = 0x200,
};

// Request flags: an ordinary control asks for itself alone, a restore button
// for every feature of its groups.
enum : DWORD {
    kRequestSingle = 1,
    kRequestGroups = 2,
};

// One row of the feature registry. storage and snapshot are written at run
// time; the other columns never change.
struct FEATURE_ENTRY {
    WORD feature;       // control id; 0 ends the table
    DWORD nameId;       // string id of the display name
    void* storage;      // value record in the bound context, or null
    SHORT snapshot;     // value kept by the resolution cycle's snapshot step
    WORD kind;          // kFeature*
    WORD owner;         // kOwner*
    DWORD flag;         // 0 in every row; read by the availability evaluation
    DWORD groupBits;    // kGroup*
    DWORD requestFlags; // kRequest*
};

// One row of the value-name table; a row whose feature is 0 ends it.
struct VALUE_NAME_ENTRY {
    SHORT feature;
    SHORT value;
    DWORD stringId; // display text of the value
};

// One row of the radio-value table; a row whose control is 0 ends it.
struct RADIO_VALUE_ENTRY {
    SHORT control;
    SHORT value;
};

// The tables: 87 registry rows, 231 value names and 30 radio values, each
// followed by its end row. The registry named is the calling thread's copy.
extern constinit thread_local FEATURE_ENTRY g_FeatureRegistry[];
extern const VALUE_NAME_ENTRY g_ValueNames[];
extern const RADIO_VALUE_ENTRY g_RadioValues[];

// Where a feature's value record lies in a UI_CONTEXT: the mapping of the
// owning dialog from feature to setting. A list or radio group is reached
// through the context's pointer to its list, the other records lie in place.
enum : BYTE {
    kSlotOptionList = 1, // the member is an OPTION_LIST*
    kSlotValueList = 2,  // the member is a VALUE_LIST*
    kSlotCheck = 3,      // the member is a CHECK_VALUE
    kSlotRange = 4,      // the member is a RANGE_VALUE
    kSlotValueBytes = 5, // the member holds a VALUE_LIST in place
};
struct FEATURE_BINDING {
    WORD owner;
    WORD feature; // 0 ends the table
    DWORD offset; // of the member in the UI_CONTEXT
    BYTE form;    // kSlot*
};
extern const FEATURE_BINDING g_FeatureBindings[];

// The row counts of the engine's static tables, worked out by scanning each
// table to its end row (InitConstraintTables). Process-wide; counted once, at
// the first context creation.
extern WORD g_FeatureRegistryCount;
extern WORD g_ValueNameCount;
extern WORD g_RadioValueCount;

// Counts the rows of every static table of the engine and keeps the counts;
// the first call counts, any call on another thread meanwhile waits for it.
// Declared for context creation in settings/ui_constraint_services.h.
void InitConstraintTables();

// Stores in every registry row, in table order, the address of the
// feature's value record in `context` (null for a restore button, for a
// feature its owner's mapping does not list, and for a null context).
void BindFeatureRegistry(UI_CONTEXT* context);

// The current value of the feature's storage as a 16-bit quantity; 0xFFFF
// for a feature that is not registered or has no storage.
WORD GetFeatureValue(WORD feature);
// Writes the current value of every row with this feature; nothing for a
// restore button or an unregistered feature.
void SetFeatureValue(WORD feature, SHORT value);
// The list default (lists, radio groups) or the record default (the others);
// -1 for an unregistered feature or one without storage.
SHORT GetFeatureDefaultValue(WORD feature);
// The display name through the string loader; null when not registered.
LPCWSTR GetFeatureName(WORD feature);
// Features 111 and 114: the paper table's name of the paper code `value`;
// others: the text of the first value-name row of this feature and value
// (compared signed). Null when none matches.
LPCWSTR GetValueName(WORD feature, SHORT value);

// Columns of the first row with this feature, or the stated "none" result.
SHORT GetFeatureKind(WORD feature);            // -1
WORD GetFeatureDialog(WORD feature);           // 0xFFFF
void* GetFeatureStorage(WORD feature);         // null
LONG GetFeatureGroupBits(WORD feature);        // -1
LONG GetFeatureRequestFlags(WORD feature);     // -1
DWORD GetFeatureFlag(WORD feature);            // 0
FEATURE_ENTRY* FindFeatureEntry(WORD feature); // the row itself, or null

// The list's current value := the value of the first row whose name equals
// the text of the combo box's selection (control `control` of the window);
// unchanged when none matches or nothing is selected.
void SelectListValueFromCombo(HWND window, WORD control, OPTION_LIST* list);

// The value of the first radio-value row of this control, or -1.
SHORT GetRadioButtonValue(SHORT control);

// Hands the change of a control to the mark routine of the dialog that owns
// the feature and returns that routine's result; 0 without calling anything
// for the Font and FAX pages and for an unregistered feature.
LONG MarkControlChanged(HWND window, WORD feature, SHORT value);
// The same hand-over by the owning page or dialog id; 0 for an owner
// without a mark routine.
LONG MarkOwnerChanged(WORD owner, HWND window, WORD feature, SHORT value);

// The owners' mark routines that MarkControlChanged reaches.
LONG SetupPageMarkChanged(HWND window, WORD control, SHORT value);
LONG CoverPageMarkChanged(HWND window, WORD control, SHORT value);
LONG FormPageMarkChanged(HWND window, WORD control, SHORT value);
LONG WatermarkPageMarkChanged(HWND window, WORD control, SHORT value);
LONG ImagePageMarkChanged(HWND window, WORD control, SHORT value);
LONG DeviceOptionsMarkChanged(HWND window, WORD control, SHORT value);
LONG MarkGutterChanged(HWND window, WORD control, SHORT value);
LONG MarkBookletChanged(HWND window, WORD control, SHORT value);
