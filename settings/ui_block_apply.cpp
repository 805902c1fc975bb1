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
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "settings/block_apply.h"
#include "settings/driver_services.h"
#include "settings/registry_access.h"
#include "settings/setting_blocks.h"
#include "settings/drv_devmode.h"
#include "settings/ui_phone_list.h"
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
bool IsLeftAlone(const std::u16string& relative, const std::set<std::u16string>& kept, bool whole = false) {
    for (const WCHAR* name : kPurgeKeptSubkeys)
        if (relative == Folded(name) && (!whole || relative == Folded(kPurgeKeptSubkeys[0]))) return true;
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
// not name, leaving alone what an apply leaves alone (with `whole`, only the
// profile and the temporary-file records); false when a deletion failed.
bool Prune(HKEY root, LPCWSTR printerName, const std::u16string& base, const std::u16string& relative,
           const BLOCK_WRITE_LOG& wanted, const std::set<std::u16string>& kept, bool whole = false) {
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
        if (IsLeftAlone(foldedBelow, kept, whole)) continue;
        // The cover-sheet key also holds the temporary-file records: it is
        // emptied, never deleted whole.
        if (IsWanted(wanted, foldedBelow)) {
            ok = Prune(root, printerName, base, below, wanted, kept, whole);
        } else if (foldedBelow == Folded(kFaxCoverSubkey)) {
            ok = Prune(root, printerName, base, below, wanted, kept, whole);
            RegDeleteKeyW(root, RegistryPathBelow(base, below).c_str()); // fails while records stay
        } else
            ok = DeletePrinterKeyTree(root, printerName, RegistryPathBelow(base, below).c_str()) == 1;
    }
    return ok;
}

// The record of a store of the blocks with the sheet's result: the printer
// key as it stood before the store's first write (its blocks, the book
// mode and the ring of phone lists; not the profile), written whole as one
// value of the printer key before that write and removed after the result
// is stored. A program killed between them leaves it, and the next start
// puts the printer key back as it stood (FinishRecordedBlockStore): the
// blocks with the result they went with, never new blocks with the old
// result. Stores of earlier versions left no record.
constexpr WCHAR kStoreRecordValue[] = u"QR_BlocksStoring";
constexpr DWORD kStoreRecordMark = 0x31534251; // "QBS1"
// Keys of a copy deeper than this are no record this store wrote.
constexpr int kRecordDepth = 16;

// Whether a key below the printer key is the book mode's or the ring's
// (which the record holds beside the blocks).
bool IsModeOrRing(const std::u16string& relative, const void*) {
    const std::u16string folded = Folded(relative.c_str());
    for (const WCHAR* name : {kPurgeKeptSubkeys[1], kPurgeKeptSubkeys[2]}) {
        const std::u16string key = Folded(name);
        if (folded == key || folded.compare(0, key.size() + 1, key + u"\\") == 0) return true;
    }
    return false;
}

void PutDword(std::vector<BYTE>* out, DWORD value) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&value);
    out->insert(out->end(), bytes, bytes + sizeof value);
}

void PutBytes(std::vector<BYTE>* out, const void* data, size_t size) {
    PutDword(out, DWORD(size));
    const BYTE* bytes = static_cast<const BYTE*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

void PutCopy(std::vector<BYTE>* out, const REG_KEY_COPY& copy) {
    PutBytes(out, copy.relative.data(), copy.relative.size() * sizeof(WCHAR));
    PutDword(out, DWORD(copy.values.size()));
    for (const REG_VALUE_COPY& value : copy.values) {
        PutBytes(out, value.name.data(), value.name.size() * sizeof(WCHAR));
        PutDword(out, value.type);
        PutBytes(out, value.data.data(), value.data.size());
    }
    PutDword(out, DWORD(copy.keys.size()));
    for (const REG_KEY_COPY& below : copy.keys)
        PutCopy(out, below);
}

// A reader of a record that stops at its end: every read past it fails.
struct RecordReader {
    const std::vector<BYTE>& bytes;
    size_t at = 0;

    bool Dword(DWORD* value) {
        if (bytes.size() - at < sizeof *value) return false;
        std::memcpy(value, bytes.data() + at, sizeof *value);
        at += sizeof *value;
        return true;
    }
    bool Bytes(std::vector<BYTE>* data) {
        DWORD size = 0;
        if (!Dword(&size) || bytes.size() - at < size) return false;
        data->assign(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + size));
        at += size;
        return true;
    }
    bool Text(std::u16string* text) {
        std::vector<BYTE> data;
        if (!Bytes(&data) || data.size() % sizeof(WCHAR) != 0) return false;
        text->assign(data.size() / sizeof(WCHAR), u'\0');
        if (!data.empty()) std::memcpy(text->data(), data.data(), data.size());
        return text->find(u'\0') == std::u16string::npos;
    }
    bool Copy(REG_KEY_COPY* copy, int depth) {
        DWORD values = 0, keys = 0;
        if (depth > kRecordDepth || !Text(&copy->relative) || !Dword(&values)) return false;
        for (DWORD i = 0; i < values; ++i) {
            REG_VALUE_COPY value;
            if (!Text(&value.name) || !Dword(&value.type) || !Bytes(&value.data)) return false;
            copy->values.push_back(std::move(value));
        }
        if (!Dword(&keys)) return false;
        for (DWORD i = 0; i < keys; ++i) {
            copy->keys.emplace_back();
            if (!Copy(&copy->keys.back(), depth + 1)) return false;
        }
        return true;
    }
};

