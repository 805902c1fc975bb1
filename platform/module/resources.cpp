// Resources of modules: the tables a module registers at load time, and the
// Windows calls that read them (strings, bitmaps, cursors, icons, raw data).
#include "module/bitmap.h"

#include "module/icon.h"
#include "module/modules.h"

#include "kernel/kernel_internal.h"
#include "machine/paths.h"

#include <w32/kernel.h>
#include <w32/module.h>

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

using w32::kernel::Fail;

namespace w32::module {
namespace {

// What FindResourceW hands out: a registered item, or a bitmap whose packed
// DIB LoadResource builds.
struct ResInfo {
    // FindResourceExW sets exactly one of item and bitmap, and LoadResource and SizeofResource
    // choose their path by testing item first.
    const W32_RESOURCE_ITEM* item = nullptr;
    const W32_RESOURCE_BITMAP* bitmap = nullptr;
    std::vector<BYTE> dib; // built on the first LoadResource of a bitmap
};

// What one module has registered and what was built from it. The tables are kept by pointer, so
// each must stay readable until DropResources removes the entry.
struct Resources {
    std::vector<const W32_RESOURCE_TABLE*> tables;
    std::unordered_map<UINT, LPCWSTR> strings; // index of the tables' strings
    bool indexed = false;
    // A deque, because the address of an element is the HRSRC given to callers and emplace_back
    // leaves earlier elements in place. A vector would move them when it grows.
    std::deque<ResInfo> infos;
    std::map<std::pair<bool, UINT>, std::unique_ptr<w32::icon::Icon>> icons; // (cursor?, id)
};

// Guards g_modules, g_liveIcons and the map inside SystemIcon. The findString and findBitmap
// callbacks run while it is held, so it is recursive to let one call back in on the same thread.
std::recursive_mutex g_mutex;
std::unordered_map<HMODULE, std::unique_ptr<Resources>> g_modules;
// The address of each icon handed out by LoadShared. Lookup tests a handle against this set
// without reading through it.
std::set<const w32::icon::Icon*> g_liveIcons;

// A null handle means the host program. The result is null for a module that registered nothing,
// and it stays valid only while the caller holds g_mutex.
Resources* Find(HMODULE h) {
    if (!h) h = HostModule();
    auto it = g_modules.find(h);
    return it == g_modules.end() ? nullptr : it->second.get();
}

// An integer resource name, or "#123".
bool ParseId(LPCWSTR name, UINT* id) {
    if (!name) return false;
    // This test must come before name[0] is read, because an integer name is a small number and
    // not an address.
    if (IS_INTRESOURCE(name)) {
        *id = LOWORD(name);
        return true;
    }
    if (name[0] != u'#' || !name[1]) return false;
    UINT v = 0;
    for (const WCHAR* p = name + 1; *p; ++p) {
        // The limit on v keeps the next step from overflowing: 6553 may still take a digit and
        // gives at most 65539, which the check after the loop cuts to 16 bits. So "#65535" is
        // accepted, while "#65536" and "#655350" are refused.
        if (*p < u'0' || *p > u'9' || v > 6553) return false;
        v = v * 10 + (*p - u'0');
    }
    if (v > 0xFFFF) return false;
    *id = v;
    return true;
}

// Integer types match by value in either spelling, so 2 equals "#2". An integer never matches a
// text type, and two text types compare without regard to case.
bool SameType(LPCWSTR a, LPCWSTR b) {
    UINT ia = 0, ib = 0;
    bool na = ParseId(a, &ia), nb = ParseId(b, &ib);
    if (na || nb) return na && nb && ia == ib;
    return a && b && w32::machine::EqualNoCase(a, b);
}

LPCWSTR FindString(HMODULE h, UINT id) {
    Resources* r = Find(h);
    if (!r) return nullptr;
    // The index is rebuilt after each registration. emplace keeps the first entry for an id, so
    // the table registered earliest wins over a later duplicate.
    if (!r->indexed) {
        r->strings.clear();
        for (const W32_RESOURCE_TABLE* t : r->tables)
            for (UINT i = 0; i < t->stringCount; ++i)
                if (t->strings[i].text) r->strings.emplace(t->strings[i].id, t->strings[i].text);
        r->indexed = true;
    }
    auto it = r->strings.find(id);
    if (it != r->strings.end()) return it->second;
    // The callbacks are asked only after the listed strings of all tables have missed, so a string
    // listed in the second table comes before one that the first table's findString would supply.
    for (const W32_RESOURCE_TABLE* t : r->tables)
        if (t->findString)
            if (LPCWSTR s = t->findString(id)) return s;
    return nullptr;
}

// Same order as FindString: the lists of all tables first, then the callbacks, with earlier tables
// ahead of later ones.
const W32_RESOURCE_BITMAP* FindBitmap(Resources* r, UINT id) {
    for (const W32_RESOURCE_TABLE* t : r->tables)
        for (UINT i = 0; i < t->bitmapCount; ++i)
            if (t->bitmaps[i].id == id) return &t->bitmaps[i];
    for (const W32_RESOURCE_TABLE* t : r->tables)
        if (t->findBitmap)
            if (const W32_RESOURCE_BITMAP* b = t->findBitmap(id)) return b;
    return nullptr;
}

const W32_RESOURCE_ICON* FindIconRes(Resources* r, bool cursor, UINT id) {
    for (const W32_RESOURCE_TABLE* t : r->tables) {
        const W32_RESOURCE_ICON* list = cursor ? t->cursors : t->icons;
        UINT n = cursor ? t->cursorCount : t->iconCount;
        for (UINT i = 0; i < n; ++i)
            if (list[i].id == id) return &list[i];
    }
    return nullptr;
}

// The packed DIB of a bitmap resource: BITMAPINFOHEADER, colour table, bits.
std::vector<BYTE> PackedDib(const W32_RESOURCE_BITMAP& b) {
    const LONG height = b.height < 0 ? -b.height : b.height;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4, so a row
    // takes 16 bytes.
    const DWORD row = ((DWORD(b.width) * b.bitCount + 31) / 32) * 4;
    const DWORD image = row * DWORD(height);
    const DWORD colors = b.bitCount <= 8 ? (1u << b.bitCount) : 0;
    // The zero fill also sets the header fields not written below; a compression of 0 means plain
    // RGB, and a used colour count of 0 means the full table for the depth.
    std::vector<BYTE> out(40 + colors * 4 + image, 0);
    auto put32 = [&](size_t at, DWORD v) { std::memcpy(&out[at], &v, 4); };
    auto put16 = [&](size_t at, WORD v) { std::memcpy(&out[at], &v, 2); };
    put32(0, 40);
    put32(4, DWORD(b.width));
    // The sign is kept, since a negative height marks a DIB whose rows run from the top down. Only
    // the size computation uses the absolute value.
    put32(8, DWORD(b.height));
    put16(12, 1);
    put16(14, b.bitCount);
    put32(20, image);
    for (DWORD i = 0; i < colors; ++i) {
        // Without a colour table, entry 0 is black and every other entry white, which gives the
        // usual pair for a 1-bit bitmap.
        DWORD c = b.colors ? b.colors[i] : (i ? 0xFFFFFFu : 0);
        out[40 + i * 4] = BYTE(c);
        out[40 + i * 4 + 1] = BYTE(c >> 8);
        out[40 + i * 4 + 2] = BYTE(c >> 16);
    }
    // The source must hold image bytes with rows already padded as computed above. Without bits
    // the image stays zero.
    if (b.bits) std::memcpy(&out[40 + colors * 4], b.bits, image);
    return out;
}

// The limits also keep PackedDib within 32 bits: 0x4000 pixels of 32 bits make rows of 65536
// bytes, and 0x4000 such rows come to 1 GiB. Both users of a bitmap resource check this before
// converting it.
bool ValidBitmap(const W32_RESOURCE_BITMAP& b) {
    switch (b.bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return false;
    }
    return b.width > 0 && b.height != 0 && b.width <= 0x4000 && b.height <= 0x4000 && b.height >= -0x4000;
}

// The system's own cursors and icons (a null instance), made once.
const w32::icon::Icon* SystemIcon(bool cursor, UINT id) {
    static const UINT kCursors[] = {32512, 32513, 32514, 32515, 32516, 32640, 32641, 32642,
                                    32643, 32644, 32645, 32646, 32648, 32649, 32650, 32651};
    static const UINT kIcons[] = {32512, 32513, 32514, 32515, 32516, 32517, 32518};
    static std::map<std::pair<bool, UINT>, std::unique_ptr<w32::icon::Icon>> made;
    bool known = false;
    if (cursor) {
        for (UINT c : kCursors)
            known |= c == id;
    } else {
        for (UINT c : kIcons)
            known |= c == id;
    }
    // Unknown ids leave before the map is indexed, so it never gains an entry for them.
    if (!known) return nullptr;
    auto& slot = made[{cursor, id}];
    if (!slot) {
        slot = std::make_unique<w32::icon::Icon>();
        slot->cursor = cursor;
        slot->id = id;
        // The arrow points from its corner; the other cursors from their middle.
        if (cursor && id != 32512 && id != 32650 && id != 32651) slot->xHotspot = slot->yHotspot = 16;
        g_liveIcons.insert(slot.get());
    }
    return slot.get();
}

HANDLE LoadShared(HINSTANCE hInstance, LPCWSTR name, bool cursor) {
    UINT id = 0;
    if (!ParseId(name, &id)) return Fail(ERROR_RESOURCE_NAME_NOT_FOUND, nullptr);
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    // With a null instance the system's ids come first; an id that is not among them is then
    // looked up in the host program, because Find maps null to it.
    if (!hInstance) {
        if (const w32::icon::Icon* sys = SystemIcon(cursor, id)) return (HANDLE)sys;
    }
    Resources* r = Find(reinterpret_cast<HMODULE>(hInstance));
    const W32_RESOURCE_ICON* res = r ? FindIconRes(r, cursor, id) : nullptr;
    if (!res) return Fail(ERROR_RESOURCE_NAME_NOT_FOUND, nullptr);
    // One icon is kept per kind and id, so loading the same name again returns the same handle.
    // The resource was found before this line, so a failed lookup leaves no empty slot behind.
    auto& slot = r->icons[{cursor, id}];
    if (!slot) {
        slot = std::make_unique<w32::icon::Icon>();
        slot->cursor = cursor;
        slot->module = hInstance ? reinterpret_cast<HMODULE>(hInstance) : HostModule();
        slot->id = id;
        slot->width = res->width > 0 ? res->width : 32;
        slot->height = res->height > 0 ? res->height : 32;
        slot->xHotspot = res->xHotspot;
        slot->yHotspot = res->yHotspot;
        // Pixels are copied only when the resource states both sizes. The fallback of 32 above
        // must not be used for the copy length, as the resource does not promise that many pixels.
        if (res->pixels && res->width > 0 && res->height > 0)
            slot->pixels.assign(res->pixels, res->pixels + size_t(res->width) * size_t(res->height));
        g_liveIcons.insert(slot.get());
    }
    return (HANDLE)slot.get();
}

} // namespace

void DropResources(HMODULE module) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    auto it = g_modules.find(module);
    if (it == g_modules.end()) return;
    // The icons leave the live set before the erase frees them; otherwise Lookup would go on
    // accepting their addresses. The erase also ends the module's HRSRC handles and the DIBs built
    // for them.
    for (auto& [key, icon] : it->second->icons)
        g_liveIcons.erase(icon.get());
    g_modules.erase(it);
}

} // namespace w32::module

