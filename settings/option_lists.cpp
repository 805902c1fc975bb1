// The option library: opening the resource library for item names, and the
// one query over the static option tables.
#include "settings/option_lists.h"

#include <cstring>

#include "settings/driver_services.h"

namespace {

enum ListKind { LIST_NONE, LIST_TEXT, LIST_PAPER, LIST_RANGE };

struct ListRef {
    ListKind kind = LIST_NONE;
    int first = 0; // index of the list's first row in its table
    int count = 0; // rows of the list
};

// Finds a list: the text rows first, then the paper rows, then the range rows;
// the first row with the id starts the list, which runs while the id repeats.
template <typename Row> bool FindRun(const Row* rows, SHORT listId, ListRef& ref, ListKind kind) {
    for (int i = 0; rows[i].list != OPTION_LIST_END; ++i) {
        if (rows[i].list != listId) continue;
        int n = 0;
        while (rows[i + n].list == listId)
            ++n;
        ref.kind = kind;
        ref.first = i;
        ref.count = n;
        return true;
    }
    return false;
}

ListRef SearchList(SHORT listId) {
    ListRef ref;
    if (listId == OPTION_LIST_END) return ref;
    if (FindRun(g_OptionTextRows, listId, ref, LIST_TEXT)) return ref;
    if (FindRun(g_OptionPaperRows, listId, ref, LIST_PAPER)) return ref;
    FindRun(g_OptionRangeRows, listId, ref, LIST_RANGE);
    return ref;
}

// The lists of the ids below the room, found once for the process (ids past
// it are searched each time): the tables never change, and a context
// creation asks for each list many times. The first caller of any thread
// fills the whole index while the others wait for it.
constexpr SHORT kKeptLists = 512;
struct KeptLists {
    ListRef refs[kKeptLists];
    KeptLists() {
        for (SHORT id = 0; id < kKeptLists; ++id)
            refs[id] = SearchList(id);
    }
};

ListRef FindList(SHORT listId) {
    if (listId < 0 || listId >= kKeptLists) return SearchList(listId);
    static const KeptLists kept;
    return kept.refs[listId];
}

// Index of the default item: the last flagged item, item 0 when none is.
template <typename Row> int DefaultIndex(const Row* rows, const ListRef& ref) {
    int found = 0;
    for (int i = 0; i < ref.count; ++i)
        if (rows[ref.first + i].isDefault) found = i;
    return found;
}

int DefaultItem(const ListRef& ref) {
    if (ref.kind == LIST_TEXT) return DefaultIndex(g_OptionTextRows, ref);
    if (ref.kind == LIST_PAPER) return DefaultIndex(g_OptionPaperRows, ref);
    return 0;
}

WORD ItemStringId(const ListRef& ref, int item) {
    if (ref.kind == LIST_TEXT) return g_OptionTextRows[ref.first + item].stringId;
    return g_OptionPaperRows[ref.first + item].stringId;
}

// Item value as 32 bits: text values sign-extended, paper codes zero-extended.
LONG ItemValue(const ListRef& ref, int item) {
    if (ref.kind == LIST_TEXT) return g_OptionTextRows[ref.first + item].value;
    return g_OptionPaperRows[ref.first + item].value;
}

void Put32(LPVOID buffer, int slot, LONG value) {
    std::memcpy(static_cast<BYTE*>(buffer) + 4 * slot, &value, 4);
}

void Put16(LPVOID buffer, int slot, SHORT value) {
    std::memcpy(static_cast<BYTE*>(buffer) + 2 * slot, &value, 2);
}

// Loads an item's name into a slot of size characters; the slot starts
// empty, so a name that cannot be loaded stays empty. Returns its length.
LONG LoadItemName(OPTION_LIB lib, WORD stringId, LPVOID slot, WORD size) {
    if (size == 0) return 0;
    std::memset(slot, 0, static_cast<size_t>(size) * sizeof(WCHAR));
    if (stringId == 0) return 0;
    if (reinterpret_cast<UINT_PTR>(slot) % alignof(WCHAR) == 0) {
        int length =
            LoadStringW(reinterpret_cast<HINSTANCE>(lib->module), stringId, static_cast<LPWSTR>(slot), size);
        return length > 0 ? length : 0;
    }
    // A slot at an odd address: the name goes through an aligned buffer.
    WCHAR name[OPTION_NAME_CHARS * 4];
    int room = size < OPTION_NAME_CHARS * 4 ? size : OPTION_NAME_CHARS * 4;
    int length = LoadStringW(reinterpret_cast<HINSTANCE>(lib->module), stringId, name, room);
    if (length <= 0) return 0;
    std::memcpy(slot, name, static_cast<size_t>(length) * sizeof(WCHAR));
    return length;
}

void PutPaperSize(LPVOID buffer, int slot, const OPTION_PAPER_ROW& row) {
    Put32(buffer, 2 * slot, row.width);
    Put32(buffer, 2 * slot + 1, row.length);
}

void PutPaperArea(LPVOID buffer, int slot, const OPTION_PAPER_ROW& row) {
    for (int k = 0; k < 4; ++k)
        Put32(buffer, 4 * slot + k, row.area[k]);
}

LONG QueryRange(const ListRef& ref, WORD operation, LPVOID buffer) {
    const OPTION_RANGE_ROW& row = g_OptionRangeRows[ref.first];
    switch (operation) {
    case OPTQ_COUNT:
        return 1;
    case OPTQ_DEFAULT:
        if (buffer) Put32(buffer, 0, row.defaultValue);
        return row.defaultValue;
    case OPTQ_MINIMUM:
        return ref.count == 1 ? row.minimum : 0;
    case OPTQ_MAXIMUM:
        return ref.count == 1 ? row.maximum : 0;
    case OPTQ_STEP:
        return ref.count == 1 ? row.step : 0;
    default:
        return 0;
    }
}

LONG QueryPaper(const ListRef& ref, WORD operation, LPVOID buffer, WORD index) {
    const OPTION_PAPER_ROW* rows = g_OptionPaperRows + ref.first;
    switch (operation) {
    case OPTQ_SIZES:
        for (int i = 0; i < ref.count; ++i)
            PutPaperSize(buffer, i, rows[i]);
        return ref.count;
    case OPTQ_SIZE:
        if (index >= ref.count) return 0;
        PutPaperSize(buffer, 0, rows[index]);
        return index;
    case OPTQ_DEFAULT_SIZE: {
        int item = DefaultItem(ref);
        PutPaperSize(buffer, 0, rows[item]);
        return item;
    }
    case OPTQ_AREAS:
        for (int i = 0; i < ref.count; ++i)
            PutPaperArea(buffer, i, rows[i]);
        return ref.count;
    case OPTQ_AREA:
        if (index >= ref.count) return 0;
        PutPaperArea(buffer, 0, rows[index]);
        return index;
    case OPTQ_DEFAULT_AREA: {
        int item = DefaultItem(ref);
        PutPaperArea(buffer, 0, rows[item]);
        return item;
    }
    default:
        return 0;
    }
}

} // namespace

