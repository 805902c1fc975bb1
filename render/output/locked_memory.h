// Zero-filled moveable global memory, locked for the life of the block and
// freed through its handle: the memory of the output path's own records.
#pragma once

#include <w32/windows.h>

inline void* AllocLockedZero(DWORD size) {
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!handle) return nullptr;
    void* p = GlobalLock(handle);
    if (!p) GlobalFree(handle);
    return p;
}

// A null pointer does nothing.
inline void FreeLocked(void* p) {
    if (!p) return;
    HGLOBAL handle = GlobalHandle(p);
    if (!handle) return;
    GlobalUnlock(handle);
    GlobalFree(handle);
}