namespace w32::icon {

const Icon* Lookup(HANDLE handle) {
    std::lock_guard<std::recursive_mutex> lock(w32::module::g_mutex);
    auto* icon = static_cast<const Icon*>(handle);
    return w32::module::g_liveIcons.count(icon) ? icon : nullptr;
}

} // namespace w32::icon

using namespace w32::module;

// Any address inside the module will do to name it. A module may register several tables, and they
// are searched in the order they were added.
W32API BOOL W32RegisterModuleResources(const void* addressInModule, const W32_RESOURCE_TABLE* table) {
    if (!addressInModule || !table) return FALSE;
    HMODULE h = ModuleOfAddress(addressInModule);
    if (!h) return FALSE;
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    auto& slot = g_modules[h];
    if (!slot) slot = std::make_unique<Resources>();
    slot->tables.push_back(table);
    // Makes the next FindString rebuild its index, which would otherwise miss the new table's
    // strings.
    slot->indexed = false;
    return TRUE;
}

W32API int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
    if (!lpBuffer || cchBufferMax < 0) return Fail(ERROR_INVALID_PARAMETER, 0);
    LPCWSTR text;
    {
        std::lock_guard<std::recursive_mutex> lock(g_mutex);
        text = FindString(reinterpret_cast<HMODULE>(hInstance), uID);
    }
    const int len = text ? int(std::char_traits<char16_t>::length(text)) : 0;
    if (cchBufferMax == 0) {
        // The caller receives a read-only pointer to the text itself.
        if (!text) return Fail(ERROR_RESOURCE_NAME_NOT_FOUND, 0);
        LPCWSTR p = text;
        // Here lpBuffer is the address of a pointer variable and not of text, so it must be
        // non-null even with a count of 0. The returned length is the full one, as nothing is cut.
        std::memcpy(lpBuffer, &p, sizeof p);
        return len;
    }
    if (!text) {
        lpBuffer[0] = 0;
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    // Leaves room for the terminator: 10 characters into a buffer of 4 copies 3 and returns 3, and
    // a buffer of 1 receives just the terminator.
    const int n = len < cchBufferMax - 1 ? len : cchBufferMax - 1;
    std::memcpy(lpBuffer, text, size_t(n) * sizeof(WCHAR));
    lpBuffer[n] = 0;
    return n;
}

