// Page-number lists, their text forms and the margin lookups.
#include "settings/page_lists.h"

#include "settings/driver_services.h"

#include <cstring>

// Keeps page numbers in sorted, bounded slots, converts them to and from text, and looks up margin
// records. A page specification is a string of sections, each a marker followed by a list such as
// "1-3,7". FormatPageSpec builds it from the slots through FormatPageList, and ParsePageSpec cuts
// it apart and refills the slots through ParsePageRange and SetPageSlot. Both directions walk this
// table, which ends at slot 0, and take their size limit from MeasurePageSpecText. The margin
// lookups are independent of the slots and copy from a constant table.
const PAGE_SPEC_MARKER kPageSpecMarkers[] = {
    {2, 30, 120, 0, u"/C"}, // chapter start pages
    {3, 28, 112, 0, u"/P"}, // pages before which the post inserter adds a cover sheet
    {0, 0, 0, 0, u""},
};

namespace {

// Slots count from 1, so the accessors index the arrays with slot - 1.
bool ValidSlot(int slot) {
    return slot >= 1 && slot <= kPageSlotCount;
}

// Stops at four characters, so a marker that fills its field needs no terminator.
int MarkerLength(const PAGE_SPEC_MARKER& row) {
    int n = 0;
    while (n < 4 && row.marker[n] != 0)
        ++n;
    return n;
}

// The value of at most four characters of text[0..length), each character
// contributing (code - '0') times its place value.
SHORT NumberFromChars(const WCHAR* text, int length) {
    // Further characters are ignored: "12345" gives 1234.
    if (length > 4) length = 4;
    int value = 0;
    for (int i = 0; i < length; ++i)
        value = value * 10 + (static_cast<int>(text[i]) - u'0');
    return static_cast<SHORT>(value);
}

} // namespace

// Replaces the whole slot and zeroes its unused entries. The caller's array is sorted in place.
// The result is 1 even when a null pointer or a bad slot leaves everything unchanged.
int SetPageSlot(PAGE_LISTS* lists, int count, int slot, SHORT* pages) {
    if (lists == nullptr || !ValidSlot(slot)) return 1;
    if (count < 0 || pages == nullptr) count = 0;
    // Sorting comes before the cut to capacity, so when there are too many pages the lowest ones
    // are kept.
    SortPageList(pages, count);
    int kept = count < kPageSlotCapacity ? count : kPageSlotCapacity;
    SHORT* target = lists->pages[slot - 1];
    for (int i = 0; i < kPageSlotCapacity; ++i)
        target[i] = i < kept ? pages[i] : 0;
    lists->count[slot - 1] = static_cast<BYTE>(kept);
    return 1;
}

void ClearPageSlot(PAGE_LISTS* lists, int slot) {
    SetPageSlot(lists, 0, slot, nullptr);
}

// On a bad argument the result is still 1 and neither output is written, so a caller must set
// count beforehand. The pages array needs room for kPageSlotCapacity entries.
int GetPageSlot(const PAGE_LISTS* lists, int slot, int* count, SHORT* pages) {
    if (lists == nullptr || !ValidSlot(slot) || count == nullptr || pages == nullptr) return 1;
    int n = GetPageSlotCount(lists, slot);
    for (int i = 0; i < n; ++i)
        pages[i] = lists->pages[slot - 1][i];
    *count = n;
    return 1;
}

// The stored count is capped so that a larger value in the record cannot lead a reader past the
// slot's row.
int GetPageSlotCount(const PAGE_LISTS* lists, int slot) {
    if (lists == nullptr || !ValidSlot(slot)) return 0;
    int n = lists->count[slot - 1];
    return n < kPageSlotCapacity ? n : kPageSlotCapacity;
}

// Writes neighbouring pages as runs: 1, 2, 3, 7 become "1-3,7" and the result is 6, terminator
// included. Equal neighbours do not form a run, so 3, 3 gives "3,3". Bad arguments return 0 and
// leave the text untouched.
int FormatPageList(const SHORT* pages, int count, WCHAR* text, int maxChars) {
    if (pages == nullptr || text == nullptr || count < 1 || maxChars < 1) return 0;
    int length = 0;
    int i = 0;
    while (i < count) {
        int last = i;
        while (last + 1 < count && pages[last + 1] - pages[last] == 1)
            ++last;
        // One item: a lone page, or a run "first-last"; at most 7 + 1 + 7 characters.
        WCHAR item[16];
        int itemLength = FormatDecimal(pages[i], item);
        if (last > i) {
            item[itemLength++] = u'-';
            itemLength += FormatDecimal(pages[last], item + itemLength);
        }
        int separator = length > 0 ? 1 : 0;
        // An item goes in whole or not at all. With maxChars 5, "1-3" fits, but ",7" would need 3
        // + 1 + 1 + 1 = 6, so the text ends after "1-3".
        if (length + separator + itemLength + 1 > maxChars) break;
        if (separator) text[length++] = u',';
        std::memcpy(text + length, item, itemLength * sizeof(WCHAR));
        length += itemLength;
        i = last + 1;
    }
    text[length] = 0;
    return length + 1;
}

