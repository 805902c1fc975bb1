/*
 * Builds, resets and tears down the PDEV and the surface that the engine draws on. GfxEnablePDEV
 * prepares a job DEVMODE from defaults, the caller's settings and the printer's stored options,
 * and DevEnablePDEV copies it into a new PDEV and derives the engine's GDIINFO and DEVINFO from
 * it. DevCompletePDEV must then store the engine's handle before DevEnableSurface associates a
 * surface with it. A reset moves the state of a running document from the old PDEV to the new one.
 * At the end the surface goes first, then the PDEV with its pool.
 */
#include "render/customnt/tvddigfx/pdev_lifecycle.h"

#include <cstring>

#include "render/customnt/tvddigfx/gfx_layer.h"
#include "render/customnt/tvddigfx/pdev.h"
#include "render/output/device_layer.h"
#include "render/output/output_buffer.h"
#include "render/pdl/tgcmn/job_lifecycle.h"
#include "render/pdl/tgcmn/tgcmnnt.h"
#include "settings/driver_services.h"
#include "settings/registry_access.h"

namespace {

constexpr BYTE kStoreOrderBooklet = 4;
constexpr SHORT kLandscape = 2;
constexpr BYTE kFaxOutput = 1; // lpOutput of a PC fax
constexpr LONG kFullScale = 10000;

// A rectangle (left, top, right, bottom) of the DRV_DEVMODE: the arrays lie
// at odd offsets and are copied out.
struct Rect4 {
    LONG left, top, right, bottom;
    LONG Width() const { return right - left; }
    LONG Height() const { return bottom - top; }
};
Rect4 ReadRect(const void* field) {
    Rect4 r;
    memcpy(&r, field, sizeof r);
    return r;
}

bool IsVectorJob(const PDEV* pdev) {
    return pdev->devmode.lpGraphicsMode == GRAPHICS_VECTOR;
}

// Both halves matter: a vector job with dmColor 1 is not mono here, so it is still reported with
// 24 bits per pixel and an RGB palette.
bool IsRasterMono(const PDEV* pdev) {
    return !IsVectorJob(pdev) && pdev->devmode.PublicMirror.dmColor == 1;
}

void Swap(ULONG& a, ULONG& b) {
    ULONG t = a;
    a = b;
    b = t;
}
void Swap(LONG& a, LONG& b) {
    LONG t = a;
    a = b;
    b = t;
}

// The PDEV's last step of teardown: its palette, output channel, the buffers
// its JOB_STATE still owns (a document that never reached its end) and its
// pool.
void FreePdev(PDEV* pdev) {
    if (pdev->palette) EngDeletePalette(static_cast<HPALETTE>(pdev->palette));
    pdev->palette = nullptr;
    ResetOutputBuffer(pdev);
    ReleaseOutputChannel(pdev);
    ReleaseJobState(pdev);
    // This list is a locked block of its own, not pool memory, so destroying the pool would not
    // release it.
    if (pdev->devmode.FontSubstList) FreeLockedBlock(reinterpret_cast<LPVOID>(pdev->devmode.FontSubstList));
    pdev->devmode.FontSubstList = 0;
    // Must stay last: the PDEV itself was allocated from this pool, so pdev is dangling once the
    // call returns.
    PoolDestroy(pdev->pool);
}

// Coordinates are in units of 1/10,000: the alignment white {3127, 3290} means x 0.3127 and y
// 0.3290. FillGdiInfo picks the entries by index, so their order is fixed.
constexpr CIECHROMA kChroma[7] = {
    {6380, 3350, 0}, // red
    {2345, 6075, 0}, // green
    {1410, 932, 0},  // blue
    {2000, 2450, 0}, // cyan
    {5210, 2100, 0}, // magenta
    {4750, 5100, 0}, // yellow
    {3127, 3290, 0}, // alignment white
};

} // namespace

int IsValidPdev(const PDEV* pdev) {
    return pdev && pdev->signature == PDEV_SIGNATURE && pdev->signature2 == PDEV_SIGNATURE ? 1 : 0;
}

