// The DRV_DEVMODE identity checks, the public stamp and the default builder
// shared by both driver libraries; the rendering library's variants.
#include <cstring>

#include "settings/devmode_fields.h"
#include "settings/devmode_internal.h"
#include "settings/driver_services.h"
#include "settings/drv_devmode.h"
#include "settings/registry_access.h"

namespace {

// Four characters with no end zero, so sizeof gives exactly the 8 bytes that HasPrivateMarker
// compares and SetPrivateMarker writes. A terminator added here would lengthen both.
const WCHAR kPrivateMarker[4] = {u'V', u'D', u'R', u'V'};
// Also without an end zero: its 10 bytes go to offset 8 of the tag field, and the field's prior
// clearing supplies what follows.
const WCHAR kModelTagWide[5] = {u'T', u'V', u'P', u'B', u'K'};
constexpr size_t kModelTagSize = sizeof(DRV_DEVMODE::ModelTag);

// Length of the zero-terminated byte string at a tag, read within its bytes.
size_t TagLength(const BYTE* tag) {
    // The bound is tested before the byte, so a tag that fills its field without a zero gives
    // kModelTagSize and nothing past the field is read.
    size_t n = 0;
    while (n < kModelTagSize && tag[n] != 0)
        ++n;
    return n;
}

// Writes a value into a scalar field, truncated to the field's width.
void WriteFieldValue(DRV_DEVMODE* dm, const DEVMODE_FIELD& field, LONG value) {
    // Array fields get a width of 0 here and so leave at the next test untouched, as does a scalar
    // of an unusual size. A value of 0x12345 put in a 2-byte field is stored as 0x2345.
    int bytes = field.count == 1 ? field.size : 0;
    if (bytes != 1 && bytes != 2 && bytes != 4) return;
    std::memcpy(reinterpret_cast<BYTE*>(dm) + field.offset, &value, bytes); // little-endian: the low bytes
}

} // namespace

DWORD GetEnvExtraSize() {
    return ENV_EXTRA_SIZE;
}

// Differences outside DRV_VERSION_MASK do not count, so two versions can be unequal as numbers and
// still the same here.
BOOL IsSameDriverVersion(WORD a, WORD b) {
    return (a & DRV_VERSION_MASK) == (b & DRV_VERSION_MASK);
}

// The marker is read at its offset whatever the record's size fields say. A caller that holds a
// record of unknown length must check the sizes first, as IsValidDevmode does.
BOOL HasPrivateMarker(const DRV_DEVMODE* dm) {
    if (!dm) return 0;
    return std::memcmp(reinterpret_cast<const BYTE*>(dm) + offsetof(DRV_DEVMODE, PrivateMarker),
                       kPrivateMarker, sizeof(kPrivateMarker)) == 0;
}

void SetPrivateMarker(DRV_DEVMODE* dm) {
    if (!dm) return;
    std::memcpy(reinterpret_cast<BYTE*>(dm) + offsetof(DRV_DEVMODE, PrivateMarker), kPrivateMarker,
                sizeof(kPrivateMarker));
}

// The length must agree as well as the bytes; otherwise a longer tag that merely begins with
// DRV_MODEL_TAG would pass.
BOOL HasModelTag(const DRV_DEVMODE* dm) {
    if (!dm) return 0;
    const BYTE* tag = dm->ModelTag;
    return TagLength(tag) == sizeof(DRV_MODEL_TAG) - 1 &&
           std::memcmp(tag, DRV_MODEL_TAG, sizeof(DRV_MODEL_TAG) - 1) == 0;
}

// Bytes after the first zero, where SetModelTag puts the wide form, play no part. Two empty tags
// are equal.
BOOL IsSameModelTag(const DRV_DEVMODE* a, const DRV_DEVMODE* b) {
    if (!a || !b) return 0;
    size_t n = TagLength(a->ModelTag);
    return n == TagLength(b->ModelTag) && std::memcmp(a->ModelTag, b->ModelTag, n) == 0;
}

