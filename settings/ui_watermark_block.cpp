// The watermark block: the user's list of up to 51 watermarks and the entry
// being edited, stored under the printer key as "WaterMark".
#include "settings/block_parts.h"
#include "settings/res_library.h"
#include "settings/typed_value.h"

namespace {

bool Enabled() {
    return IsBlockEnabled(kBlockWaterMark) != 0;
}

constexpr WCHAR kDefaultFont[] = u"ＭＳ Ｐゴシック";

constexpr WATERMARK_DEFAULT Row(LONG textId) {
    WATERMARK_DEFAULT row{};
    row.textId = textId;
    for (int i = 0; kDefaultFont[i] != 0; ++i)
        row.font[i] = kDefaultFont[i];
    row.size = 72;
    row.angle = 0;
    row.style = 1;
    row.selectColor = 0;
    row.color = 126;
    return row;
}

// Row 1 has the empty text (21200); rows 2 to 16 the texts 30002 to 30016.
constexpr WATERMARK_DEFAULT kDefaultWatermarks[kBuiltInWatermarkCount] = {
    Row(21200), Row(30002), Row(30003), Row(30004), Row(30005), Row(30006), Row(30007), Row(30008),
    Row(30009), Row(30010), Row(30011), Row(30012), Row(30013), Row(30014), Row(30015), Row(30016),
};

constexpr BLOCK_KIND<WATERMARK_BLOCK> kKind{&BLOCK_SET::waterMark, kBlockWaterMark, AllocWatermarkBlock,
                                            SetWatermarkDefaults, FreeWatermarkBlock};

} // namespace

const WATERMARK_DEFAULT* GetDefaultWatermarks() {
    return kDefaultWatermarks;
}

WATERMARK_ENTRY* AllocWatermarkList() {
    if (!Enabled()) return nullptr;
    return AllocLockedArray<WATERMARK_ENTRY>(kWatermarkCapacity);
}

WATERMARK_ENTRY* AllocWatermarkCurrent() {
    if (!Enabled()) return nullptr;
    auto* entry = AllocLockedArray<WATERMARK_ENTRY>(1);
    if (entry == nullptr) return nullptr;
    CopyTextPadded(entry->font, kWatermarkFontChars, kDefaultFont);
    entry->style = 1;
    entry->size = 72;
    entry->color = 126;
    return entry;
}

WATERMARK_BLOCK* AllocWatermarkBlock() {
    if (!Enabled()) return nullptr;
    return AllocBlockWithBuffers(BLOCK_BUFFER{&WATERMARK_BLOCK::list, AllocWatermarkList},
                                 BLOCK_BUFFER{&WATERMARK_BLOCK::current, AllocWatermarkCurrent});
}

void FreeWatermarkBuffer(WATERMARK_ENTRY** buffer) {
    FreeLockedBuffer(buffer);
}

void FreeWatermarkBlock(WATERMARK_BLOCK** block) {
    if (!Enabled()) return;
    FreeBlockWithBuffers(block, &WATERMARK_BLOCK::list, &WATERMARK_BLOCK::current);
}

void CopyWatermarkList(WATERMARK_ENTRY* destination, const WATERMARK_ENTRY* source) {
    CopyLockedArray(destination, source, kWatermarkCapacity);
}

void CopyWatermarkCurrent(WATERMARK_ENTRY* destination, const WATERMARK_ENTRY* source) {
    CopyLockedArray(destination, source, 1);
}

void CopyWatermarkBlock(WATERMARK_BLOCK* destination, const WATERMARK_BLOCK* source) {
    if (!Enabled() || destination == nullptr || source == nullptr || destination == source) return;
    CopyBlockFields(destination, source, &WATERMARK_BLOCK::list, &WATERMARK_BLOCK::current);
    CopyWatermarkList(destination->list, source->list);
    CopyWatermarkCurrent(destination->current, source->current);
}