// The sign is not counted and 0 has one digit. The magnitude is an int because 32768, from -32768,
// does not fit a SHORT.
int CountDigits(SHORT value) {
    int magnitude = value < 0 ? -static_cast<int>(value) : value;
    int digits = 1;
    while (magnitude >= 10) {
        magnitude /= 10;
        ++digits;
    }
    return digits;
}

// The size is in bytes, summed over the marker rows; callers divide by sizeof(WCHAR) to get
// characters.
int MeasurePageSpecText() {
    int size = 0;
    for (const PAGE_SPEC_MARKER* row = kPageSpecMarkers; row->slot != 0; ++row)
        size += row->maxTextLength * 2 + 16;
    return size;
}

// The buffer must hold MeasurePageSpecText() bytes. Slots without pages get no marker.
void FormatPageSpec(const PAGE_LISTS* lists, WCHAR* text) {
    if (text == nullptr) return;
    text[0] = 0;
    if (lists == nullptr) return;
    const int capacity = MeasurePageSpecText() / static_cast<int>(sizeof(WCHAR));
    int length = 0;
    for (const PAGE_SPEC_MARKER* row = kPageSpecMarkers; row->slot != 0; ++row) {
        SHORT pages[kPageSlotCapacity];
        int count = 0;
        GetPageSlot(lists, row->slot, &count, pages);
        if (count > row->maxPages) count = row->maxPages;
        if (count < 1) continue;
        int markerLength = MarkerLength(*row);
        // The list text after the marker keeps to the row's limit and to the
        // room left in the buffer, terminator included.
        int room = capacity - length - markerLength;
        int limit = row->maxTextLength + 1;
        if (room < limit) limit = room;
        if (limit < 2) break;
        int written = FormatPageList(pages, count, text + length + markerLength, limit);
        // A result of 1 is a bare terminator, meaning not even the first item fitted; the text is
        // closed again where this section would have begun.
        if (written < 2) {
            text[length] = 0;
            continue;
        }
        // The marker goes in once its list is known to exist. The new length points at the
        // terminator, which the next marker overwrites.
        std::memcpy(text + length, row->marker, markerLength * sizeof(WCHAR));
        length += markerLength + written - 1;
    }
}

// Works inside the caller's text and overwrites the markers with zeros, so the text cannot be
// parsed a second time.
void ParsePageSpec(PAGE_LISTS* lists, WCHAR* text) {
    if (lists == nullptr || text == nullptr) return;
    // The text is read up to the size that the page-specification buffers
    // have; a longer text is cut there.
    const int maxLength = MeasurePageSpecText() / static_cast<int>(sizeof(WCHAR)) - 1;
    int length = 0;
    while (length < maxLength && text[length] != 0)
        ++length;
    if (length == maxLength && text[length] != 0) text[length] = 0;

    constexpr int kMaxRows = 8;
    bool found[kMaxRows] = {};
    int rowCount = 0;
    while (rowCount < kMaxRows && kPageSpecMarkers[rowCount].slot != 0)
        ++rowCount;

    // Walking backwards lets each zeroed marker terminate the section before it. In "1,2/P5-6",
    // "/P" is met first and gives 5, 6 to its slot; "1,2" then ends at the zero and goes to the
    // first row. If a marker occurs twice, the section nearer the start is stored last and wins.
    for (int pos = length - 1; pos >= 0; --pos) {
        int noted = -1;
        int start = 0;
        if (text[pos] == u'/') {
            for (int r = 0; r < rowCount && noted < 0; ++r) {
                const PAGE_SPEC_MARKER& row = kPageSpecMarkers[r];
                int m = MarkerLength(row);
                int k = 0;
                while (k < m && text[pos + k] == row.marker[k])
                    ++k;
                if (k == m) {
                    noted = r;
                    start = pos + m;
                    for (int c = 0; c < m; ++c)
                        text[pos + c] = 0;
                }
            }
            text[pos] = 0; // an unknown marker's pages are dropped
        } else if (pos == 0) {
            noted = 0; // text before the first marker: the first row's pages
            start = 0;
        }
        if (noted < 0) continue;
        const PAGE_SPEC_MARKER& row = kPageSpecMarkers[noted];
        SHORT pages[kPageSlotCapacity] = {};
        int maxPages = row.maxPages < kPageSlotCapacity ? row.maxPages : kPageSlotCapacity;
        int n = ParsePageRange(text + start, pages, maxPages);
        // A list with too many pages comes back as -1 and empties the slot instead of storing part
        // of it.
        SetPageSlot(lists, n < 0 ? 0 : n, row.slot, pages);
        found[noted] = true;
    }
    // Slots whose marker did not appear are emptied, so no pages from an earlier specification
    // remain. An empty text clears every row's slot this way.
    for (int r = 0; r < rowCount; ++r)
        if (!found[r]) ClearPageSlot(lists, kPageSpecMarkers[r].slot);
}

