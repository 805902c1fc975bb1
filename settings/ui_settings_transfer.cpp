// Import, export and copy of setting sets: one walk over the context's
// settings-file key rows that finds, for every key, where its setting lives
// (a parameter slot or an item of a setting block) and reads it from a
// settings text, writes it into one, or copies it from another context; and
// the repair of every imported or copied setting against its range or
// option list.
#include <cstring>

#include "settings/driver_services.h"
#include "settings/feature_switches.h"
#include "settings/option_lists.h"
#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "settings/setting_tables.h"
#include "settings/typed_value.h"
#include "settings/ui_context.h"
#include "settings/ui_context_params.h"
#include "settings/ui_settings_text.h"

namespace {

int WalkKeys(UI_CONTEXT* context, LPCWSTR path, UI_CONTEXT* other, WORD selectionGroup, int mode,
             SETTINGS_IMPORT_REPORT* report, const SETTINGS_FILE* opened);

// Block items whose default is a text of the resource library: the string
// id is the base plus the list index (inserted-sheet list names), plus the
// entry (user paper names), or the base alone.
enum class ResIndex : BYTE { None, List, Entry };
struct RES_DEFAULT {
    WORD keyId;
    UINT baseId;
    ResIndex index;
};
constexpr RES_DEFAULT kResourceDefaults[] = {
    {256, 28587, ResIndex::List},  // "Name%d" of "ISListName"
    {209, 20703, ResIndex::None},  // "0" of "Faxcoversheet Fixedform"
    {248, 21550, ResIndex::Entry}, // "%d" of "User Defined Name"
};

// Where a key's setting lives, and its default.
struct KEY_SETTING {
    BYTE* address;
    LONG size;
    SHORT code;
    const void* defaultValue; // null when the setting has no default
    LONG defaultSize;
    SHORT defaultCode;
};

bool IsMissingText(const WCHAR* text) {
    const WCHAR* missing = SETTINGS_MISSING_TEXT;
    LONG i = 0;
    for (; text[i] != 0 && text[i] == missing[i]; ++i) {
    }
    return text[i] == missing[i];
}

const RES_DEFAULT* FindResourceDefault(WORD keyId) {
    for (const RES_DEFAULT& row : kResourceDefaults)
        if (row.keyId == keyId) return &row;
    return nullptr;
}

// A block item of the context, located with the walk's numbers.
bool DescribeBlockKey(UI_CONTEXT* context, const BLOCK_ITEM& item, WORD keyId, const KEY_LEVELS* levels,
                      void** address, LONG* size, SHORT* code) {
    BLOCK_SET* set = context->pBlockSet;
    if (set == nullptr) return false;
    LONG section = levels->sectionNumber, key = levels->keyNumber;
    int found = 0;
    switch (item.blockId) {
    case kBlockInterSheet: {
        LONG list = (keyId == 256 ? key : section) - 1;
        found = DescribeInterSheetItem(item.itemId, list, key, address, size, code, set->interSheet);
        break;
    }
    case kBlockForm:
        found = DescribeFormItem(item.itemId, key, 0, address, size, code, set->form);
        break;
    case kBlockWaterMark:
        found = DescribeWatermarkItem(item.itemId, key, address, size, code, set->waterMark);
        break;
    case kBlockFontSubTbl:
        found = DescribeFontSubItem(item.itemId, key, address, size, code, set->fontSub);
        break;
    case kBlockFaxCoverSheet:
        found = DescribeFaxCoverItem(item.itemId, address, size, code, set->faxCover);
        break;
    case kBlockUDPaper:
        found = DescribeUserPaperItem(item.itemId, key - 1, address, size, code, set->userPaper);
        break;
    default:
        break;
    }
    return found != 0 && *address != nullptr;
}

// Where the setting of the key row `keyRow` lives for the walk's numbers
// (DescribeKeyParameter): false for a key without a setting.
bool DescribeKeyParameter(UI_CONTEXT* context, LONG keyRow, const KEY_LEVELS* levels, KEY_SETTING* out) {
    *out = KEY_SETTING{};
    if (context->pParamEntries == nullptr || context->pKeyEntries == nullptr) return false;
    const KEY_ENTRY& key = context->pKeyEntries[keyRow];
    if (key.paramIndex < 0 || key.paramIndex >= context->nParamEntries) return false;
    const PARAM_ENTRY& param = context->pParamEntries[key.paramIndex];
    if (param.paramId == 0 || param.keyId != key.keyId) return false;
    if (param.blockItemId == 0) {
        // A parameter slot: list settings as their current value (2 bytes,
        // signed 16-bit), every other setting as its descriptor gives it.
        void* at = nullptr;
        LONG bytes = 0, size = 0;
        SHORT code = 0;
        if (GetParameterInRow(key.paramIndex, param.paramId, nullptr, &bytes, 0, &at, &size, &code, context,
                              kParamCurrent) != 0 ||
            at == nullptr)
            return false;
        out->address = static_cast<BYTE*>(at);
        out->size = size;
        out->code = code;
        SNAPSHOT_ENTRY entry{};
        if (context->pDefaultsSnapshot != nullptr &&
            GetSnapshotEntry(context->pParamEntries, key.paramIndex, &entry, context->pDefaultsSnapshot) &&
            entry.address != nullptr) {
            out->defaultValue = entry.address;
            out->defaultSize = size;
            out->defaultCode = code;
        }
        return true;
    }
    const BLOCK_DEFS& defs = context->BlockDefs;
    if (defs.items == nullptr || key.blockItemIndex < 0 || key.blockItemIndex >= defs.total) return false;
    const BLOCK_ITEM& item = defs.items[key.blockItemIndex];
    if (item.itemId != param.blockItemId) return false;
    void* at = nullptr;
    if (!DescribeBlockKey(context, item, key.keyId, levels, &at, &out->size, &out->code)) return false;
    out->address = static_cast<BYTE*>(at);
    if (const RES_DEFAULT* res = FindResourceDefault(key.keyId)) {
        UINT id = res->baseId;
        if (res->index == ResIndex::List) id += static_cast<UINT>(levels->keyNumber - 1);
        if (res->index == ResIndex::Entry) id += static_cast<UINT>(levels->keyNumber - 1);
        LPCWSTR text = GetResString(id);
        out->defaultValue = text;
        out->defaultSize = (TextLength(text) + 1) * static_cast<LONG>(sizeof(WCHAR));
        out->defaultCode = kWidthText;
        return true;
    }
    SNAPSHOT_ENTRY entry{};
    if (context->pBlockDefaultsSnapshot != nullptr &&
        GetBlockSnapshotEntry(&defs, key.blockItemIndex, &entry, context->pBlockDefaultsSnapshot) &&
        entry.address != nullptr) {
        out->defaultValue = entry.address;
        out->defaultSize = out->size;
        out->defaultCode = out->code;
    }
    return true;
}

// Stores a text into a text setting: cleared first; a text that needs the
// whole field or more is kept cut to the field (false), else copied (true).
bool StoreText(const KEY_SETTING& setting, const WCHAR* text) {
    if (setting.size < static_cast<LONG>(sizeof(WCHAR))) return false;
    std::memset(setting.address, 0, static_cast<size_t>(setting.size));
    LONG length = TextLength(text);
    if (2 * length >= setting.size) {
        std::memcpy(setting.address, text, static_cast<size_t>(setting.size - 2));
        return false;
    }
    std::memcpy(setting.address, text, static_cast<size_t>(length) * sizeof(WCHAR));
    return true;
}

void StoreDefault(const KEY_SETTING& setting) {
    if (setting.defaultValue == nullptr) return;
    if (setting.code == kWidthText && setting.defaultCode == kWidthText) {
        // The default text may lack room in the field: cut like a read text.
        WCHAR text[kSettingsValueChars] = {};
        LONG chars = setting.defaultSize / static_cast<LONG>(sizeof(WCHAR));
        if (chars > kSettingsValueChars - 1) chars = kSettingsValueChars - 1;
        std::memcpy(text, setting.defaultValue, static_cast<size_t>(chars) * sizeof(WCHAR));
        StoreText(setting, text);
        return;
    }
    LONG size = setting.defaultSize;
    CopyValueOut(const_cast<void*>(setting.defaultValue), setting.defaultSize, setting.address, &size,
                 setting.defaultCode, setting.code);
}

// Export of one value (ConvertSettingsValue, export).
bool ExportValue(const KEY_SETTING& setting, WORD keyId, const WCHAR* section, const WCHAR* keyName,
                 KEY_LEVELS* levels, LPCWSTR path) {
    WCHAR text[kSettingsValueChars] = {};
    if (IsNumericCode(setting.code)) {
        wsprintfW(text, u"%d", static_cast<int>(ReadNumber(setting.address, setting.size, setting.code)));
    } else if (setting.code == kWidthText) {
        LONG chars = setting.size / static_cast<LONG>(sizeof(WCHAR));
        if (chars > kSettingsValueChars) chars = kSettingsValueChars;
        for (LONG i = 0; i + 1 < chars; ++i) {
            std::memcpy(&text[i], setting.address + i * sizeof(WCHAR), sizeof(WCHAR));
            if (text[i] == 0) break;
        }
    } else {
        return false; // raw bytes are not carried by the settings text
    }
    levels->wrote = 1;
    if (WriteSettingsValue(keyId, section, keyName, text, path) != 0) return true;
    levels->writeFailed = 1;
    return false;
}

bool IsBlankOrTab(WCHAR c) {
    return c == u' ' || c == u'\t';
}

// Import of one value (ConvertSettingsValue, import).
bool ImportValue(const KEY_SETTING& setting, WORD keyId, const WCHAR* section, const WCHAR* keyName,
                 KEY_LEVELS* levels, const SETTINGS_FILE* file) {
    if (setting.code != kWidthText && !IsNumericCode(setting.code)) return false;
    levels->lastImport = kImportUnreadable;
    // On the stack: a value is never lost for want of memory.
    WCHAR text[kSettingsValueChars];
    // A value read not as written (bytes that are no text of the file's
    // encoding, read with the default character; a key name matched without
    // its case or blanks) is taken as read, and named.
    const bool asWritten = ReadSettingsValue(levels, keyId, section, keyName, SETTINGS_MISSING_TEXT, text,
                                             kSettingsValueChars, file) >= 0;
    bool done = false;
    if (IsMissingText(text)) {
        levels->lastImport = kImportMissing;
        StoreDefault(setting);
    } else if (IsNumericCode(setting.code)) {
        // A number carries no blanks; a file tidied by hand may have some.
        LONG first = 0, end = TextLength(text);
        while (IsBlankOrTab(text[first]))
            ++first;
        while (end > first && IsBlankOrTab(text[end - 1]))
            --end;
        text[end] = 0;
        BYTE value[4] = {};
        if (ParseDecimalText(value, setting.code, text + first) != 0)
            done = CopyValueIn(setting.address, setting.size, value, NumericWidth(setting.code), setting.code,
                               setting.code) >= 0;
    } else {
        done = StoreText(setting, text);
    }
    if (done) levels->lastImport = asWritten ? kImportRead : kImportNotAsWritten;
    return done;
}

// Adds a key's name to the report: the key alone in the title section, else
// the section and the key.
void ReportUnread(SETTINGS_IMPORT_REPORT* report, const WCHAR* section, const WCHAR* keyName, bool title) {
    if (report == nullptr) return;
    ++report->unread;
    const int capacity = kImportReportChars;
    int length = lstrlenW(report->names);
    if (length >= 3 && report->names[length - 1] == u'.' && report->names[length - 2] == u'.' &&
        report->names[length - 3] == u'.')
        return; // already cut
    WCHAR name[2 * kNameChars + 4] = {};
    if (title)
        wsprintfW(name, u"%s", keyName);
    else
        wsprintfW(name, u"%s:%s", section, keyName);
    const int need = lstrlenW(name) + (length > 0 ? 2 : 0);
    if (length + need + 4 >= capacity) {
        if (length + 5 < capacity) lstrcatW(report->names, length > 0 ? u", ..." : u"...");
        return;
    }
    if (length > 0) lstrcatW(report->names, u", ");
    lstrcatW(report->names, name);
}

// The title section is the key table's first row.
bool IsTitleSection(const KEY_LEVELS* levels) {
    return levels->sectionRow == 0;
}

// The copy of one setting from the other context into the walked one
// (CopyOrCompareKeyValue): the same key row there, located with the same
// numbers, copied with width conversion.
bool CopyValue(const KEY_SETTING& setting, WORD keyId, UI_CONTEXT* other, const KEY_LEVELS* levels) {
    if (setting.code == kWidthBytes) return false;
    KEY_LEVELS there = *levels;
    if (FindKeyLevels(keyId, &there, other) == 0) return false;
    there.sectionNumber = levels->sectionNumber;
    there.keyNumber = levels->keyNumber;
    KEY_SETTING source{};
    if (!DescribeKeyParameter(other, there.keyRow, &there, &source) || source.code == kWidthBytes)
        return false;
    LONG size = setting.size;
    return CopyValueOut(source.address, source.size, setting.address, &size, source.code, setting.code) >= 0;
}

// Transfers one key (TransferSettingsKey): true when it was transferred.
bool TransferSettingsKey(WORD keyId, LONG keyRow, const WCHAR* section, const WCHAR* keyName,
                         KEY_LEVELS* levels, UI_CONTEXT* context, const SETTINGS_FILE* file, LPCWSTR path,
                         UI_CONTEXT* other, int mode) {
    KEY_SETTING setting{};
    levels->lastImport = kImportRead;
    if (!DescribeKeyParameter(context, keyRow, levels, &setting)) return false;
    switch (mode) {
    case kWalkImport:
        return ImportValue(setting, keyId, section, keyName, levels, file);
    case kWalkExport:
        return ExportValue(setting, keyId, section, keyName, levels, path);
    case kWalkCopy:
        return CopyValue(setting, keyId, other, levels);
    default:
        return false;
    }
}

// A typed read of a key's number setting (AccessKeyParameter): its value
// widened by its width code. False for a key without a setting or whose
// setting is no number.
bool AccessKeyParameter(UI_CONTEXT* context, LONG keyRow, const KEY_LEVELS* levels, LONG* value) {
    KEY_SETTING setting{};
    if (!DescribeKeyParameter(context, keyRow, levels, &setting) || !IsNumericCode(setting.code))
        return false;
    *value = static_cast<LONG>(ReadNumber(setting.address, setting.size, setting.code));
    return true;
}

// The levels of a count key for the current section, with the count key's
// own key number.
bool CountKeyLevels(UI_CONTEXT* context, WORD countKeyId, const KEY_LEVELS* levels, KEY_LEVELS* countLevels) {
    *countLevels = KEY_LEVELS{};
    if (FindKeyLevels(countKeyId, countLevels, context) == 0) return false;
    countLevels->sectionNumber = levels->sectionNumber;
    countLevels->keyNumber = context->pKeyEntries[countLevels->keyRow].firstIndex;
    return true;
}

// The setting of a count key for the current section.
bool DescribeCountKey(UI_CONTEXT* context, WORD countKeyId, const KEY_LEVELS* levels, KEY_SETTING* setting) {
    KEY_LEVELS countLevels{};
    return CountKeyLevels(context, countKeyId, levels, &countLevels) &&
           DescribeKeyParameter(context, countLevels.keyRow, &countLevels, setting) &&
           IsNumericCode(setting->code);
}

// The current value of a count key for the current section.
bool ReadCountKey(UI_CONTEXT* context, WORD countKeyId, const KEY_LEVELS* levels, LONG* value) {
    KEY_LEVELS countLevels{};
    return CountKeyLevels(context, countKeyId, levels, &countLevels) &&
           AccessKeyParameter(context, countLevels.keyRow, &countLevels, value);
}

// The last key number of a counted array (GetKeyArrayRange): first index +
// count - 1 by the count key's current value; first index - 1 when the count
// cannot be read or is below 1.
LONG GetKeyArrayRange(WORD keyId, WORD countKeyId, const KEY_LEVELS* levels, UI_CONTEXT* context) {
    KEY_ENTRY* key = context->pKeyEntries + levels->keyRow;
    (void)keyId;
    LONG n = 0;
    if (!ReadCountKey(context, countKeyId, levels, &n)) return static_cast<LONG>(key->firstIndex) - 1;
    if (n < 1) return static_cast<LONG>(key->firstIndex) - 1;
    // Never beyond the table's own range: the arrays end there.
    LONG last = static_cast<LONG>(key->firstIndex) + n - 1;
    return last > key->lastIndex ? key->lastIndex : last;
}

// Stores the number of entries transferred into the count key's setting
// (StoreKeyNumber).
void StoreKeyNumber(WORD countKeyId, LONG number, const KEY_LEVELS* levels, UI_CONTEXT* context) {
    KEY_SETTING count{};
    if (!DescribeCountKey(context, countKeyId, levels, &count)) return;
    LONG value = number;
    LONG size = count.size;
    CopyValueOut(&value, sizeof value, count.address, &size, kWidthI32, count.code);
}

KEY_ENTRY* FindKeyRow(UI_CONTEXT* context, WORD keyId) {
    for (LONG r = 0; r < context->nKeyEntries; ++r)
        if (context->pKeyEntries[r].keyId == keyId) return &context->pKeyEntries[r];
    return nullptr;
}

// The entries a counted array can hold for the current section: the key
// numbers from the first on whose setting exists (the block lists refuse
// entries beyond their capacity), never beyond the table's last index.
LONG ArrayCapacity(UI_CONTEXT* context, LONG keyRow, const KEY_LEVELS* levels) {
    const KEY_ENTRY& key = context->pKeyEntries[keyRow];
    KEY_LEVELS probe = *levels;
    LONG n = 0;
    for (LONG k = key.firstIndex; k <= key.lastIndex; ++k, ++n) {
        probe.keyNumber = static_cast<WORD>(k);
        KEY_SETTING setting{};
        if (!DescribeKeyParameter(context, keyRow, &probe, &setting)) break;
    }
    return n;
}

// A count read from a file or another context is kept within 0 and the
// capacity of the array it counts, so that no later user of the block
// reaches beyond its list.
void BoundCount(UI_CONTEXT* context, LONG keyRow, const KEY_LEVELS* levels) {
    const KEY_ENTRY& key = context->pKeyEntries[keyRow];
    LONG n = 0;
    if (!ReadCountKey(context, key.countKeyId, levels, &n)) return;
    LONG capacity = ArrayCapacity(context, keyRow, levels);
    if (n < 0)
        StoreKeyNumber(key.countKeyId, 0, levels, context);
    else if (n > capacity)
        StoreKeyNumber(key.countKeyId, capacity, levels, context);
}

// A section or key name of the key table for each number: a pattern
// without "%" is the name of every number as it stands (looked at once),
// one with it is formatted for each.
class NumberedName {
  public:
    explicit NumberedName(const WCHAR* pattern) : pattern_(pattern) {
        LONG length = 0;
        for (; pattern[length] != 0; ++length)
            numbered_ = numbered_ || pattern[length] == u'%';
        fits_ = length < kNameChars;
    }
    // The name; null when it does not fit.
    const WCHAR* For(LONG number) {
        if (!numbered_) return fits_ ? pattern_ : nullptr;
        return ExpandSettingsName(pattern_, number, name_) ? name_ : nullptr;
    }