// Reads only the bitmap lists and callbacks, not the raw items that FindResourceExW prefers. There
// is no cache here as there is for cursors: each call registers a bitmap of its own.
W32API HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName) {
    UINT id = 0;
    const W32_RESOURCE_BITMAP* res = nullptr;
    if (ParseId(lpBitmapName, &id)) {
        std::lock_guard<std::recursive_mutex> lock(g_mutex);
        if (Resources* r = Find(reinterpret_cast<HMODULE>(hInstance))) res = FindBitmap(r, id);
    }
    if (!res || !ValidBitmap(*res)) return Fail(ERROR_RESOURCE_NAME_NOT_FOUND, nullptr);
    return w32::bitmap::Register(w32::bitmap::FromResource(*res));
}

W32API HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
    return static_cast<HCURSOR>(LoadShared(hInstance, lpCursorName, true));
}

W32API HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
    return static_cast<HICON>(LoadShared(hInstance, lpIconName, false));
}

// Reports whether the handle is live but frees nothing, since LoadShared gives the same cursor to
// every caller that asks for it.
W32API BOOL WINAPI DestroyCursor(HCURSOR hCursor) {
    return w32::icon::Lookup(hCursor) ? TRUE : FALSE;
}

W32API BOOL WINAPI DestroyIcon(HICON hIcon) {
    return w32::icon::Lookup(hIcon) ? TRUE : FALSE;
}

