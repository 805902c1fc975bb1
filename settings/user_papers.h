// The ten user paper sizes of a printer: the built-in sizes, and the
// user-paper block that holds the sizes stored as printer data of the printer
// object ("UDPaper1" to "UDPaper10", 44 bytes each).
//
// The user-paper feature is switched off in the shipped build: the block
// functions then allocate nothing and touch no printer data.
#pragma once

#include <cstddef>
#include <w32/windows.h>

#define USER_PAPER_COUNT 10
#define USER_PAPER_NAME_CHARS 17

// One user paper, also its printer-data layout (44 bytes).
#pragma pack(push, 1)
struct UDPAPER_ENTRY {
    LONG width;  // thousandths of an inch
    LONG length; // thousandths of an inch
    SHORT unit;
    WCHAR name[USER_PAPER_NAME_CHARS];
};
#pragma pack(pop)
static_assert(sizeof(UDPAPER_ENTRY) == 44);
static_assert(offsetof(UDPAPER_ENTRY, length) == 4 && offsetof(UDPAPER_ENTRY, unit) == 8 &&
              offsetof(UDPAPER_ENTRY, name) == 10);

// The user-paper block: the ten entries, 440 bytes.
struct USERPAPER_BLOCK {
    UDPAPER_ENTRY entries[USER_PAPER_COUNT];
};
static_assert(sizeof(USERPAPER_BLOCK) == 440);

// A built-in user paper: its size, unit and the string id of its name.
struct USERPAPER_DEFAULT {
    LONG width; // thousandths of an inch
    LONG length;
    SHORT unit;
    LONG nameId;
};

// The built-in table, ten rows.
const USERPAPER_DEFAULT* GetDefaultUserPapers();

// A zeroed block, or null (always while the feature is off).
USERPAPER_BLOCK* AllocUserPaperBlock();
// Frees the block and nulls the pointer; nothing while the feature is off.
void FreeUserPaperBlock(USERPAPER_BLOCK** block);
// Copies the 440 bytes when both blocks exist; nothing while the feature is off.
void CopyUserPaperBlock(USERPAPER_BLOCK* destination, const USERPAPER_BLOCK* source);

// Reads the stored entries of the printer into the block; an entry that
// cannot be read (no value, another size, any failure) becomes its built-in
// paper with the name text of its string id. 1; 0 without block or handle.
// While the feature is off: 1, nothing touched.
BOOL LoadUserPapers(USERPAPER_BLOCK* block, HANDLE printer);
// Writes each entry whose stored value is missing or differs (width, length,
// unit, or the name as text) as REG_BINARY of 44 bytes; unchanged entries are
// not written again. 1; 0 without block or handle. While the feature is off:
// 1, nothing touched.
BOOL SaveUserPapers(const USERPAPER_BLOCK* block, HANDLE printer);

// The printer-data value name of entry n (1..10): "UDPaper%ld". `name` holds
// at least 16 characters.
void UserPaperValueName(int n, LPWSTR name);
