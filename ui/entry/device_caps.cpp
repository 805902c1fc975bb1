// Device capabilities (DrvDeviceCapabilities): the dispatcher with the paper
// answers, the extended answers and the spreadsheet host's exceptions, and
// the worker that answers from the option lists and the printer's DEVMODE.
#include "ui/entry/entry.h"

#include "settings/driver_services.h"
#include "settings/drv_devmode.h"
#include "settings/printer_state.h"
#include "settings/registry_access.h"

#include <cstring>

namespace {

constexpr DWORD kUnsupported = DWORD(-1);

// Papers the paper queries examine at most, and the name widths of the
// answers in characters.
constexpr int kMaxPapers = 256;
constexpr int kPaperNameChars = 64;
constexpr int kBinNameChars = 24;
constexpr int kPersonalityChars = 32;

// Paper codes the paper queries hide: wide-paper variants, rotated
// variants, tab papers, and one single code.
constexpr WORD kHiddenPaperBits = 0x2000 | 0x800 | 0x400;
constexpr WORD kHiddenPaperCode = 512;

// The N-up counts of DC_NUP.
constexpr DWORD kNupCounts[] = {1, 2, 4, 6, 9, 16};

bool IsHiddenPaper(WORD code) {
    return (code & kHiddenPaperBits) != 0 || code == kHiddenPaperCode;
}

// Thousandths of an inch to tenths of a millimetre, rounded.
LONG InchThousandthsToTenthMm(LONG v) {
    return (v * 254 + 500) / 1000;
}

// The codes of every paper of list 0 (at most kMaxPapers) from the worker:
// their number, 0 when there are none or more than kMaxPapers; -1 when the
// worker failed (the printer's settings could not be read: no papers is not
// the answer then).
int ReadAllPaperCodes(HANDLE printer, LPWSTR name, DEVMODEW* devmode, WORD* codes) {
    LONG count = LONG(QX_DrvDeviceCapabilities(printer, name, DC_PAPERS, nullptr, devmode));
    if (count < 0) return -1;
    if (count == 0 || count > kMaxPapers) return 0;
    const LONG listed = LONG(QX_DrvDeviceCapabilities(printer, name, DC_PAPERS, codes, devmode));
    if (listed < 0) return -1;
    return listed == count ? count : 0;
}

int CountDevicePapers(HANDLE printer, LPWSTR name, DEVMODEW* devmode) {
    WORD codes[kMaxPapers];
    int all = ReadAllPaperCodes(printer, name, devmode, codes), passing = 0;
    if (all < 0) return -1;
    for (int i = 0; i < all; ++i)
        passing += !IsHiddenPaper(codes[i]);
    return passing;
}

int ListDevicePaperCodes(HANDLE printer, LPWSTR name, DEVMODEW* devmode, WORD* out) {
    WORD codes[kMaxPapers];
    int all = ReadAllPaperCodes(printer, name, devmode, codes), passing = 0;
    if (all < 0) return -1;
    for (int i = 0; i < all; ++i)
        if (!IsHiddenPaper(codes[i])) out[passing++] = codes[i];
    return passing;
}

// For every passing paper its index in list 0 and its user paper number (0
// for a paper that is no user paper). Returns how many pass (-1 when the
// worker failed) and, in *all, how many papers the list holds.
int ListDevicePaperIndexes(HANDLE printer, LPWSTR name, DEVMODEW* devmode, WORD* indexes, SHORT* userNumbers,
                           int* all) {
    WORD codes[kMaxPapers];
    *all = ReadAllPaperCodes(printer, name, devmode, codes);
    if (*all < 0) return -1;
    int passing = 0;
    for (int i = 0; i < *all; ++i) {
        if (IsHiddenPaper(codes[i])) continue;
        indexes[passing] = WORD(i);
        userNumbers[passing] = UserPaperIndexFromCode(SHORT(codes[i]));
        ++passing;
    }
    return passing;
}

// DC_PAPERS, DC_PAPERSIZE and DC_PAPERNAMES without the hidden variants;
// kUnsupported (-1) when the list cannot be had (settings that cannot be
// read, memory that runs out), with the reason in the last error.
DWORD DeviceCapsPapers(HANDLE printer, LPWSTR name, WORD index, PVOID output, DEVMODEW* devmode) {
    if (!output) return DWORD(CountDevicePapers(printer, name, devmode));
    if (index == DC_PAPERS)
        return DWORD(ListDevicePaperCodes(printer, name, devmode, static_cast<WORD*>(output)));

    WORD indexes[kMaxPapers];
    SHORT userNumbers[kMaxPapers];
    int all = 0;
    const int passing = ListDevicePaperIndexes(printer, name, devmode, indexes, userNumbers, &all);
    if (passing < 0) return kUnsupported;
    if (passing == 0) return 0;
    const bool sizes = index == DC_PAPERSIZE;
    const DWORD entryBytes = sizes ? sizeof(POINT) : kPaperNameChars * sizeof(WCHAR);
    auto* full = static_cast<BYTE*>(AllocLockedBlock(DWORD(all) * entryBytes));
    if (!full) return kUnsupported;
    const LONG listed = LONG(QX_DrvDeviceCapabilities(printer, name, index, full, devmode));
    if (listed != all) {
        FreeLockedBlock(full);
        return listed < 0 ? kUnsupported : 0;
    }
    auto* out = static_cast<BYTE*>(output);
    for (int i = 0; i < passing; ++i) {
        BYTE* entry = out + DWORD(i) * entryBytes;
        if (userNumbers[i] != 0) {
            LONG width = 0, length = 0;
            if (sizes) {
                GetUserPaper(printer, nullptr, userNumbers[i], &width, &length, nullptr, 0);
                POINT size{InchThousandthsToTenthMm(width), InchThousandthsToTenthMm(length)};
                std::memcpy(entry, &size, sizeof size);
            } else {
                WCHAR paperName[kPaperNameChars] = {};
                GetUserPaper(printer, nullptr, userNumbers[i], nullptr, nullptr, paperName, sizeof paperName);
                std::memcpy(entry, paperName, sizeof paperName);
            }
        } else {
            std::memcpy(entry, full + DWORD(indexes[i]) * entryBytes, entryBytes);
        }
    }
    FreeLockedBlock(full);
    return DWORD(passing);
}

// DC_STAPLE: 1 when the printer's stored output unit staples, as the
// document sheet and the published printStaplingSupported have it;
// kUnsupported when the stored record cannot be had (not known is not "no").
DWORD StapleCapability(HANDLE printer, LPWSTR name) {
    DWORD answer = kUnsupported;
    OPTION_LIB lib = OpenOptionLibrary();
    auto* stored = static_cast<DRV_DEVMODE*>(AllocLockedBlock(DRV_DEVMODE_SIZE));
    if (lib && stored && LoadStoredDevmode(printer, stored, name, lib))
        answer = OutputUnitStaples(stored->lpOutputUnit) ? 1 : 0;
    FreeLockedBlock(stored);
    CloseOptionLibrary(lib);
    return answer;
}

DWORD DeviceCapsExtended(HANDLE printer, LPWSTR name, WORD index, PVOID output) {
    switch (index) {
    case DC_PERSONALITY:
        if (output) lstrcpynW(static_cast<LPWSTR>(output), GetPdlName(), kPersonalityChars);
        return 1;
    case DC_PRINTRATEUNIT:
        return PRINTRATEUNIT_PPM;
    case DC_STAPLE:
        return StapleCapability(printer, name);
    case DC_COLORDEVICE:
        return 0;
    case DC_NUP:
        if (output) std::memcpy(output, kNupCounts, sizeof kNupCounts);
        return sizeof kNupCounts / sizeof kNupCounts[0];
    default: // DC_PRINTRATE, DC_PRINTERMEM, DC_MEDIAREADY, DC_PRINTRATEPPM
        return kUnsupported;
    }
}

// The worker's answers that need neither option lists nor DEVMODE; false
// for the others.
bool ConstantCapability(WORD index, DWORD* answer) {
    switch (index) {
    case DC_SIZE:
        *answer = DRV_PUBLIC_SIZE;
        return true;
    case DC_EXTRA:
        *answer = GetEnvExtraSize() + DRV_EXTRA_SIZE;
        return true;
    case DC_VERSION:
        *answer = DRV_SPEC_VERSION;
        return true;
    case DC_DRIVER:
        *answer = DRV_DRIVER_VERSION;
        return true;
    case DC_FILEDEPENDENCIES:
        *answer = 0;
        return true;
    case DC_ORIENTATION:
        *answer = 90;
        return true;
    case DC_EMF_COMPLIANT:
        *answer = 1;
        return true;
    case 0:
    case DC_BINADJUST:
    case DC_DATATYPE_PRODUCED:
    case DC_COLLATE:
    case DC_MANUFACTURER:
    case DC_MODEL:
    case DC_MEDIAREADY:
        *answer = kUnsupported;
        return true;
    default:
        if (index > DC_NUP) {
            *answer = kUnsupported;
            return true;
        }
        return false;
    }
}

// DC_MINEXTENT / DC_MAXEXTENT over every paper of list 0.
void PaperExtent(OPTION_LIB lib, LONG count, bool smallest, POINT* out) {
    auto* sizes = static_cast<LONG*>(AllocLockedBlock(DWORD(count) * 2 * sizeof(LONG)));
    if (!sizes) return;
    QueryOptionList(lib, OPTLIST_PAPER, OPTQ_SIZES, sizes, 0, 0);
    LONG width = smallest ? sizes[0] : 0, length = smallest ? sizes[1] : 0;
    for (LONG i = 0; i < count; ++i) {
        const LONG w = sizes[2 * i], l = sizes[2 * i + 1];
        if (smallest ? w < width : w > width) width = w;
        if (smallest ? l < length : l > length) length = l;
    }
    out->x = width / 10;
    out->y = length / 10;
    FreeLockedBlock(sizes);
}

// DC_BINS (codes as WORDs) and DC_BINNAMES (names of kBinNameChars): the
// trays of list 27 that the installed paper feed unit gives, as the document
// sheet offers them. The count without an output buffer is that of the list
// with one.
DWORD InstalledTrays(OPTION_LIB lib, BYTE sourceUnit, bool names, PVOID output) {
    const LONG rows = QueryOptionList(lib, OPTLIST_SOURCE, OPTQ_COUNT, nullptr, 0, 0);
    DWORD n = 0;
    for (LONG i = 0; i < rows; ++i) {
        const auto tray = SHORT(QueryOptionList(lib, OPTLIST_SOURCE, OPTQ_VALUE, nullptr, WORD(i), 0));
        if (!PaperTrayInstalled(sourceUnit, tray)) continue;
        if (output && names)
            QueryOptionList(lib, OPTLIST_SOURCE, OPTQ_NAME, static_cast<WCHAR*>(output) + n * kBinNameChars,
                            WORD(i), kBinNameChars);
        else if (output)
            static_cast<WORD*>(output)[n] = WORD(tray);
        ++n;
    }
    return n;
}

DWORD ListCapability(OPTION_LIB lib, const DRV_DEVMODE* dm, BYTE sourceUnit, WORD index, PVOID output) {
    const auto count = [&](SHORT list) { return QueryOptionList(lib, list, OPTQ_COUNT, nullptr, 0, 0); };
    switch (index) {
    case DC_FIELDS:
        return dm->dmPublic.dmFields;
    case DC_PAPERS: {
        LONG n = count(OPTLIST_PAPER);
        if (output) QueryOptionList(lib, OPTLIST_PAPER, OPTQ_VALUES, output, 0, sizeof(WORD));
        return DWORD(n);
    }
    case DC_PAPERSIZE: {
        LONG n = count(OPTLIST_PAPER);
        if (output && n > 0) {
            auto* points = static_cast<POINT*>(output);
            QueryOptionList(lib, OPTLIST_PAPER, OPTQ_SIZES, points, 0, 0);
            for (LONG i = 0; i < n; ++i) {
                points[i].x /= 10;
                points[i].y /= 10;
            }
        }
        return DWORD(n);
    }
    case DC_MINEXTENT:
    case DC_MAXEXTENT: {
        LONG n = count(OPTLIST_PAPER);
        if (output && n > 0) PaperExtent(lib, n, index == DC_MINEXTENT, static_cast<POINT*>(output));
        return DWORD(n);
    }
    case DC_BINS:
        return InstalledTrays(lib, sourceUnit, false, output);
    case DC_DUPLEX:
        return DWORD(dm->dmPublic.dmDuplex);
    case DC_BINNAMES:
        return InstalledTrays(lib, sourceUnit, true, output);
    case DC_ENUMRESOLUTIONS: {
        LONG n = count(OPTLIST_RESOLUTION);
        if (output && n > 0) {
            auto* pairs = static_cast<LONG*>(output);
            // The values go to the first half, then spread into pairs from the end.
            QueryOptionList(lib, OPTLIST_RESOLUTION, OPTQ_VALUES, pairs, 0, sizeof(LONG));
            for (LONG i = n - 1; i >= 0; --i)
                pairs[2 * i] = pairs[2 * i + 1] = pairs[i];
        }
        return DWORD(n);
    }
    case DC_TRUETYPE:
        return DWORD(dm->dmPublic.dmTTOption);
    case DC_PAPERNAMES: {
        LONG n = count(OPTLIST_PAPER);
        if (output) QueryOptionList(lib, OPTLIST_PAPER, OPTQ_NAMES, output, 0, kPaperNameChars);
        return DWORD(n);
    }
    case DC_COPIES:
        return DWORD(dm->MaxCopies);
    default:
        return kUnsupported;
    }
}

} // namespace

