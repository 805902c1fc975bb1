// The shared resource library instance and its string cache.
//
// The cache is an offset for each string id 20000..64000 (-1: not cached)
// into a text pool. The pool is a chain of blocks of moveable global memory,
// each locked for its whole life; it grows by adding a block, so a text once
// handed out never moves. Offsets count through the blocks in order; a text
// always lies whole inside one block.
#include "settings/res_library.h"

#include "settings/driver_services.h"

#include <cstring>
#include <mutex>

namespace {

constexpr int kStringCount = kLastResStringId - kFirstResStringId + 1; // 44001
constexpr LONG kInitialPoolBytes = 102400;
constexpr LONG kPoolGrowStep = 1024;
constexpr int kLoadBufferChars = 1000;
constexpr WCHAR kLibraryFolder[] = u"\\spool\\drivers\\w32x86\\3\\";
constexpr WCHAR kLibraryName[] = u"V586QBT3.DLL";

const WCHAR kEmptyText[1] = {0};

struct PoolBlock {
    LONG base; // pool offset of the block's first byte
    LONG size;
    HGLOBAL handle;
    BYTE* data;
};

struct ResLibraryState {
    HMODULE module;
    LONG useCount;
    HGLOBAL offsetHandle;
    LONG* offsets;
    HGLOBAL blockListHandle;
    PoolBlock* blocks;
    int blockCount;
    int blockCapacity;
    LONG poolUsed;
    LONG poolSize;
};

ResLibraryState g_res;
DWORD g_resShortfalls = 0; // texts handed out empty for want of memory
// Every thread of the process shares the instance, its use count and the
// cache: each of them is read and changed under this lock.
std::mutex g_resLock;

// A zero-filled block of moveable memory, locked; null when it cannot be had.
void* AllocLocked(SIZE_T bytes, HGLOBAL* handle) {
    *handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (*handle == nullptr) return nullptr;
    void* p = GlobalLock(*handle);
    if (p == nullptr) {
        GlobalFree(*handle);
        *handle = nullptr;
    }
    return p;
}

void FreeLocked(HGLOBAL& handle) {
    UnlockAndFreeBlock(handle);
    handle = nullptr;
}

void DropStringCache() {
    for (int i = 0; i < g_res.blockCount; ++i)
        FreeLocked(g_res.blocks[i].handle);
    FreeLocked(g_res.blockListHandle);
    FreeLocked(g_res.offsetHandle);
    g_res.offsets = nullptr;
    g_res.blocks = nullptr;
    g_res.blockCount = 0;
    g_res.blockCapacity = 0;
    g_res.poolUsed = 0;
    g_res.poolSize = 0;
}

// Adds a pool block of `size` bytes behind the others; its first byte, or
// null (and the pool unchanged) when memory runs out.
BYTE* AddPoolBlock(LONG size) {
    if (g_res.blockCount == g_res.blockCapacity) {
        int capacity = g_res.blockCapacity == 0 ? 8 : g_res.blockCapacity * 2;
        HGLOBAL handle;
        auto* list = static_cast<PoolBlock*>(AllocLocked(capacity * sizeof(PoolBlock), &handle));
        if (list == nullptr) return nullptr;
        if (g_res.blockCount > 0) std::memcpy(list, g_res.blocks, g_res.blockCount * sizeof(PoolBlock));
        FreeLocked(g_res.blockListHandle);
        g_res.blockListHandle = handle;
        g_res.blocks = list;
        g_res.blockCapacity = capacity;
    }
    HGLOBAL handle;
    auto* data = static_cast<BYTE*>(AllocLocked(size, &handle));
    if (data == nullptr) return nullptr;
    g_res.blocks[g_res.blockCount++] = {g_res.poolSize, size, handle, data};
    g_res.poolSize += size;
    return data;
}

// The address of a pool offset: the blocks lie in ascending order of their
// bases, so the block that holds it is found by halving.
const WCHAR* PoolText(LONG offset) {
    int low = 0;
    int high = g_res.blockCount - 1;
    if (high < 0 || offset < g_res.blocks[0].base) return kEmptyText;
    while (low < high) {
        int middle = (low + high + 1) / 2;
        if (g_res.blocks[middle].base <= offset)
            low = middle;
        else
            high = middle - 1;
    }
    const PoolBlock& b = g_res.blocks[low];
    return reinterpret_cast<const WCHAR*>(b.data + (offset - b.base));
}

bool InRange(UINT id) {
    return id >= kFirstResStringId && id <= kLastResStringId;
}

bool Append(WCHAR* buffer, int capacity, int& length, LPCWSTR text) {
    int n = 0;
    while (text[n] != 0)
        ++n;
    if (length + n + 1 > capacity) return false;
    std::memcpy(buffer + length, text, n * sizeof(WCHAR));
    length += n;
    buffer[length] = 0;
    return true;
}

int InitCacheLocked() {
    if (g_res.offsets != nullptr) return 1;
    HGLOBAL handle;
    auto* offsets = static_cast<LONG*>(AllocLocked(kStringCount * sizeof(LONG), &handle));
    if (offsets == nullptr) return 0;
    std::memset(offsets, 0xFF, kStringCount * sizeof(LONG)); // every offset -1: nothing cached
    g_res.offsetHandle = handle;
    g_res.offsets = offsets;
    if (AddPoolBlock(kInitialPoolBytes) == nullptr) {
        DropStringCache();
        return 0;
    }
    return 1;
}

} // namespace

