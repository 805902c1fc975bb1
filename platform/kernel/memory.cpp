// Global and local memory. Both names share one heap of blocks:
// - a fixed block's handle is its address;
// - a moveable block's handle lies in a reserved, inaccessible address range,
//   so a handle used as a pointer faults at once; its data has an address
//   only while locked, and an unlocked block moves when it is reallocated.
// Every block is registered, so a stale or foreign handle is refused instead
// of corrupting the heap. A value with bit 2 set has the shape of a moveable
// handle (fixed blocks are 8-byte aligned): one that names no block is
// ERROR_INVALID_HANDLE. So is the address of a fixed block already freed (the
// heap's own memory, which it knows for no block); any other value that is no
// block is an address GlobalFree and GlobalReAlloc may not touch,
// ERROR_NOACCESS. The heap remembers up to kFreedKept such addresses (when
// full it lets all of them go), each until a new block is made there. GlobalUnlock
// answers TRUE for what is no moveable block and changes nothing; for a
// handle-shaped value it sets ERROR_INVALID_HANDLE.
//
// Sizes: a fixed block asked for with 0 bytes holds one byte. Reallocation
// with GMEM_MODIFY changes attributes only: GMEM_MOVEABLE turns a fixed block
// into a moveable one (a new handle, the data where it was), GMEM_DISCARDABLE
// marks a moveable block. Without it, GMEM_DISCARDABLE is no reallocation
// option and the call fails (ERROR_INVALID_PARAMETER, the block as it was);
// a size of 0 discards an unlocked moveable block when GMEM_MOVEABLE is
// passed, is refused for a moveable block without it, and resizes a fixed
// block to 0 bytes like any other size.
#include "kernel/kernel_internal.h"

#include "machine/machine.h"

