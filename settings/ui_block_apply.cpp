// The apply of a document page's setting blocks as one change of the printer
// key. The blocks are written over the keys that hold them; only then does
// what the apply did not write go (the subkeys a purge of the printer key
// deletes: every one but "QR_UIPROFILE", "BookMode" and "TempPlistID", and of
// "Fax Cover Sheet" all but the temporary-file records). The registry then
// holds exactly what a purge followed by a write leaves, and at no moment
// lacks a block. When a write or a deletion fails, the printer key is put
// back as it was before the apply, and the apply answers 0. A block the
// context could not allocate was never read: its keys stay as they are. The
// rewrite of the block defaults on a driver-version change goes the same
// way (WriteBlocksAsOneChange). Readers of the blocks and the writers take
// one lock, so that a print reads the blocks before a change or after it.
#include <mutex>
#include <vector>

#include "settings/block_apply.h"
#include "settings/driver_services.h"
#include "settings/registry_access.h"
#include "settings/setting_blocks.h"
#include "settings/ui_context.h"
#include "settings/ui_registry_key_copy.h"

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
// `relative` is its folded path below the printer key; `kept` names the
// keys of blocks the change does not write (folded paths).
bool IsLeftAlone(const std::u16string& relative, const std::set<std::u16string>& kept) {
    for (const WCHAR* name : kPurgeKeptSubkeys)
        if (relative == Folded(name)) return true;
    for (const WCHAR* record : kTempFileRecordSubkeys)
        if (relative == Folded(kFaxCoverSubkey) + u"\\" + Folded(record)) return true;
    return kept.count(relative) != 0;
}

// The filter of a copy of the printer key: what an apply leaves alone is
// not copied.
bool IsCopied(const std::u16string& relative, const void* kept) {
    return !IsLeftAlone(Folded(relative.c_str()), *static_cast<const std::set<std::u16string>*>(kept));
}

// Writes the copied keys and values back (the printer key itself gets no
// values); false when a write failed.
bool WriteCopy(HKEY root, const std::u16string& base, const REG_KEY_COPY& copy) {
    bool ok = false;
    HKEY key = WriteCopiedValues(root, base, copy, &ok);
    if (key == nullptr) return false;
    RegCloseKey(key);
    for (const REG_KEY_COPY& below : copy.keys)
        ok = WriteCopy(root, base, below) && ok;
    return ok;
}