ULONG GetHalftonePatternSize(ULONG xResolution, ULONG yResolution, int flag) {
    struct Row {
        ULONG from;
        ULONG code;
    };
    // The rows must fall from high to low because the first one reached wins, and the row from 0
    // catches the rest. For 600 x 1200 the smaller value 600 passes 2400 to 900 and stops at 400,
    // giving 7, or 5 with the flag set.
    static constexpr Row kRows[] = {{2400, 15}, {1800, 13}, {1200, 11}, {900, 9}, {400, 7}, {180, 5}, {0, 3}};
    ULONG r = xResolution < yResolution ? xResolution : yResolution;
    ULONG code = 3;
    for (const Row& row : kRows) {
        if (r >= row.from) {
            code = row.code;
            break;
        }
    }
    return flag ? code - 2 : code;
}

void FillGdiInfo(const PDEV* pdev, GDIINFO* g) {
    const DRV_DEVMODE& dm = pdev->devmode;
    const DEVMODEW& pub = dm.PublicMirror;
    memset(g, 0, sizeof *g);
    const Rect4 area = ReadRect(dm.PaperPrintArea);
    const Rect4 dots = ReadRect(dm.PaperPrintAreaDots);
    LONG paperDots[2];
    memcpy(paperDots, dm.PaperSizeDots, sizeof paperDots);
    const ULONG resolution = static_cast<ULONG>(static_cast<LONG>(pub.dmPrintQuality));

    g->ulVersion = 0x500;
    g->ulTechnology = DT_RASPRINTER;
    // GDI takes a positive size as millimetres, so the area is in hundredths of a millimetre: a
    // width of 20,000 becomes 200.
    g->ulHorzSize = static_cast<ULONG>(area.Width() / 100);
    g->ulVertSize = static_cast<ULONG>(area.Height() / 100);
    g->ulHorzRes = static_cast<ULONG>(dots.Width());
    g->ulVertRes = static_cast<ULONG>(dots.Height());
    if (IsRasterMono(pdev)) {
        g->cBitsPixel = 1;
        g->ulNumColors = 2;
    } else {
        g->cBitsPixel = 24;
        g->ulNumColors = 8;
    }
    g->cPlanes = 1;
    g->ulLogPixelsX = resolution;
    g->ulLogPixelsY = static_cast<ULONG>(static_cast<LONG>(pub.dmYResolution));
    g->flTextCaps = GDI_TEXT_CAPS;
    g->ulAspectX = resolution;
    g->ulAspectY = resolution;
    // The diagonal of a square pixel grid, with 1.414 for the square root of two in whole numbers:
    // 600 gives 848.
    g->ulAspectXY = resolution * 1414 / 1000;
    g->xStyleStep = 1;
    g->yStyleStep = 1;
    // One style unit of a cosmetic line is 1/25 inch: at 600 dots per inch, 24 dots.
    g->denStyleStep = static_cast<LONG>(resolution / 25);
    g->ptlPhysOffset = POINTL{dots.left, dots.top};
    g->szlPhysSize = SIZEL{paperDots[0], paperDots[1]};
    COLORINFO& c = g->ciDevice;
    c.Red = kChroma[0];
    c.Green = kChroma[1];
    c.Blue = kChroma[2];
    c.Cyan = kChroma[3];
    c.Magenta = kChroma[4];
    c.Yellow = kChroma[5];
    c.AlignmentWhite = kChroma[6];
    c.RedGamma = c.GreenGamma = c.BlueGamma = 10000;
    c.MagentaInCyanDye = 585;
    c.YellowInCyanDye = 120;
    c.CyanInMagentaDye = 0;
    c.YellowInMagentaDye = 0;
    c.CyanInYellowDye = 0;
    c.MagentaInYellowDye = 10000;
    ULONG pattern = GetHalftonePatternSize(resolution, g->ulLogPixelsY, 0);
    g->ulHTPatternSize = pattern > 15 ? 7 : pattern;
    g->ulHTOutputFormat = pub.dmColor == 2 ? 2 : 0;
    g->flHTFlags = HT_FLAG_HAS_BLACK_DYE;
    // Everything above was filled for portrait, so landscape exchanges each horizontal and
    // vertical pair. DevEnablePDEV calls this before it flips dmOrientation for several pages on a
    // sheet, so the engine gets the orientation of the page and not of the sheet.
    if (pub.dmOrientation == kLandscape) {
        Swap(g->ulHorzSize, g->ulVertSize);
        Swap(g->ulHorzRes, g->ulVertRes);
        Swap(g->ptlPhysOffset.x, g->ptlPhysOffset.y);
        Swap(g->szlPhysSize.cx, g->szlPhysSize.cy);
    }
}

