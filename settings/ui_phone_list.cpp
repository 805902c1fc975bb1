// The phone-list temporary file of the fax recipients, and the ring of the
// last ten phone-list ids under the printer key.
#include "settings/ui_phone_list.h"

#include <cstddef>
#include <cstring>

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

DWORD ReadRingValue(LPCWSTR path, LPCWSTR valueName) {
    DWORD value = 0;
    if (RegReadValue(GetUserRootKey(), path, REG_DWORD, valueName, &value, sizeof value) == 0) return 0;
    return value;
}

void WriteRingValue(HKEY key, LPCWSTR valueName, DWORD value) {
    if (key != nullptr)
        RegSetValueExW(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

void SlotName(DWORD slot, WCHAR (&name)[12]) {
    wsprintfW(name, u"%d", static_cast<int>(slot));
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

int SaveRecipientTempFile(UI_CONTEXT* context, DRV_DEVMODE* devmode) {
    if (context == nullptr || devmode == nullptr) return 0;
    LONG count = context->nRecipients;
    if (count > kRecipientCapacity) count = kRecipientCapacity;
    if (count <= 0) {
        if (devmode->PhoneListId != 0) {
            DeletePhoneListFile(devmode->PhoneListId);
            devmode->PhoneListId = 0;
        }
        return 1;
    }

    WCHAR directory[MAX_PATH] = {};
    DWORD length = GetTempPathW(MAX_PATH, directory);
    // An id GetTempFileNameW cannot carry gets a new file, as id 0 does.
    DWORD id = Low16(devmode->PhoneListId) != 0 ? devmode->PhoneListId : 0;
    WCHAR name[MAX_PATH] = {};
    UINT number =
        length > 0 && length < MAX_PATH ? GetTempFileNameW(directory, PHONE_LIST_PREFIX, id, name) : 0;
    HANDLE file = number != 0 ? CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr)
                              : INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE) {
        devmode->PhoneListId = 0;
        return 0;
    }
    devmode->PhoneListId = number;

    auto* block = static_cast<PHONEBOOK_BLOCK*>(AllocLockedBlock(sizeof(PHONEBOOK_BLOCK)));
    if (block == nullptr) {
        // The file would hold no recipients and no ring would ever remove
        // it: it goes, and the DEVMODE names no file.
        CloseHandle(file);
        DeleteFileW(name);
        devmode->PhoneListId = 0;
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
    DWORD written = 0;
    if (!WriteFile(file, block, sizeof(PHONEBOOK_BLOCK), &written, nullptr)) written = 0;
    CloseHandle(file);
    FreeLockedBlock(block);

    RecordTempPlistId(context, devmode, number);
    return written == sizeof(PHONEBOOK_BLOCK) ? 1 : 0;
}

int RecordTempPlistId(UI_CONTEXT* context, DRV_DEVMODE* /*devmode*/, DWORD id) {
    if (context == nullptr) return 0;
    WCHAR path[kRegistryPathChars] = {};
    BuildPrinterKeyPath(path, context->lpShortPrinterName, PHONE_LIST_RING_KEY, nullptr);

    DWORD slot = kNoSlot;
    DWORD stored = 0;
    if (RegReadValue(GetUserRootKey(), path, REG_DWORD, u"idx", &stored, sizeof stored) != 0) slot = stored;

    // Failures of the ring go unreported: a key that cannot be created takes
    // no writes, and values that cannot be read count as 0.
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
        if (Low16(ReadRingValue(path, name)) == Low16(id)) {
            if (key != nullptr) RegCloseKey(key);
            return 0;
        }
        slot = slot % kPhoneListRingSize + 1;
    }

    SlotName(slot, name);
    DWORD old = ReadRingValue(path, name);
    // The slot may hold this very id from ten saves ago: its file is the one
    // just written and stays. So does the file of an id that another slot
    // still records (a DEVMODE saved again after others): it leaves the ring
    // only with its last slot.
    bool recordedElsewhere = false;
    for (DWORD s = 1; s <= kPhoneListRingSize && old != 0; ++s) {
        if (s == slot) continue;
        WCHAR other[12];
        SlotName(s, other);
        if (Low16(ReadRingValue(path, other)) == Low16(old)) recordedElsewhere = true;
    }
    if (old != 0 && Low16(old) != Low16(id) && !recordedElsewhere) DeletePhoneListFile(old);
    WriteRingValue(key, u"idx", slot);
    WriteRingValue(key, name, id);
    if (key != nullptr) RegCloseKey(key);
    return 1;
}