// The field is cleared first so that no byte of an earlier tag survives between or behind the two
// forms. The wide form then takes bytes 8 to 17.
BYTE* SetModelTag(DRV_DEVMODE* dm) {
    if (!dm) return nullptr;
    std::memset(dm->ModelTag, 0, kModelTagSize);
    std::memcpy(dm->ModelTag, DRV_MODEL_TAG, sizeof(DRV_MODEL_TAG) - 1);
    std::memcpy(dm->ModelTag + 8, kModelTagWide, sizeof(kModelTagWide));
    return dm->ModelTag;
}

// The sizes come first: a record is read no further than they say it
// reaches, and a record of this driver's sizes holds every field below.
BOOL IsValidDevmode(const DRV_DEVMODE* dm) {
    if (!dm) return 0;
    const DEVMODEW& pub = dm->dmPublic;
    // The specification version must be equal to the last bit, while the driver version is
    // compared under the mask.
    return pub.dmSize == DRV_PUBLIC_SIZE && pub.dmDriverExtra == DRV_DRIVER_EXTRA &&
           pub.dmSpecVersion == DRV_SPEC_VERSION &&
           IsSameDriverVersion(pub.dmDriverVersion, DRV_DRIVER_VERSION) && HasPrivateMarker(dm) &&
           HasModelTag(dm);
}

// The records are compared with each other and not with this driver's constants, so two records of
// another version can agree.
BOOL IsSameDevmodeHeader(const DRV_DEVMODE* a, const DRV_DEVMODE* b) {
    if (!a || !b) return 0;
    const DEVMODEW& pa = a->dmPublic;
    const DEVMODEW& pb = b->dmPublic;
    return pa.dmSize == pb.dmSize && pa.dmDriverExtra == pb.dmDriverExtra &&
           pa.dmSpecVersion == pb.dmSpecVersion &&
           IsSameDriverVersion(pa.dmDriverVersion, pb.dmDriverVersion) && HasPrivateMarker(a) &&
           IsSameModelTag(a, b);
}

// The size is in bytes, and an odd last byte is not copied. Copying bytes lets either side be
// unaligned. A source with no zero within the size leaves the target without an end, so the caller
// must set one.
void CopyWideBounded(LPVOID target, LPCVOID source, DWORD sizeBytes) {
    BYTE* to = static_cast<BYTE*>(target);
    const BYTE* from = static_cast<const BYTE*>(source);
    for (DWORD i = 0; i < sizeBytes / 2; ++i) {
        to[2 * i] = from[2 * i];
        to[2 * i + 1] = from[2 * i + 1];
        if (from[2 * i] == 0 && from[2 * i + 1] == 0) return;
    }
}

// `size` counts characters, the end zero included. On failure the target is left as it was.
BOOL GetPrinterNameFromHandle(HANDLE printer, LPWSTR target, DWORD size) {
    if (!printer || !target || size == 0) return 0;
    SPOOLER_FUNCTIONS spooler;
    if (!LoadSpoolerFunctions(&spooler)) return 0;
    BOOL ok = 0;
    BYTE* block = nullptr;
    DWORD needed = 0;
    if (spooler.pfnGetPrinterW) {
        // This call passes no buffer and serves to learn the size, so its result is ignored.
        // `needed` starts at 0, which makes a call that reports nothing fail the size test below.
        spooler.pfnGetPrinterW(printer, 1, nullptr, 0, &needed);
        if (needed >= sizeof(PRINTER_INFO_1W)) block = static_cast<BYTE*>(AllocLockedBlock(needed));
    }
    if (block && spooler.pfnGetPrinterW(printer, 1, block, needed, &needed)) {
        const PRINTER_INFO_1W* info = reinterpret_cast<const PRINTER_INFO_1W*>(block);
        if (info->pName) {
            DWORD n = 0;
            // One place is kept for the end: with size 4 the name "Office" becomes "Off". The name
            // lies in `block`, so it must be copied before the block is freed.
            while (n + 1 < size && info->pName[n] != 0) {
                target[n] = info->pName[n];
                ++n;
            }
            target[n] = 0;
            ok = 1;
        }
    }
    // Failures after the spooler functions are loaded fall through to here instead of returning,
    // so that both releases run.
    FreeLockedBlock(block);
    FreeSpoolerFunctions(&spooler);
    return ok;
}

