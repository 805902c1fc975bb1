// The apply of a document page's setting blocks as one change of the printer
// key. The blocks are written over the keys that hold them; only then does
// what the apply did not write go (the subkeys a purge of the printer key
// deletes: every one but "QR_UIPROFILE", "BookMode" and "TempPlistID", and of
// "Fax Cover Sheet" all but the temporary-file records). The registry then
// holds exactly what a purge followed by a write leaves, and at no moment
// lacks a block. When a write or a deletion fails, the printer key is put
// back as it was before the apply. Readers of the blocks and the apply take
// one lock, so that a print reads the blocks before the apply or after it.
#include <mutex>
#include <vector>

#include "settings/block_apply.h"
#include "settings/driver_services.h"
#include "settings/registry_access.h"
#include "settings/setting_blocks.h"
#include "settings/ui_context.h"

namespace {

thread_local BLOCK_WRITE_LOG* t_writeLog = nullptr;

// A name folded as the registry compares names (letters of ASCII).
std::u16string Folded(LPCWSTR text) {
    std::u16string folded;
    for (int i = 0; text[i] != 0; ++i)
        folded.push_back(text[i] >= u'A' && text[i] <= u'Z' ? WCHAR(text[i] - u'A' + u'a') : text[i]);
    return folded;
}

// Whether a key below the printer key is outside what an apply changes:
// `relative` is its folded path below the printer key.
bool IsLeftAlone(const std::u16string& relative) {
    for (const WCHAR* kept : kPurgeKeptSubkeys)
        if (relative == Folded(kept)) return true;
    for (const WCHAR* record : kTempFileRecordSubkeys)
        if (relative == Folded(kFaxCoverSubkey) + u"\\" + Folded(record)) return true;
    return false;
}

struct RegValueCopy {
    std::u16string name;
    DWORD type;
    std::vector<BYTE> data;
};

// A key's values and subkeys as they stand, subkeys by their path below the
// printer key.
struct RegKeyCopy {
    std::u16string relative;
    std::vector<RegValueCopy> values;
    std::vector<RegKeyCopy> keys;
};

// The names of a key's values or subkeys; false when they cannot be read.
bool EnumNames(HKEY key, bool values, std::vector<std::u16string>* names) {
    for (DWORD index = 0;; ++index) {
        WCHAR name[kRegistryPathChars];
        DWORD chars = kRegistryPathChars;
        const LSTATUS status =
            values ? RegEnumValueW(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr)
                   : RegEnumKeyExW(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) return true;
        if (status != ERROR_SUCCESS) return false;
        names->emplace_back(name);
    }
}

std::u16string Below(const std::u16string& relative, const std::u16string& name) {
    return relative.empty() ? name : relative + u"\\" + name;
}

// Copies the key at `path` (relative below the printer key) with what lies
// below it, leaving out what an apply leaves alone. At the printer key
// itself only subkeys count.
bool CopyKey(HKEY root, const std::u16string& base, const std::u16string& relative, RegKeyCopy* copy) {
    copy->relative = relative;
    HKEY key = nullptr;
    const std::u16string path = Below(base, relative);
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    std::vector<std::u16string> names, subkeys;
    bool ok = (relative.empty() || EnumNames(key, true, &names)) && EnumNames(key, false, &subkeys);
    for (size_t i = 0; ok && i < names.size(); ++i) {
        RegValueCopy value{names[i], 0, {}};
        DWORD bytes = 0;
        ok = RegQueryValueExW(key, names[i].c_str(), nullptr, &value.type, nullptr, &bytes) == ERROR_SUCCESS;
        value.data.resize(bytes);
        ok = ok && RegQueryValueExW(key, names[i].c_str(), nullptr, &value.type, value.data.data(), &bytes) ==
                       ERROR_SUCCESS;
        value.data.resize(bytes);
        copy->values.push_back(std::move(value));
    }
    RegCloseKey(key);
    for (size_t i = 0; ok && i < subkeys.size(); ++i) {
        const std::u16string below = Below(relative, subkeys[i]);
        if (IsLeftAlone(Folded(below.c_str()))) continue;
        copy->keys.emplace_back();
        ok = CopyKey(root, base, below, &copy->keys.back());
    }
    return ok;
}

// Writes the copied keys and values back (the printer key itself gets no
// values); false when a write failed.
bool WriteCopy(HKEY root, const std::u16string& base, const RegKeyCopy& copy) {
    HKEY key = nullptr;
    const std::u16string path = Below(base, copy.relative);
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    bool ok = true;
    for (const RegValueCopy& value : copy.values)
        ok = RegSetValueExW(key, value.name.c_str(), 0, value.type, value.data.data(),
                            static_cast<DWORD>(value.data.size())) == ERROR_SUCCESS &&
             ok;
    RegCloseKey(key);
    for (const RegKeyCopy& below : copy.keys)
        ok = WriteCopy(root, base, below) && ok;
    return ok;
}

// What a copy holds, as a write log holds it.
void LogCopy(const RegKeyCopy& copy, BLOCK_WRITE_LOG* log) {
    const std::u16string folded = Folded(copy.relative.c_str());
    if (!folded.empty()) log->keys.insert(folded);
    for (const RegValueCopy& value : copy.values)
        log->values.insert(folded + u"\n" + Folded(value.name.c_str()));
    for (const RegKeyCopy& below : copy.keys)
        LogCopy(below, log);
}

bool IsWanted(const BLOCK_WRITE_LOG& wanted, const std::u16string& folded) {
    auto at = wanted.keys.lower_bound(folded);
    return at != wanted.keys.end() &&
           (*at == folded || at->compare(0, folded.size() + 1, folded + u"\\") == 0);
}

// Deletes below the key `relative` every value and subkey that `wanted` does
// not name, leaving alone what an apply leaves alone; false when a deletion
// failed.
bool Prune(HKEY root, LPCWSTR printerName, const std::u16string& base, const std::u16string& relative,
           const BLOCK_WRITE_LOG& wanted) {
    HKEY key = nullptr;
    const std::u16string path = Below(base, relative);
    const LSTATUS opened = RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (opened == ERROR_FILE_NOT_FOUND) return true;
    if (opened != ERROR_SUCCESS) return false;
    std::vector<std::u16string> names, subkeys;
    bool ok = (relative.empty() || EnumNames(key, true, &names)) && EnumNames(key, false, &subkeys);
    const std::u16string folded = Folded(relative.c_str());
    for (const std::u16string& name : names)
        if (ok && wanted.values.count(folded + u"\n" + Folded(name.c_str())) == 0)
            ok = RegDeleteValueW(key, name.c_str()) == ERROR_SUCCESS;
    RegCloseKey(key);
    for (const std::u16string& name : subkeys) {
        if (!ok) break;
        const std::u16string below = Below(relative, name);
        const std::u16string foldedBelow = Folded(below.c_str());
        if (IsLeftAlone(foldedBelow)) continue;
        // The cover-sheet key also holds the temporary-file records: it is
        // emptied, never deleted whole.
        if (IsWanted(wanted, foldedBelow)) {
            ok = Prune(root, printerName, base, below, wanted);
        } else if (foldedBelow == Folded(kFaxCoverSubkey)) {
            ok = Prune(root, printerName, base, below, wanted);
            RegDeleteKeyW(root, Below(base, below).c_str()); // fails while records stay
        } else
            ok = DeletePrinterKeyTree(root, printerName, Below(base, below).c_str()) == 1;
    }
    return ok;
}

} // namespace

