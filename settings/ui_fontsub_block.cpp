// The font substitution block: the user's pairs that map a TrueType face to
// a device face, stored under the printer key as "FontSubTbl", and the
// built-in pairs the Font page starts from.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "settings/block_parts.h"
#include "settings/drv_devmode.h"
#include "settings/printer_state.h"
#include "settings/typed_value.h"

namespace {

// Asked by the functions that work on a whole block or its items. The built-in pairs,
// CopyFontSubList and FreeFontSubBuffer do not depend on it.
bool Enabled() {
    return IsBlockEnabled(kBlockFontSubTbl) != 0;
}

// Starts from a zeroed pair and copies at most kFaceChars - 1 characters of each name, so both
// faces end in a zero and a longer name is cut. Being constexpr, it lets the table below be built
// at compile time.
constexpr FONT_PAIR Pair(const char16_t* trueType, const char16_t* device) {
    FONT_PAIR pair{};
    for (int i = 0; i < kFaceChars - 1 && trueType[i] != 0; ++i)
        pair.trueTypeFace[i] = trueType[i];
    for (int i = 0; i < kFaceChars - 1 && device[i] != 0; ++i)
        pair.deviceFace[i] = device[i];
    return pair;
}

// The empty pair at the end stops CountDefaultFontPairs and has to stay last. The four Japanese
// faces and Courier New map to a different device face; the other rows name the same face on both
// sides.
constexpr FONT_PAIR kDefaultFontPairs[] = {
    Pair(u"ＭＳ Ｐ明朝", u"HGP明朝L"),
    Pair(u"ＭＳ 明朝", u"HG明朝L"),
    Pair(u"ＭＳ Ｐゴシック", u"HGPゴシックB"),
    Pair(u"ＭＳ ゴシック", u"HGゴシックB"),
    Pair(u"Albertus Extra Bold", u"Albertus Extra Bold"),
    Pair(u"Albertus Medium", u"Albertus Medium"),
    Pair(u"Antique Olive", u"Antique Olive"),
    Pair(u"Arial", u"Arial"),
    Pair(u"CG Omega", u"CG Omega"),
    Pair(u"CG Times", u"CG Times"),
    Pair(u"Clarendon Condensed", u"Clarendon Condensed"),
    Pair(u"Coronet", u"Coronet"),
    Pair(u"Courier New", u"Courier"),
    Pair(u"CourierPS", u"CourierPS"),
    Pair(u"Garamond", u"Garamond"),
    Pair(u"Helvetica", u"Helvetica"),
    Pair(u"Helvetica Narrow", u"Helvetica Narrow"),
    Pair(u"ITC Avant Garde Gothic", u"ITC Avant Garde Gothic"),
    Pair(u"ITC Bookman", u"ITC Bookman"),
    Pair(u"ITC Zapf Chancery", u"ITC Zapf Chancery"),
    Pair(u"ITC Zapf Dingbats", u"ITC Zapf Dingbats"),
    Pair(u"Letter Gothic", u"Letter Gothic"),
    Pair(u"Marigold", u"Marigold"),
    Pair(u"New Century Schoolbook", u"New Century Schoolbook"),
    Pair(u"Palatino", u"Palatino"),
    Pair(u"Symbol", u"Symbol"),
    Pair(u"SymbolPS", u"SymbolPS"),
    Pair(u"Times", u"Times"),
    Pair(u"Times New Roman", u"Times New Roman"),
    Pair(u"Univers", u"Univers"),
    Pair(u"Univers Condensed", u"Univers Condensed"),
    Pair(u"Wingdings", u"Wingdings"),
    FONT_PAIR{},
};

constexpr BLOCK_KIND<FONTSUB_BLOCK> kKind{&BLOCK_SET::fontSub, kBlockFontSubTbl, AllocFontSubBlock,
                                          SetFontSubDefaults, FreeFontSubBlock};

} // namespace

const FONT_PAIR* GetDefaultFontPairs() {
    return kDefaultFontPairs;
}

// A row ends the count when both of its faces are empty; a row with one empty face still counts.
// The table as it stands gives 32.
int CountDefaultFontPairs() {
    int n = 0;
    while (kDefaultFontPairs[n].trueTypeFace[0] != 0 || kDefaultFontPairs[n].deviceFace[0] != 0)
        ++n;
    return n;
}