HMODULE LoadResLibrary() {
    std::lock_guard lock(g_resLock);
    ++g_res.useCount;
    if (g_res.module != nullptr) return g_res.module;

    WCHAR path[MAX_PATH] = {};
    UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    int used = static_cast<int>(length);
    if (!Append(path, MAX_PATH, used, kLibraryFolder) || !Append(path, MAX_PATH, used, kLibraryName))
        return nullptr;
    g_res.module = LoadLibraryW(path);
    if (g_res.module != nullptr && g_res.offsets == nullptr) InitCacheLocked();
    return g_res.module;
}

void FreeResLibrary() {
    std::lock_guard lock(g_resLock);
    if (g_res.useCount <= 0) return;
    if (--g_res.useCount > 0) return;
    if (g_res.module != nullptr) FreeLibrary(g_res.module);
    g_res.module = nullptr;
    DropStringCache();
}

int InitResStringCache() {
    std::lock_guard lock(g_resLock);
    return InitCacheLocked();
}

LPCWSTR GetResString(UINT id) {
    if (!InRange(id) || id == kEmptyResStringId) return kEmptyText;
    std::lock_guard lock(g_resLock);
    if (g_res.module == nullptr) return kEmptyText;
    if (g_res.offsets == nullptr && !InitCacheLocked()) {
        ++g_resShortfalls;
        return kEmptyText;
    }
    LONG cached = g_res.offsets[id - kFirstResStringId];
    if (cached != -1) return PoolText(cached);

    HGLOBAL bufferHandle;
    auto* buffer = static_cast<WCHAR*>(AllocLocked(kLoadBufferChars * sizeof(WCHAR), &bufferHandle));
    if (buffer == nullptr) {
        ++g_resShortfalls;
        return kEmptyText;
    }
    int length = LoadStringW(g_res.module, id, buffer, kLoadBufferChars);
    if (length <= 0) {
        FreeLocked(bufferHandle);
        return kEmptyText;
    }
    if (length > kLoadBufferChars - 1) length = kLoadBufferChars - 1;
    const LONG need = 2 * length + 2;
    if (g_res.poolUsed + need > g_res.poolSize) {
        // A text lies whole in one block: the new block, grown in 1024-byte
        // steps until it holds the text, starts where the text goes.
        LONG size = (need + kPoolGrowStep - 1) / kPoolGrowStep * kPoolGrowStep;
        LONG base = g_res.poolSize;
        if (AddPoolBlock(size) == nullptr) {
            FreeLocked(bufferHandle);
            ++g_resShortfalls;
            return kEmptyText;
        }
        g_res.poolUsed = base;
    }
    const LONG offset = g_res.poolUsed;
    auto* text = const_cast<WCHAR*>(PoolText(offset));
    std::memcpy(text, buffer, length * sizeof(WCHAR));
    text[length] = 0;
    g_res.offsets[id - kFirstResStringId] = offset;
    g_res.poolUsed += need;
    FreeLocked(bufferHandle);
    return text;
}

DWORD GetResStringShortfalls() {
    std::lock_guard lock(g_resLock);
    return g_resShortfalls;
}

int GetResStringLength(UINT id) {
    if (!InRange(id)) return 0;
    std::lock_guard lock(g_resLock);
    if (g_res.module == nullptr) return 0;
    HGLOBAL bufferHandle;
    auto* buffer = static_cast<WCHAR*>(AllocLocked(kLoadBufferChars * sizeof(WCHAR), &bufferHandle));
    if (buffer == nullptr) return 0;
    int length = LoadStringW(g_res.module, id, buffer, kLoadBufferChars);
    FreeLocked(bufferHandle);
    return length > 0 ? length : 0;
}

HBITMAP LoadResBitmap(HMODULE module, LPCWSTR name) {
    return module != nullptr ? LoadBitmapW(module, name) : nullptr;
}

HCURSOR LoadResCursor(HMODULE module, LPCWSTR name) {
    return module != nullptr ? LoadCursorW(module, name) : nullptr;
}

HICON LoadResIcon(HMODULE module, LPCWSTR name) {
    return module != nullptr ? LoadIconW(module, name) : nullptr;
}

HMODULE WrapLoadLibrary(LPCWSTR path) {
    return LoadLibraryW(path);
}

BOOL WrapFreeLibrary(HMODULE module) {
    return FreeLibrary(module);
}

int WrapLoadString(HMODULE module, UINT id, LPWSTR buffer, int size) {
    return LoadStringW(module, id, buffer, size);
}
