// What the setting blocks' own files share: the memory of a block and of the
// buffers hung from it, the copy of a block into another that keeps the
// target's buffers, the move of one block between memory and the registry
// and the writing of a block's defaults. Each block file describes itself
// once (BLOCK_KIND) and hands that to these.
#pragma once

#include <cstring>
#include <tuple>
#include <w32/windows.h>

#include "settings/driver_services.h"
#include "settings/feature_switches.h"
#include "settings/setting_blocks.h"

// A buffer hung from a block: the member that holds it and its allocator.
template <typename Block, typename Buffer> struct BLOCK_BUFFER {
    Buffer* Block::*member;
    Buffer* (*alloc)();
};
// Spelled out for compilers that deduce no template arguments of an
// aggregate from its initialiser (clang before 17, the fuzzing build's).
template <typename Block, typename Buffer>
BLOCK_BUFFER(Buffer* Block::*, Buffer* (*)()) -> BLOCK_BUFFER<Block, Buffer>;

// Frees a locked block and clears the pointer that held it; a null holder
// or a null block is left alone.
template <typename T> void FreeLockedBuffer(T** holder) {
    if (holder == nullptr) return;
    FreeLockedBlock(*holder);
    *holder = nullptr;
}

// `count` zeroed elements in one locked block; null when there is no memory.
template <typename T> T* AllocLockedArray(int count) {
    return static_cast<T*>(AllocLockedBlock(static_cast<DWORD>(count * sizeof(T))));
}

// Copies `count` elements of one buffer into another; nothing when either is
// missing.
template <typename T> void CopyLockedArray(T* destination, const T* source, int count) {
    if (destination == nullptr || source == nullptr) return;
    std::memcpy(destination, source, count * sizeof(T));
}

// Frees a block's buffers, then the block, and clears the caller's pointer.
template <typename Block, typename... Buffers>
void FreeBlockWithBuffers(Block** block, Buffers* Block::*... buffers) {
    if (block == nullptr || *block == nullptr) return;
    (FreeLockedBuffer(&((*block)->*buffers)), ...);
    FreeLockedBuffer(block);
}

// A zeroed block with its buffers, allocated in order; a buffer is asked for
// only when the ones before it came. A block is whole or not at all: when a
// buffer is missing, what came is freed and the answer is null.
template <typename Block, typename... Buffers>
Block* AllocBlockWithBuffers(BLOCK_BUFFER<Block, Buffers>... buffers) {
    auto* block = AllocLockedArray<Block>(1);
    if (block == nullptr) return nullptr;
    const bool whole = (((block->*buffers.member = buffers.alloc()) != nullptr) && ...);
    if (!whole) FreeBlockWithBuffers(&block, buffers.member...);
    return block;
}

// Copies a block's own fields into another block; the target keeps the
// buffers it holds (their contents are the caller's to copy).
template <typename Block, typename... Buffers>
void CopyBlockFields(Block* destination, const Block* source, Buffers* Block::*... buffers) {
    const std::tuple kept{(destination->*buffers)...};
    std::memcpy(static_cast<void*>(destination), source, sizeof(Block));
    std::tie((destination->*buffers)...) = kept;
}

// Copies a text into a field of `fieldChars` characters, cut to leave room
// for its end, and zero-fills the rest of the field; a null text is empty.
inline void CopyTextPadded(WCHAR* field, int fieldChars, LPCWSTR text) {
    int i = 0;
    for (; text != nullptr && i < fieldChars - 1 && text[i] != 0; ++i)
        field[i] = text[i];
    for (; i < fieldChars; ++i)
        field[i] = 0;
}

// One kind of setting block: its slot of a BLOCK_SET, its block id and its
// functions for a fresh block, its defaults and its release.
template <typename Block> struct BLOCK_KIND {
    Block* BLOCK_SET::*slot;
    WORD blockId;
    Block* (*alloc)();
    int (*setDefaults)(Block*);
    void (*release)(Block**);
};

// Reads or writes one block through the serializer. A switched-off block
// answers 1 without work; missing arguments answer 0.
template <typename Block>
int SerializeOneBlock(const BLOCK_KIND<Block>& kind, Block* block, const BLOCK_DEF_PART* part,
                      LPCWSTR printerName, int mode) {
    if (IsBlockEnabled(kind.blockId) == 0) return 1;
    if (block == nullptr || part == nullptr || printerName == nullptr) return 0;
    BLOCK_SET set{};
    set.*kind.slot = block;
    return SerializeBlock(&set, part, kind.blockId, printerName, mode);
}

// Reads a block whose list count is stored with it: after the read the count
// is clamped to the list's capacity (ClampStoredCount). 0 also for a read
// that was not whole (SerializeBlock).
template <typename Block>
int LoadCountedBlock(const BLOCK_KIND<Block>& kind, Block* block, const BLOCK_DEF_PART* part,
                     LPCWSTR printerName, WORD Block::*count, WORD capacity) {
    const int result = SerializeOneBlock(kind, block, part, printerName, kSerializeRead);
    if (IsBlockEnabled(kind.blockId) != 0 && block != nullptr) ClampStoredCount(&(block->*count), capacity);
    return result;
}

// Writes a freshly filled default block into the registry: 1 done (or a
// switched-off block), 0 for missing arguments or definitions or no memory.
// The registry writes' own failures go to the thread's write log.
template <typename Block>
int WriteOneBlockDefaults(const BLOCK_KIND<Block>& kind, const BLOCK_DEF_PART* part, LPCWSTR printerName) {
    if (IsBlockEnabled(kind.blockId) == 0) return 1;
    if (part == nullptr || part->first == nullptr || printerName == nullptr) return 0;
    Block* block = kind.alloc();
    if (block == nullptr) return 0;
    kind.setDefaults(block);
    BLOCK_SET set{};
    set.*kind.slot = block;
    const int written = SerializeBlock(&set, part, kind.blockId, printerName, kSerializeDefaults);
    kind.release(&block);
    return written;
}