  private:
    const WCHAR* pattern_;
    bool numbered_ = false;
    bool fits_ = false;
    WCHAR name_[kNameChars];
};

// Walks one key row over its sections and key numbers.
void WalkKeyRow(UI_CONTEXT* context, LONG keyRow, KEY_LEVELS* levels, const SETTINGS_FILE* file, LPCWSTR path,
                UI_CONTEXT* other, int mode, int pass) {
    KEY_ENTRY& key = context->pKeyEntries[keyRow];
    const KEY_ENTRY& sectionRow = context->pKeyEntries[levels->sectionRow];
    bool counted = key.countKeyId != 0;
    bool endsOnFailure = counted || key.isCountKey != 0;
    bool lastSucceeded = false;
    NumberedName sectionName(sectionRow.sectionName), keyName(key.keyName);
    for (LONG s = sectionRow.firstIndex; s <= sectionRow.lastIndex; ++s) {
        const WCHAR* section = sectionName.For(s);
        if (section == nullptr) continue;
        levels->sectionNumber = static_cast<WORD>(s);
        LONG last = key.lastIndex;
        if (counted && (mode == kWalkExport || key.countValid != 0))
            last = GetKeyArrayRange(key.keyId, key.countKeyId, levels, context);
        LONG transferred = 0;
        for (LONG k = key.firstIndex; k <= last; ++k) {
            const WCHAR* name = keyName.For(k);
            if (name == nullptr) break;
            levels->keyNumber = static_cast<WORD>(k);
            lastSucceeded = TransferSettingsKey(key.keyId, keyRow, section, name, levels, context, file, path,
                                                other, mode);
            if (mode == kWalkImport && levels->report != nullptr) {
                // A missing entry ends an array that the file does not count;
                // a single key, or an entry within the file's count, a whole
                // file always holds.
                const bool single = !counted && key.isCountKey == 0 && key.firstIndex == key.lastIndex &&
                                    sectionRow.firstIndex == sectionRow.lastIndex;
                const bool within = counted && key.countValid != 0;
                if (levels->lastImport == kImportUnreadable || levels->lastImport == kImportNotAsWritten ||
                    (levels->lastImport == kImportMissing && (single || within || key.isCountKey != 0)))
                    ReportUnread(levels->report, section, name, IsTitleSection(levels));
                else if (lastSucceeded && levels->report->readRows != nullptr)
                    levels->report->readRows[keyRow] = 1;
            }
            if (lastSucceeded) {
                ++transferred;
            } else if (endsOnFailure) {
                break;
            }
        }
        // A file (or context) without the count: the entries found give it.
        if (counted && mode != kWalkExport && pass == 2) {
            KEY_ENTRY* countRow = FindKeyRow(context, key.countKeyId);
            if (countRow != nullptr && countRow->countRead == 0 && transferred != 0)
                StoreKeyNumber(key.countKeyId, transferred, levels, context);
            else if (key.countValid != 0)
                BoundCount(context, keyRow, levels);
        }
    }
    if (pass == 1 && key.isCountKey != 0 && lastSucceeded) {
        key.countRead = 1;
        for (LONG r = 0; r < context->nKeyEntries; ++r)
            if (context->pKeyEntries[r].countKeyId == key.keyId) context->pKeyEntries[r].countValid = 1;
    }
}

constexpr LONG kListValuesAtOnce = 256;

// The value a setting must keep: inside the range row of its parameter, or
// one of its option list's values.
// True when the value had to be replaced.
bool RepairSetting(UI_CONTEXT* context, OPTION_LIB lib, LONG row) {
    const PARAM_ENTRY& param = context->pParamEntries[row];
    void* at = nullptr;
    LONG bytes = 0, size = 0;
    SHORT code = 0;
    if (GetParameterInRow(row, param.paramId, nullptr, &bytes, 0, &at, &size, &code, context,
                          kParamCurrent) != 0 ||
        at == nullptr || !IsNumericCode(code))
        return false;
    auto* address = static_cast<BYTE*>(at);
    if (param.optionListId == kNoList) {
        const UIPARAM_RANGE* range = FindUiParamRange(param.paramId);
        if (range == nullptr || range->minimum == -1 || range->maximum == -1) return false;
        LONG value = static_cast<LONG>(ReadNumber(address, size, code));
        bool inside = (code == kWidthU32 || code == kWidthU32Alt)
                          ? static_cast<DWORD>(value) >= static_cast<DWORD>(range->minimum) &&
                                static_cast<DWORD>(value) <= static_cast<DWORD>(range->maximum)
                          : value >= range->minimum && value <= range->maximum;
        if (inside || range->defaultText == nullptr) return false;
        BYTE parsed[4] = {};
        if (ParseDecimalText(parsed, code, range->defaultText) != 0)
            CopyValueIn(address, size, parsed, NumericWidth(code), code, code);
        return true;
    }
    auto listId = static_cast<SHORT>(param.optionListId);
    LONG count = QueryOptionList(lib, listId, OPTQ_COUNT, nullptr, 0, 0);
    if (count <= 0) return false;
    SHORT value;
    std::memcpy(&value, address, sizeof value);
    bool valid = false;
    if (param.type == kTypeRange) {
        LONG minimum = QueryOptionList(lib, listId, OPTQ_MINIMUM, nullptr, 0, 0);
        LONG maximum = QueryOptionList(lib, listId, OPTQ_MAXIMUM, nullptr, 0, 0);
        valid = value >= minimum && value <= maximum;
    } else if (count <= kListValuesAtOnce) {
        // The list's values in one query (each query looks the list up).
        LONG values[kListValuesAtOnce];
        QueryOptionList(lib, listId, OPTQ_VALUES, values, 0, sizeof(LONG));
        for (LONG i = 0; i < count && !valid; ++i)
            valid = static_cast<SHORT>(values[i]) == value;
    } else {
        for (LONG i = 0; i < count && !valid; ++i)
            valid = static_cast<SHORT>(
                        QueryOptionList(lib, listId, OPTQ_VALUE, nullptr, static_cast<WORD>(i), 0)) == value;
    }
    if (valid) return false;
    SHORT fallback = static_cast<SHORT>(GetOptionDefault(lib, listId));
    std::memcpy(address, &fallback, sizeof fallback);
    return true;
}

// The repair, naming in the report each key read from the file whose value
// had to be replaced.
int Validate(UI_CONTEXT* context, WORD selectionGroup, SETTINGS_IMPORT_REPORT* report) {
    if (context == nullptr || context->pKeyEntries == nullptr || context->pParamEntries == nullptr) return 0;
    OPTION_LIB lib = OpenOptionLibrary();
    if (lib == nullptr) return 0;
    for (LONG r = 0; r < context->nKeyEntries; ++r) {
        const KEY_ENTRY& key = context->pKeyEntries[r];
        if (selectionGroup != 0 && key.selectionGroup != selectionGroup) continue;
        if (key.keyName[0] == 0 || key.paramIndex < 0 || key.paramIndex >= context->nParamEntries) continue;
        const PARAM_ENTRY& param = context->pParamEntries[key.paramIndex];
        if (param.paramId == 0 || param.keyId != key.keyId || param.descriptor == nullptr) continue;
        if (RepairSetting(context, lib, key.paramIndex) && report != nullptr && report->readRows != nullptr &&
            report->readRows[r] != 0) {
            KEY_LEVELS levels{};
            if (FindKeyLevels(key.keyId, &levels, context) != 0)
                ReportUnread(report, context->pKeyEntries[levels.sectionRow].sectionName, key.keyName,
                             IsTitleSection(&levels));
        }
    }
    CloseOptionLibrary(lib);
    return 1;
}

} // namespace