int DescribeWatermarkItem(WORD itemId, LONG entry, void** address, LONG* size, SHORT* code,
                          WATERMARK_BLOCK* block) {
    if (!Enabled()) return 1;
    if (block == nullptr || block->list == nullptr) return 0;
    BYTE* at = nullptr;
    LONG bytes = 0;
    SHORT width = 0;
    if (itemId == 11) {
        at = reinterpret_cast<BYTE*>(block);
        bytes = sizeof(WATERMARK_BLOCK);
        width = kWidthBytes;
    } else if (itemId == 12) {
        at = reinterpret_cast<BYTE*>(&block->WMarkListNum);
        bytes = sizeof block->WMarkListNum;
        width = kWidthI16;
    } else {
        // Entry items; the describe function is asked for entries of the
        // list only, never beyond its 51 entries.
        if (entry < 0 || entry >= kWatermarkCapacity) return 0;
        WATERMARK_ENTRY& e = block->list[entry];
        switch (itemId) {
        case 13:
            at = reinterpret_cast<BYTE*>(&e), bytes = sizeof e, width = kWidthBytes;
            break;
        case 15:
            at = reinterpret_cast<BYTE*>(e.text), bytes = sizeof e.text, width = kWidthText;
            break;
        case 17:
            at = reinterpret_cast<BYTE*>(e.font), bytes = sizeof e.font, width = kWidthText;
            break;
        case 19:
            at = reinterpret_cast<BYTE*>(&e.style), bytes = 4, width = kWidthU32;
            break;
        case 21:
            at = reinterpret_cast<BYTE*>(&e.size), bytes = 4, width = kWidthU32;
            break;
        case 23:
            at = reinterpret_cast<BYTE*>(&e.angle), bytes = 4, width = kWidthI32;
            break;
        case 99:
            at = reinterpret_cast<BYTE*>(&e.selectColor), bytes = 4, width = kWidthU32;
            break;
        case 25:
            at = reinterpret_cast<BYTE*>(&e.color), bytes = 4, width = kWidthU32;
            break;
        case 27:
            at = reinterpret_cast<BYTE*>(&e.centerX), bytes = 4, width = kWidthU32;
            break;
        case 29:
            at = reinterpret_cast<BYTE*>(&e.centerY), bytes = 4, width = kWidthU32;
            break;
        default:
            return 0;
        }
    }
    return ReportBlockItem(at, bytes, width, address, size, code);
}

int AccessWatermarkItem(WORD itemId, void* buffer, LONG* bufferSize, SHORT wantedCode, LONG entry,
                        void** address, LONG* size, SHORT* code, WATERMARK_BLOCK* block) {
    void* at = nullptr;
    LONG bytes = 0;
    SHORT width = 0;
    const int described = DescribeWatermarkItem(itemId, entry, &at, &bytes, &width, block);
    return CopyDescribedItem(described, at, bytes, width, buffer, bufferSize, wantedCode, address, size,
                             code);
}

int LoadWatermarkBlock(WATERMARK_BLOCK* block, const BLOCK_DEF_PART* part, LPCWSTR printerName) {
    return LoadCountedBlock(kKind, block, part, printerName, &WATERMARK_BLOCK::WMarkListNum,
                            kWatermarkCapacity);
}

int SaveWatermarkBlock(WATERMARK_BLOCK* block, const BLOCK_DEF_PART* part, LPCWSTR printerName) {
    return SerializeOneBlock(kKind, block, part, printerName, kSerializeWrite);
}

int SetWatermarkDefaults(WATERMARK_BLOCK* block) {
    if (!Enabled()) return 1;
    if (block == nullptr || block->list == nullptr) return 0;
    block->WMarkListNum = kBuiltInWatermarkCount;
    for (int i = 0; i < kBuiltInWatermarkCount; ++i) {
        const WATERMARK_DEFAULT& row = kDefaultWatermarks[i];
        WATERMARK_ENTRY& e = block->list[i];
        CopyTextPadded(e.text, kWatermarkTextChars, GetResString(static_cast<UINT>(row.textId)));
        CopyTextPadded(e.font, kWatermarkFontChars, row.font);
        e.style = static_cast<DWORD>(row.style);
        e.size = static_cast<DWORD>(row.size);
        e.angle = row.angle;
        e.selectColor = static_cast<DWORD>(row.selectColor);
        e.color = static_cast<DWORD>(row.color);
        e.centerX = row.centerX;
        e.centerY = row.centerY;
    }
    return 1;
}

int WriteWatermarkDefaults(const BLOCK_DEF_PART* part, LPCWSTR printerName) {
    return WriteOneBlockDefaults(kKind, part, printerName);
}
