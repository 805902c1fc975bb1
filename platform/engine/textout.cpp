#include <w32/engine.h>

// The opaque rectangle is painted with the opaque brush (PATCOPY); glyphs
// need the string and font object services, which the engine does not have.
W32API BOOL WINAPI EngTextOut(SURFOBJ* pso, STROBJ*, FONTOBJ*, CLIPOBJ* pco, RECTL*, RECTL* prclOpaque,
                              BRUSHOBJ*, BRUSHOBJ* pboOpaque, POINTL*, MIX) {
    if (!pso || !pso->pvScan0) return FALSE;
    if (prclOpaque && pboOpaque)
        return EngBitBlt(pso, nullptr, nullptr, pco, nullptr, prclOpaque, nullptr, nullptr, pboOpaque,
                         nullptr, 0xF0F0);
    return TRUE;
}
