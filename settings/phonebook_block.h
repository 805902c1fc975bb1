// PHONEBOOK_BLOCK: the fax destinations of a job as one record of 18,004
// bytes, the way the phone-list temporary file holds them and the rendering
// library's JOB_STATE carries them. Packed, little-endian, byte for byte.
#pragma once

#include <cstddef>

#include <w32/windows.h>

#pragma pack(push, 1)

// One fax destination: four 44-byte ANSI texts and three flag bytes.
struct PHONEBOOK_ENTRY {
    CHAR name[44];
    CHAR faxNumber[44];
    CHAR company[44];
    CHAR department[44];
    BYTE ecm;
    BYTE overseas;
    BYTE v34;
    BYTE spare;
};
static_assert(sizeof(PHONEBOOK_ENTRY) == 180);
static_assert(offsetof(PHONEBOOK_ENTRY, faxNumber) == 44 && offsetof(PHONEBOOK_ENTRY, ecm) == 176);

struct PHONEBOOK_BLOCK {
    LONG count;
    PHONEBOOK_ENTRY entries[100];
};
static_assert(sizeof(PHONEBOOK_BLOCK) == 18004);

#pragma pack(pop)
