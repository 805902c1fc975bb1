// The user paper sizes of a printer: the built-in table, the user-paper
// block and its printer data, and the lookup of one paper.
#include "settings/user_papers.h"

#include <cstring>

#include "settings/driver_services.h"
#include "settings/feature_switches.h"
#include "settings/printer_state.h"
#include "settings/registry_access.h"
#include "settings/res_library.h"
#include "settings/setting_blocks.h"

namespace {

constexpr WORD kUserPaperBlockId = 8198;

// Every built-in paper is 210 mm square (8267 thousandths of an inch).
constexpr USERPAPER_DEFAULT kDefaultUserPapers[USER_PAPER_COUNT] = {
    {8267, 8267, 1, 21550}, {8267, 8267, 1, 21551}, {8267, 8267, 1, 21552}, {8267, 8267, 1, 21553},
    {8267, 8267, 1, 21554}, {8267, 8267, 1, 21555}, {8267, 8267, 1, 21556}, {8267, 8267, 1, 21557},
    {8267, 8267, 1, 21558}, {8267, 8267, 1, 21559},
};

bool Enabled() {
    return IsBlockEnabled(kUserPaperBlockId) != 0;
}

// Copies a text of at most `sourceChars` characters (terminated or not) into
// `target` of `targetChars` characters, cut and always terminated.
void CopyTextBounded(LPWSTR target, DWORD targetChars, const WCHAR* source, DWORD sourceChars) {
    if (targetChars == 0) return;
    DWORD n = 0;
    while (n + 1 < targetChars && n < sourceChars && source[n] != 0) {
        target[n] = source[n];
        ++n;
    }
    target[n] = 0;
}

// Reads the stored entry n (1..10) of the printer: true when a value of
// exactly one entry's size was read.
bool ReadStoredEntry(HANDLE printer, int n, UDPAPER_ENTRY* entry) {
    WCHAR valueName[16];
    UserPaperValueName(n, valueName);
    DWORD needed = 0;
    return ReadPrinterData(printer, nullptr, valueName, entry, sizeof(*entry), &needed) == 0 &&
           needed == sizeof(*entry);
}

// The names of two entries, compared as text within their field.
bool SameName(const UDPAPER_ENTRY& a, const UDPAPER_ENTRY& b) {
    for (int i = 0; i < USER_PAPER_NAME_CHARS; ++i) {
        if (a.name[i] != b.name[i]) return false;
        if (a.name[i] == 0) return true;
    }
    return true;
}

} // namespace

const USERPAPER_DEFAULT* GetDefaultUserPapers() {
    return kDefaultUserPapers;
}

void UserPaperValueName(int n, LPWSTR name) {
    wsprintfW(name, u"UDPaper%ld", static_cast<LONG>(n));
}

USERPAPER_BLOCK* AllocUserPaperBlock() {
    if (!Enabled()) return nullptr;
    return static_cast<USERPAPER_BLOCK*>(AllocLockedBlock(sizeof(USERPAPER_BLOCK)));
}

void FreeUserPaperBlock(USERPAPER_BLOCK** block) {
    if (!Enabled() || !block) return;
    FreeLockedBlock(*block);
    *block = nullptr;
}

void CopyUserPaperBlock(USERPAPER_BLOCK* destination, const USERPAPER_BLOCK* source) {
    if (!Enabled() || !destination || !source) return;
    std::memcpy(destination, source, sizeof(USERPAPER_BLOCK));
}

BOOL LoadUserPapers(USERPAPER_BLOCK* block, HANDLE printer) {
    if (!Enabled()) return 1;
    if (!block || !printer) return 0;
    LoadResLibrary();
    for (int n = 1; n <= USER_PAPER_COUNT; ++n) {
        UDPAPER_ENTRY& entry = block->entries[n - 1];
        if (ReadStoredEntry(printer, n, &entry)) continue;
        const USERPAPER_DEFAULT& paper = kDefaultUserPapers[n - 1];
        std::memset(&entry, 0, sizeof(entry));
        entry.width = paper.width;
        entry.length = paper.length;
        entry.unit = paper.unit;
        LPCWSTR text = GetResString(static_cast<UINT>(paper.nameId));
        CopyTextBounded(entry.name, USER_PAPER_NAME_CHARS, text, static_cast<DWORD>(lstrlenW(text)));
    }
    FreeResLibrary();
    return 1;
}

int LoadUserPaperBlock(USERPAPER_BLOCK* block, const BLOCK_DEF_PART* part, HANDLE printer) {
    if (!Enabled()) return 1;
    if (block == nullptr || part == nullptr || part->first == nullptr || part->count == 0) return 0;
    return LoadUserPapers(block, printer);
}

BOOL SaveUserPapers(const USERPAPER_BLOCK* block, HANDLE printer) {
    if (!Enabled()) return 1;
    if (!block || !printer) return 0;
    LoadResLibrary();
    for (int n = 1; n <= USER_PAPER_COUNT; ++n) {
        const UDPAPER_ENTRY& entry = block->entries[n - 1];
        UDPAPER_ENTRY stored{};
        if (ReadStoredEntry(printer, n, &stored) && stored.width == entry.width &&
            stored.length == entry.length && stored.unit == entry.unit && SameName(stored, entry))
            continue;
        WCHAR valueName[16];
        UserPaperValueName(n, valueName);
        WritePrinterData(printer, nullptr, valueName, &entry, sizeof(entry), REG_BINARY);
    }
    FreeResLibrary();
    return 1;
}

BOOL GetUserPaper(HANDLE printer, LPVOID /*ignored*/, int n, LONG* width, LONG* length, LPWSTR name,
                  DWORD nameBytes) {
    if (n < 1 || n > USER_PAPER_COUNT) return 0;
    const DWORD nameChars = name ? nameBytes / sizeof(WCHAR) : 0;
    const USERPAPER_DEFAULT& paper = kDefaultUserPapers[n - 1];
    if (width) *width = paper.width;
    if (length) *length = paper.length;
    if (nameChars > 0) {
        LoadResLibrary();
        LPCWSTR text = GetResString(static_cast<UINT>(paper.nameId));
        CopyTextBounded(name, nameChars, text, static_cast<DWORD>(lstrlenW(text)));
        FreeResLibrary();
    }

    USERPAPER_BLOCK* block = AllocUserPaperBlock();
    if (!block) return 0;
    BOOL stored = LoadUserPapers(block, printer);
    if (stored) {
        const UDPAPER_ENTRY& entry = block->entries[n - 1];
        if (width) *width = entry.width;
        if (length) *length = entry.length;
        if (nameChars > 0) CopyTextBounded(name, nameChars, entry.name, USER_PAPER_NAME_CHARS);
    }
    FreeUserPaperBlock(&block);
    return stored;
}