FONT_PAIR* AllocFontSubList() {
    if (!Enabled()) return nullptr;
    return AllocLockedArray<FONT_PAIR>(kFontPairCapacity);
}

// The pairs live in a buffer of their own, allocated through AllocFontSubList and reached through
// the pairs member, so block and list have to be freed together by FreeFontSubBlock.
FONTSUB_BLOCK* AllocFontSubBlock() {
    if (!Enabled()) return nullptr;
    return AllocBlockWithBuffers(BLOCK_BUFFER{&FONTSUB_BLOCK::pairs, AllocFontSubList});
}

void FreeFontSubBuffer(FONT_PAIR** buffer) {
    FreeLockedBuffer(buffer);
}

void FreeFontSubBlock(FONTSUB_BLOCK** block) {
    if (!Enabled()) return;
    FreeBlockWithBuffers(block, &FONTSUB_BLOCK::pairs);
}

void CopyFontSubList(FONT_PAIR* destination, const FONT_PAIR* source) {
    CopyLockedArray(destination, source, kFontPairCapacity);
}

// The pairs member is named apart from the plain fields because the list is copied by content,
// from buffer to buffer. The destination therefore needs its own list beforehand.
void CopyFontSubBlock(FONTSUB_BLOCK* destination, const FONTSUB_BLOCK* source) {
    if (!Enabled() || destination == nullptr || source == nullptr || destination == source) return;
    CopyBlockFields(destination, source, &FONTSUB_BLOCK::pairs);
    CopyFontSubList(destination->pairs, source->pairs);
}

// A block without its pair list gives 0 for every item, even for those that lie in the head.
// pairIndex matters for items 34 and 36 alone: item 36 with index 3 gives the device face of the
// fourth pair.
int DescribeFontSubItem(WORD itemId, LONG pairIndex, void** address, LONG* size, SHORT* code,
                        FONTSUB_BLOCK* block) {
    if (!Enabled()) return 1;
    if (block == nullptr || block->pairs == nullptr) return 0;
    BYTE* at = nullptr;
    LONG bytes = 0;
    SHORT width = 0;
    switch (itemId) {
    case 30:
        at = reinterpret_cast<BYTE*>(block), bytes = sizeof(FONTSUB_BLOCK), width = kWidthBytes;
        break;
    case 31:
        at = reinterpret_cast<BYTE*>(&block->FontSubTblNum), bytes = 2, width = kWidthI16;
        break;
    case 32:
        at = reinterpret_cast<BYTE*>(&block->Index), bytes = 2, width = kWidthI16;
        break;
    case 34:
    case 36:
        // The limit is the capacity of the list, not FontSubTblNum, so rows past the current count
        // can be reached, for example to fill a new pair before the count is raised.
        if (pairIndex < 0 || pairIndex >= kFontPairCapacity) return 0;
        at = reinterpret_cast<BYTE*>(itemId == 34 ? block->pairs[pairIndex].trueTypeFace
                                                  : block->pairs[pairIndex].deviceFace);
        bytes = kFaceChars * sizeof(WCHAR), width = kWidthText;
        break;
    default:
        return 0; // the two list keys (33, 35) have no description
    }
    return ReportBlockItem(at, bytes, width, address, size, code);
}

int AccessFontSubItem(WORD itemId, void* buffer, LONG* bufferSize, SHORT wantedCode, LONG pairIndex,
                      void** address, LONG* size, SHORT* code, FONTSUB_BLOCK* block) {
    void* at = nullptr;
    LONG bytes = 0;
    SHORT width = 0;
    const int described = DescribeFontSubItem(itemId, pairIndex, &at, &bytes, &width, block);
    return CopyDescribedItem(described, at, bytes, width, buffer, bufferSize, wantedCode, address, size,
                             code);
}

// The count field and the list capacity go along because the count is read from stored data and
// BuildFontSubstList later uses it as the bound for indexing pairs.
int LoadFontSubBlock(FONTSUB_BLOCK* block, const BLOCK_DEF_PART* part, LPCWSTR printerName) {
    return LoadCountedBlock(kKind, block, part, printerName, &FONTSUB_BLOCK::FontSubTblNum,
                            kFontPairCapacity);
}

