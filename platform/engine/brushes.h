// The engine's brush and colour-translation objects. The BRUSHOBJ and
// XLATEOBJ a driver sees are the first members of these records, so a
// pointer to either leads back to its record.
#pragma once

#include <w32/engine.h>

#include <cstdint>
#include <vector>

namespace w32::engine {

// A colour translation from a source bitmap's pixels to the colours of an
// RGB device (0x00BBGGRR). Indexed sources (1, 4 and 8 bits per pixel)
// translate through a table built from their palette (XO_TABLE); 16-bit
// sources are 5-5-5 (red in bits 10-14); 24- and 32-bit sources hold blue in
// their low byte.
struct Xlate {
    XLATEOBJ xo{}; // first member: XLATEOBJ* == Xlate*
    uint32_t magic = 0;
    ULONG sourceFormat = 0;
    std::vector<ULONG> sourcePalette; // the source palette as given
    std::vector<ULONG> table;         // what pulXlate points to
};

// Builds the translation for a source of format with palette (indexed
// formats), or the trivial translation when trivial is set.
void InitXlate(Xlate& x, ULONG sourceFormat, const std::vector<ULONG>& palette, bool trivial);
Xlate* XlateFromObject(XLATEOBJ* xo);
ULONG TranslateColor(const Xlate& x, ULONG pixel);

// A brush of a drawing call: solid (iSolidColor is its colour on the target,
// rgb its original colour), hatched (the engine's hatch index and an 8 x 8
// one-bit hatch surface, background on 0 bits and foreground on 1 bits) or a
// pattern (its own copy of the pattern bitmap). Hatched and pattern brushes
// are realized by the driver that owns the target surface, through its
// DrvRealizeBrush, the first time the driver asks for the realization.
struct Brush {
    BRUSHOBJ bo{}; // first member: BRUSHOBJ* == Brush*
    uint32_t magic = 0;
    ULONG rgb = 0xFFFFFFFF; // original colour of a solid brush, -1 otherwise
    ULONG hatch = 0;        // HS_xxx, or past HS_DDI_MAX for a pattern
    HSURF pattern = nullptr;
    // The brush as the engine paints it itself where that differs from
    // what the driver sees (a hatch or a 1-bit pattern whose colours the
    // device dithers, a text colour the device dithers): a 32-bit tile,
    // from the same brush origin.
    HSURF painted = nullptr;
    Xlate xlate;
    SURFOBJ* target = nullptr;
    PFN_DrvRealizeBrush realize = nullptr;
    std::vector<uint8_t> realization; // from BRUSHOBJ_pvAllocRbrush
    bool allocated = false;
};

Brush* BrushFromObject(BRUSHOBJ* bo);

// The bitmap of a hatched or pattern brush, locked while a drawing call
// tiles it from the brush origin (the target's (0, 0) when none is given).
// Not present for a solid brush that the engine paints in its colour.
class BrushTile {
  public:
    BrushTile(BRUSHOBJ* brush, const POINTL* origin);
    ~BrushTile();
    BrushTile(const BrushTile&) = delete;
    BrushTile& operator=(const BrushTile&) = delete;

    bool Present() const { return so_ != nullptr; }
    // The colour the brush gives target pixel (x, y).
    ULONG At(LONG x, LONG y) const;
    // The colours of the tile's row that target row y meets, one a tile
    // column; target column x meets tile column Column(x).
    void Row(LONG y, std::vector<ULONG>& out) const;
    LONG Column(LONG x) const;

  private:
    Brush* brush_ = nullptr;
    SURFOBJ* so_ = nullptr;
    POINTL origin_{0, 0};
};

} // namespace w32::engine