#include <w32/kernel.h>
#include <w32/testing.h>

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace w32::kernel {
namespace {

struct Block {
    void* data = nullptr; // null for a discarded (zero-size) moveable block
    size_t size = 0;
    bool moveable = false;
    unsigned locks = 0;
    UINT flags = 0; // GMEM_DISCARDABLE and the like, as given
    uintptr_t handle = 0;
};

// Moveable handles: 4 + 8 * slot inside a reserved range that is never
// readable or writable.
constexpr size_t kHandleSlots = 1u << 20;

// Addresses of freed fixed blocks the heap remembers at most.
constexpr size_t kFreedKept = 4096;

struct Heap {
    std::mutex lock;
    std::unordered_map<uintptr_t, Block*> byHandle; // moveable handles and fixed addresses
    std::unordered_map<uintptr_t, Block*> byData;   // data address -> block
    std::unordered_set<uintptr_t> freedFixed;       // addresses of freed fixed blocks
    uintptr_t handleBase = 0;
    size_t nextSlot = 0;
};

Heap& TheHeap() {
    static Heap heap;
    return heap;
}

uintptr_t NewMoveableHandle(Heap& h) {
    if (!h.handleBase) {
        void* p =
            mmap(nullptr, kHandleSlots * 8, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) return 0;
        h.handleBase = reinterpret_cast<uintptr_t>(p);
    }
    for (size_t tries = 0; tries < kHandleSlots; ++tries) {
        uintptr_t handle = h.handleBase + 4 + 8 * h.nextSlot;
        h.nextSlot = (h.nextSlot + 1) % kHandleSlots;
        if (!h.byHandle.count(handle)) return handle;
    }
    return 0;
}

// Fresh memory that was not asked to be zeroed is filled with 0xCD, so that
// reading it before writing shows.
void* AllocData(size_t size, bool zero) {
    // One spare byte keeps zero-size fixed blocks distinct addresses.
    void* p = zero ? std::calloc(size ? size : 1, 1) : std::malloc(size ? size : 1);
    if (p && !zero) std::memset(p, 0xCD, size);
    return p;
}

Block* Find(Heap& h, HGLOBAL handle) {
    auto it = h.byHandle.find(reinterpret_cast<uintptr_t>(handle));
    return it == h.byHandle.end() ? nullptr : it->second;
}

// Whether a value has the shape of a moveable handle rather than an address.
bool HandleShaped(HGLOBAL mem) {
    return (reinterpret_cast<uintptr_t>(mem) & 4) != 0;
}

// The error for a value that names no block.
DWORD NoBlockError(const Heap& h, HGLOBAL mem) {
    const bool freed = h.freedFixed.count(reinterpret_cast<uintptr_t>(mem)) != 0;
    return HandleShaped(mem) || freed ? ERROR_INVALID_HANDLE : ERROR_NOACCESS;
}

// Registers a block under its handle (a fixed block's address: no longer
// one of a freed block).
void Key(Heap& h, Block* b, uintptr_t handle) {
    b->handle = handle;
    h.byHandle[handle] = b;
    h.freedFixed.erase(handle);
}

// Remembers the address of a fixed block that was freed (or moved away);
// past kFreedKept addresses, those remembered before are let go.
void RememberFreed(Heap& h, uintptr_t address) {
    if (h.freedFixed.size() >= kFreedKept) h.freedFixed.clear();
    h.freedFixed.insert(address);
}

HGLOBAL Alloc(UINT flags, SIZE_T bytes) {
    if (machine::InjectFault(w32test::Fault::Alloc)) return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    Heap& h = TheHeap();
    std::lock_guard guard(h.lock);
    auto* b = new Block;
    b->moveable = (flags & GMEM_MOVEABLE) != 0;
    b->flags = flags & (GMEM_DISCARDABLE | GMEM_DDESHARE);
    b->size = !b->moveable && bytes == 0 ? 1 : bytes;
    if (!b->moveable || bytes) {
        b->data = AllocData(b->size, (flags & GMEM_ZEROINIT) != 0);
        if (!b->data) {
            delete b;
            return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
        }
    }
    uintptr_t handle = b->moveable ? NewMoveableHandle(h) : reinterpret_cast<uintptr_t>(b->data);
    if (!handle) {
        std::free(b->data);
        delete b;
        return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    }
    Key(h, b, handle);
    if (b->data) h.byData[reinterpret_cast<uintptr_t>(b->data)] = b;
    return reinterpret_cast<HGLOBAL>(handle);
}

LPVOID Lock(HGLOBAL mem) {
    Heap& h = TheHeap();
    std::lock_guard guard(h.lock);
    Block* b = Find(h, mem);
    if (!b) return Fail(ERROR_INVALID_HANDLE, nullptr);
    if (!b->moveable) return b->data;
    if (!b->data) return Fail(ERROR_DISCARDED, nullptr);
    if (b->locks < GMEM_LOCKCOUNT) ++b->locks;
    return b->data;
}

BOOL Unlock(HGLOBAL mem) {
    Heap& h = TheHeap();
    std::lock_guard guard(h.lock);
    Block* b = Find(h, mem);
    if (!b && HandleShaped(mem)) SetLastError(ERROR_INVALID_HANDLE);
    if (!b || !b->moveable) return TRUE;
    if (b->locks == 0) return Fail(ERROR_NOT_LOCKED);
    if (--b->locks) return TRUE;
    return Fail(NO_ERROR);
}

HGLOBAL Free(HGLOBAL mem) {
    if (!mem) return nullptr;
    Heap& h = TheHeap();
    std::lock_guard guard(h.lock);
    Block* b = Find(h, mem);
    if (!b) return Fail(NoBlockError(h, mem), mem);
    h.byHandle.erase(reinterpret_cast<uintptr_t>(mem));
    if (!b->moveable) RememberFreed(h, b->handle);
    if (b->data) h.byData.erase(reinterpret_cast<uintptr_t>(b->data));
    std::free(b->data);
    delete b;
    return nullptr;
}

HGLOBAL HandleOf(LPCVOID p) {
    Heap& h = TheHeap();
    std::lock_guard guard(h.lock);
    auto it = h.byData.find(reinterpret_cast<uintptr_t>(p));
    if (it != h.byData.end()) {
        return reinterpret_cast<HGLOBAL>(it->second->handle);
    }
    // A moveable handle passed in names itself.
    auto hit = h.byHandle.find(reinterpret_cast<uintptr_t>(p));
    if (hit != h.byHandle.end()) return const_cast<LPVOID>(p);
    return Fail(ERROR_INVALID_HANDLE, nullptr);
}

SIZE_T SizeOf(HGLOBAL mem) {
    Heap& h = TheHeap();
    std::lock_guard guard(h.lock);
    Block* b = Find(h, mem);
    if (!b) return Fail(ERROR_INVALID_HANDLE, 0);
    return b->data ? b->size : 0;
}

UINT FlagsOf(HGLOBAL mem) {
    Heap& h = TheHeap();
    std::lock_guard guard(h.lock);
    Block* b = Find(h, mem);
    if (!b) return Fail(ERROR_INVALID_HANDLE, GMEM_INVALID_HANDLE);
    UINT f = b->locks & GMEM_LOCKCOUNT;
    if (b->moveable && !b->data) f |= GMEM_DISCARDED;
    return f | (b->flags & (GMEM_DISCARDABLE | GMEM_DDESHARE));
}

// Resizing: an unlocked moveable block always moves (so stale pointers do not
// survive by luck); a locked or fixed block moves only when GMEM_MOVEABLE is
// passed, else it may only shrink in place.
HGLOBAL ReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
    if (machine::InjectFault(w32test::Fault::Alloc)) return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    Heap& h = TheHeap();
    std::lock_guard guard(h.lock);
    Block* b = Find(h, mem);
    if (!b) return Fail(NoBlockError(h, mem), nullptr);
    if (flags & GMEM_MODIFY) {
        if (!b->moveable && (flags & GMEM_MOVEABLE)) {
            const uintptr_t handle = NewMoveableHandle(h);
            if (!handle) return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
            h.byHandle.erase(b->handle);
            b->moveable = true;
            Key(h, b, handle);
        }
        if (b->moveable) {
            if (flags & GMEM_DISCARDABLE)
                b->flags |= GMEM_DISCARDABLE;
            else
                b->flags &= ~GMEM_DISCARDABLE;
        }
        return reinterpret_cast<HGLOBAL>(b->handle);
    }
    if ((flags & GMEM_DISCARDABLE) || (b->moveable && bytes == 0 && !(flags & GMEM_MOVEABLE)))
        return Fail(ERROR_INVALID_PARAMETER, nullptr);
    const bool zero = (flags & GMEM_ZEROINIT) != 0;
    if (b->moveable && bytes == 0 && (flags & GMEM_MOVEABLE)) {
        if (b->locks) return Fail(ERROR_INVALID_PARAMETER, nullptr);
        if (b->data) h.byData.erase(reinterpret_cast<uintptr_t>(b->data));
        std::free(b->data);
        b->data = nullptr;
        b->size = 0;
        return mem;
    }
    const bool mayMove = (b->moveable && b->locks == 0) || (flags & GMEM_MOVEABLE);
    if (!mayMove) {
        if (bytes > b->size) return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
        b->size = bytes;
        return mem;
    }
    void* data = AllocData(bytes, zero);
    if (!data) return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    size_t keep = b->data ? (b->size < bytes ? b->size : bytes) : 0;
    if (keep) std::memcpy(data, b->data, keep);
    if (b->data) h.byData.erase(reinterpret_cast<uintptr_t>(b->data));
    std::free(b->data);
    b->data = data;
    b->size = bytes;
    h.byData[reinterpret_cast<uintptr_t>(data)] = b;
    if (b->moveable) return mem;
    // A fixed block's handle is its address: re-key it.
    h.byHandle.erase(reinterpret_cast<uintptr_t>(mem));
    RememberFreed(h, b->handle);
    Key(h, b, reinterpret_cast<uintptr_t>(data));
    return data;
}

} // namespace

