#include "render/customnt/tvddigfx/block_pool.h"

#include "settings/driver_services.h"

namespace {

constexpr DWORD kLinkSize = 4;

// The link in front of a caller address.
void** LinkOf(void* address) {
    return reinterpret_cast<void**>(static_cast<BYTE*>(address) - kLinkSize);
}

void* LockedAlloc(DWORD size) {
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!handle) return nullptr;
    void* p = GlobalLock(handle);
    if (!p) GlobalFree(handle);
    return p;
}

void LockedFree(void* p) {
    FreeLockedBlock(p);
}

// Unlinks the block at address from pool; false when pool holds no such block.
bool Unlink(BLOCK_POOL* pool, void* address) {
    void** previousLink = &pool->newest;
    for (void* cur = pool->newest; cur; cur = *LinkOf(cur)) {
        if (cur == address) {
            *previousLink = *LinkOf(cur);
            return true;
        }
        previousLink = LinkOf(cur);
    }
    return false;
}

} // namespace

BLOCK_POOL* PoolCreate() {
    return static_cast<BLOCK_POOL*>(LockedAlloc(sizeof(BLOCK_POOL)));
}

void* PoolAlloc(BLOCK_POOL* pool, DWORD size) {
    if (!pool || size > 0xFFFFFFFFu - kLinkSize) return nullptr;
    BYTE* block = static_cast<BYTE*>(LockedAlloc(size + kLinkSize));
    if (!block) return nullptr;
    void* address = block + kLinkSize;
    *LinkOf(address) = pool->newest;
    pool->newest = address;
    return address;
}

void PoolFree(BLOCK_POOL* pool, void* address) {
    if (!pool || !address) return;
    if (Unlink(pool, address)) LockedFree(LinkOf(address));
}

BOOL PoolMove(BLOCK_POOL* from, BLOCK_POOL* to, void* address) {
    if (!from || !to || !address) return FALSE;
    if (!Unlink(from, address)) return FALSE;
    *LinkOf(address) = to->newest;
    to->newest = address;
    return TRUE;
}

void PoolDestroy(BLOCK_POOL* pool) {
    void* cur = pool->newest;
    while (cur) {
        void* older = *LinkOf(cur);
        LockedFree(LinkOf(cur));
        cur = older;
    }
    LockedFree(pool);
}
