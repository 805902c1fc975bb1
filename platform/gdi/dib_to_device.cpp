// SetDIBitsToDevice: an unscaled StretchDIBits of a band of the DIB's lines.
// Only the destination's corner is logical: the picture keeps its pixels
// whatever the mapping. Lines are counted from the DIB's origin, as the
// source corner is: from the bottom of a bottom-up DIB, from the top of a
// top-down one.
#include "gdi/dib.h"

#include "gdi/mapping.h"
#include "gdi/printdc.h"

#include "kernel/kernel_internal.h"

#include <w32/gdi.h>
#include <w32/kernel.h>

#include <cstring>
#include <vector>

using w32::kernel::Fail;

using namespace w32::gdi;

W32API int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                                    UINT StartScan, UINT cLines, const VOID* lpvBits, const BITMAPINFO* lpbmi,
                                    UINT ColorUse) {
    const PrinterDC* dc = FromHandle(hdc);
    DibHeader header;
    if (!dc || !lpvBits || !lpbmi || ColorUse != DIB_RGB_COLORS || cLines == 0 || w == 0 || h == 0 ||
        !ReadDibHeader(lpbmi, &header))
        return Fail(ERROR_INVALID_PARAMETER, 0);
    // Runs cannot be cut into bands: a run-length DIB is drawn whole.
    const bool runs = header.compression == BI_RLE8 || header.compression == BI_RLE4;
    if (runs) StartScan = 0;
    const LONG fullHeight = header.height;
    if (StartScan >= UINT(fullHeight)) return 0;
    const UINT lines = runs                                    ? UINT(fullHeight)
                       : cLines < UINT(fullHeight) - StartScan ? cLines
                                                               : UINT(fullHeight) - StartScan;
    // The bits hold the lines from StartScan on, in the DIB's order: a DIB
    // of those lines alone, in the same direction, in which the source
    // corner (counted from the origin, as StretchDIBits counts it) lies
    // StartScan lines nearer the origin. The band's header is the caller's
    // (all of its bytes, masks and colour table) with the band's height.
    const BYTE* given = reinterpret_cast<const BYTE*>(lpbmi);
    std::vector<BYTE> band(given, given + header.headerBytes + header.tableBytes);
    if (header.headerBytes == sizeof(BITMAPCOREHEADER)) {
        const WORD height = WORD(lines);
        std::memcpy(band.data() + offsetof(BITMAPCOREHEADER, bcHeight), &height, sizeof height);
    } else {
        const LONG height = header.topDown ? -LONG(lines) : LONG(lines);
        std::memcpy(band.data() + offsetof(BITMAPINFOHEADER, biHeight), &height, sizeof height);
        if (!runs) {
            const DWORD noSize = 0;
            std::memcpy(band.data() + offsetof(BITMAPINFOHEADER, biSizeImage), &noSize, sizeof noSize);
        }
    }
    const POINTL corner = ToDevice(dc, xDest, yDest);
    const int drawn = StretchDibToDevice(
        hdc, RECTL{corner.x, corner.y, corner.x + LONG(w), corner.y + LONG(h)}, xSrc, ySrc - int(StartScan),
        int(w), int(h), lpvBits, reinterpret_cast<const BITMAPINFO*>(band.data()), DIB_RGB_COLORS, SRCCOPY);
    return drawn > 0 ? int(lines) : 0;
}
