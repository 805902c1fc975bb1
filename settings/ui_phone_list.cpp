// The phone-list temporary file of the fax recipients, and the ring of the
// last ten phone-list ids under the printer key.
#include "settings/ui_phone_list.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "settings/driver_services.h"
#include "settings/phonebook_block.h"
#include "settings/drv_devmode.h"
#include "settings/registry_access.h"
#include "settings/ui_context.h"
#include "settings/ui_context_lifecycle.h"

// The file holds exactly one PHONEBOOK_BLOCK: a 32-bit count and 100 rows of
// four 44-byte ANSI texts, the ECM, overseas and V.34 flag bytes and a spare.
static_assert(sizeof(PHONEBOOK_BLOCK) == kPhoneListFileBytes);
static_assert(offsetof(PHONEBOOK_BLOCK, entries) == 4);
static_assert(sizeof(PHONEBOOK_ENTRY) == 180);
static_assert(offsetof(PHONEBOOK_ENTRY, name) == 0 && offsetof(PHONEBOOK_ENTRY, faxNumber) == 44 &&
              offsetof(PHONEBOOK_ENTRY, company) == 88 && offsetof(PHONEBOOK_ENTRY, department) == 132 &&
              offsetof(PHONEBOOK_ENTRY, ecm) == 176 && offsetof(PHONEBOOK_ENTRY, overseas) == 177 &&
              offsetof(PHONEBOOK_ENTRY, v34) == 178 && offsetof(PHONEBOOK_ENTRY, spare) == 179);
static_assert(sizeof(PHONEBOOK_BLOCK::entries) / sizeof(PHONEBOOK_ENTRY) == kRecipientCapacity);

