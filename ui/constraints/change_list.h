// The records of one resolution: the request (what the user changed and what
// the rule passes added to it) and the result (the forced changes and the
// settings that block the change). The rule steps append to the result; the
// resolution cycle owns both records and their arrays.
#pragma once

#include <w32/windows.h>

// Room of a CHANGE_LIST: its change and blocker arrays hold this many items.
constexpr WORD kChangeListRoom = 100;

struct REQUEST_ITEM {
    WORD feature;
    SHORT before;    // value before the change; 0 for items a pass appended
    SHORT requested; // requested value
};

struct CHANGE_REQUEST {
    REQUEST_ITEM* items;
    WORD count;           // items now in the request
    SHORT changedControl; // the feature the user changed; 0 after a recall and at sheet creation
    WORD builtCount;      // items the request builder left: the user's own change
    LONG userSizeFlag;    // 1 when the user-defined size entry was replaced by the remembered slot
};

struct CHANGE_ITEM {
    WORD feature;
    void* storage; // the feature's value record in the context
    SHORT value;
    SHORT kind; // 2..5 table rules, 10 forced onto a control the device disables, 12 device-option reset,
                // 0 finishing rules
};

struct BLOCKER_ITEM {
    WORD feature;
    SHORT value;
};

// Result kinds of a CHANGE_LIST.
enum : SHORT {
    kResultSettled = 0,
    kResultBlocked = 2,
    kResultGraphicsModeRule = 3,
    kResultGraphicsModeRequest = 4,
    kResultNoTray = 5,
    kResultNotSettledControl = -1, // a control change did not settle within the pass cap
    kResultNotSettled = -2,        // a recall or the creation resolution did not settle
};

// Kinds of a CHANGE_ITEM that the rule steps give.
enum : SHORT {
    kChangeFinishing = 0,
    kChangeTable2 = 2, // a rule of the two-condition table
    kChangeDeviceDisabled = 10,
    kChangeDeviceOptionReset = 12, // a check box the installed options no longer allow
};

struct CHANGE_LIST {
    CHANGE_ITEM* items;     // room for kChangeListRoom
    BLOCKER_ITEM* blockers; // room for kChangeListRoom
    SHORT insertedSheetCount;
    DWORD sizeFits;
    WORD count;
    SHORT resultKind;
    WORD blockerCount;
};

// Appends a change or a blocker. An append beyond the room of the list is
// dropped: the rule steps never write past the arrays.
void AppendChange(CHANGE_LIST* list, WORD feature, void* storage, SHORT value, SHORT kind);
void AppendBlocker(CHANGE_LIST* list, WORD feature, SHORT value);