int FillDevInfo(PDEV* pdev, DEVINFO* d) {
    const bool mono = IsRasterMono(pdev);
    d->flGraphicsCaps = IsVectorJob(pdev) ? CAPS_VECTOR : mono ? CAPS_RASTER_MONO : CAPS_RASTER_COLOR;
    memset(&d->lfDefaultFont, 0, sizeof d->lfDefaultFont);
    memset(&d->lfAnsiVarFont, 0, sizeof d->lfAnsiVarFont);
    memset(&d->lfAnsiFixFont, 0, sizeof d->lfAnsiFixFont);
    d->cFonts = 0;
    d->flGraphicsCaps2 = 0;
    if (pdev->palette) EngDeletePalette(static_cast<HPALETTE>(pdev->palette));
    HPALETTE palette;
    if (mono) {
        d->iDitherFormat = BMF_1BPP;
        d->cxDither = 8;
        d->cyDither = 8;
        // Index 0 is black and index 1 is white, so a set bit in the 1-bit surface leaves the
        // paper blank.
        ULONG colors[2] = {0x000000, 0xFFFFFF};
        palette = EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0);
    } else {
        d->iDitherFormat = BMF_24BPP;
        d->cxDither = 0;
        d->cyDither = 0;
        palette = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    }
    // Stored even when creation failed: the old handle was deleted above, and the null keeps
    // FreePdev from deleting it a second time.
    pdev->palette = palette;
    d->hpalDefault = palette;
    return palette ? 1 : 0;
}

DHPDEV GfxEnablePDEV(DEVMODEW* devmode, LPWSTR logAddress, ULONG patternCount, HSURF* patterns, ULONG cjCaps,
                     ULONG* gdiinfo, ULONG cjDevInfo, DEVINFO* devinfo, HDEV hdev, LPWSTR deviceName,
                     HANDLE printer) {
    if (!devmode) return nullptr;
    OPTION_LIB lib = GfxLoadResourceLibrary(printer);
    if (!lib) return nullptr;
    auto* job = static_cast<DRV_DEVMODE*>(AllocLockedBlock(DRV_DEVMODE_SIZE));
    auto* stored = static_cast<DRV_DEVMODE*>(AllocLockedBlock(DRV_DEVMODE_SIZE));
    PDEV* pdev = nullptr;
    bool faxOnPaper = false;
    DWORD unread = ERROR_SUCCESS; // the error of a stored record that could not be read
    if (job && stored) {
        InitDefaultDevmodeRender(lib, job, deviceName, printer);
        // A DEVMODE with the same header is taken whole, private settings included. From another
        // one only public fields are merged, and the private part keeps the defaults set just
        // before.
        if (IsSameDevmodeHeader(reinterpret_cast<const DRV_DEVMODE*>(devmode), job))
            CopyDevmode(devmode, job);
        else
            MergePublicFields(lib, devmode, job);
        // The printer's installed options hold for every job: a DEVMODE kept
        // from before the administrator removed an option asks for none of it.
        // A stored record that is there but cannot be read now starts no job:
        // the job would go out in a page language, or with options, the
        // printer may not have.
        const StoredRead read =
            ReadStoredPrinterData(printer, STORED_DEVMODE_VALUE, stored, DRV_DEVMODE_SIZE, nullptr);
        // Taken at once, because the clean-up calls below may change the thread's last error.
        if (read == StoredRead::Failed) unread = GetLastError();
        if (read == StoredRead::Read) {
            CopyDeviceConfig(stored, job);
            // Noted before the installed options are applied, since that step can change lpOutput;
            // the difference shows that a fax job now goes to paper.
            const bool fax = job->lpOutput == kFaxOutput;
            AgreeWithInstalledOptions(job);
            faxOnPaper = fax && job->lpOutput != kFaxOutput;
        }
        // A printer without a stored record still gets its job, only without the comparison
        // against installed options.
        if (read != StoredRead::Failed) {
            ValidateDevmodeSettingsRender(lib, job, printer);
            pdev = DevEnablePDEV(job, devmode, logAddress, patternCount, patterns, cjCaps, gdiinfo, cjDevInfo,
                                 devinfo, hdev, deviceName, printer);
        }
        // The user-interface library tells the person at the first page.
        if (pdev && faxOnPaper) GetJobState(pdev)->faxOnPaper = FAX_ON_PAPER;
        if (pdev && devinfo) {
            // The fonts go into a whole structure; the caller gets what its size holds.
            DEVINFO full = {};
            // With a cjDevInfo smaller than the structure, only that many bytes are copied in and
            // out, and the rest of the local copy stays zero.
            DWORD n = cjDevInfo < sizeof full ? cjDevInfo : sizeof full;
            memcpy(&full, devinfo, n);
            FillDevinfoFonts(pdev, &full);
            memcpy(devinfo, &full, n);
        }
    }
    // The job DEVMODE can go now because DevEnablePDEV copied it into the PDEV.
    FreeLockedBlock(job);
    FreeLockedBlock(stored);
    GfxFreeResourceLibrary(lib);
    if (unread != ERROR_SUCCESS) SetLastError(unread);
    return reinterpret_cast<DHPDEV>(pdev);
}