namespace {

constexpr int kAnsiTextBytes = sizeof(PHONEBOOK_ENTRY::name); // 44
constexpr int kWideTextChars = kRecipientTextChars - 1;       // 44, the 45th is the terminator
static_assert(kAnsiTextBytes == kWideTextChars);

constexpr WORD Low16(DWORD id) {
    return static_cast<WORD>(id & 0xFFFF);
}

// An ANSI text of at most 44 bytes (terminated or not) into a recipient
// text of 45 characters, always terminated.
void AnsiToRecipientText(const CHAR* ansi, WCHAR* text) {
    int bytes = 0;
    while (bytes < kAnsiTextBytes && ansi[bytes] != 0)
        ++bytes;
    int chars = bytes > 0 ? MultiByteToWideChar(CP_ACP, 0, ansi, bytes, text, kWideTextChars) : 0;
    if (chars < 0) chars = 0;
    text[chars] = 0;
}

// A recipient text (at most 44 characters) into 44 ANSI bytes: as many
// whole characters as fit, never half of a double-byte one.
void RecipientTextToAnsi(const WCHAR* text, CHAR* ansi) {
    int chars = 0;
    while (chars < kWideTextChars && text[chars] != 0)
        ++chars;
    while (chars > 0) {
        int needed = WideCharToMultiByte(CP_ACP, 0, text, chars, nullptr, 0, nullptr, nullptr);
        if (needed > 0 && needed <= kAnsiTextBytes) {
            WideCharToMultiByte(CP_ACP, 0, text, chars, ansi, kAnsiTextBytes, nullptr, nullptr);
            return;
        }
        --chars;
    }
}

void DeletePhoneListFile(DWORD id) {
    WCHAR name[MAX_PATH] = {};
    if (BuildPhoneListFileName(id, name) != 0) DeleteFileW(name);
}

void ClearRecipients(UI_CONTEXT* context) {
    context->nRecipients = 0;
    context->nRecipientsLoaded = 0;
}

// A value of the ring into `value`: 1 read; 0 the value or its key is
// missing (or the value is too long for a number), value 0; -1 it could not
// be read, value 0. A read that failed is no missing value: whoever asks
// keeps what it would let go for a 0.
int ReadRingValue(LPCWSTR path, LPCWSTR valueName, DWORD* value) {
    *value = 0;
    HKEY key = nullptr;
    LSTATUS status = RegOpenKeyExW(GetUserRootKey(), path, 0, KEY_READ, &key);
    if (status == ERROR_FILE_NOT_FOUND) return 0;
    if (status != ERROR_SUCCESS) return -1;
    DWORD type = 0, data = 0, size = sizeof data;
    status = RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
    RegCloseKey(key);
    if (status == ERROR_SUCCESS) {
        *value = data;
        return 1;
    }
    return status == ERROR_FILE_NOT_FOUND || status == ERROR_MORE_DATA ? 0 : -1;
}

void SlotName(DWORD slot, WCHAR (&name)[12]) {
    wsprintfW(name, u"%d", static_cast<int>(slot));
}

// Whether a stored DEVMODE is one of this driver's layout naming the list.
bool NamesPhoneList(const DEVMODEW* dm, DWORD id) {
    if (dm == nullptr || dm->dmSize != DRV_PUBLIC_SIZE || dm->dmDriverExtra != DRV_DRIVER_EXTRA) return false;
    const DWORD named = reinterpret_cast<const DRV_DEVMODE*>(dm)->PhoneListId;
    return Low16(named) != 0 && Low16(named) == Low16(id);
}

// The answer of PRINTER_INFO level 8 or 9: 1 its DEVMODE names the list, 0
// not (or no DEVMODE), -1 it could not be read.
int StoredDefaultNames(const SPOOLER_FUNCTIONS& spooler, HANDLE printer, DWORD level, DWORD id) {
    DWORD needed = 0;
    // A printer the spooler does not know has no defaults; a default the
    // spooler cannot answer for may name the list.
    if (spooler.pfnGetPrinterW(printer, level, nullptr, 0, &needed)) return 0;
    const DWORD error = GetLastError();
    if (error == ERROR_INVALID_HANDLE || error == ERROR_INVALID_PRINTER_NAME) return 0;
    if (error != ERROR_INSUFFICIENT_BUFFER) return -1;
    if (needed < sizeof(PRINTER_INFO_8W)) return -1;
    auto* info = static_cast<BYTE*>(AllocLockedBlock(needed));
    int named = -1;
    if (info != nullptr && spooler.pfnGetPrinterW(printer, level, info, needed, &needed))
        named = NamesPhoneList(reinterpret_cast<const PRINTER_INFO_8W*>(info)->pDevMode, id) ? 1 : 0;
    FreeLockedBlock(info);
    return named;
}

// Whether the ring of the printer records the id in one of its slots: 1 it
// does, 0 not, -1 a slot that cannot be read may record it.
int RingRecordsId(LPCWSTR printerName, DWORD id) {
    WCHAR path[kRegistryPathChars] = {};
    if (printerName == nullptr || BuildPrinterKeyPath(path, printerName, PHONE_LIST_RING_KEY, nullptr) == 0)
        return 0;
    int answer = 0;
    for (DWORD s = 1; s <= kPhoneListRingSize; ++s) {
        WCHAR name[12];
        SlotName(s, name);
        DWORD recorded = 0;
        if (ReadRingValue(path, name, &recorded) < 0)
            answer = -1;
        else if (Low16(recorded) == Low16(id))
            return 1;
    }
    return answer;
}

// The same, a slot that cannot be read counting as recording it.
bool RingRecords(LPCWSTR printerName, DWORD id) {
    return RingRecordsId(printerName, id) != 0;
}

// A list being written is recorded in the ring's key before its file exists:
// the value "Writing XXXX" (the number in hexadecimal) = the number. A
// program killed before the list is in place leaves the record, and the
// next save or document of the printer deletes the file it names
// (DeleteUnfinishedPhoneLists).
void UnfinishedValueName(UINT number, WCHAR (&name)[24]) {
    wsprintfW(name, u"Writing %04X", number & 0xFFFF);
}

HKEY OpenRingKey(LPCWSTR printerName, bool create) {
    WCHAR path[kRegistryPathChars] = {};
    if (printerName == nullptr || BuildPrinterKeyPath(path, printerName, PHONE_LIST_RING_KEY, nullptr) == 0)
        return nullptr;
    HKEY key = nullptr;
    const LSTATUS status = create ? RegCreateKeyExW(GetUserRootKey(), path, 0, nullptr, 0, KEY_ALL_ACCESS,
                                                    nullptr, &key, nullptr)
                                  : RegOpenKeyExW(GetUserRootKey(), path, 0, KEY_ALL_ACCESS, &key);
    return status == ERROR_SUCCESS ? key : nullptr;
}

// Records the number as a list being written; false when it cannot be.
bool RecordUnfinished(LPCWSTR printerName, UINT number) {
    HKEY key = OpenRingKey(printerName, true);
    if (key == nullptr) return false;
    WCHAR name[24];
    UnfinishedValueName(number, name);
    const DWORD value = number;
    const bool written = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                        sizeof value) == ERROR_SUCCESS;
    RegCloseKey(key);
    return written;
}

