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
constexpr DWORD kNoSlot = 999; // the ring has no "idx" yet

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

void WriteRingValue(HKEY key, LPCWSTR valueName, DWORD value) {
    if (key != nullptr)
        RegSetValueExW(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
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
    // A printer the spooler does not know has no defaults.
    if (spooler.pfnGetPrinterW(printer, level, nullptr, 0, &needed) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return 0;
    if (needed < sizeof(PRINTER_INFO_8W)) return -1;
    auto* info = static_cast<BYTE*>(AllocLockedBlock(needed));
    int named = -1;
    if (info != nullptr && spooler.pfnGetPrinterW(printer, level, info, needed, &needed))
        named = NamesPhoneList(reinterpret_cast<const PRINTER_INFO_8W*>(info)->pDevMode, id) ? 1 : 0;
    FreeLockedBlock(info);
    return named;
}

// Whether the ring of the printer records the id in one of its slots; a
// slot that cannot be read may record it.
bool RingRecords(LPCWSTR printerName, DWORD id) {
    WCHAR path[kRegistryPathChars] = {};
    if (printerName == nullptr || BuildPrinterKeyPath(path, printerName, PHONE_LIST_RING_KEY, nullptr) == 0)
        return false;
    for (DWORD s = 1; s <= kPhoneListRingSize; ++s) {
        WCHAR name[12];
        SlotName(s, name);
        DWORD recorded = 0;
        if (ReadRingValue(path, name, &recorded) < 0 || Low16(recorded) == Low16(id)) return true;
    }
    return false;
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
    HKEY key = OpenRingKey(printerName, false);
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
        if (rings && RingRecords(name, id)) {
            named = 1;
            break;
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
bool KeptByPrinters(HANDLE printer, DWORD id, LPCWSTR except, bool defaults, bool rings) {
    if (Low16(id) == 0) return false;
    SPOOLER_FUNCTIONS spooler;
    if (!LoadSpoolerFunctions(&spooler)) return false;
    int named = PrintersName(spooler, id, except, defaults, rings);
    if (named == -1 && spooler.pfnEnumPrintersW == nullptr && printer != nullptr && defaults &&
        spooler.pfnGetPrinterW != nullptr)
        named = PrinterDefaultsName(spooler, printer, id);
    FreeSpoolerFunctions(&spooler);
    return named != 0;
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
    auto* block = static_cast<PHONEBOOK_BLOCK*>(AllocLockedBlock(sizeof(PHONEBOOK_BLOCK)));
    if (block == nullptr) return;

    WCHAR name[MAX_PATH] = {};
    HANDLE file = INVALID_HANDLE_VALUE;
    if (BuildPhoneListFileName(devmode->PhoneListId, name) != 0)
        file = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ClearRecipients(context);
        devmode->wRecipientCount = 0;
        devmode->PhoneListId = 0;
        FreeLockedBlock(block);
        return;
    }
    DWORD bytesRead = 0;
    if (!ReadFile(file, block, sizeof(PHONEBOOK_BLOCK), &bytesRead, nullptr)) bytesRead = 0;
    CloseHandle(file);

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
    const bool printers = IsStoredDefaultPhoneList(context->hPrinter, oldId) != 0;

    // An id GetTempFileNameW cannot carry, or the list of a stored default,
    // gets the new file as its list; any other id keeps its number. The new
    // file stays held until it is in place and named by the ring, and its
    // record of a list being written goes last.
    const UINT staged = number;
    WCHAR name[MAX_PATH] = {};
    bool placed = true;
    if (Low16(oldId) != 0 && !printers && GetTempFileNameW(directory, PHONE_LIST_PREFIX, oldId, name) != 0) {
        placed = MoveFileExW(written, name, MOVEFILE_REPLACE_EXISTING) != 0;
        number = oldId;
    }
    if (placed) {
        devmode->PhoneListId = number;
        RecordTempPlistId(context, devmode, number);
    }
    CloseHandle(file);
    if (!placed) DeleteFileW(written);
    ForgetUnfinished(printerName, staged);
    return placed ? 1 : 0;
}

void DeleteUnfinishedPhoneLists(HANDLE printer, LPCWSTR printerName) {
    // A save of another application may be writing its list meanwhile.
    UserStateLock lock;
    HKEY key = OpenRingKey(printerName, false);
    if (key == nullptr) return;
    // The records first, then their files: the values change as they go.
    std::vector<UINT> numbers;
    for (DWORD index = 0;; ++index) {
        WCHAR valueName[64] = {};
        DWORD chars = 64, type = 0, value = 0, size = sizeof value;
        const LSTATUS status = RegEnumValueW(key, index, valueName, &chars, nullptr, &type,
                                             reinterpret_cast<BYTE*>(&value), &size);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value || Low16(value) == 0)
            continue;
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
            // its record goes.
            if (!IsKeptPhoneList(printer, printerName, number) && !DeleteFileW(name)) continue;
        }
        ForgetUnfinished(printerName, number);
    }
}

int RecordTempPlistId(UI_CONTEXT* context, DRV_DEVMODE* /*devmode*/, DWORD id) {
    if (context == nullptr) return 0;
    // The ring changes in one step for all the person's applications.
    UserStateLock lock;
    if (!lock.held()) return 0;
    WCHAR path[kRegistryPathChars] = {};
    BuildPrinterKeyPath(path, context->lpShortPrinterName, PHONE_LIST_RING_KEY, nullptr);

    // An index that cannot be read leaves the ring as it is: made anew, it
    // would forget every list it records.
    DWORD slot = kNoSlot;
    DWORD stored = 0;
    const int index = ReadRingValue(path, u"idx", &stored);
    if (index < 0) return 0;
    if (index > 0) slot = stored;

    // Failures of the ring's writes go unreported: a key that cannot be
    // created takes no writes.
    HKEY key = nullptr;
    if (path[0] == 0 || RegCreateKeyExW(GetUserRootKey(), path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                        nullptr) != ERROR_SUCCESS)
        key = nullptr;

    WCHAR name[12];
    if (slot == kNoSlot) {
        slot = 1;
        WriteRingValue(key, u"idx", 0);
        for (DWORD s = 1; s <= kPhoneListRingSize; ++s) {
            SlotName(s, name);
            WriteRingValue(key, name, 0);
        }
    } else {
        // A stored slot outside the ring continues it from its last slot.
        if (slot < 1 || slot > kPhoneListRingSize) slot = kPhoneListRingSize;
        SlotName(slot, name);
        DWORD current = 0;
        if (ReadRingValue(path, name, &current) > 0 && Low16(current) == Low16(id)) {
            if (key != nullptr) RegCloseKey(key);
            return 0;
        }
        slot = slot % kPhoneListRingSize + 1;
    }

    // A slot recording the list of a stored default keeps it: the ring
    // takes the next slot. The list leaves the ring in its turn once no
    // stored default names it any more. A slot that cannot be read may
    // record a list too: it is passed over the same way.
    DWORD old = 0;
    bool oldKept = false;
    for (DWORD tries = 0; tries < kPhoneListRingSize; ++tries) {
        SlotName(slot, name);
        oldKept = ReadRingValue(path, name, &old) < 0 ||
                  (old != 0 && Low16(old) != Low16(id) && IsStoredDefaultPhoneList(context->hPrinter, old));
        if (!oldKept) break;
        slot = slot % kPhoneListRingSize + 1;
    }
    // The slot may hold this very id from ten saves ago: its file is the one
    // just written and stays. So does the file of an id that another slot
    // still records (a DEVMODE saved again after others), or may record (it
    // cannot be read): it leaves the ring only with its last slot.
    bool recordedElsewhere = false;
    for (DWORD s = 1; s <= kPhoneListRingSize && old != 0; ++s) {
        if (s == slot) continue;
        WCHAR other[12];
        SlotName(s, other);
        DWORD value = 0;
        if (ReadRingValue(path, other, &value) < 0 || Low16(value) == Low16(old)) recordedElsewhere = true;
    }
    // Nor does the file that another printer's ring records.
    if (old != 0 && Low16(old) != Low16(id) && !recordedElsewhere && !oldKept &&
        !KeptByPrinters(nullptr, old, context->lpShortPrinterName, false, true))
        DeletePhoneListFile(old);
    WriteRingValue(key, u"idx", slot);
    WriteRingValue(key, name, id);
    if (key != nullptr) RegCloseKey(key);
    return 1;
}