int FindKeyLevels(WORD keyId, KEY_LEVELS* levels, UI_CONTEXT* context) {
    if (levels == nullptr || context == nullptr || context->pKeyEntries == nullptr || keyId == 0) return 0;
    const KEY_ENTRY* keys = context->pKeyEntries;
    LONG row = -1;
    for (LONG r = 0; r < context->nKeyEntries; ++r) {
        if (keys[r].keyId == keyId) {
            row = r;
            break;
        }
    }
    if (row < 0 || keys[row].keyName[0] == 0) return 0;
    LONG section = row;
    while (section >= 0 && keys[section].sectionName[0] == 0)
        --section;
    if (section < 0) return 0;
    levels->keyRow = static_cast<WORD>(row);
    levels->sectionRow = static_cast<WORD>(section);
    return 1;
}

int WalkSettingsKeys(UI_CONTEXT* context, LPCWSTR path, UI_CONTEXT* other, WORD selectionGroup, int mode) {
    return WalkKeys(context, path, other, selectionGroup, mode, nullptr, nullptr);
}

namespace {

int WalkKeys(UI_CONTEXT* context, LPCWSTR path, UI_CONTEXT* other, WORD selectionGroup, int mode,
             SETTINGS_IMPORT_REPORT* report, const SETTINGS_FILE* opened) {
    if (context == nullptr || context->pKeyEntries == nullptr) return 0;
    if ((mode == kWalkImport || mode == kWalkExport) && path == nullptr && opened == nullptr) return 0;
    if (mode == kWalkCopy && (other == nullptr || other->pKeyEntries == nullptr)) return 0;
    if (mode != kWalkImport && mode != kWalkExport && mode != kWalkCopy) return 0;
    for (LONG r = 0; r < context->nKeyEntries; ++r) {
        context->pKeyEntries[r].countRead = 0;
        context->pKeyEntries[r].countValid = 0;
    }
    SETTINGS_FILE* own = nullptr;
    const SETTINGS_FILE* file = opened;
    if (mode == kWalkImport && file == nullptr) {
        own = OpenSettingsFile(context, path);
        if (own == nullptr) return 0;
        file = own;
    }
    KEY_LEVELS levels{};
    levels.report = mode == kWalkImport ? report : nullptr;
    int passes = mode == kWalkExport ? 1 : 2;
    for (int pass = 1; pass <= passes; ++pass) {
        // The rows are walked in order, so the row of the key and the section
        // row above it are known without a search (FindKeyLevels), unless an
        // earlier row has the same key id: that row then names the key.
        BYTE seen[0x10000 / 8] = {};
        LONG section = -1;
        for (LONG r = 0; r < context->nKeyEntries; ++r) {
            const KEY_ENTRY& key = context->pKeyEntries[r];
            const bool first = key.keyId != 0 && (seen[key.keyId / 8] & (1 << key.keyId % 8)) == 0;
            seen[key.keyId / 8] = static_cast<BYTE>(seen[key.keyId / 8] | 1 << key.keyId % 8);
            if (key.sectionName[0] != 0) section = r;
            if (selectionGroup != 0 && key.selectionGroup != selectionGroup) continue;
            if (IsKeyGroupEnabled(key.featureGroup) == 0) continue;
            if (passes == 2 && (pass == 1) != (key.isCountKey != 0)) continue;
            if (first) {
                if (key.keyName[0] == 0 || section < 0) continue;
                levels.keyRow = static_cast<WORD>(r);
                levels.sectionRow = static_cast<WORD>(section);
            } else if (FindKeyLevels(key.keyId, &levels, context) == 0) {
                continue;
            }
            WalkKeyRow(context, r, &levels, file, path, other, mode, passes == 2 ? pass : 2);
        }
    }
    CloseSettingsFile(own);
    // An export that lost a value is not reported as a saved set.
    return mode == kWalkExport ? (levels.wrote != 0 && levels.writeFailed == 0 ? 1 : 0) : 1;
}

} // namespace