void ForgetUnfinished(LPCWSTR printerName, UINT number) {
    // Opened as it was made (RecordUnfinished): a record that stayed for a
    // failing read would be a change of a save that did not happen.
    HKEY key = OpenRingKey(printerName, true);
    if (key == nullptr) return;
    WCHAR name[24];
    UnfinishedValueName(number, name);
    RegDeleteValueW(key, name);
    // A ring key that held nothing but the record (no list saved yet) goes
    // with it: the ring is as it was.
    WCHAR first[64] = {};
    DWORD chars = 64;
    const bool empty =
        RegEnumValueW(key, 0, first, &chars, nullptr, nullptr, nullptr, nullptr) == ERROR_NO_MORE_ITEMS;
    RegCloseKey(key);
    WCHAR path[kRegistryPathChars] = {};
    if (empty && BuildPrinterKeyPath(path, printerName, PHONE_LIST_RING_KEY, nullptr) != 0)
        RegDeleteKeyW(GetUserRootKey(), path);
}

bool IsRecordedUnfinished(LPCWSTR printerName, UINT number) {
    HKEY key = OpenRingKey(printerName, false);
    if (key == nullptr) return false;
    WCHAR name[24];
    UnfinishedValueName(number, name);
    // A record that cannot be read may be there.
    const bool found =
        RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) != ERROR_FILE_NOT_FOUND;
    RegCloseKey(key);
    return found;
}

// A new list: its number recorded as being written, then its file made in
// the temporary directory (held open, reading shared, by `*file` until the
// caller has put it in place) and the block written whole into it. 0 when
// the file cannot be made or written (nothing of it stays then, nor its
// record), else the new file's number with its name in `name`. A record that
// cannot be written does not stop the list: it only keeps a killed save from
// leaving the file.
UINT WriteNewListFile(LPCWSTR printerName, LPCWSTR directory, const PHONEBOOK_BLOCK& block,
                      WCHAR (&name)[MAX_PATH], HANDLE* file) {
    *file = INVALID_HANDLE_VALUE;
    for (DWORD tries = 0; tries < 0x10000; ++tries) {
        const UINT number = NextTempFileNumber();
        // A number only names the file: GetTempFileNameW makes none for it.
        if (GetTempFileNameW(directory, PHONE_LIST_PREFIX, number, name) == 0) return 0;
        if (GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES || IsRecordedUnfinished(printerName, number))
            continue;
        RecordUnfinished(printerName, number);
        // Deleting is shared: the writer itself moves the file into place.
        HANDLE made = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (made == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            ForgetUnfinished(printerName, number);
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            return 0;
        }
        DWORD written = 0;
        if (!WriteFile(made, &block, sizeof block, &written, nullptr)) written = 0;
        if (written == sizeof block) {
            *file = made;
            return number;
        }
        CloseHandle(made);
        DeleteFileW(name);
        ForgetUnfinished(printerName, number);
        return 0;
    }
    return 0;
}

// Whether two printer names lead to the same printer key.
bool SamePrinterKey(LPCWSTR first, LPCWSTR second) {
    if (first == nullptr || second == nullptr) return false;
    WCHAR a[kRegistryPathChars] = {}, b[kRegistryPathChars] = {};
    return BuildPrinterKeyPath(a, first, nullptr, nullptr) != 0 &&
           BuildPrinterKeyPath(b, second, nullptr, nullptr) != 0 && lstrcmpiW(a, b) == 0;
}

// The answer of both stored defaults of an open printer: 1 one names the
// list, 0 neither, -1 one could not be read.
int PrinterDefaultsName(const SPOOLER_FUNCTIONS& spooler, HANDLE printer, DWORD id) {
    int named = 0;
    for (DWORD level = 8; level <= 9 && named == 0; ++level)
        named = StoredDefaultNames(spooler, printer, level, id);
    return named;
}