int LiveBlocks() {
    Heap& h = TheHeap();
    std::lock_guard guard(h.lock);
    return int(h.byHandle.size());
}

} // namespace w32::kernel

using namespace w32::kernel;

W32API HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    return Alloc(uFlags, dwBytes);
}
W32API HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
    return ReAlloc(hMem, dwBytes, uFlags);
}
W32API LPVOID GlobalLock(HGLOBAL hMem) {
    return Lock(hMem);
}
W32API BOOL GlobalUnlock(HGLOBAL hMem) {
    return Unlock(hMem);
}
W32API HGLOBAL GlobalFree(HGLOBAL hMem) {
    return Free(hMem);
}
W32API HGLOBAL GlobalHandle(LPCVOID pMem) {
    return HandleOf(pMem);
}
W32API SIZE_T GlobalSize(HGLOBAL hMem) {
    return SizeOf(hMem);
}
W32API UINT GlobalFlags(HGLOBAL hMem) {
    return FlagsOf(hMem);
}

W32API HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes) {
    return Alloc(uFlags, uBytes);
}
W32API HLOCAL LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags) {
    return ReAlloc(hMem, uBytes, uFlags);
}
W32API LPVOID LocalLock(HLOCAL hMem) {
    return Lock(hMem);
}
W32API BOOL LocalUnlock(HLOCAL hMem) {
    return Unlock(hMem);
}
W32API HLOCAL LocalFree(HLOCAL hMem) {
    return Free(hMem);
}
W32API HLOCAL LocalHandle(LPCVOID pMem) {
    return HandleOf(pMem);
}
W32API SIZE_T LocalSize(HLOCAL hMem) {
    return SizeOf(hMem);
}