// What a copy holds, as a write log holds it.
void LogCopy(const REG_KEY_COPY& copy, BLOCK_WRITE_LOG* log) {
    const std::u16string folded = Folded(copy.relative.c_str());
    if (!folded.empty()) log->keys.insert(folded);
    for (const REG_VALUE_COPY& value : copy.values)
        log->values.insert(folded + u"\n" + Folded(value.name.c_str()));
    for (const REG_KEY_COPY& below : copy.keys)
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
           const BLOCK_WRITE_LOG& wanted, const std::set<std::u16string>& kept) {
    HKEY key = nullptr;
    const std::u16string path = RegistryPathBelow(base, relative);
    const LSTATUS opened = RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (opened == ERROR_FILE_NOT_FOUND) return true;
    if (opened != ERROR_SUCCESS) return false;
    std::vector<std::u16string> names, subkeys;
    bool ok =
        (relative.empty() || EnumRegistryNames(key, true, &names)) && EnumRegistryNames(key, false, &subkeys);
    const std::u16string folded = Folded(relative.c_str());
    for (const std::u16string& name : names)
        if (ok && wanted.values.count(folded + u"\n" + Folded(name.c_str())) == 0)
            ok = RegDeleteValueW(key, name.c_str()) == ERROR_SUCCESS;
    RegCloseKey(key);
    for (const std::u16string& name : subkeys) {
        if (!ok) break;
        const std::u16string below = RegistryPathBelow(relative, name);
        const std::u16string foldedBelow = Folded(below.c_str());
        if (IsLeftAlone(foldedBelow, kept)) continue;
        // The cover-sheet key also holds the temporary-file records: it is
        // emptied, never deleted whole.
        if (IsWanted(wanted, foldedBelow)) {
            ok = Prune(root, printerName, base, below, wanted, kept);
        } else if (foldedBelow == Folded(kFaxCoverSubkey)) {
            ok = Prune(root, printerName, base, below, wanted, kept);
            RegDeleteKeyW(root, RegistryPathBelow(base, below).c_str()); // fails while records stay
        } else
            ok = DeletePrinterKeyTree(root, printerName, RegistryPathBelow(base, below).c_str()) == 1;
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

int WriteBlocksAsOneChange(LPCWSTR printerName, bool removeUnwritten, const std::set<std::u16string>& kept,
                           int (*write)(void*), int (*seal)(void*), void* data) {
    WCHAR printerKey[kRegistryPathChars];
    if (printerName == nullptr || printerName[0] == 0 ||
        BuildPrinterKeyPath(printerKey, printerName, nullptr, nullptr) == 0)
        return 0;
    const std::u16string base = printerKey;
    HKEY root = GetUserRootKey();

    // What stands now, to be put back: a key that cannot be read whole is
    // not changed at all.
    REG_KEY_COPY before;
    HKEY probe = nullptr;
    const bool existed = RegOpenKeyExW(root, printerKey, 0, KEY_READ, &probe) == ERROR_SUCCESS;
    if (existed) RegCloseKey(probe);
    bool present = false;
    if (existed && !(CopyRegistryKey(root, base, false, IsCopied, &kept, &before, &present) && present))
        return 0;

    BLOCK_WRITE_LOG written;
    BLOCK_WRITE_LOG* outer = CurrentBlockWriteLog();
    SetBlockWriteLog(&written);
    const int result = write(data);
    SetBlockWriteLog(outer);
    if (result == 1 && written.failures == 0 &&
        (!removeUnwritten || Prune(root, printerName, base, u"", written, kept)) &&
        (seal == nullptr || seal(data) == 1))
        return 1;

    // Back to the blocks as they were.
    BLOCK_WRITE_LOG old;
    LogCopy(before, &old);
    if (existed) WriteCopy(root, base, before);
    Prune(root, printerName, base, u"", old, kept);
    if (!existed) RegDeleteKeyW(root, printerKey); // fails while kept subkeys stay
    return 0;
}

namespace {

// The registry keys (folded, below the printer key) of the enabled blocks
// that a context lacks: their memory could not be had, so they were never
// read and are neither written nor removed.
std::set<std::u16string> KeysOfMissingBlocks(const UI_CONTEXT* context) {
    const BLOCK_SET* set = context->pBlockSet;
    const void* held[] = {set->interSheet, set->form, set->waterMark, set->fontSub, set->faxCover};
    std::set<std::u16string> missing;
    for (int slot = 0; slot < int(sizeof held / sizeof held[0]); ++slot) {
        if (held[slot] != nullptr) continue;
        const auto& part = context->BlockDefs.blocks[slot];
        for (LONG i = 0; part.first != nullptr && i < part.count; ++i)
            if (part.first[i].blockName[0] != 0) missing.insert(Folded(part.first[i].blockName));
    }
    return missing;
}

// A context's blocks and what must be stored with them.
struct ContextSave {
    UI_CONTEXT* context;
    int (*seal)(UI_CONTEXT*);
};

int SaveBlocksOf(void* save) {
    return SaveContextBlocks(static_cast<ContextSave*>(save)->context);
}

int SealOf(void* save) {
    auto* s = static_cast<ContextSave*>(save);
    return s->seal(s->context);
}

} // namespace

int SaveSettingBlocksOnApply(UI_CONTEXT* context) {
    return SaveSettingBlocksOnApply(context, nullptr);
}

int SaveSettingBlocksOnApply(UI_CONTEXT* context, int (*seal)(UI_CONTEXT*)) {
    if (context == nullptr) return 0;
    LPCWSTR printerName = context->lpShortPrinterName;
    WCHAR printerKey[kRegistryPathChars];
    if (printerName == nullptr || printerName[0] == 0 ||
        BuildPrinterKeyPath(printerKey, printerName, nullptr, nullptr) == 0)
        return SaveContextBlocks(context);
    // Without blocks there is nothing to write, and nothing stored goes; nor
    // when they were not read whole: what stands in memory for the stored
    // blocks are defaults, not what the person stored.
    if (context->pBlockSet == nullptr || (context->lStoreUnread & kUnreadBlocks) != 0) return 0;
    std::unique_lock<std::shared_mutex> guard(SettingBlocksLock());
    ContextSave save{context, seal};
    return WriteBlocksAsOneChange(printerName, true, KeysOfMissingBlocks(context), SaveBlocksOf,
                                  seal != nullptr ? SealOf : nullptr, &save);
}