// What the printers of the machine (EnumPrintersW, level 4) other than
// `except` (null: none) hold of a list: `defaults` asks their stored
// defaults, `rings` the rings their sheets keep. 1 one of them names it, 0
// none, -1 the printers could not be listed or a default could not be read.
int PrintersName(const SPOOLER_FUNCTIONS& spooler, DWORD id, LPCWSTR except, bool defaults, bool rings) {
    if (spooler.pfnEnumPrintersW == nullptr) return -1;
    DWORD needed = 0, count = 0;
    if (!spooler.pfnEnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0,
                                  &needed, &count)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return -1;
    } else if (needed == 0) {
        return 0; // no printer
    }
    auto* printers = needed > 0 ? static_cast<BYTE*>(AllocLockedBlock(needed)) : nullptr;
    if (printers == nullptr || !spooler.pfnEnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS,
                                                         nullptr, 4, printers, needed, &needed, &count)) {
        FreeLockedBlock(printers);
        return -1;
    }
    int named = 0;
    const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(printers);
    for (DWORD i = 0; i < count && named != 1; ++i) {
        LPCWSTR name = info[i].pPrinterName;
        if (name == nullptr || SamePrinterKey(name, except)) continue;
        if (rings) {
            const int recorded = RingRecordsId(name, id);
            if (recorded > 0) {
                named = 1;
                break;
            }
            if (recorded < 0) named = -1;
        }
        if (!defaults || spooler.pfnOpenPrinterW == nullptr) continue;
        HANDLE printer = nullptr;
        // A printer that cannot be opened (removed meanwhile) has no defaults.
        if (!spooler.pfnOpenPrinterW(name, &printer, nullptr)) continue;
        const int answer = PrinterDefaultsName(spooler, printer, id);
        if (answer != 0) named = answer;
        if (spooler.pfnClosePrinter != nullptr) spooler.pfnClosePrinter(printer);
    }
    FreeLockedBlock(printers);
    return named;
}

// Whether a printer other than `except` keeps the list: its stored default
// names it (`defaults`) or its ring records it (`rings`); a printer of the
// machine that cannot be asked counts as keeping it. `printer`, when the
// printers cannot be listed, is asked for its defaults alone.
// 1 kept, 0 not, -1 a printer could not be asked.
int PrintersKeep(HANDLE printer, DWORD id, LPCWSTR except, bool defaults, bool rings) {
    if (Low16(id) == 0) return 0;
    SPOOLER_FUNCTIONS spooler;
    if (!LoadSpoolerFunctions(&spooler)) return -1;
    int named = PrintersName(spooler, id, except, defaults, rings);
    if (named == -1 && spooler.pfnEnumPrintersW == nullptr && printer != nullptr && defaults &&
        spooler.pfnGetPrinterW != nullptr)
        named = PrinterDefaultsName(spooler, printer, id);
    FreeSpoolerFunctions(&spooler);
    return named;
}

bool KeptByPrinters(HANDLE printer, DWORD id, LPCWSTR except, bool defaults, bool rings) {
    return PrintersKeep(printer, id, except, defaults, rings) != 0;
}

} // namespace

UINT BuildPhoneListFileName(DWORD id, LPWSTR name) {
    if (name == nullptr) return 0;
    name[0] = 0;
    // GetTempFileNameW reads only the low 16 bits and, for 0, makes a new
    // file; such an id names no file of ours.
    if (Low16(id) == 0) return 0;
    WCHAR directory[MAX_PATH] = {};
    DWORD length = GetTempPathW(MAX_PATH, directory);
    if (length == 0 || length >= MAX_PATH) return 0;
    return GetTempFileNameW(directory, PHONE_LIST_PREFIX, id, name);
}

void LoadRecipientTempFile(OPTION_LIB lib, UI_CONTEXT* context, DRV_DEVMODE* devmode) {
    if (context == nullptr || devmode == nullptr || devmode->PhoneListId == 0) return;
    // A list that cannot be read is no empty list: the context is marked
    // (kUnreadRecipients), and the DEVMODE keeps naming it.
    auto unread = [&](DWORD error) {
        ClearRecipients(context);
        context->lStoreUnread |= kUnreadRecipients;
        if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY)
            context->lStoreUnread |= kUnreadRecipientsMemory;
        SetLastError(error);
    };
    auto* block = static_cast<PHONEBOOK_BLOCK*>(AllocLockedBlock(sizeof(PHONEBOOK_BLOCK)));
    if (block == nullptr) {
        unread(ERROR_NOT_ENOUGH_MEMORY);
        return;
    }

    WCHAR name[MAX_PATH] = {};
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD error = ERROR_FILE_NOT_FOUND; // an id that names no file
    if (BuildPhoneListFileName(devmode->PhoneListId, name) != 0) {
        file = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        error = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    } else if (Low16(devmode->PhoneListId) != 0) {
        error = ERROR_BAD_PATHNAME; // no temporary folder to look in
    }
    if (file == INVALID_HANDLE_VALUE) {
        FreeLockedBlock(block);
        // Only a list that is not there is gone; one held by another program
        // or out of reach is still the DEVMODE's.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            unread(error);
            return;
        }
        ClearRecipients(context);
        devmode->wRecipientCount = 0;
        devmode->PhoneListId = 0;
        return;
    }
    DWORD bytesRead = 0;
    const bool read = ReadFile(file, block, sizeof(PHONEBOOK_BLOCK), &bytesRead, nullptr) != 0;
    const DWORD readError = read ? ERROR_SUCCESS : GetLastError();
    CloseHandle(file);
    if (!read) {
        FreeLockedBlock(block);
        unread(readError);
        return;
    }

    // The count is believed only as far as the file holds whole rows.
    LONG count = bytesRead >= sizeof(LONG) ? block->count : 0;
    LONG rowsRead =
        bytesRead >= offsetof(PHONEBOOK_BLOCK, entries)
            ? static_cast<LONG>((bytesRead - offsetof(PHONEBOOK_BLOCK, entries)) / sizeof(PHONEBOOK_ENTRY))
            : 0;
    if (count < 0) count = 0;
    if (count > kRecipientCapacity) count = kRecipientCapacity;
    if (count > rowsRead) count = rowsRead;

    context->nRecipients = count;
    context->nRecipientsLoaded = count;
    for (LONG r = 0; r < count; ++r) {
        const PHONEBOOK_ENTRY& entry = block->entries[r];
        AnsiToRecipientText(entry.name, context->szRecipientName[r]);
        AnsiToRecipientText(entry.faxNumber, context->szRecipientFaxNumber[r]);
        AnsiToRecipientText(entry.company, context->szRecipientCompany[r]);
        AnsiToRecipientText(entry.department, context->szRecipientDepartment[r]);
        FillCheckValue(lib, kRecipientEcmList, &context->RecipientEcm[r], entry.ecm);
        FillCheckValue(lib, kRecipientOverseasList, &context->RecipientOverseas[r], entry.overseas);
        FillCheckValue(lib, kRecipientV34List, &context->RecipientV34[r], entry.v34);
    }
    FreeLockedBlock(block);
}