int SaveFontSubBlock(FONTSUB_BLOCK* block, const BLOCK_DEF_PART* part, LPCWSTR printerName) {
    return SerializeOneBlock(kKind, block, part, printerName, kSerializeWrite);
}

// Writes the count and that many rows; pairs behind them keep their old content and are hidden by
// the count alone.
int SetFontSubDefaults(FONTSUB_BLOCK* block) {
    if (!Enabled()) return 1;
    if (block == nullptr || block->pairs == nullptr) return 0;
    int n = CountDefaultFontPairs();
    block->FontSubTblNum = static_cast<WORD>(n);
    block->Index = 0;
    // Copies 32 rows with the present table, without the closing empty pair. kFontPairCapacity
    // must not fall below that number when pairs are added.
    std::memcpy(block->pairs, kDefaultFontPairs, n * sizeof(FONT_PAIR));
    return 1;
}

int WriteFontSubDefaults(const BLOCK_DEF_PART* part, LPCWSTR printerName) {
    return WriteOneBlockDefaults(kKind, part, printerName);
}

// Returns the number of pairs linked into the DEVMODE; 0 for a null DEVMODE, font use switched
// off, the block switched off or an empty table; -1 when memory is short, the definitions are
// missing or the table could not be read. FontSubstList is written only when the result is
// positive, so a caller has to go by the result and not by the field.
int BuildFontSubstList(DRV_DEVMODE* dm) {
    if (dm == nullptr) return 0;
    // Comes before the font use check, so the printer's registry state is refreshed even when no
    // list is wanted.
    RefreshPrinterRegistry(reinterpret_cast<BYTE*>(dm) + DRV_EXTRA_OFFSET);
    if (dm->FontUseFlg == 0 || !Enabled()) return 0;

    FONTSUB_BLOCK* block = AllocFontSubBlock();
    BLOCK_DEF_PART part{};
    LoadFontSubDefs(&part);
    int n = -1; // memory is short until the list stands
    if (block != nullptr && part.first != nullptr) {
        // dmDeviceName may fill its field without a terminator.
        WCHAR printerName[CCHDEVICENAME + 1] = {};
        // Copies the full field into a zeroed buffer one character longer, so a name of exactly
        // CCHDEVICENAME characters still ends in a zero.
        std::memcpy(printerName, reinterpret_cast<const BYTE*>(dm) + offsetof(DEVMODEW, dmDeviceName),
                    CCHDEVICENAME * sizeof(WCHAR));
        // A table that could not be read whole is not the person's: the
        // list is not built, as when memory is short.
        const bool whole = LoadFontSubBlock(block, &part, printerName) == 1;
        // The count is a WORD read as signed: a stored 0xFFFF becomes -1 and takes the failure
        // path instead of asking for 65535 entries.
        const int pairs = whole ? static_cast<SHORT>(block->FontSubTblNum) : -1;
        auto* list = pairs > 0 ? static_cast<FONTSUB_ENTRY*>(AllocLockedBlock(pairs * sizeof(FONTSUB_ENTRY)))
                               : nullptr;
        if (pairs < 0) {
            n = -1;
        } else if (pairs == 0) {
            n = 0;
        } else if (list != nullptr) {
            for (int i = 0; i < pairs; ++i) {
                // Each entry holds the address of the next and the last holds 0: with three pairs,
                // entry 0 points to 1, 1 to 2, and 2 ends the chain. All entries share one
                // allocation, so they cannot be freed singly.
                list[i].next =
                    i + 1 < pairs ? static_cast<DWORD>(reinterpret_cast<uintptr_t>(&list[i + 1])) : 0;
                std::memcpy(list[i].trueTypeFace, block->pairs[i].trueTypeFace, sizeof list[i].trueTypeFace);
                std::memcpy(list[i].deviceFace, block->pairs[i].deviceFace, sizeof list[i].deviceFace);
            }
            // Set after the last entry is filled, so the DEVMODE does not point to a half-built
            // list.
            dm->FontSubstList = static_cast<DWORD>(reinterpret_cast<uintptr_t>(list));
            n = pairs;
        }
    }
    // Definitions and block are released on success and failure alike. The list survives because
    // its entries hold copies of the faces, not pointers into the block.
    FreeFontSubDefs(&part);
    FreeFontSubBlock(&block);
    return n;
}
