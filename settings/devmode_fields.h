// The field table of DRV_DEVMODE: one row per field, in offset order, from
// offset 0 to 2615 without gap or overlap (the reserved runs of the private
// parts are rows too). Other parts of the settings model check their own
// offsets against it; the default builder takes from it which option list
// gives a field its default.
#pragma once

#include <w32/windows.h>

#include "settings/setting_tables.h"

// Row flags.
enum : WORD {
    DF_RESERVED = 0x1,        // bytes no operation reads or writes; zero in the defaults
    DF_IDENTITY = 0x2,        // written by the identity stamp (header, marker, model tag, signatures)
    DF_VARIES = 0x4,          // default depends on the printer or the host process
    DF_NO_LIST_DEFAULT = 0x8, // has an option list, but the default builder does not write it
};

struct DEVMODE_FIELD {
    const char* name;  // the field's name, as in DRV_DEVMODE
    WORD offset;       // byte offset from the start of the record
    WORD size;         // bytes
    SHORT width;       // width code of one element (kWidth*)
    WORD count;        // number of elements (1 for a scalar)
    SHORT list;        // option list whose default the field takes; -1 for none
    WORD flags;        // DF_*
    LONG defaultValue; // the shipped default of each element (numeric fields); 0 for texts and raw bytes
};

extern const DEVMODE_FIELD g_DevmodeFields[];
extern const int g_DevmodeFieldCount;

// The row of the field with that name (exact, case-sensitive), or null.
const DEVMODE_FIELD* FindDevmodeField(const char* name);

// The row of the field that starts at that offset, or null.
const DEVMODE_FIELD* FindDevmodeFieldAt(WORD offset);