// Splits at commas and also after every four characters: "12345,6" gives 1234, 5, 6. Reading stops
// quietly at maxCount.
int ParseNumberList(const WCHAR* text, SHORT* numbers, int maxCount) {
    if (text == nullptr || numbers == nullptr || maxCount < 1) return 0;
    int stored = 0;
    int pos = 0;
    while (stored < maxCount && text[pos] != 0) {
        int begin = pos;
        while (pos - begin < 4 && text[pos] != 0 && text[pos] != u',')
            ++pos;
        int length = pos - begin;
        // After a full four characters the comma is left for the next round, which sees it as a
        // lone "," and skips it.
        if (length < 4 && text[pos] == u',') ++pos;
        if (length == 0) continue; // a lone ","
        numbers[stored++] = NumberFromChars(text + begin, length);
    }
    return stored;
}

// Returns the characters consumed, delimiter included, and sets endKind to 1 at the text's end, 2
// for a comma, 3 for a hyphen. The whole token is consumed even though at most four characters
// count.
int ParsePageToken(const WCHAR* text, int position, SHORT* number, int* endKind) {
    if (text == nullptr || number == nullptr || endKind == nullptr || position < 0) return 0;
    const WCHAR* start = text + position;
    int length = 0;
    while (start[length] != 0 && start[length] != u'-' && start[length] != u',')
        ++length;
    *number = NumberFromChars(start, length);
    if (start[length] == 0) {
        *endKind = 1;
        return length;
    }
    *endKind = start[length] == u',' ? 2 : 3;
    return length + 1;
}

// Expands "1-3,7" to 1, 2, 3, 7 in text order, without sorting. Returns -1 when the pages exceed
// maximum; entries stored up to then stay in the array.
int ParsePageRange(const WCHAR* text, SHORT* pages, int maximum) {
    if (text == nullptr || pages == nullptr) return 0;
    if (maximum < 0) maximum = 0;
    int stored = 0;
    int position = 0;
    bool rangeOpen = false;
    int rangeStart = 0;
    while (text[position] != 0) {
        SHORT number = 0;
        int endKind = 0;
        int consumed = ParsePageToken(text, position, &number, &endKind);
        if (consumed == 0) return 0;
        position += consumed;
        if (endKind == 3) {
            rangeOpen = true;
            rangeStart = number;
        } else if (rangeOpen) {
            rangeOpen = false;
            int first = rangeStart;
            int last = number;
            // A reversed range is accepted: "7-3" gives 3 to 7.
            if (last < first) {
                first = number;
                last = rangeStart;
            }
            if (last - first + 1 > maximum) return -1;
            for (int page = first; page <= last; ++page) {
                if (stored >= maximum) return -1;
                pages[stored++] = static_cast<SHORT>(page);
            }
        } else {
            if (stored >= maximum) return -1;
            pages[stored++] = number;
        }
    }
    return stored;
}

// Insertion sort, ascending; duplicates are kept.
void SortPageList(SHORT* pages, int count) {
    if (pages == nullptr) return;
    for (int i = 1; i < count; ++i) {
        SHORT value = pages[i];
        int j = i - 1;
        while (j >= 0 && pages[j] > value) {
            pages[j + 1] = pages[j];
            --j;
        }
        pages[j + 1] = value;
    }
}

namespace {

// The first matching row wins and variant 0 in a row matches any variant, so a row for a
// particular variant must stand before its key's variant 0 row. An unknown key gets the first
// record.
const MARGIN_RECORD& FindMarginRecord(SHORT key, SHORT variant) {
    for (int i = 0; i < kMarginRecordCount; ++i) {
        const MARGIN_RECORD& row = kMarginRecords[i];
        if (row.key == key && (row.variant == 0 || row.variant == variant)) return row;
    }
    return kMarginRecords[0];
}

} // namespace

MARGIN_RECORD* GetMarginRecord(MARGIN_RECORD* out, SHORT key, SHORT variant) {
    if (out != nullptr) *out = FindMarginRecord(key, variant);
    return out;
}

// Copies four values, so out needs room for four LONGs. The caller is not told when the margins
// are those of the fallback record.
LONG* GetPrintableMargins(LONG* out, SHORT key, SHORT variant) {
    if (out != nullptr) {
        const MARGIN_RECORD& row = FindMarginRecord(key, variant);
        for (int i = 0; i < 4; ++i)
            out[i] = row.margins[i];
    }
    return out;
}