int RunFileWalk(UI_CONTEXT* context, LPCWSTR path, WORD selectionGroup, int mode) {
    LoadResLibrary();
    int result = WalkSettingsKeys(context, path, nullptr, selectionGroup, mode);
    FreeResLibrary();
    return result;
}

int RunContextWalk(UI_CONTEXT* context, UI_CONTEXT* other, WORD selectionGroup) {
    LoadResLibrary();
    int result = WalkSettingsKeys(context, nullptr, other, selectionGroup, kWalkCopy);
    FreeResLibrary();
    return result;
}

int ImportSettingsGroups(UI_CONTEXT* context, LPCWSTR path, WORD selectionGroup) {
    int result = RunFileWalk(context, path, selectionGroup, kWalkImport);
    ValidateImportedParameters(context, selectionGroup);
    return result;
}

int ExportSettingsGroups(UI_CONTEXT* context, LPCWSTR path, WORD selectionGroup) {
    return RunFileWalk(context, path, selectionGroup, kWalkExport);
}

namespace {

void EmptyBlocks(UI_CONTEXT* context) {
    if (context == nullptr || context->pBlockSet == nullptr) return;
    BLOCK_SET* empty = AllocBlockSet();
    CopyBlockSet(context->pBlockSet, empty);
    FreeBlockSet(&empty);
}

} // namespace