OPTION_LIB OpenOptionLibrary() {
    OPTION_LIB lib = static_cast<OPTION_LIB>(AllocLockedBlock(sizeof(OPTION_LIBRARY)));
    if (!lib) return nullptr;
    static const WCHAR kDriverSubdirectory[] = u"\\spool\\drivers\\w32x86\\3\\";
    WCHAR path[2 * MAX_PATH];
    UINT length = GetSystemDirectoryW(path, MAX_PATH);
    size_t tail = (sizeof(kDriverSubdirectory) + sizeof(RESOURCE_LIBRARY_NAME)) / sizeof(WCHAR);
    if (length > 0 && length < MAX_PATH && length + tail <= sizeof(path) / sizeof(WCHAR)) {
        lstrcatW(path, kDriverSubdirectory);
        lstrcatW(path, RESOURCE_LIBRARY_NAME);
        lib->module = LoadLibraryW(path);
    }
    return lib;
}

void CloseOptionLibrary(OPTION_LIB lib) {
    if (!lib) return;
    if (lib->module) FreeLibrary(lib->module);
    FreeLockedBlock(lib);
}

LONG QueryOptionList(OPTION_LIB lib, SHORT listId, WORD operation, LPVOID buffer, WORD index, WORD size) {
    if (!lib) return 0;
    ListRef ref = FindList(listId);
    if (ref.kind == LIST_NONE) return 0;
    bool bufferOptional = operation == OPTQ_COUNT || operation == OPTQ_VALUE || operation == OPTQ_DEFAULT ||
                          operation == OPTQ_MINIMUM || operation == OPTQ_MAXIMUM || operation == OPTQ_STEP;
    if (!buffer && !bufferOptional) return 0;
    if (ref.kind == LIST_RANGE) return QueryRange(ref, operation, buffer);

    switch (operation) {
    case OPTQ_COUNT:
        return ref.count;
    case OPTQ_NAMES:
        if (size == 0) return 0;
        for (int i = 0; i < ref.count; ++i)
            LoadItemName(lib, ItemStringId(ref, i), static_cast<BYTE*>(buffer) + i * size * sizeof(WCHAR),
                         size);
        return ref.count * size;
    case OPTQ_NAME:
        if (size) std::memset(buffer, 0, size * sizeof(WCHAR));
        if (index >= ref.count) return 0;
        return LoadItemName(lib, ItemStringId(ref, index), buffer, size);
    case OPTQ_DEFAULT_NAME:
        return LoadItemName(lib, ItemStringId(ref, DefaultItem(ref)), buffer, size);
    case OPTQ_VALUES:
        for (int i = 0; i < ref.count; ++i) {
            if (size == 2)
                Put16(buffer, i, static_cast<SHORT>(ItemValue(ref, i)));
            else
                Put32(buffer, i, ItemValue(ref, i));
        }
        return 0;
    case OPTQ_VALUE: {
        if (index >= ref.count) return 0;
        LONG value = ItemValue(ref, index);
        if (buffer) Put32(buffer, 0, value);
        return value;
    }
    case OPTQ_DEFAULT: {
        LONG value = ItemValue(ref, DefaultItem(ref));
        if (buffer) Put32(buffer, 0, value);
        return value;
    }
    default:
        if (ref.kind == LIST_PAPER) return QueryPaper(ref, operation, buffer, index);
        return 0;
    }
}

LONG GetOptionDefault(OPTION_LIB lib, SHORT listId) {
    return QueryOptionList(lib, listId, OPTQ_DEFAULT, nullptr, 0, 0);
}

namespace {

// The reading of ReadInstalledOption over a list's values.
template <typename ValueOf> SHORT NamedOrDefault(SHORT stored, int count, ValueOf valueOf, SHORT fallback) {
    for (int i = 0; i < count; ++i)
        if (valueOf(i) == stored) return stored;
    return fallback;
}

} // namespace

SHORT ReadInstalledOption(SHORT listId, SHORT stored) {
    const ListRef ref = FindList(listId);
    if (ref.kind != LIST_TEXT || ref.count == 0) return stored;
    const auto valueOf = [&ref](int i) { return static_cast<SHORT>(ItemValue(ref, i)); };
    return NamedOrDefault(stored, ref.count, valueOf, valueOf(DefaultItem(ref)));
}

SHORT ReadInstalledOption(const OPTION_LIST* list) {
    if (list == nullptr) return 0;
    const auto valueOf = [list](int i) { return list->items[i].value; };
    return NamedOrDefault(list->current, list->count, valueOf, list->defaultValue);
}