PDEV* DevEnablePDEV(const DRV_DEVMODE* prepared, DEVMODEW* callerDevmode, LPWSTR, ULONG patternCount,
                    HSURF* patterns, ULONG cjCaps, ULONG* gdiinfo, ULONG cjDevInfo, DEVINFO* devinfo, HDEV,
                    LPWSTR, HANDLE printer) {
    BLOCK_POOL* pool = PoolCreate();
    if (!pool) return nullptr;
    auto* pdev =
        static_cast<PDEV*>(PoolAlloc(pool, PdlGetEnvExtraSize() + PdlGetJobStateSize() + PDEV_ENV_OFFSET));
    if (!pdev) {
        PoolDestroy(pool);
        return nullptr;
    }
    pdev->pool = pool;
    pdev->pdevSize = PDEV_SIZE;
    pdev->envOffset = PDEV_ENV_OFFSET;
    pdev->printer = printer;
    pdev->documentName = nullptr;

    DWORD size = static_cast<DWORD>(prepared->dmPublic.dmSize) + prepared->dmPublic.dmDriverExtra;
    // The cap keeps a DEVMODE that claims more than 2,615 bytes from running into the JOB_STATE
    // behind it; a shorter one leaves the remaining fields zero.
    memcpy(&pdev->devmode, prepared, size < DRV_DEVMODE_SIZE ? size : DRV_DEVMODE_SIZE);
    DRV_DEVMODE& dm = pdev->devmode;
    if (dm.lpGraphicsMode == GRAPHICS_RASTER) dm.FontUseFlg = 0;
    // Layout and zoom exclude each other. With a layout the zoom is reset to 100; without one the
    // layout is one page per sheet, and if zoom is off too, the output paper is the document's own
    // paper.
    if (dm.Layout_Check == 1) {
        dm.ZoomCheck = 0;
        dm.Zoom = 100;
    } else {
        dm.lpLayout = 1;
        if (dm.ZoomCheck == 0) {
            dm.Zoom = 100;
            dm.lpOutputPaper = dm.PublicMirror.dmPaperSize;
        }
    }
    // The copied value is an address this PDEV does not own; kept, it would be freed by FreePdev.
    dm.FontSubstList = 0;
    ResetOutputBuffer(pdev);

    pdev->signature = PDEV_SIGNATURE;
    pdev->signature2 = PDEV_SIGNATURE;
    pdev->flags = 0;
    pdev->pageCounter = 0;
    pdev->copies = dm.PublicMirror.dmCopies;
    pdev->scale = dm.lpLayout == 1 ? kFullScale : ComputeNupLayout(pdev);
    pdev->cellX = 0;
    pdev->cellY = 0;
    // A booklet overrides the chosen duplex and layout. Both values, 8 and 9, differ from 1, so
    // the orientation flip further down applies to booklets as well.
    if (dm.bStoreOrder == kStoreOrderBooklet) {
        dm.PublicMirror.dmDuplex = 3;
        if (dm.lpBooklet == 0) {
            dm.lpLayout = 8;
            dm.lpOrder = 1;
        } else {
            dm.lpLayout = 9;
            dm.lpOrder = 2;
        }
    }
    pdev->writeCallback = BufferOutput;
    pdev->flushCallback = FlushOutputRecord;

    GDIINFO g;
    FillGdiInfo(pdev, &g);
    DEVINFO d = {};
    // FillDevInfo runs first, so the vector adjustment works on filled structures. After a failure
    // of either, FreePdev releases the palette and the pool.
    if (!FillDevInfo(pdev, &d) ||
        (dm.lpGraphicsMode == GRAPHICS_VECTOR && !PdlAdjustDevInfo(pdev, callerDevmode, &g, &d))) {
        FreePdev(pdev);
        return nullptr;
    }
    if (gdiinfo) memcpy(gdiinfo, &g, cjCaps < sizeof g ? cjCaps : sizeof g);
    if (devinfo) memcpy(devinfo, &d, cjDevInfo < sizeof d ? cjDevInfo : sizeof d);

    // The page's own orientation is saved before dmOrientation is flipped to that of the sheet;
    // DevEnableSurface relies on the saved one.
    pdev->pageOrientation = dm.PublicMirror.dmOrientation;
    if (dm.lpLayout != 1)
        dm.PublicMirror.dmOrientation = FlipOrientationForNup(dm.PublicMirror.dmOrientation, dm.lpLayout);
    if (patterns)
        for (ULONG i = 0; i < patternCount; ++i)
            patterns[i] = nullptr;
    return pdev;
}