int ImportSettingsFile(UI_CONTEXT* context, LPCWSTR path) {
    EmptyBlocks(context);
    return ImportSettingsGroups(context, path, 0);
}

int ImportOpenedSettingsFile(UI_CONTEXT* context, const SETTINGS_FILE* file, SETTINGS_IMPORT_REPORT* report) {
    if (file == nullptr) return 0;
    EmptyBlocks(context);
    if (report != nullptr) {
        report->unread = 0;
        report->names[0] = 0;
        report->readRows =
            context != nullptr && context->nKeyEntries > 0
                ? static_cast<BYTE*>(AllocLockedBlock(static_cast<DWORD>(context->nKeyEntries)))
                : nullptr;
    }
    LoadResLibrary();
    int result = WalkKeys(context, nullptr, nullptr, 0, kWalkImport, report, file);
    FreeResLibrary();
    Validate(context, 0, report);
    if (report != nullptr) {
        FreeLockedBlock(report->readRows);
        report->readRows = nullptr;
    }
    return result;
}

int ExportSettingsFile(UI_CONTEXT* context, LPCWSTR path) {
    return ExportSettingsGroups(context, path, 0);
}

int CopySettingsGroups(UI_CONTEXT* destination, UI_CONTEXT* source, WORD selectionGroup) {
    int result = RunContextWalk(destination, source, selectionGroup);
    ValidateImportedParameters(destination, selectionGroup);
    return result;
}

int ValidateImportedParameters(UI_CONTEXT* context, WORD selectionGroup) {
    return Validate(context, selectionGroup, nullptr);
}