// The printer key as a record holds it: whether it existed, the keys of
// the blocks the store left alone, and the copy.
struct StoreRecord {
    bool existed = false;
    std::set<std::u16string> kept;
    REG_KEY_COPY copy;
};

std::vector<BYTE> RecordBytes(const StoreRecord& record) {
    std::vector<BYTE> out;
    PutDword(&out, kStoreRecordMark);
    PutDword(&out, record.existed ? 1 : 0);
    PutDword(&out, DWORD(record.kept.size()));
    for (const std::u16string& key : record.kept)
        PutBytes(&out, key.data(), key.size() * sizeof(WCHAR));
    PutCopy(&out, record.copy);
    return out;
}

bool ReadRecord(const std::vector<BYTE>& bytes, StoreRecord* record) {
    RecordReader reader{bytes};
    DWORD mark = 0, existed = 0, kept = 0;
    if (!reader.Dword(&mark) || mark != kStoreRecordMark || !reader.Dword(&existed) || existed > 1 ||
        !reader.Dword(&kept))
        return false;
    record->existed = existed == 1;
    for (DWORD i = 0; i < kept; ++i) {
        std::u16string key;
        if (!reader.Text(&key)) return false;
        record->kept.insert(key);
    }
    return reader.Copy(&record->copy, 0) && reader.at == bytes.size();
}

// Removes the record through the printer key; tried twice: a failed write
// is seldom failed again at once (one left is rolled back by the next start,
// which the person, not yet told, sees as the store not made).
void RemoveRecordThrough(HKEY key) {
    if (RegDeleteValueW(key, kStoreRecordValue) != ERROR_SUCCESS) RegDeleteValueW(key, kStoreRecordValue);
}

void RemoveRecord(HKEY root, const std::u16string& base) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, base.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    RemoveRecordThrough(key);
    RegCloseKey(key);
}

// Writes the record of the printer key as `before` holds its blocks, with
// its book mode and ring read now; false when they cannot be read or the
// record cannot be written. The printer key stays open in `opened` (null
// on failure), so that the record's removal needs no read.
bool WriteRecord(HKEY root, const std::u16string& base, bool existed, const std::set<std::u16string>& kept,
                 const REG_KEY_COPY& before, HKEY* opened) {
    *opened = nullptr;
    StoreRecord record{existed, kept, before};
    bool present = false;
    REG_KEY_COPY modeAndRing;
    if (existed && !CopyRegistryKey(root, base, false, IsModeOrRing, nullptr, &modeAndRing, &present))
        return false;
    for (REG_KEY_COPY& key : modeAndRing.keys)
        record.copy.keys.push_back(std::move(key));
    const std::vector<BYTE> bytes = RecordBytes(record);
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, base.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    if (RegSetValueExW(key, kStoreRecordValue, 0, REG_BINARY, bytes.data(), DWORD(bytes.size())) !=
        ERROR_SUCCESS) {
        RegCloseKey(key);
        return false;
    }
    *opened = key;
    return true;
}

// The record's value as it stands: ERROR_SUCCESS with its bytes and type.
LSTATUS ReadRecordValue(HKEY root, LPCWSTR printerKey, std::vector<BYTE>* bytes, DWORD* type) {
    HKEY key = nullptr;
    LSTATUS status = RegOpenKeyExW(root, printerKey, 0, KEY_READ, &key);
    if (status != ERROR_SUCCESS) return status;
    DWORD size = 0;
    status = RegQueryValueExW(key, kStoreRecordValue, nullptr, type, nullptr, &size);
    bytes->assign(size, 0);
    if (status == ERROR_SUCCESS && size > 0)
        status = RegQueryValueExW(key, kStoreRecordValue, nullptr, type, bytes->data(), &size);
    RegCloseKey(key);
    bytes->resize(size);
    return status;
}