// The stamp without dmFields; the two variants set dmFields themselves.
BYTE* StampPublicDevmode(DRV_DEVMODE* dm, LPCWSTR deviceName, DWORD fields) {
    DEVMODEW& pub = dm->dmPublic;
    pub.dmSpecVersion = DRV_SPEC_VERSION;
    pub.dmDriverVersion = DRV_DRIVER_VERSION;
    pub.dmSize = DRV_PUBLIC_SIZE;
    pub.dmDriverExtra = DRV_DRIVER_EXTRA;
    SetPrivateMarker(dm);
    pub.dmFields = fields;
    pub.dmScale = 100;
    pub.dmCollate = 0;
    pub.dmTTOption = DMTT_DOWNLOAD;
    // Without a name the field keeps what it held: empty after the zero fill of
    // BuildDefaultDevmode, the old name on a record stamped again.
    if (deviceName) {
        CopyWideBounded(pub.dmDeviceName, deviceName, sizeof(pub.dmDeviceName));
        // A name that fills the whole field is copied without its end, so the end is set here in
        // any case.
        pub.dmDeviceName[DRV_DEVICE_NAME_CHARS] = 0;
    }
    pub.dmFormName[0] = 0;
    pub.dmLogPixels = 0;
    pub.dmBitsPerPel = 0;
    pub.dmPelsWidth = 0;
    pub.dmPelsHeight = 0;
    pub.dmDisplayFlags = 0;
    pub.dmDisplayFrequency = 0;
    pub.dmICMMethod = 0;
    pub.dmICMIntent = 0;
    pub.dmMediaType = 0;
    pub.dmDitherType = 0;
    return SetModelTag(dm);
}

BYTE* InitPublicDevmodeRender(DRV_DEVMODE* dm, LPCWSTR deviceName) {
    if (!dm) return nullptr;
    return StampPublicDevmode(dm, deviceName, DRV_FIELDS_BASE | DRV_FIELDS_PRINT);
}

