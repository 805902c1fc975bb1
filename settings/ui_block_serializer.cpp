// The registry serializer of the setting blocks. It walks a block's
// definition rows, builds each key path and value name from the row (with
// "%d" expanded by the row's index), asks the block's describe function where
// the value lies and in which width, and reads or writes one registry value
// under the printer key of HKEY_CURRENT_USER.
#include <cstring>
#include <initializer_list>
#include <mutex>

#include "settings/block_apply.h"
#include "settings/driver_services.h"
#include "settings/feature_switches.h"
#include "settings/registry_access.h"
#include "settings/setting_blocks.h"
#include "settings/typed_value.h"

namespace {

bool IsKeyRow(const BLOCK_ITEM& row) {
    return (row.kind & kKindMask) == (kKeyKind & kKindMask);
}

// Writes `format` with its "%d" replaced by the decimal `index` into `out`
// (capacity characters): false when it does not fit.
bool ExpandName(const WCHAR* format, LONG index, WCHAR* out, int capacity) {
    int n = 0;
    for (int i = 0; format[i] != 0; ++i) {
        if (format[i] == u'%' && format[i + 1] == u'd') {
            WCHAR digits[11];
            const int d = FormatDecimal(index, digits);
            for (int k = 0; k < d; ++k) {
                if (n + 1 >= capacity) return false;
                out[n++] = digits[k];
            }
            ++i;
            continue;
        }
        if (n + 1 >= capacity) return false;
        out[n++] = format[i];
    }
    out[n] = 0;
    return true;
}

// Whether a name is expanded with an index ("%d" in it).
bool HasIndex(const WCHAR* format) {
    for (int i = 0; format[i] != 0; ++i)
        if (format[i] == u'%' && format[i + 1] == u'd') return true;
    return false;
}

// Whether a text fits a buffer of kRegistryPathChars with its terminator.
bool FitsPath(LPCWSTR text) {
    for (int i = 0; text[i] != 0; ++i)
        if (i + 1 >= kRegistryPathChars) return false;
    return true;
}

bool CreateKey(LPCWSTR path) {
    if (path[0] == 0) return false;
    HKEY key = nullptr;
    if (RegCreateKeyWrap(nullptr, GetUserRootKey(), path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                         nullptr) != ERROR_SUCCESS)
        return false;
    RegCloseKeyWrap(nullptr, key);
    return true;
}

// The reads of this thread that failed for another reason than the value's
// or key's absence: a read of blocks that met one did not read them whole.
thread_local int t_readFailures = 0;

// A read's outcome, its failure counted; true when it was read.
bool Counted(StoredRead read) {
    if (read == StoredRead::Failed) ++t_readFailures;
    return read == StoredRead::Read;
}

// The key of a path below HKEY_CURRENT_USER opened for reading and writing
// its values; null when it cannot be opened (a failure other than its
// absence counted).
HKEY OpenUserKey(LPCWSTR path) {
    HKEY key = nullptr;
    Counted(OpenStoredKey(GetUserRootKey(), path, KEY_ALL_ACCESS, &key));
    return key;
}

// Reads a value only when it holds exactly `size` bytes; nothing of the
// buffer changes otherwise. A value of another size counts as missing.
StoredRead ReadExactValue(HKEY key, LPCWSTR name, void* buffer, DWORD size) {
    if (key == nullptr) return StoredRead::Absent;
    DWORD type = 0;
    auto outcome = [](LSTATUS status) {
        return NoteReadFailure(status) ? StoredRead::Failed : StoredRead::Absent;
    };
    // A small value is read whole at once into a buffer of its own; a value
    // of another size is then told by the size read or by the buffer being
    // too small for it.
    BYTE small[64];
    if (size <= sizeof small) {
        DWORD bytes = sizeof small;
        const LSTATUS status = RegQueryValueWrap(nullptr, key, name, nullptr, &type, small, &bytes);
        if (status != ERROR_SUCCESS) return outcome(status);
        if (bytes != size) return StoredRead::Absent;
        std::memcpy(buffer, small, size);
        return StoredRead::Read;
    }
    DWORD bytes = 0;
    LSTATUS status = RegQueryValueWrap(nullptr, key, name, nullptr, &type, nullptr, &bytes);
    if (status != ERROR_SUCCESS) return outcome(status);
    if (bytes != size) return StoredRead::Absent;
    status = RegQueryValueWrap(nullptr, key, name, nullptr, &type, static_cast<LPBYTE>(buffer), &bytes);
    if (status != ERROR_SUCCESS) return outcome(status);
    return bytes == size ? StoredRead::Read : StoredRead::Absent;
}

// One item read from or written into a value of a key already open (null
// when it could not be opened: every read and write then fails).
int ReadWriteItemOfKey(HKEY key, LPCWSTR name, void* address, SHORT widthCode, LONG size, int mode) {
    auto* item = static_cast<BYTE*>(address);
    if (IsNumericCode(widthCode)) {
        const LONG itemBytes = NumericWidth(widthCode);
        if (size < itemBytes) return 0;
        DWORD value = 0xFFFFFFFF;
        if (mode == kSerializeRead) {
            if (!Counted(ReadExactValue(key, name, &value, sizeof value))) return 0;
            std::memcpy(item, &value, itemBytes); // the low bytes, little-endian
            return 1;
        }
        value = ReadNumber(item, size, widthCode);
        return RegWriteKeyValue(key, REG_DWORD, name, &value, sizeof value);
    }
    switch (widthCode) {
    case kWidthBytes:
        if (mode == kSerializeRead)
            return Counted(ReadExactValue(key, name, item, static_cast<DWORD>(size))) ? 1 : 0;
        return RegWriteKeyValue(key, REG_BINARY, name, item, static_cast<DWORD>(size));
    case kWidthText: {
        LONG chars = size / static_cast<LONG>(sizeof(WCHAR));
        if (chars <= 0) return 0;
        if (mode == kSerializeRead)
            return Counted(ReadKeyValue(key, REG_SZ, name, item, chars * sizeof(WCHAR))) ? 1 : 0;
        // The text and its terminator, within the item: a text that fills
        // the item without a terminator is written without its last
        // character, so that it reads back into the same item.
        LONG length = 0;
        WCHAR unit = 0;
        while (length < chars && (std::memcpy(&unit, item + 2 * length, 2), unit != 0))
            ++length;
        if (length < chars) return RegWriteKeyValue(key, REG_SZ, name, item, (length + 1) * sizeof(WCHAR));
        WCHAR text[kRegistryPathChars * 4];
        LONG keep = chars - 1;
        if (keep >= static_cast<LONG>(sizeof text / sizeof text[0])) keep = sizeof text / sizeof text[0] - 1;
        std::memcpy(text, item, keep * sizeof(WCHAR));
        text[keep] = 0;
        return RegWriteKeyValue(key, REG_SZ, name, text, (keep + 1) * sizeof(WCHAR));
    }
    default:
        return 0;
    }
}

bool IsSerializeMode(int mode) {
    return mode == kSerializeRead || mode == kSerializeWrite || mode == kSerializeDefaults;
}

// The keys the items of one serialization are read from or written to,
// each opened once for all its values rather than once for each value. A key
// is known by the row that names its path and the index that row was
// expanded with (a block's path by its block row, a section's by its
// section row and index; the printer key by no row), as its path is made
// from no more than these.
class OpenKeys {
  public:
    static constexpr LONG kNoRow = -1;