// The ids of phone lists the ring's copy names: its slots' values and its
// records of lists being written (every number but "idx").
std::vector<DWORD> RingIds(const REG_KEY_COPY& ring) {
    std::vector<DWORD> ids;
    for (const REG_VALUE_COPY& value : ring.values) {
        DWORD id = 0;
        if (value.type != REG_DWORD || value.data.size() != sizeof id || Folded(value.name.c_str()) == u"idx")
            continue;
        std::memcpy(&id, value.data.data(), sizeof id);
        ids.push_back(id);
    }
    return ids;
}

const REG_KEY_COPY* RingOf(const REG_KEY_COPY& copy) {
    for (const REG_KEY_COPY& key : copy.keys)
        if (Folded(key.relative.c_str()) == Folded(kPurgeKeptSubkeys[2])) return &key;
    return nullptr;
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
                           int (*write)(void*), int (*seal)(void*), void* data, bool recorded) {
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

    // A store with a result is recorded whole first; a record that cannot
    // be written fails the store before anything changed. The person's
    // lock of the state all programs share is held until the record goes,
    // so that another program's start never takes a store under way for one
    // a kill cut short (a killed holder leaves the lock to the next).
    std::optional<UserStateLock> session;
    if (recorded) session.emplace();
    HKEY recordKey = nullptr;
    if (recorded && (!session->held() || !WriteRecord(root, base, existed, kept, before, &recordKey)))
        return 0;
    // The lists the ring lets go meanwhile stay while the record does.
    std::vector<DWORD> released;
    if (recorded) HoldReleasedPhoneLists(&released);

    BLOCK_WRITE_LOG written;
    BLOCK_WRITE_LOG* outer = CurrentBlockWriteLog();
    SetBlockWriteLog(&written);
    const int result = write(data);
    SetBlockWriteLog(outer);
    const bool stored = result == 1 && written.failures == 0 &&
                        (!removeUnwritten || Prune(root, printerName, base, u"", written, kept)) &&
                        (seal == nullptr || seal(data) == 1);
    if (!stored) {
        // Back to the blocks as they were.
        BLOCK_WRITE_LOG old;
        LogCopy(before, &old);
        if (existed) WriteCopy(root, base, before);
        Prune(root, printerName, base, u"", old, kept);
    }
    if (recorded) {
        HoldReleasedPhoneLists(nullptr);
        RemoveRecordThrough(recordKey);
        RegCloseKey(recordKey);
        ReleaseHeldPhoneLists(printerName, released);
    }
    if (!stored && !existed) RegDeleteKeyW(root, printerKey); // fails while kept subkeys stay
    return stored ? 1 : 0;
}

void FinishRecordedBlockStore(HANDLE printer, LPCWSTR printerName) {
    WCHAR printerKey[kRegistryPathChars];
    if (printer == nullptr || printerName == nullptr ||
        BuildPrinterKeyPath(printerKey, printerName, nullptr, nullptr) == 0)
        return;
    const std::u16string base = printerKey;
    HKEY root = GetUserRootKey();
    // No record (the store ended, or an earlier version stored), or one
    // that cannot be read now: a later start sees to it. One seen is read
    // again under the locks a store holds until its record goes: a store of
    // another program under way ends first.
    std::vector<BYTE> bytes;
    DWORD type = 0;
    if (ReadRecordValue(root, printerKey, &bytes, &type) != ERROR_SUCCESS) return;
    std::unique_lock<std::shared_mutex> guard(SettingBlocksLock());
    UserStateLock session;
    if (!session.held() || ReadRecordValue(root, printerKey, &bytes, &type) != ERROR_SUCCESS) return;
    StoreRecord record;
    if (type != REG_BINARY || !ReadRecord(bytes, &record)) {
        // Not a record a store wrote whole: it is no change.
        RemoveRecord(root, base);
        return;
    }
    // The lists the ring as it stands names beyond the ring put back go
    // first: a roll-back cut short is made again from the same record.
    REG_KEY_COPY ring;
    bool present = false;
    if (!CopyRegistryKey(root, RegistryPathBelow(base, kPurgeKeptSubkeys[2]), true, nullptr, nullptr, &ring,
                         &present))
        return;
    const REG_KEY_COPY* oldRing = RingOf(record.copy);
    DeleteListsOutsideRing(printer, printerName, RingIds(ring),
                           oldRing != nullptr ? RingIds(*oldRing) : std::vector<DWORD>{});
    BLOCK_WRITE_LOG old;
    LogCopy(record.copy, &old);
    const bool written = !record.existed || WriteCopy(root, base, record.copy);
    // Put back whole, or the record stays for the next start.
    if (!written || !Prune(root, printerName, base, u"", old, record.kept, true)) return;
    RemoveRecord(root, base);
    if (!record.existed) RegDeleteKeyW(root, printerKey); // fails while the profile stays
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
                                  seal != nullptr ? SealOf : nullptr, &save, seal != nullptr);
}