BOOL IsStoredDefaultPhoneList(HANDLE printer, DWORD id) {
    return KeptByPrinters(printer, id, nullptr, true, false) ? 1 : 0;
}

BOOL IsKeptPhoneList(HANDLE printer, LPCWSTR printerName, DWORD id) {
    if (Low16(id) == 0) return 0;
    return RingRecords(printerName, id) || KeptByPrinters(printer, id, nullptr, true, true) ? 1 : 0;
}

void DeletePrinterPhoneLists(HANDLE printer, LPCWSTR printerName) {
    // A list that another printer keeps (its stored default names it, or
    // its ring records it) stays for that printer.
    auto release = [&](DWORD id) {
        if (Low16(id) != 0 && !KeptByPrinters(nullptr, id, printerName, true, true)) DeletePhoneListFile(id);
    };
    UserStateLock lock;
    WCHAR path[kRegistryPathChars] = {};
    if (printerName != nullptr && BuildPrinterKeyPath(path, printerName, PHONE_LIST_RING_KEY, nullptr) != 0) {
        // A slot that cannot be read leaves its list where it is.
        for (DWORD s = 1; s <= kPhoneListRingSize; ++s) {
            WCHAR name[12];
            SlotName(s, name);
            DWORD id = 0;
            if (ReadRingValue(path, name, &id) >= 0) release(id);
        }
        RegDeleteKeyW(GetUserRootKey(), path);
    }
    SPOOLER_FUNCTIONS spooler;
    if (printer == nullptr || !LoadSpoolerFunctions(&spooler)) return;
    for (DWORD level = 8; level <= 9 && spooler.pfnGetPrinterW != nullptr; ++level) {
        DWORD needed = 0;
        if (spooler.pfnGetPrinterW(printer, level, nullptr, 0, &needed) ||
            GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < sizeof(PRINTER_INFO_8W))
            continue;
        auto* info = static_cast<BYTE*>(AllocLockedBlock(needed));
        if (info != nullptr && spooler.pfnGetPrinterW(printer, level, info, needed, &needed)) {
            const DEVMODEW* dm = reinterpret_cast<const PRINTER_INFO_8W*>(info)->pDevMode;
            if (dm != nullptr && NamesPhoneList(dm, reinterpret_cast<const DRV_DEVMODE*>(dm)->PhoneListId))
                release(reinterpret_cast<const DRV_DEVMODE*>(dm)->PhoneListId);
        }
        FreeLockedBlock(info);
    }
    FreeSpoolerFunctions(&spooler);
}