BOOL DevResetPDEV(PDEV* oldPdev, PDEV* newPdev) {
    if (!IsValidPdev(oldPdev) || !IsValidPdev(newPdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (oldPdev->flags & PDEV_DOCUMENT_STARTED) {
        // The document name is copied first: when that fails, the old PDEV
        // still holds everything of the document and carries on.
        WCHAR* nameCopy = nullptr;
        if (const WCHAR* name = oldPdev->documentName) {
            DWORD length = 0;
            while (name[length])
                ++length;
            // The copy comes from the new PDEV's pool because the old pool goes with the old PDEV.
            // The terminator is counted in: a name of 3 characters takes 8 bytes.
            nameCopy = static_cast<WCHAR*>(PoolAlloc(newPdev->pool, (length + 1) * sizeof(WCHAR)));
            if (!nameCopy) return FALSE;
            memcpy(nameCopy, name, (length + 1) * sizeof(WCHAR));
        }
        PoolFree(newPdev->pool, newPdev->documentName);
        newPdev->documentName = nameCopy;

        DRV_DEVMODE& from = oldPdev->devmode;
        DRV_DEVMODE& to = newPdev->devmode;
        // Ownership of the list moves: the new PDEV's own list is freed first, and the old PDEV's
        // field is cleared so that its teardown does not free the list now in use.
        if (to.FontSubstList) FreeLockedBlock(reinterpret_cast<LPVOID>(to.FontSubstList));
        to.FontSubstList = from.FontSubstList;
        from.FontSubstList = 0;
        newPdev->flags = oldPdev->flags;
        newPdev->pageCounter = oldPdev->pageCounter;
        newPdev->pageHeight = oldPdev->pageHeight;
        newPdev->bandIndex = oldPdev->bandIndex;
        // The output the document opened with goes on as it was opened: the
        // page store's order (a booklet keeps its blank pages' places), the
        // overlay mode and the section being written.
        newPdev->orderMode = oldPdev->orderMode;
        newPdev->openCopies = oldPdev->openCopies;
        newPdev->overlayMode = oldPdev->overlayMode;
        newPdev->section = oldPdev->section;
        HandOverOutputChannel(newPdev, oldPdev);
        // Once a page has been counted, these settings stay as the job began with them. Before the
        // first page the new DEVMODE's values still apply.
        if (oldPdev->pageCounter != 0) {
            to.FirstPageOnly = from.FirstPageOnly;
            to.bWatermarkIndex = from.bWatermarkIndex;
            to.PublicMirror.dmDuplex = from.PublicMirror.dmDuplex;
            to.PublicMirror.dmCopies = from.PublicMirror.dmCopies;
            to.bStoreOrder = from.bStoreOrder;
        }
        to.lpOverlay = from.lpOverlay;
        to.bOverlayIndex = from.bOverlayIndex;
        // Has to follow the copy of the old flags above, which would wipe it out.
        newPdev->flags |= PDEV_RESET;
    }
    // Layout and page-language state are carried over even when no document has started.
    CarryNupLayout(newPdev, oldPdev);
    PdlResetPDEV(newPdev, oldPdev);
    return TRUE;
}

void DevCompletePDEV(PDEV* pdev, HDEV hdev) {
    if (!IsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    pdev->engineDevice = hdev;
}

HSURF DevEnableSurface(PDEV* pdev) {
    if (!IsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const DRV_DEVMODE& dm = pdev->devmode;
    const Rect4 dots = ReadRect(dm.PaperPrintAreaDots);
    SIZEL size = {dots.Width(), dots.Height()};
    // The stored dots are for portrait, so a landscape page of 4,961 x 7,016 dots becomes 7,016 x
    // 4,961.
    if (pdev->pageOrientation == kLandscape) size = SIZEL{size.cy, size.cx};
    HSURF surface = nullptr;
    FLONG hooks;
    if (!IsVectorJob(pdev)) {
        const ULONG format = dm.PublicMirror.dmColor == 1 ? BMF_1BPP : BMF_24BPP;
        const ULONG bits = format == BMF_1BPP ? 1 : 24;
        // Rounded up to whole bytes: 4,961 dots take 621 bytes in mono and 14,883 in colour. A
        // width of zero or less gives 0, which skips the division below.
        const ULONG rowBytes = size.cx > 0 ? (static_cast<ULONG>(size.cx) * bits + 7) / 8 : 0;
        SIZEL bitmap = size;
        bool banded = false;
        if (rowBytes > 0) {
            // At 14,883 bytes a row the limit of 8,716,288 bytes holds 585 rows, so a colour page
            // of 7,016 rows is banded. At 621 bytes it holds 14,035, and the same page in mono
            // fits in one bitmap.
            LONG bandRows = static_cast<LONG>(RASTER_BAND_BYTES / rowBytes);
            if (bandRows < 1) bandRows = 1;
            if (size.cy > bandRows) {
                bitmap.cy = bandRows;
                banded = true;
            }
        }
        surface = reinterpret_cast<HSURF>(
            EngCreateBitmap(bitmap, static_cast<LONG>(rowBytes), format, BMF_TOPDOWN, nullptr));
        if (surface && banded) EngMarkBandingSurface(surface);
        // The height of the whole page, not of the band bitmap.
        pdev->pageHeight = size.cy;
        hooks = RASTER_SURFACE_HOOKS;
    } else {
        hooks = VECTOR_SURFACE_HOOKS;
        ULONG format = BMF_24BPP;
        // Hooks and format go in as defaults by address, so the page-language writer can change
        // them before the surface is made.
        PdlEnableSurface(pdev, &hooks, &format);
        surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), size, format);
    }
    if (!surface) return nullptr;
    // Kept in the PDEV so that DevDisableSurface can delete it. The association below ties the
    // surface to the engine's device, with the hooks that choose which drawing calls reach the
    // driver.
    pdev->surface = surface;
    EngAssociateSurface(surface, static_cast<HDEV>(pdev->engineDevice), hooks);
    return surface;
}

void DevDisableSurface(PDEV* pdev) {
    if (!IsValidPdev(pdev)) return;
    if (pdev->surface) EngDeleteSurface(static_cast<HSURF>(pdev->surface));
    // Cleared so that a second call deletes nothing.
    pdev->surface = nullptr;
}

void DevDisablePDEV(PDEV* pdev) {
    if (!IsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    // FreePdev deletes no surface itself, so DevDisableSurface has to come before this; afterwards
    // the pointer must not be used, not even for IsValidPdev.
    FreePdev(pdev);
}
