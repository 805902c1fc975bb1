// SetDIBitsToDevice: an unscaled StretchDIBits of a band of the DIB's lines.
#include <w32/gdi.h>
#include <w32/kernel.h>

W32API int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                                    UINT StartScan, UINT cLines, const VOID* lpvBits, const BITMAPINFO* lpbmi,
                                    UINT ColorUse) {
    if (!lpvBits || !lpbmi || ColorUse != DIB_RGB_COLORS || cLines == 0 || lpbmi->bmiHeader.biHeight <= 0 ||
        lpbmi->bmiHeader.biWidth <= 0 || w == 0 || h == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const LONG fullHeight = lpbmi->bmiHeader.biHeight;
    if (StartScan >= UINT(fullHeight)) return 0;
    const UINT lines = cLines < UINT(fullHeight) - StartScan ? cLines : UINT(fullHeight) - StartScan;
    // The bits hold the lines from StartScan up: a bottom-up DIB of those
    // lines alone, in which the source corner (counted from the bottom, as
    // StretchDIBits counts it) lies StartScan lines lower.
    BITMAPINFO band = *lpbmi;
    band.bmiHeader.biHeight = LONG(lines);
    band.bmiHeader.biSizeImage = 0;
    const int drawn = StretchDIBits(hdc, xDest, yDest, int(w), int(h), xSrc, ySrc - int(StartScan), int(w),
                                    int(h), lpvBits, &band, DIB_RGB_COLORS, SRCCOPY);
    return drawn > 0 ? int(lines) : 0;
}