    OpenKeys() = default;
    OpenKeys(const OpenKeys&) = delete;
    OpenKeys& operator=(const OpenKeys&) = delete;
    ~OpenKeys() { CloseAll(); }

    // Whether the key known as (row, index) is open; `key` is then set to
    // it (null when it could not be opened) and `path` to its path.
    bool Find(LONG row, LONG index, HKEY& key, LPCWSTR& path) const {
        for (int i = 0; i < count_; ++i) {
            if (keys_[i].row != row || keys_[i].index != index) continue;
            key = keys_[i].key;
            path = keys_[i].path;
            return true;
        }
        return false;
    }
    // Opens the key of `path` as (row, index); null when it cannot be
    // opened.
    HKEY Open(LONG row, LONG index, LPCWSTR path) {
        if (count_ == kKeys) CloseAll();
        Opened& opened = keys_[count_++];
        opened.row = row;
        opened.index = index;
        opened.key = OpenUserKey(path);
        lstrcpynW(opened.path, path, kRegistryPathChars);
        return opened.key;
    }
    // Called whenever a key is created: a key that could not be opened may
    // exist now.
    void CloseAll() {
        for (int i = 0; i < count_; ++i)
            if (keys_[i].key != nullptr) RegCloseKeyWrap(nullptr, keys_[i].key);
        count_ = 0;
    }