std::shared_mutex& SettingBlocksLock() {
    static std::shared_mutex lock;
    return lock;
}

void SetBlockWriteLog(BLOCK_WRITE_LOG* log) {
    t_writeLog = log;
}

BLOCK_WRITE_LOG* CurrentBlockWriteLog() {
    return t_writeLog;
}

void LogBlockWrite(LPCWSTR path, int baseLength, LPCWSTR valueName, bool written) {
    BLOCK_WRITE_LOG* log = t_writeLog;
    if (log == nullptr) return;
    if (!written) {
        ++log->failures;
        return;
    }
    const int length = lstrlenW(path);
    if (baseLength <= 0 || length < baseLength) return;
    const std::u16string relative = Folded(path + (length > baseLength ? baseLength + 1 : baseLength));
    // The key and every key above it below the printer key.
    for (size_t at = 0; at != std::u16string::npos && !relative.empty();) {
        at = relative.find(u'\\', at + 1);
        log->keys.insert(relative.substr(0, at));
    }
    if (valueName != nullptr) log->values.insert(relative + u"\n" + Folded(valueName));
}

int SaveSettingBlocksOnApply(UI_CONTEXT* context) {
    if (context == nullptr) return 0;
    LPCWSTR printerName = context->lpShortPrinterName;
    WCHAR printerKey[kRegistryPathChars];
    if (printerName == nullptr || printerName[0] == 0 ||
        BuildPrinterKeyPath(printerKey, printerName, nullptr, nullptr) == 0)
        return SaveContextBlocks(context);
    const std::u16string base = printerKey;
    HKEY root = GetUserRootKey();

    std::unique_lock<std::shared_mutex> guard(SettingBlocksLock());
    RegKeyCopy before;
    HKEY probe = nullptr;
    const bool existed = RegOpenKeyExW(root, printerKey, 0, KEY_READ, &probe) == ERROR_SUCCESS;
    if (existed) RegCloseKey(probe);
    const bool copied = !existed || CopyKey(root, base, u"", &before);

    BLOCK_WRITE_LOG written;
    SetBlockWriteLog(&written);
    const int result = SaveContextBlocks(context);
    SetBlockWriteLog(nullptr);
    if (written.failures == 0 && Prune(root, printerName, base, u"", written)) return result;

    // Back to the blocks as they were.
    if (copied) {
        BLOCK_WRITE_LOG old;
        LogCopy(before, &old);
        WriteCopy(root, base, before);
        Prune(root, printerName, base, u"", old);
    }
    return result;
}