// The order matters: zero fill, stamp, list defaults from the field table, then the values derived
// from those or fixed. `dm` must not be null.
void BuildDefaultDevmode(OPTION_LIB lib, DRV_DEVMODE* dm, LPCWSTR deviceName, bool renderVariant) {
    std::memset(dm, 0, sizeof(*dm));
    dm->EnvSignature = DRV_ENV_SIGNATURE;
    dm->EnvTrailer = DRV_ENV_TRAILER;
    if (renderVariant)
        InitPublicDevmodeRender(dm, deviceName);
    else
        InitPublicDevmode(dm, deviceName);

    // Every field with an option list takes that list's default.
    for (int i = 0; i < g_DevmodeFieldCount; ++i) {
        const DEVMODE_FIELD& field = g_DevmodeFields[i];
        // Fields skipped here keep the value of the zero fill or the stamp unless a line below
        // sets them.
        if (field.list < 0 || (field.flags & DF_NO_LIST_DEFAULT)) continue;
        WriteFieldValue(dm, field, GetOptionDefault(lib, field.list));
    }
    DEVMODEW& pub = dm->dmPublic;
    LONG paperSize[2] = {0, 0};
    QueryOptionList(lib, OPTLIST_PAPER, OPTQ_DEFAULT_SIZE, paperSize, 0, 0);
    // The list answers in hundredths of a millimetre and DEVMODE holds tenths: 21000 by 29700
    // becomes 2100 by 2970. A query that fills in nothing leaves 0 by 0.
    pub.dmPaperWidth = static_cast<SHORT>(paperSize[0] / 10);
    pub.dmPaperLength = static_cast<SHORT>(paperSize[1] / 10);
    dm->LastPaperSize = pub.dmPaperSize;

    // Output paper: 257 follows the paper, without zoom.
    LONG outputPaper = GetOptionDefault(lib, OPTLIST_OUTPUT_PAPER);
    dm->lpOutputPaper = static_cast<SHORT>(outputPaper);
    if (outputPaper == DRV_PAPER_SAME_AS_DOCUMENT) {
        dm->lpOutputPaper = pub.dmPaperSize;
        dm->ZoomCheck = 0;
        dm->Zoom = 100;
    } else {
        dm->ZoomCheck = static_cast<BYTE>(GetOptionDefault(lib, OPTLIST_ZOOM_CHECK));
        dm->Zoom = static_cast<SHORT>(GetOptionDefault(lib, OPTLIST_ZOOM));
    }
    // Keeps the list's own answer: when that is 257 it stays 257 here, while lpOutputPaper holds
    // the actual paper code.
    dm->TVOutputPaperSize = static_cast<SHORT>(outputPaper);

    // Both source fields get the same value, replacing anything the table loop put there.
    dm->MediaSource = static_cast<SHORT>(GetOptionDefault(lib, OPTLIST_SOURCE));
    pub.dmDefaultSource = dm->MediaSource;

    // Covers are off unless the cover check list defaults to on.
    dm->lpFrontCover = 1;
    if (GetOptionDefault(lib, OPTLIST_FRONT_CHECK) == 1)
        dm->lpFrontCover = static_cast<BYTE>(GetOptionDefault(lib, OPTLIST_FRONT_COVER));
    dm->lpBackCover = 1;
    if (GetOptionDefault(lib, OPTLIST_BACK_CHECK) == 1)
        dm->lpBackCover = static_cast<BYTE>(GetOptionDefault(lib, OPTLIST_BACK_COVER));

    // Fixed values.
    dm->bOverlayIndex = 0;
    // Being set after the table loop, these values win even where a field also has an option list.
    std::memset(dm->szOverlayFile, 0, sizeof(dm->szOverlayFile));
    dm->bPrintMode = 2;
    dm->lpPDLType = 0;
    // The list's default goes to this field and lpPDLType stays 0; CopyDeviceConfig can later take
    // lpPDLType from a stored record.
    dm->bParam235 = static_cast<BYTE>(GetOptionDefault(lib, OPTLIST_PDL_TYPE));
    dm->bWatermarkIndex = 0;
    dm->bStoreOrder = 1;
    dm->wBookletLayout = 0;
    dm->bTimeH = 0;
    dm->bTimeM = 0;
    std::memset(dm->szFaxText, 0, sizeof(dm->szFaxText));
    dm->bTabListIndex = 0;
    std::memset(dm->pagenumStr, 0, sizeof(dm->pagenumStr));
    dm->OwnerNameSum = 0;
    dm->OwnerNameLength = 0;
    dm->wParam231 = 0;
    dm->Param233 = 0;
    dm->MaxCopies = static_cast<SHORT>(QueryOptionList(lib, OPTLIST_COPIES, OPTQ_MAXIMUM, nullptr, 0, 0));

    pub.dmPrintQuality = static_cast<SHORT>(GetOptionDefault(lib, OPTLIST_RESOLUTION));
    pub.dmYResolution = pub.dmPrintQuality;
    dm->lpResolution = static_cast<SHORT>(GetOptionDefault(lib, OPTLIST_RESOLUTION));

    dm->UDPaperWidth = dm->UDMediaWidth = static_cast<SHORT>(GetOptionDefault(lib, OPTLIST_UD_WIDTH));
    dm->UDPaperLength = dm->UDMediaLength = static_cast<SHORT>(GetOptionDefault(lib, OPTLIST_UD_LENGTH));
    dm->lpUDPaperUnit = dm->lpUDMediaUnit = static_cast<BYTE>(GetOptionDefault(lib, OPTLIST_UD_UNIT));

    // A duplex check counts only together with the check of its own group: Duplex_Check set while
    // Layout_Check2 is 0 still gives simplex. The checks must have their defaults by now, so this
    // stays behind the loop.
    bool twoSided = (dm->Layout_Check2 != 0 && dm->Duplex_Check != 0) ||
                    (dm->POD_Check != 0 && dm->POD_Duplex_Check != 0);
    pub.dmDuplex = twoSided ? dm->lpDuplex : DMDUP_SIMPLEX;
}

// A null record also answers 1, so the result does not tell whether a record was built.
BOOL InitDefaultDevmodeRender(OPTION_LIB lib, DRV_DEVMODE* dm, LPCWSTR deviceName, HANDLE /*printer*/) {
    if (!dm) return 1;
    BuildDefaultDevmode(lib, dm, deviceName, true);
    return 1;
}