  private:
    static constexpr int kKeys = 64;
    struct Opened {
        LONG row;
        LONG index;
        HKEY key;
        WCHAR path[kRegistryPathChars];
    };
    Opened keys_[kKeys] = {};
    int count_ = 0;
};

// The paths below the printer key of one printer: the printer key is built
// once, the paths below it are composed from it.
class PrinterPaths {
  public:
    explicit PrinterPaths(LPCWSTR printerName)
        : length_(BuildPrinterKeyPath(base_, printerName, nullptr, nullptr)) {}

    // The length of the printer key's path.
    int BaseLength() const { return length_; }

    // As BuildPrinterKeyPath(path, printerName, section, keyName).
    int Build(WCHAR* path, LPCWSTR section, LPCWSTR keyName) const {
        path[0] = 0;
        if (length_ == 0) return 0;
        int length = length_;
        std::memcpy(path, base_, (length + 1) * sizeof(WCHAR));
        if (section == nullptr) return length;
        if (!Append(path, length, section) || (keyName != nullptr && !Append(path, length, keyName))) {
            path[0] = 0;
            return 0;
        }
        return length;
    }

  private:
    // Appends "\" and `name` when they fit with the terminator.
    static bool Append(WCHAR* path, int& length, LPCWSTR name) {
        int n = 0;
        while (name[n] != 0)
            ++n;
        if (length + 1 + n + 1 > kRegistryPathChars) return false;
        path[length] = u'\\';
        std::memcpy(path + length + 1, name, n * sizeof(WCHAR));
        length += 1 + n;
        path[length] = 0;
        return true;
    }

    WCHAR base_[kRegistryPathChars];
    int length_;
};

const BLOCK_ITEM* FindRow(const BLOCK_DEF_PART* part, WORD itemId, LONG* rowNumber = nullptr) {
    if (part == nullptr || part->first == nullptr || itemId == 0) return nullptr;
    for (LONG i = 0; i < part->count; ++i) {
        if (part->first[i].itemId != itemId) continue;
        if (rowNumber != nullptr) *rowNumber = i;
        return &part->first[i];
    }
    return nullptr;
}

// Last index of a row's range: its own last index, or the count of its
// count item.
LONG RangeLast(const BLOCK_ITEM& row, LONG sectionIndex, LONG keyIndex, BLOCK_SET* set,
               const BLOCK_DEF_PART* part) {
    if (row.countItemId == 0) return row.lastIndex;
    return GetArrayLastIndex(row.itemId, row.countItemId, sectionIndex, keyIndex, set, part);
}

} // namespace

int ReadWriteRegistryItem(LPCWSTR keyPath, LPCWSTR valueName, void* address, SHORT widthCode, LONG size,
                          int mode) {
    if (!IsSerializeMode(mode)) return 1;
    if (address == nullptr || keyPath == nullptr || valueName == nullptr || size <= 0) return 0;
    if (!FitsPath(keyPath) || !FitsPath(valueName)) return 0;
    HKEY key = OpenUserKey(keyPath);
    const int result = ReadWriteItemOfKey(key, valueName, address, widthCode, size, mode);
    if (key != nullptr) RegCloseKeyWrap(nullptr, key);
    return result;
}