namespace {

// A change of the ring planned from what it holds: the slot that records
// the id, what the slot and "idx" held before, and the list the slot lets go.
struct RingChange {
    WCHAR path[kRegistryPathChars] = {};
    bool fresh = false; // no "idx" yet: the ring is made
    DWORD slot = 0;     // the slot that records the id
    DWORD id = 0;
    DWORD previousIdx = 0; // "idx" as it was (not for a fresh ring)
    DWORD replaced = 0;    // the id the slot held
    bool releases = false; // the slot's old list goes once the id is in place
};

// Reads what the ring holds and plans the id's slot: 1 planned; 0 the
// current slot records the id already; -1 a value of the ring could not be
// read (the ring is left as it is: made anew or moved on, it would forget or
// delete lists it records).
int PlanRingChange(const UI_CONTEXT* context, DWORD id, RingChange* change) {
    if (BuildPrinterKeyPath(change->path, context->lpShortPrinterName, PHONE_LIST_RING_KEY, nullptr) == 0)
        return -1;
    change->id = id;
    DWORD stored = 0;
    const int index = ReadRingValue(change->path, u"idx", &stored);
    if (index < 0) return -1;
    WCHAR name[12];
    DWORD slot = 1;
    change->fresh = index == 0;
    if (!change->fresh) {
        change->previousIdx = stored;
        // A stored slot outside the ring continues it from its last slot.
        slot = stored >= 1 && stored <= kPhoneListRingSize ? stored : kPhoneListRingSize;
        SlotName(slot, name);
        DWORD current = 0;
        const int read = ReadRingValue(change->path, name, &current);
        if (read < 0) return -1;
        if (read > 0 && Low16(current) == Low16(id)) return 0;
        slot = slot % kPhoneListRingSize + 1;

        // A slot recording the list of a stored default keeps it: the ring
        // takes the next slot. The list leaves the ring in its turn once no
        // stored default names it any more.
        DWORD old = 0;
        bool kept = false;
        for (DWORD tries = 0; tries < kPhoneListRingSize; ++tries) {
            SlotName(slot, name);
            if (ReadRingValue(change->path, name, &old) < 0) return -1;
            // A printer that cannot be asked leaves the question open: the
            // ring is not changed on a guess.
            const int keeps = old != 0 && Low16(old) != Low16(id)
                                  ? PrintersKeep(context->hPrinter, old, nullptr, true, false)
                                  : 0;
            if (keeps < 0) return -1;
            kept = keeps > 0;
            if (!kept) break;
            slot = slot % kPhoneListRingSize + 1;
        }
        // Every slot keeping a stored default's list: the last one tried
        // records the id, and its list stays.
        change->replaced = kept ? 0 : old;
    }
    change->slot = slot;
    // The slot may hold this very id from ten saves ago: its file is the one
    // just written and stays. So does the file of an id that another slot
    // still records (a DEVMODE saved again after others), or the ring of
    // another printer.
    const DWORD old = change->replaced;
    bool recordedElsewhere = false;
    for (DWORD s = 1; s <= kPhoneListRingSize && old != 0 && !recordedElsewhere; ++s) {
        if (s == slot) continue;
        SlotName(s, name);
        DWORD value = 0;
        if (ReadRingValue(change->path, name, &value) < 0) return -1;
        recordedElsewhere = Low16(value) == Low16(old);
    }
    change->releases = old != 0 && Low16(old) != Low16(id) && !recordedElsewhere;
    return 1;
}

bool SetRingValue(HKEY key, LPCWSTR valueName, DWORD value) {
    return RegSetValueExW(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof value) == ERROR_SUCCESS;
}

// Puts the ring back as the plan found it (as far as the registry lets it).
void UndoRingChange(HKEY key, const RingChange& change) {
    WCHAR name[12];
    if (change.fresh) {
        RegDeleteValueW(key, u"idx");
        for (DWORD s = 1; s <= kPhoneListRingSize; ++s) {
            SlotName(s, name);
            RegDeleteValueW(key, name);
        }
        return;
    }
    SlotName(change.slot, name);
    SetRingValue(key, name, change.replaced);
    SetRingValue(key, u"idx", change.previousIdx);
}

// Writes the planned change: the slot's value, then "idx" (a fresh ring
// gets all its slots first). False when a write failed: the ring is put back.
bool WriteRingChange(const UI_CONTEXT* context, const RingChange& change) {
    HKEY key = OpenRingKey(context->lpShortPrinterName, true);
    if (key == nullptr) return false;
    WCHAR name[12];
    bool written = true;
    for (DWORD s = 1; change.fresh && written && s <= kPhoneListRingSize; ++s) {
        SlotName(s, name);
        written = SetRingValue(key, name, 0);
    }
    SlotName(change.slot, name);
    written = written && SetRingValue(key, name, change.id) && SetRingValue(key, u"idx", change.slot);
    if (!written) UndoRingChange(key, change);
    RegCloseKey(key);
    return written;
}

void UndoWrittenRingChange(const UI_CONTEXT* context, const RingChange& change) {
    HKEY key = OpenRingKey(context->lpShortPrinterName, false);
    if (key == nullptr) return;
    UndoRingChange(key, change);
    RegCloseKey(key);
}

// The id is in place: the list its slot let go is deleted, unless the ring
// of another printer records it.
thread_local std::vector<DWORD>* t_heldReleases = nullptr;

void FinishRingChange(const UI_CONTEXT* context, const RingChange& change) {
    if (change.releases && t_heldReleases != nullptr) {
        t_heldReleases->push_back(change.replaced);
        return;
    }
    if (change.releases &&
        !KeptByPrinters(nullptr, change.replaced, context->lpShortPrinterName, false, true))
        DeletePhoneListFile(change.replaced);
}

} // namespace

