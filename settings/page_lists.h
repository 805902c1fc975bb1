// Page-number lists (the chapter start pages, the post-inserter pages, ...),
// their text forms ("1-3,5" for one list, "/C1-3/P5" for all marked lists at
// once), and the margin table of the paper sources with its lookups.
#pragma once

#include <w32/windows.h>

struct UI_CONTEXT;

#pragma pack(push, 1)

// Eight slots (1..8) of at most 30 sorted page numbers each; unused entries
// are 0. Counts above 30 found in a record are read as 30.
constexpr int kPageSlotCount = 8;
constexpr int kPageSlotCapacity = 30;
struct PAGE_LISTS {
    BYTE count[kPageSlotCount];
    SHORT pages[kPageSlotCount][kPageSlotCapacity];
};
static_assert(sizeof(PAGE_LISTS) == 488);
static_assert(offsetof(PAGE_LISTS, pages) == 8);

// One page-specification marker: the slot it selects, the most pages and the
// most characters of list text written after it.
struct PAGE_SPEC_MARKER {
    BYTE slot;
    BYTE maxPages;
    BYTE maxTextLength;
    BYTE spare;
    WCHAR marker[4];
};
static_assert(sizeof(PAGE_SPEC_MARKER) == 12);

// The limits of user paper sizes and the printable margins of one paper
// source (key) and source unit (variant; 0 matches every variant).
struct MARGIN_RECORD {
    SHORT key;
    SHORT variant;
    LONG nameId;   // string id of the record's name in the resource library
    LONG minWidth; // user paper limits, mm
    LONG maxWidth;
    LONG minLength;
    LONG maxLength;
    LONG printableWidth;  // largest printable width, mm
    LONG printableLength; // largest printable length, mm
    LONG margins[4];      // smallest margins left, top, right, bottom, 0.01 mm
};
static_assert(sizeof(MARGIN_RECORD) == 48);
static_assert(offsetof(MARGIN_RECORD, nameId) == 4 && offsetof(MARGIN_RECORD, printableWidth) == 24 &&
              offsetof(MARGIN_RECORD, margins) == 32);

#pragma pack(pop)

// The marker rows, ended by a row whose slot is 0.
extern const PAGE_SPEC_MARKER kPageSpecMarkers[];

// The margin table (settings/tables/margin_records.cpp): kMarginRecordCount
// rows, the first of which answers every lookup that no row matches.
extern const MARGIN_RECORD kMarginRecords[];
extern const int kMarginRecordCount;

// Sorts `pages` in place and stores the first (at most 30) of them in the
// slot; the rest of the slot's entries are cleared. A slot outside 1..8 is
// ignored; a count below 1 stores an empty slot. Returns 1.
int SetPageSlot(PAGE_LISTS* lists, int count, int slot, SHORT* pages);
void ClearPageSlot(PAGE_LISTS* lists, int slot);

// Copies the slot's count (at most 30) and that many pages; `pages` must hold
// 30 entries. A slot outside 1..8 leaves the outputs untouched. Returns 1.
int GetPageSlot(const PAGE_LISTS* lists, int slot, int* count, SHORT* pages);
// The slot's count, at most 30; 0 for a slot outside 1..8.
int GetPageSlotCount(const PAGE_LISTS* lists, int slot);

// Writes sorted pages as text: runs of consecutive pages as "a-b", items
// separated by ",". At most maxChars characters are written, the terminator
// included; an item that does not fit ends the text before it. Returns the
// characters written with the terminator; 0 (nothing written) for a null
// argument, a count below 1 or maxChars below 1.
int FormatPageList(const SHORT* pages, int count, WCHAR* text, int maxChars = 0x7fffffff);

// Decimal digits of a 16-bit value (1 for 0; the magnitude's for a negative).
int CountDigits(SHORT value);

// Size in bytes of a buffer for the page-specification text: 496.
int MeasurePageSpecText();

// Writes the page-specification text ("/C1-3/P5") of the marked slots into
// `text`, which holds MeasurePageSpecText() bytes; it never writes more.
void FormatPageSpec(const PAGE_LISTS* lists, WCHAR* text);

// Reads a page-specification text into the marked slots; slots whose marker
// is absent are cleared, text before the first marker gives the chapter
// pages. The text is cut up in place; only its first
// MeasurePageSpecText() / 2 - 1 characters are read (a longer text is cut
// there).
void ParsePageSpec(PAGE_LISTS* lists, WCHAR* text);

// The same for the page lists of a UI context (its `pagenumStr`).
void FormatPageSpec(const UI_CONTEXT* context, WCHAR* text);
void ParsePageSpec(UI_CONTEXT* context, WCHAR* text);

// Reads numbers of at most four characters separated by ","; returns how
// many were stored (at most maxCount).
int ParseNumberList(const WCHAR* text, SHORT* numbers, int maxCount);

// Reads one page token at `position`: the number before the next "-", "," or
// the end (only its first four characters count). Returns the characters
// consumed, the separator included; endKind is 1 (end), 2 (",") or 3 ("-").
int ParsePageToken(const WCHAR* text, int position, SHORT* number, int* endKind);

// Expands "a-b" runs (swapped when b < a) and single pages; returns the pages
// stored, 0 for a null argument or an empty text, -1 when they do not fit in
// `maximum`.
int ParsePageRange(const WCHAR* text, SHORT* pages, int maximum);

// Ascending insertion sort in place.
void SortPageList(SHORT* pages, int count);

// Copies the margin record of the first row whose key matches and whose
// variant is 0 or matches (the first row when none does); returns `out`.
MARGIN_RECORD* GetMarginRecord(MARGIN_RECORD* out, SHORT key, SHORT variant);
// The smallest margins (left, top, right, bottom, 0.01 mm) of the same row.
LONG* GetPrintableMargins(LONG* out, SHORT key, SHORT variant);