int FindBlockItemLevels(WORD itemId, ITEM_LEVELS* levels, BLOCK_SET* /*set*/, const BLOCK_DEF_PART* part) {
    LONG r = 0;
    const BLOCK_ITEM* row = FindRow(part, itemId, &r);
    if (row == nullptr || levels == nullptr) return 0;
    if (row->blockName[0] == 0 && row->sectionName[0] == 0 && row->keyName[0] == 0) return 0;
    ITEM_LEVELS lv{-1, -1, -1, 0, 0, 0};
    lv.level = row->keyName[0] != 0 ? 3 : row->sectionName[0] != 0 ? 2 : 1;
    for (LONG s = r; s >= 0; --s) {
        if (part->first[s].blockName[0] != 0) {
            lv.blockRow = s;
            break;
        }
    }
    if (lv.blockRow < 0) return 0; // a block without a block row has no registry form
    if (lv.level == 2) lv.sectionRow = r;
    if (lv.level == 3) {
        lv.keyRow = r;
        for (LONG s = r - 1; s > lv.blockRow; --s) {
            if (part->first[s].sectionName[0] != 0) {
                lv.sectionRow = s;
                break;
            }
        }
        if (lv.sectionRow < 0) return 0;
    }
    lv.sectionIndex = lv.sectionRow >= 0 ? part->first[lv.sectionRow].firstIndex : 0;
    lv.keyIndex = row->firstIndex;
    *levels = lv;
    return 1;
}

LONG GetArrayLastIndex(WORD itemId, WORD countItemId, LONG sectionIndex, LONG keyIndex, BLOCK_SET* set,
                       const BLOCK_DEF_PART* part) {
    const BLOCK_ITEM* row = FindRow(part, itemId);
    const BLOCK_ITEM* countRow = FindRow(part, countItemId);
    if (row == nullptr || countRow == nullptr) return 0;
    LONG count = 0;
    LONG bytes = sizeof count;
    int result = AccessBlockItem(countRow->blockId, countItemId, sectionIndex, keyIndex, set, &count, &bytes,
                                 kWidthI32, nullptr, nullptr, nullptr);
    if (result != 0) return 0;
    if (count <= 0) return static_cast<LONG>(row->firstIndex) - 1;
    // Never beyond the entries the row's array has.
    LONG last = static_cast<LONG>(row->firstIndex) + count - 1;
    return last > row->lastIndex ? static_cast<LONG>(row->lastIndex) : last;
}

namespace {

// The item's place and width as its block describes them; false when the
// block does not describe it.
bool DescribeItem(WORD itemId, LONG sectionIndex, LONG keyIndex, BLOCK_SET* set, const BLOCK_DEF_PART* part,
                  void** address, LONG* size, SHORT* code) {
    const BLOCK_ITEM* row = FindRow(part, itemId);
    return row != nullptr &&
           DescribeBlockItem(row->blockId, itemId, sectionIndex, keyIndex, set, address, size, code) != 0;
}

// One item of a block, described by its row `described`, read from or
// written into a value of a key already open (`keyPath`, whose first
// `baseLength` characters are the printer key's path); a write goes into the
// thread's write log.
void SerializeItem(HKEY key, LPCWSTR keyPath, int baseLength, const BLOCK_ITEM& described, LPCWSTR valueName,
                   LONG sectionIndex, LONG keyIndex, BLOCK_SET* set, int mode) {
    void* address = nullptr;
    LONG size = 0;
    SHORT code = 0;
    if (DescribeBlockItem(described.blockId, described.itemId, sectionIndex, keyIndex, set, &address, &size,
                          &code) == 0)
        return;
    if (address == nullptr || size <= 0 || !FitsPath(valueName)) return;
    const int done = ReadWriteItemOfKey(key, valueName, address, code, size, mode);
    if (mode != kSerializeRead) LogBlockWrite(keyPath, baseLength, valueName, done != 0);
}

// The key known to `keys` as (row, index), its path built by `build` into
// `path` when it is not open yet; false when the path cannot be built.
template <typename Build>
bool KeyOf(OpenKeys& keys, LONG row, LONG index, WCHAR* path, Build build, HKEY& key, LPCWSTR& keyPath) {
    if (keys.Find(row, index, key, keyPath)) return true;
    if (!build()) return false;
    key = keys.Open(row, index, path);
    keyPath = path;
    return true;
}

} // namespace

int SerializeBlockItem(WORD itemId, LPCWSTR keyPath, LPCWSTR valueName, LONG sectionIndex, LONG keyIndex,
                       BLOCK_SET* set, const BLOCK_DEF_PART* part, int mode) {
    void* address = nullptr;
    LONG size = 0;
    SHORT code = 0;
    if (!DescribeItem(itemId, sectionIndex, keyIndex, set, part, &address, &size, &code)) return 0;
    return ReadWriteRegistryItem(keyPath, valueName, address, code, size, mode);
}