int SaveRecipientTempFile(UI_CONTEXT* context, DRV_DEVMODE* devmode) {
    if (context == nullptr || devmode == nullptr) return 0;
    // One save at a time among all the person's applications: the clean-up
    // of unfinished lists, the new file, its place and the ring's change are
    // one step, so that no save takes another's slot or deletes the list
    // another has just recorded.
    UserStateLock lock;
    if (!lock.held()) return 0;
    LONG count = context->nRecipients;
    if (count > kRecipientCapacity) count = kRecipientCapacity;
    // The list of a stored default belongs to the printer: a sheet neither
    // rewrites nor deletes it, its own destinations go to a new list.
    const DWORD oldId = devmode->PhoneListId;
    // What a save killed before its list was in place left goes first.
    DeleteUnfinishedPhoneLists(context->hPrinter, context->lpShortPrinterName);
    if (count <= 0) {
        if (oldId != 0) {
            if (!IsStoredDefaultPhoneList(context->hPrinter, oldId)) DeletePhoneListFile(oldId);
            devmode->PhoneListId = 0;
        }
        return 1;
    }

    // Whether the DEVMODE's list is a stored default's, which keeps it: a
    // printer that cannot be asked (memory running out) fails the save and
    // says why, rather than taking the list for a stored default's on a
    // guess and writing the same destinations as a new list in another slot.
    const int keptByDefault = PrintersKeep(context->hPrinter, oldId, nullptr, true, false);
    if (keptByDefault < 0) {
        const DWORD why = GetLastError();
        SetLastError(why == ERROR_NOT_ENOUGH_MEMORY || why == ERROR_OUTOFMEMORY ? why : kPhoneListRingError);
        return 0;
    }
    const bool printers = keptByDefault > 0;

    // The new list is written whole into a file of its own and only then
    // takes the old list's name: a failing write leaves the old list and the
    // DEVMODE's id as they were.
    WCHAR directory[MAX_PATH] = {};
    DWORD length = GetTempPathW(MAX_PATH, directory);
    if (length == 0 || length >= MAX_PATH) return 0;
    auto* block = static_cast<PHONEBOOK_BLOCK*>(AllocLockedBlock(sizeof(PHONEBOOK_BLOCK)));
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    block->count = count;
    for (LONG r = 0; r < count; ++r) {
        PHONEBOOK_ENTRY& entry = block->entries[r];
        RecipientTextToAnsi(context->szRecipientName[r], entry.name);
        RecipientTextToAnsi(context->szRecipientFaxNumber[r], entry.faxNumber);
        RecipientTextToAnsi(context->szRecipientCompany[r], entry.company);
        RecipientTextToAnsi(context->szRecipientDepartment[r], entry.department);
        entry.ecm = static_cast<BYTE>(context->RecipientEcm[r].committed);
        entry.overseas = static_cast<BYTE>(context->RecipientOverseas[r].committed);
        entry.v34 = static_cast<BYTE>(context->RecipientV34[r].committed);
    }
    WCHAR written[MAX_PATH] = {};
    HANDLE file = INVALID_HANDLE_VALUE;
    LPCWSTR printerName = context->lpShortPrinterName;
    UINT number = WriteNewListFile(printerName, directory, *block, written, &file);
    FreeLockedBlock(block);
    if (number == 0) return 0;

    // An id GetTempFileNameW cannot carry, or the list of a stored default,
    // gets the new file as its list; any other id keeps its number. The new
    // file stays held until it is in place and named by the ring, and its
    // record of a list being written goes last. The ring records the list
    // before it takes the old list's place: a ring that cannot be read or
    // written leaves the old list, the ring and the DEVMODE as they were,
    // and no list outside the ring for a document to delete.
    const UINT staged = number;
    WCHAR name[MAX_PATH] = {};
    const bool replaces =
        Low16(oldId) != 0 && !printers && GetTempFileNameW(directory, PHONE_LIST_PREFIX, oldId, name) != 0;
    if (replaces) number = oldId;
    RingChange change;
    const int planned = PlanRingChange(context, number, &change);
    bool placed = planned == 0 || (planned > 0 && WriteRingChange(context, change));
    DWORD error = placed ? ERROR_SUCCESS : kPhoneListRingError;
    if (placed && replaces) {
        placed = MoveFileExW(written, name, MOVEFILE_REPLACE_EXISTING) != 0;
        if (!placed) {
            error = GetLastError();
            if (planned > 0) UndoWrittenRingChange(context, change);
        }
    }
    if (placed) {
        devmode->PhoneListId = number;
        if (planned > 0) FinishRingChange(context, change);
    }
    CloseHandle(file);
    if (!placed) DeleteFileW(written);
    ForgetUnfinished(printerName, staged);
    if (placed) return 1;
    SetLastError(error);
    return 0;
}