W32API HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD /*wLanguage*/) {
    UINT id = 0;
    if (!lpType || !ParseId(lpName, &id)) return Fail(ERROR_RESOURCE_NAME_NOT_FOUND, nullptr);
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    Resources* r = Find(hModule);
    if (!r) return Fail(ERROR_RESOURCE_DATA_NOT_FOUND, nullptr);
    const W32_RESOURCE_ITEM* item = nullptr;
    const W32_RESOURCE_BITMAP* bitmap = nullptr;
    for (const W32_RESOURCE_TABLE* t : r->tables) {
        for (UINT i = 0; i < t->itemCount && !item; ++i)
            if (t->items[i].id == id && SameType(t->items[i].type, lpType)) item = &t->items[i];
        if (item) break;
    }
    // Raw items of all tables go first; a bitmap resource is tried only when none matched and the
    // type is RT_BITMAP, by number or as "#2".
    if (!item && SameType(lpType, RT_BITMAP)) {
        bitmap = FindBitmap(r, id);
        if (bitmap && !ValidBitmap(*bitmap)) bitmap = nullptr;
    }
    if (!item && !bitmap) return Fail(ERROR_RESOURCE_NAME_NOT_FOUND, nullptr);
    // Finding the same resource again returns the earlier handle, so infos does not grow with
    // repeated calls and a DIB already built is reused.
    for (ResInfo& info : r->infos)
        if (info.item == item && info.bitmap == bitmap) return reinterpret_cast<HRSRC>(&info);
    r->infos.emplace_back();
    r->infos.back().item = item;
    r->infos.back().bitmap = bitmap;
    return reinterpret_cast<HRSRC>(&r->infos.back());
}