int SerializeBlock(BLOCK_SET* set, const BLOCK_DEF_PART* part, WORD blockId, LPCWSTR printerName, int mode) {
    if (set == nullptr || part == nullptr || part->first == nullptr || printerName == nullptr) return 0;
    if (!IsSerializeMode(mode)) return 0;
    const bool reading = mode == kSerializeRead;
    // A read sees the blocks whole: before an apply or after it.
    std::shared_lock<std::shared_mutex> readGuard(SettingBlocksLock(), std::defer_lock);
    if (reading) readGuard.lock();
    const PrinterPaths paths(printerName);
    const int base = paths.BaseLength();
    const int failuresBefore = t_readFailures;
    OpenKeys keys;
    WCHAR path[kRegistryPathChars];
    WCHAR section[kRegistryPathChars];
    WCHAR value[kRegistryPathChars];
    LPCWSTR keyPath = nullptr;
    auto createKey = [&keys, base](LPCWSTR newKey) {
        LogBlockWrite(newKey, base, nullptr, CreateKey(newKey));
        keys.CloseAll();
    };

    // Reading takes the count items first, so that every count is known
    // before the arrays it sizes.
    for (int pass = 0; pass < (reading ? 2 : 1); ++pass) {
        for (LONG i = 0; i < part->count; ++i) {
            const BLOCK_ITEM& row = part->first[i];
            if (blockId != 0 && row.blockId != blockId) continue;
            if (IsBlockEnabled(row.blockId) == 0) continue;
            if (reading && (pass == 0) != (row.isCountItem != 0)) continue;
            ITEM_LEVELS lv;
            if (FindBlockItemLevels(row.itemId, &lv, set, part) == 0) continue;
            const BLOCK_ITEM& described = part->first[lv.level == 3   ? lv.keyRow
                                                      : lv.level == 2 ? lv.sectionRow
                                                                      : lv.blockRow];
            LPCWSTR blockName = part->first[lv.blockRow].blockName;
            HKEY key = nullptr;

            if (lv.level == 1) {
                // A key row only ever names a key: it is created, never
                // read or written as a value.
                if (IsKeyRow(row)) {
                    if (!reading && paths.Build(path, blockName, nullptr) > 0) createKey(path);
                } else if (KeyOf(
                               keys, OpenKeys::kNoRow, 0, path,
                               [&] { return paths.Build(path, nullptr, nullptr) > 0; }, key, keyPath)) {
                    SerializeItem(key, keyPath, base, described, blockName, row.firstIndex, 0, set, mode);
                }
                continue;
            }
            if (lv.level == 2) {
                LONG last = RangeLast(row, row.firstIndex, 0, set, part);
                for (LONG j = row.firstIndex; j <= last; ++j) {
                    if (!ExpandName(row.sectionName, j, section, kRegistryPathChars)) continue;
                    if (IsKeyRow(row)) {
                        if (!reading && paths.Build(path, blockName, section) > 0) createKey(path);
                    } else if (KeyOf(
                                   keys, lv.blockRow, 0, path,
                                   [&] { return paths.Build(path, blockName, nullptr) > 0; }, key, keyPath)) {
                        SerializeItem(key, keyPath, base, described, section, j, 0, set, mode);
                    }
                }
                continue;
            }
            // Level 3: values under each expanded section key.
            const BLOCK_ITEM& sectionRow = part->first[lv.sectionRow];
            if (!IsKeyRow(sectionRow) || IsKeyRow(row)) continue;
            // A value name without "%d" is the same for every index: it is
            // expanded once.
            const bool indexed = HasIndex(row.keyName);
            const bool plainFits = !indexed && ExpandName(row.keyName, 0, value, kRegistryPathChars);
            LONG lastSection = RangeLast(sectionRow, sectionRow.firstIndex, 0, set, part);
            for (LONG j = sectionRow.firstIndex; j <= lastSection; ++j) {
                auto build = [&] {
                    return ExpandName(sectionRow.sectionName, j, section, kRegistryPathChars) &&
                           paths.Build(path, blockName, section) > 0;
                };
                if (!KeyOf(keys, lv.sectionRow, j, path, build, key, keyPath)) continue;
                LONG lastKey = RangeLast(row, j, row.firstIndex, set, part);
                for (LONG k = row.firstIndex; k <= lastKey; ++k) {
                    if (indexed ? !ExpandName(row.keyName, k, value, kRegistryPathChars) : !plainFits)
                        continue;
                    SerializeItem(key, keyPath, base, described, value, j, k, set, mode);
                }
            }
        }
    }
    // A read that failed leaves its item as it was, as a missing value
    // does; the blocks were then not read whole.
    return reading && t_readFailures != failuresBefore ? 0 : 1;
}

