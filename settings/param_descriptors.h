// Parameter descriptors: for each of the 243 parameters with a descriptor,
// where it lives in a DRV_DEVMODE and in a UI_CONTEXT. A caller fills a
// PARAM_REQUEST and calls the descriptor of the parameter's row of the
// parameter table.
#pragma once

#include <w32/windows.h>

#include "settings/setting_tables.h"

struct UI_CONTEXT;
struct DRV_DEVMODE;

// The one argument of every descriptor. A caller zero-fills it and sets what
// it uses; every out pointer may be null.
struct PARAM_REQUEST {
    WORD paramId;
    WORD row;                      // the parameter's row in the parameter table
    UI_CONTEXT* context;           // null: nothing of the context side
    DRV_DEVMODE* devmodeValues;    // DEVMODE whose values are read (and repaired), or null
    DRV_DEVMODE* devmodeAddresses; // DEVMODE whose field addresses are reported (the same one)
    SHORT* value;                  // out: the DEVMODE value as i16
    void** devmodeField;           // out: address of the DEVMODE field
    LONG* devmodeSize;             // out: its size in bytes
    SHORT* devmodeCode;            // out: its width code
    void** slot;                   // out: address of the context slot (the list head for lists)
    LONG* slotSize;                // out: size of a plain slot
    SHORT* slotCode;               // out: width code of a plain slot
    DWORD rebase;                  // nonzero: point the list pointer into this context first
};

// Room for everything a descriptor tells of one parameter: its DEVMODE
// value, its DEVMODE field (address, size, width code) and its context slot
// (address, size, width code).
struct PARAM_ANSWERS {
    SHORT value = 0;
    void* field = nullptr;
    LONG fieldSize = 0;
    SHORT fieldCode = 0;
    void* slot = nullptr;
    LONG slotSize = 0;
    SHORT slotCode = 0;
};

// A request that asks for all of them into `answers`, on the context and the
// DEVMODE (its values and its field addresses); the parameter and its row are
// left for the caller.
inline PARAM_REQUEST RequestAllAnswers(UI_CONTEXT* context, DRV_DEVMODE* devmode, PARAM_ANSWERS* answers) {
    PARAM_REQUEST request{};
    request.context = context;
    request.devmodeValues = devmode;
    request.devmodeAddresses = devmode;
    request.value = &answers->value;
    request.devmodeField = &answers->field;
    request.devmodeSize = &answers->fieldSize;
    request.devmodeCode = &answers->fieldCode;
    request.slot = &answers->slot;
    request.slotSize = &answers->slotSize;
    request.slotCode = &answers->slotCode;
    return request;
}

// How a descriptor reads the parameter's DEVMODE side.
enum class DevmodeKind : BYTE {
    None,  // nothing on the DEVMODE side (or only a special rule)
    Byte,  // the value: an unsigned byte
    Int16, // the value: a signed 16-bit number
    Field, // a field reported by address, size and width code
};

// How a descriptor reports the parameter's context slot.
enum class SlotKind : BYTE {
    List,         // pointer to a list in the list area
    AttachedList, // pointer to a list in the attached area
    Check,        // CHECK_VALUE in place
    Range,        // RANGE_VALUE in place
    Field,        // plain field of a size and width code
    AttachedArea, // pointer to a buffer in the attached area, with its size and code
};

// The value rules that are more than a plain read.
enum class ValueRule : BYTE {
    None,
    Layout,          // pages per sheet 1 or 2 are repaired to 8 in the DEVMODE
    Duplex,          // dmDuplex, or the kept duplex direction when it is one-sided
    FrontCheck,      // 1 when the front-cover byte is not 1
    FrontCover,      // a front-cover byte of 1 is repaired to 2 in the DEVMODE
    BackCheck,       // 1 when the back-cover byte is not 1
    BackCover,       // a back-cover byte of 1 is repaired to 2 in the DEVMODE
    UserPaperWidth,  // dmPaperWidth for a user paper size, else the stored width
    UserPaperLength, // dmPaperLength for a user paper size, else the stored length
    ListDefault,     // the default of the parameter's option list
};

// One parameter with a descriptor: the one source from which the parameter
// table's descriptor rows and the descriptor functions are made.
struct PARAM_DESCRIPTION {
    WORD paramId;
    WORD keyId; // settings-file key, 0 for none
    DWORD type;
    WORD optionListId; // kNoList for none
    DevmodeKind devmodeKind;
    WORD devmodeOffset; // from the start of the DRV_DEVMODE
    WORD devmodeSize;   // Field only
    SHORT devmodeCode;  // Field only
    ValueRule rule;
    SlotKind slotKind;
    WORD slotOffset; // offset of the slot (or of the list pointer) in the UI_CONTEXT
    LONG slotSize;   // Field and AttachedArea only
    SHORT slotCode;  // Field and AttachedArea only
};

// The row of the parameter table that holds the id (no two rows share one),
// found by a binary search; -1 when none does.
LONG ParamTableRow(WORD paramId);

// The row of a working copy of the parameter table (`count` rows before its
// end row) that holds the id: `hint` when it does, else the first that does;
// -1 for the id 0 or one that no row holds.
LONG FindParamRow(const PARAM_ENTRY* params, LONG count, WORD paramId, LONG hint);

// The descriptions in the order of the parameter table (kDescriptorRowCount).
extern const PARAM_DESCRIPTION* const g_ParamDescriptions;
// The description of a parameter id, or null.
const PARAM_DESCRIPTION* FindParamDescription(WORD paramId);

// 1 for the parameters whose slots lie in the attached area or are filled by
// dedicated code (100, 138, 184, 185, 186, 204 to 209, 214, 215, 216, 233);
// 0 for every other id and for a null request.
int IsDynamicListParameter(const PARAM_REQUEST* request);