W32API HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
    return FindResourceExW(hModule, lpType, lpName, 0);
}

namespace {

// The ResInfo behind a handle of the module (any module when hModule is null).
ResInfo* InfoOf(HMODULE hModule, HRSRC hResInfo) {
    auto search = [&](Resources* r) -> ResInfo* {
        if (!r) return nullptr;
        for (ResInfo& info : r->infos)
            if (reinterpret_cast<HRSRC>(&info) == hResInfo) return &info;
        return nullptr;
    };
    if (ResInfo* info = search(Find(hModule))) return info;
    // A handle from another module is refused when a module is named; only a null module widens
    // the search from the host to all modules.
    if (hModule) return nullptr;
    for (auto& [h, r] : g_modules)
        if (ResInfo* info = search(r.get())) return info;
    return nullptr;
}

} // namespace

W32API HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    ResInfo* info = hResInfo ? InfoOf(hModule, hResInfo) : nullptr;
    if (!info) return Fail(ERROR_INVALID_HANDLE, nullptr);
    if (info->item) return const_cast<void*>(info->item->data);
    // Built once and never changed afterwards, so the pointer returned here stays good for later
    // calls until the module's resources are dropped.
    if (info->dib.empty()) info->dib = PackedDib(*info->bitmap);
    return info->dib.data();
}

// LoadResource already returns the address of the data, so there is nothing left to translate.
W32API LPVOID WINAPI LockResource(HGLOBAL hResData) {
    return hResData;
}

W32API DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    ResInfo* info = hResInfo ? InfoOf(hModule, hResInfo) : nullptr;
    if (!info) return Fail(ERROR_INVALID_HANDLE, 0);
    if (info->item) return info->item->size;
    // Builds the DIB if LoadResource has not done so yet, so the two calls work in either order. A
    // 16 by 16 bitmap of 4 bits gives 40 + 64 + 128 = 232 bytes.
    if (info->dib.empty()) info->dib = PackedDib(*info->bitmap);
    return DWORD(info->dib.size());
}

// FALSE means success for this call in Windows. Nothing is released, as the data belongs to the
// module's table or its ResInfo.
W32API BOOL WINAPI FreeResource(HGLOBAL /*hResData*/) {
    return FALSE;
}