DWORD QX_DrvDeviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD index, PVOID output,
                               DEVMODEW* devmode) {
    UI_TRACE(u"QX_DrvDeviceCapabilities");
    DWORD answer = 0;
    if (ConstantCapability(index, &answer)) return answer;
    OPTION_LIB lib = OpenOptionLibrary();
    if (!lib) return kUnsupported;
    auto* dm = static_cast<DRV_DEVMODE*>(AllocLockedBlock(DRV_DEVMODE_SIZE));
    if (!dm) {
        CloseOptionLibrary(lib);
        return kUnsupported;
    }
    // The answers are the printer's: one whose stored record cannot be read
    // gives none.
    if (!LoadStoredDevmode(printer, dm, deviceName, lib)) {
        FreeLockedBlock(dm);
        CloseOptionLibrary(lib);
        return kUnsupported;
    }
    // The trays are the printer's: its stored feed unit, whatever a caller's
    // DEVMODE carries.
    const BYTE sourceUnit = dm->lpSourceUnit;
    if (devmode) {
        if (IsSameDevmodeHeader(reinterpret_cast<const DRV_DEVMODE*>(devmode), dm))
            MergeDevmode(lib, devmode, dm);
        else
            MergePublicFields(lib, devmode, dm);
    }
    answer = ListCapability(lib, dm, sourceUnit, index, output);
    FreeLockedBlock(dm);
    CloseOptionLibrary(lib);
    return answer;
}

