// The fax cover-sheet block: the texts and layout choices of the generated
// fax cover page, stored under the printer key as "Fax Cover Sheet".
#include <cstddef>

#include "settings/block_parts.h"
#include "settings/res_library.h"
#include "settings/typed_value.h"

namespace {

// The switch is read again on each call and not remembered. While it is off, AllocFaxCoverBlock
// gives null, free and copy do nothing, and DescribeFaxCoverItem and SetFaxCoverDefaults return 1
// without touching their arguments, so 1 alone does not prove that something was filled in.
bool Enabled() {
    return IsBlockEnabled(kBlockFaxCoverSheet) != 0;
}

// The items of the block: where each lies, its size and width code.
struct FAXCOVER_ITEM {
    WORD itemId;
    WORD offset;
    WORD size;
    SHORT code;
};

// Offset and size both come from the field's declaration, so a field can be moved or resized
// without editing its row. The size is in bytes, not characters.
#define TEXT_ITEM(id, field)                                                                                 \
    { id, offsetof(FAXCOVER_BLOCK, field), sizeof(FAXCOVER_BLOCK::field), kWidthText }
#define NUMBER_ITEM(id, field)                                                                               \
    { id, offsetof(FAXCOVER_BLOCK, field), 4, kWidthU32 }

// DescribeFaxCoverItem scans this table up to the row with id 0, which has to stay last. The order
// of the other rows does not matter: 81 stands before 80. Row 70 gives the whole block as raw
// bytes.
constexpr FAXCOVER_ITEM kItems[] = {
    {70, 0, sizeof(FAXCOVER_BLOCK), kWidthBytes},
    TEXT_ITEM(71, Subject),
    TEXT_ITEM(72, Fixedform),
    TEXT_ITEM(73, ReceiptCompany1),
    TEXT_ITEM(74, ReceiptCompany2),
    TEXT_ITEM(75, ReceiptName),
    TEXT_ITEM(76, ReceiptFaxnum),
    TEXT_ITEM(77, SenderCompany1),
    TEXT_ITEM(78, SenderCompany2),
    TEXT_ITEM(79, SenderName),
    TEXT_ITEM(81, SenderTelnum),
    TEXT_ITEM(80, SenderFaxnum),
    TEXT_ITEM(82, SenderEmail),
    NUMBER_ITEM(83, Pagenum),
    NUMBER_ITEM(84, Style),
    NUMBER_ITEM(85, FCSPaper),
    TEXT_ITEM(86, Filename),
    NUMBER_ITEM(87, Zoom),
    NUMBER_ITEM(88, XPosition),
    NUMBER_ITEM(89, YPosition),
    NUMBER_ITEM(91, LineNum),
    TEXT_ITEM(92, Text),
    {0, 0, 0, 0},
};

#undef TEXT_ITEM
#undef NUMBER_ITEM

constexpr UINT kFixedformTextId = 20703;

constexpr BLOCK_KIND<FAXCOVER_BLOCK> kKind{&BLOCK_SET::faxCover, kBlockFaxCoverSheet, AllocFaxCoverBlock,
                                           SetFaxCoverDefaults, FreeFaxCoverBlock};

} // namespace

FAXCOVER_BLOCK* AllocFaxCoverBlock() {
    if (!Enabled()) return nullptr;
    return AllocLockedArray<FAXCOVER_BLOCK>(1);
}

// The switch has to read as it did at allocation: while it is off, the block and the caller's
// pointer stay as they are.
void FreeFaxCoverBlock(FAXCOVER_BLOCK** block) {
    if (!Enabled()) return;
    FreeBlockWithBuffers(block);
}

void CopyFaxCoverBlock(FAXCOVER_BLOCK* destination, const FAXCOVER_BLOCK* source) {
    if (!Enabled() || destination == nullptr || source == nullptr || destination == source) return;
    CopyBlockFields(destination, source);
}

// With the block on, a null block, id 0 and an id without a row give 0. Id 84, for example, yields
// the address of Style inside the caller's block, 4 bytes and kWidthU32.
int DescribeFaxCoverItem(WORD itemId, void** address, LONG* size, SHORT* code, FAXCOVER_BLOCK* block) {
    if (!Enabled()) return 1;
    if (block == nullptr || itemId == 0) return 0;
    for (const FAXCOVER_ITEM* item = kItems; item->itemId != 0; ++item) {
        if (item->itemId != itemId) continue;
        return ReportBlockItem(reinterpret_cast<BYTE*>(block) + item->offset, item->size, item->code, address,
                               size, code);
    }
    return 0; // item 90 (the Comment key) has no description
}

// The locals start as null and zero because DescribeFaxCoverItem can return without setting them.
int AccessFaxCoverItem(WORD itemId, void* buffer, LONG* bufferSize, SHORT wantedCode, void** address,
                       LONG* size, SHORT* code, FAXCOVER_BLOCK* block) {
    void* at = nullptr;
    LONG bytes = 0;
    SHORT width = 0;
    const int described = DescribeFaxCoverItem(itemId, &at, &bytes, &width, block);
    return CopyDescribedItem(described, at, bytes, width, buffer, bufferSize, wantedCode, address, size,
                             code);
}

int LoadFaxCoverBlock(FAXCOVER_BLOCK* block, const BLOCK_DEF_PART* part, LPCWSTR printerName) {
    return SerializeOneBlock(kKind, block, part, printerName, kSerializeRead);
}

int SaveFaxCoverBlock(FAXCOVER_BLOCK* block, const BLOCK_DEF_PART* part, LPCWSTR printerName) {
    return SerializeOneBlock(kKind, block, part, printerName, kSerializeWrite);
}

// Subject, the receipt and sender texts, Filename, LineNum and Text are not written here and keep
// what the block held.
int SetFaxCoverDefaults(FAXCOVER_BLOCK* block) {
    if (!Enabled()) return 1;
    if (block == nullptr) return 0;
    LPCWSTR fixed = GetResString(kFixedformTextId);
    int i = 0;
    // Stops one character short of the field to leave room for the terminator; a missing resource
    // string leaves i at 0 and Fixedform empty.
    for (; fixed != nullptr && i < kFaxCoverFieldChars - 1 && fixed[i] != 0; ++i)
        block->Fixedform[i] = fixed[i];
    block->Fixedform[i] = 0;
    block->Pagenum = 1;
    block->Style = 1;
    block->FCSPaper = 5;
    block->Zoom = 100;
    block->XPosition = 0;
    block->YPosition = 0;
    return 1;
}

int WriteFaxCoverDefaults(const BLOCK_DEF_PART* part, LPCWSTR printerName) {
    return WriteOneBlockDefaults(kKind, part, printerName);
}
