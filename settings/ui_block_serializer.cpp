// The registry serializer of the setting blocks. It walks a block's
// definition rows, builds each key path and value name from the row (with
// "%d" expanded by the row's index), asks the block's describe function where
// the value lies and in which width, and reads or writes one registry value
// under the printer key of HKEY_CURRENT_USER.
#include <cstring>
#include <initializer_list>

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
            WCHAR digits[12];
            int d = 0;
            DWORD magnitude = index < 0 ? 0u - static_cast<DWORD>(index) : static_cast<DWORD>(index);
            do {
                digits[d++] = static_cast<WCHAR>(u'0' + magnitude % 10);
                magnitude /= 10;
            } while (magnitude != 0);
            if (index < 0) digits[d++] = u'-';
            while (d > 0) {
                if (n + 1 >= capacity) return false;
                out[n++] = digits[--d];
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

// Copies a text into a buffer of kRegistryPathChars; false when it does not fit.
bool CopyPath(WCHAR* out, LPCWSTR text) {
    int i = 0;
    for (; text[i] != 0; ++i) {
        if (i + 1 >= kRegistryPathChars) return false;
        out[i] = text[i];
    }
    out[i] = 0;
    return true;
}

void CreateKey(LPCWSTR path) {
    if (path[0] == 0) return;
    HKEY key = nullptr;
    if (RegCreateKeyWrap(nullptr, GetUserRootKey(), path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                         nullptr) == ERROR_SUCCESS)
        RegCloseKeyWrap(nullptr, key);
}

// Reads a value only when it holds exactly `size` bytes; nothing of the
// buffer changes otherwise.
bool ReadExactValue(LPCWSTR path, LPCWSTR name, void* buffer, DWORD size) {
    HKEY key = nullptr;
    if (RegOpenKeyWrap(nullptr, GetUserRootKey(), path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD bytes = 0;
    bool ok = RegQueryValueWrap(nullptr, key, name, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
              bytes == size;
    if (ok) {
        bytes = size;
        ok = RegQueryValueWrap(nullptr, key, name, nullptr, &type, static_cast<LPBYTE>(buffer), &bytes) ==
                 ERROR_SUCCESS &&
             bytes == size;
    }
    RegCloseKeyWrap(nullptr, key);
    return ok;
}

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
    if (mode != kSerializeRead && mode != kSerializeWrite && mode != kSerializeDefaults) return 1;
    if (address == nullptr || keyPath == nullptr || valueName == nullptr || size <= 0) return 0;
    WCHAR path[kRegistryPathChars];
    WCHAR name[kRegistryPathChars];
    if (!CopyPath(path, keyPath) || !CopyPath(name, valueName)) return 0;
    HKEY root = GetUserRootKey();
    auto* item = static_cast<BYTE*>(address);

    if (IsNumericCode(widthCode)) {
        const LONG itemBytes = NumericWidth(widthCode);
        if (size < itemBytes) return 0;
        DWORD value = 0xFFFFFFFF;
        if (mode == kSerializeRead) {
            if (!ReadExactValue(path, name, &value, sizeof value)) return 0;
            std::memcpy(item, &value, itemBytes); // the low bytes, little-endian
            return 1;
        }
        value = ReadNumber(item, size, widthCode);
        return RegWriteValue(root, path, REG_DWORD, name, &value, sizeof value);
    }
    switch (widthCode) {
    case kWidthBytes:
        if (mode == kSerializeRead) return ReadExactValue(path, name, item, static_cast<DWORD>(size)) ? 1 : 0;
        return RegWriteValue(root, path, REG_BINARY, name, item, static_cast<DWORD>(size));
    case kWidthText: {
        LONG chars = size / static_cast<LONG>(sizeof(WCHAR));
        if (chars <= 0) return 0;
        if (mode == kSerializeRead)
            return RegReadValue(root, path, REG_SZ, name, item, chars * sizeof(WCHAR));
        // The text and its terminator, within the item: a text that fills
        // the item without a terminator is written without its last
        // character, so that it reads back into the same item.
        LONG length = 0;
        WCHAR unit = 0;
        while (length < chars && (std::memcpy(&unit, item + 2 * length, 2), unit != 0))
            ++length;
        if (length < chars)
            return RegWriteValue(root, path, REG_SZ, name, item, (length + 1) * sizeof(WCHAR));
        WCHAR text[kRegistryPathChars * 4];
        LONG keep = chars - 1;
        if (keep >= static_cast<LONG>(sizeof text / sizeof text[0])) keep = sizeof text / sizeof text[0] - 1;
        std::memcpy(text, item, keep * sizeof(WCHAR));
        text[keep] = 0;
        return RegWriteValue(root, path, REG_SZ, name, text, (keep + 1) * sizeof(WCHAR));
    }
    default:
        return 0;
    }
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

int SerializeBlockItem(WORD itemId, LPCWSTR keyPath, LPCWSTR valueName, LONG sectionIndex, LONG keyIndex,
                       BLOCK_SET* set, const BLOCK_DEF_PART* part, int mode) {
    const BLOCK_ITEM* row = FindRow(part, itemId);
    if (row == nullptr) return 0;
    void* address = nullptr;
    LONG size = 0;
    SHORT code = 0;
    if (DescribeBlockItem(row->blockId, itemId, sectionIndex, keyIndex, set, &address, &size, &code) == 0)
        return 0;
    return ReadWriteRegistryItem(keyPath, valueName, address, code, size, mode);
}

int SerializeBlock(BLOCK_SET* set, const BLOCK_DEF_PART* part, WORD blockId, LPCWSTR printerName, int mode) {
    if (set == nullptr || part == nullptr || part->first == nullptr || printerName == nullptr) return 0;
    if (mode != kSerializeRead && mode != kSerializeWrite && mode != kSerializeDefaults) return 0;
    const bool reading = mode == kSerializeRead;
    WCHAR path[kRegistryPathChars];
    WCHAR section[kRegistryPathChars];
    WCHAR value[kRegistryPathChars];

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
            LPCWSTR blockName = part->first[lv.blockRow].blockName;

            if (lv.level == 1) {
                // A key row only ever names a key: it is created, never
                // read or written as a value.
                if (IsKeyRow(row)) {
                    if (!reading && BuildPrinterKeyPath(path, printerName, blockName, nullptr) > 0)
                        CreateKey(path);
                } else if (BuildPrinterKeyPath(path, printerName, nullptr, nullptr) > 0) {
                    SerializeBlockItem(row.itemId, path, blockName, row.firstIndex, 0, set, part, mode);
                }
                continue;
            }
            if (lv.level == 2) {
                LONG last = RangeLast(row, row.firstIndex, 0, set, part);
                for (LONG j = row.firstIndex; j <= last; ++j) {
                    if (!ExpandName(row.sectionName, j, section, kRegistryPathChars)) continue;
                    if (IsKeyRow(row)) {
                        if (!reading && BuildPrinterKeyPath(path, printerName, blockName, section) > 0)
                            CreateKey(path);
                    } else if (BuildPrinterKeyPath(path, printerName, blockName, nullptr) > 0) {
                        SerializeBlockItem(row.itemId, path, section, j, 0, set, part, mode);
                    }
                }
                continue;
            }
            // Level 3: values under each expanded section key.
            const BLOCK_ITEM& sectionRow = part->first[lv.sectionRow];
            if (!IsKeyRow(sectionRow) || IsKeyRow(row)) continue;
            LONG lastSection = RangeLast(sectionRow, sectionRow.firstIndex, 0, set, part);
            for (LONG j = sectionRow.firstIndex; j <= lastSection; ++j) {
                if (!ExpandName(sectionRow.sectionName, j, section, kRegistryPathChars)) continue;
                if (BuildPrinterKeyPath(path, printerName, blockName, section) == 0) continue;
                LONG lastKey = RangeLast(row, j, row.firstIndex, set, part);
                for (LONG k = row.firstIndex; k <= lastKey; ++k) {
                    if (!ExpandName(row.keyName, k, value, kRegistryPathChars)) continue;
                    SerializeBlockItem(row.itemId, path, value, j, k, set, part, mode);
                }
            }
        }
    }
    return 1;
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
    static constexpr const WCHAR* kRecords[] = {u"Tempfile Count", u"Tempfile Name"};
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
        for (const WCHAR* r : kRecords)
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
    static constexpr const WCHAR* kKept[] = {u"QR_UIPROFILE", u"BookMode", u"TempPlistID"};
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
        for (const WCHAR* k : kKept) {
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
        if (SameName(name, u"Fax Cover Sheet")) {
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