DWORD DispatchDeviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD index, PVOID output,
                                 DEVMODEW* devmode) {
    WCHAR printerName[DRV_DEVICE_NAME_CHARS + 1] = {};
    if (!deviceName) {
        GetPrinterNameFromHandle(printer, printerName, DRV_DEVICE_NAME_CHARS + 1);
        deviceName = printerName;
    }
    switch (index) {
    case DC_PAPERS:
    case DC_PAPERSIZE:
    case DC_PAPERNAMES:
        return DeviceCapsPapers(printer, deviceName, index, output, devmode);
    case DC_DUPLEX:
        if (IsHostExcel(nullptr) && GetBookModeStatus(deviceName) == BOOKMODE_HOST_FAX) return 0;
        break;
    case DC_ENUMRESOLUTIONS:
        if (IsHostExcel(nullptr) && GetBookModeStatus(deviceName) != BOOKMODE_OUTSIDE_HOST)
            return kUnsupported;
        break;
    case DC_COPIES:
        if (IsHostExcel(nullptr) && GetBookModeStatus(deviceName) == BOOKMODE_HOST_FAX) return 1;
        break;
    default:
        if (index >= DC_PERSONALITY && index <= DC_NUP)
            return DeviceCapsExtended(printer, deviceName, index, output);
        break;
    }
    return QX_DrvDeviceCapabilities(printer, deviceName, index, output, devmode);
}
