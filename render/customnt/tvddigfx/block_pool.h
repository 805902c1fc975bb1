// Block pool: the memory of one PDEV. Every block is zero-filled, locked
// moveable global memory with a four-byte link in front of the caller's
// bytes; the pool handle holds the newest block, each block the one taken
// before it. Everything a PDEV allocates for itself and its jobs (the PDEV,
// its document name, the writers' caches, the output channel with its page
// store, the job's buffers) comes from its pool; destroying the pool frees
// the PDEV and all of it. A job that moves on to a reset PDEV takes its
// blocks along with PoolMove.
#pragma once

#include <w32/windows.h>

typedef struct BLOCK_POOL {
    void* newest; // caller address of the newest block, null when empty
} BLOCK_POOL;
static_assert(sizeof(BLOCK_POOL) == 4);

// A new empty pool, or null when its four-byte handle cannot be allocated.
BLOCK_POOL* PoolCreate();

// size zero bytes from pool, or null for a null pool, a size that does not fit
// in one block (size + 4 above 32 bits) or no memory. The block becomes the
// newest of the pool.
void* PoolAlloc(BLOCK_POOL* pool, DWORD size);

// Frees the block whose caller address is address. A null pool, an empty pool,
// a null address or one that no block of the pool owns change nothing.
void PoolFree(BLOCK_POOL* pool, void* address);

// Moves the block whose caller address is address from one pool to the
// other without copying it; it becomes the newest block of to. FALSE, with
// nothing changed, for a null pool, a null address or one that no block of
// from owns.
BOOL PoolMove(BLOCK_POOL* from, BLOCK_POOL* to, void* address);

// Frees every block from the newest to the oldest, then the handle. pool must
// not be null.
void PoolDestroy(BLOCK_POOL* pool);