namespace {

bool SameName(const WCHAR* a, const WCHAR* b) {
    int c = 0;
    while (a[c] != 0 && a[c] == b[c])
        ++c;
    return a[c] == b[c];
}

// The fax cover-sheet block shares its key with the records of the fax job's
// temporary files. The block goes; the records stay, so that the end of
// their document still finds and deletes the files. 1 when the key is done
// with (emptied, or deleted when nothing was kept).
int PurgeFaxCoverKey(HKEY root, LPCWSTR printerName, LPCWSTR keyPath) {
    HKEY key = nullptr;
    if (RegOpenKeyWrap(nullptr, root, keyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 0;
    WCHAR name[kRegistryPathChars];
    WCHAR child[kRegistryPathChars];
    bool keptAny = false;
    DWORD index = 0;
    for (;;) {
        DWORD chars = kRegistryPathChars;
        if (RegEnumKeyExW(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        bool record = false;
        for (const WCHAR* r : kTempFileRecordSubkeys)
            record = record || SameName(r, name);
        int length = 0;
        for (const WCHAR* part : {keyPath, u"\\", static_cast<LPCWSTR>(name)})
            for (int i = 0; part[i] != 0 && length + 1 < kRegistryPathChars; ++i)
                child[length++] = part[i];
        child[length] = 0;
        if (record || DeletePrinterKeyTree(root, printerName, child) != 1) {
            keptAny = keptAny || record;
            ++index;
        }
    }
    if (!keptAny) {
        RegCloseKeyWrap(nullptr, key);
        return DeletePrinterKeyTree(root, printerName, keyPath);
    }
    for (;;) {
        DWORD chars = kRegistryPathChars;
        if (RegEnumValueW(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
            RegDeleteValueW(key, name) != ERROR_SUCCESS)
            break;
    }
    RegCloseKeyWrap(nullptr, key);
    return 1;
}

} // namespace

int PurgePrinterSubkeys(const BLOCK_DEFS* defs, LPCWSTR printerName) {
    if (defs == nullptr || printerName == nullptr || printerName[0] == 0) return 0;
    WCHAR printerKey[kRegistryPathChars];
    WCHAR name[kRegistryPathChars];
    WCHAR child[kRegistryPathChars];
    if (BuildPrinterKeyPath(printerKey, printerName, nullptr, nullptr) == 0) return 0;
    HKEY root = GetUserRootKey();
    HKEY key = nullptr;
    if (RegOpenKeyWrap(nullptr, root, printerKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return 1;
    DWORD index = 0;
    for (;;) {
        DWORD chars = kRegistryPathChars;
        if (RegEnumKeyExW(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        bool kept = name[0] == 0;
        for (const WCHAR* k : kPurgeKeptSubkeys) {
            int c = 0;
            while (k[c] != 0 && k[c] == name[c])
                ++c;
            if (k[c] == 0 && name[c] == 0) kept = true;
        }
        if (kept || BuildPrinterKeyPath(child, printerName, name, nullptr) == 0) {
            ++index;
            continue;
        }
        // A deleted subkey moves the others down: start again. The cover-sheet
        // key keeps the temporary-file records, so it is emptied, not deleted.
        if (SameName(name, kFaxCoverSubkey)) {
            PurgeFaxCoverKey(root, printerName, child);
            ++index;
        } else if (DeletePrinterKeyTree(root, printerName, child) == 1) {
            index = 0;
        } else {
            ++index;
        }
    }
    RegCloseKeyWrap(nullptr, key);
    return 1;
}
