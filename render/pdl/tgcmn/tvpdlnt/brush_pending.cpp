// TEMPORARY: weak stand-ins for the routines of the bitmap and raster image
// writers that the brush writer calls, until those writers are in this tree.
// Each does the whole of its job; the real definition replaces it at link
// time. Delete this file once every one of them is defined by its owner.
#include <array>

#include "render/pdl/tgcmn/tvpdlnt/brush_links.h"

#define PENDING __attribute__((weak))

namespace {

constexpr std::array<ULONG, 256> BuildDefaultPalette256() {
    std::array<ULONG, 256> p{};
    constexpr ULONG kFirst[10] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000,
                                  0x800080, 0x808000, 0xC0C0C0, 0xC0DCC0, 0xF0CAA6};
    constexpr ULONG kLast[10] = {0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF, 0x00FF00,
                                 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    for (int i = 0; i < 10; ++i) {
        p[i] = kFirst[i];
        p[246 + i] = kLast[i];
    }
    for (ULONG i = 10; i < 246; ++i)
        p[i] = ((i >> 6) * 0x40) << 16 | (((i >> 3) & 7) * 0x20) << 8 | (i & 7) * 0x20;
    return p;
}

constexpr std::array<ULONG, 256> kDefaultPalette256 = BuildDefaultPalette256();

} // namespace

PENDING ULONG DibGetPaletteExact(XLATEOBJ* translation, ULONG count, ULONG* output) {
    if (!translation || !output || !(translation->flXlate & XO_TABLE) || translation->cEntries != count)
        return 0;
    return XLATEOBJ_cGetPalette(translation, XO_SRCPALETTE, count, output);
}

PENDING const ULONG* DefaultPalette256() {
    return kDefaultPalette256.data();
}

PENDING void BuildRunTable(BYTE* table, LONG n, LONG m) {
    if (!table || n <= 0 || m <= 0) return;
    for (LONG i = 0; i < n; ++i) {
        if (n < m) {
            const long long c0 = (static_cast<long long>(m) * i + n / 2) / n;
            const long long c1 = (static_cast<long long>(m) * (i + 1) + n / 2) / n;
            table[i] = static_cast<BYTE>(c1 - c0);
        } else {
            table[i] = static_cast<BYTE>(static_cast<long long>(m) * (i + 1) / n -
                                         static_cast<long long>(m) * i / n);
        }
    }
}

PENDING void ExpandBitsByRuns(int mode, const BYTE* source, BYTE* target, LONG n, const BYTE* runs) {
    if (!source || !target || !runs) return;
    LONG t = 0;
    for (LONG i = 0; i < n; ++i) {
        const bool bit = (source[i >> 3] >> (7 - (i & 7))) & 1;
        LONG count = runs[i];
        if (count == 0 && mode == 1) {
            if (bit) target[t >> 3] |= static_cast<BYTE>(0x80 >> (t & 7));
            continue;
        }
        for (; count > 0; --count, ++t)
            if (bit) target[t >> 3] |= static_cast<BYTE>(0x80 >> (t & 7));
    }
}