void DeleteUnfinishedPhoneLists(HANDLE printer, LPCWSTR printerName) {
    // A save of another application may be writing its list meanwhile.
    UserStateLock lock;
    HKEY key = OpenRingKey(printerName, false);
    if (key == nullptr) return;
    // The records first, then their files: the values change as they go.
    // A value too long for the buffers (ERROR_MORE_DATA) is no record; any
    // other failure ends the listing, and with it the clean-up: the next
    // save or document does it with records it can read.
    std::vector<UINT> numbers;
    for (DWORD index = 0;; ++index) {
        WCHAR valueName[64] = {};
        DWORD chars = 64, type = 0, value = 0, size = sizeof value;
        const LSTATUS status = RegEnumValueW(key, index, valueName, &chars, nullptr, &type,
                                             reinterpret_cast<BYTE*>(&value), &size);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS) {
            RegCloseKey(key);
            return;
        }
        if (type != REG_DWORD || size != sizeof value || Low16(value) == 0) continue;
        WCHAR expected[24];
        UnfinishedValueName(value, expected);
        if (lstrcmpiW(valueName, expected) == 0) numbers.push_back(value);
    }
    RegCloseKey(key);
    for (const UINT number : numbers) {
        WCHAR name[MAX_PATH] = {};
        if (BuildPhoneListFileName(number, name) == 0) continue;
        // A list still being written is held open by its writer (writing
        // not shared): it and its record stay.
        HANDLE probe = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_SHARING_VIOLATION) continue;
        } else {
            CloseHandle(probe);
            // A list the ring or a stored default names is in place: only
            // its record goes. One whose keeping cannot be told (a read
            // failed) stays with its record for the next clean-up.
            int kept = RingRecordsId(printerName, number);
            if (kept == 0) kept = PrintersKeep(printer, number, nullptr, true, true);
            if (kept < 0 || (kept == 0 && !DeleteFileW(name))) continue;
        }
        ForgetUnfinished(printerName, number);
    }
}

int RecordTempPlistId(UI_CONTEXT* context, DRV_DEVMODE* /*devmode*/, DWORD id) {
    if (context == nullptr) return 0;
    // The ring changes in one step for all the person's applications.
    UserStateLock lock;
    if (!lock.held()) return -1;
    RingChange change;
    const int planned = PlanRingChange(context, id, &change);
    if (planned <= 0) return planned;
    if (!WriteRingChange(context, change)) return -1;
    FinishRingChange(context, change);
    return 1;
}

void HoldReleasedPhoneLists(std::vector<DWORD>* held) {
    t_heldReleases = held;
}

void ReleaseHeldPhoneLists(LPCWSTR printerName, const std::vector<DWORD>& held) {
    if (held.empty()) return;
    UserStateLock lock;
    for (const DWORD id : held)
        if (!KeptByPrinters(nullptr, id, printerName, false, true)) DeletePhoneListFile(id);
}

void DeleteListsOutsideRing(HANDLE printer, LPCWSTR printerName, const std::vector<DWORD>& now,
                            const std::vector<DWORD>& kept) {
    UserStateLock lock;
    for (const DWORD id : now) {
        bool named = Low16(id) == 0;
        for (const DWORD other : kept)
            named = named || Low16(other) == Low16(id);
        if (named || KeptByPrinters(printer, id, nullptr, true, false) ||
            KeptByPrinters(nullptr, id, printerName, false, true))
            continue;
        DeletePhoneListFile(id);
    }
}
