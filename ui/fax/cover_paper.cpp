// The fixed cover papers: the table, the row chosen for the printer and
// the printable rectangle of a row.
#include "ui/fax/fax_job.h"

#include <cstddef>
#include <cstring>

#include "render/customnt/tvddigfx/pdev.h"
#include "settings/drv_devmode.h"
#include "settings/registry_access.h"

namespace {

// Holds the fixed cover papers, reads which of them the user chose for a printer, and works out
// the printable rectangle of a row. GetCoverPaperIndex takes the printer name out of the job
// settings and looks up the choice under that printer's registry key. GetCoverPaperArea gives the
// rectangle in hundredths of a millimetre, and ScaleCoverPaperArea turns the same rectangle into
// pixels.
const COVER_PAPER_ROW kCoverPapers[kCoverPaperRowCount] = {
    {9, 1, 2100, 2970, 4960, 7014, 96, 96, 96, 96, 4768, 6822, 21130, 0},  // A4
    {11, 1, 1480, 2100, 3496, 4960, 96, 96, 96, 96, 3304, 4768, 21131, 0}, // A5
    {12, 1, 2570, 3640, 6070, 8598, 96, 96, 96, 96, 5878, 8406, 21132, 0}, // B4
    {13, 1, 1820, 2570, 4298, 6070, 96, 96, 96, 96, 4106, 5878, 21133, 0}, // B5
    {1, 1, 2159, 2794, 5100, 6600, 96, 96, 96, 96, 4908, 6408, 21134, 0},  // Letter
};

// Paper codes whose printable rectangle the cover paper table gives.
const WORD kCoverAreaCodes[] = {1, 8, 9, 11, 12, 13, 70, 88};

constexpr WCHAR kFaxCoverKey[] = u"Fax Cover Sheet";
constexpr WCHAR kPaperValue[] = u"FCSPaper";
} // namespace

const COVER_PAPER_ROW* GetCoverPaperRows() {
    return kCoverPapers;
}

void GetJobPrinterName(const BYTE* jobSettings, WCHAR (&name)[33]) {
    std::memset(name, 0, sizeof name);
    // Only 32 of the 33 characters are copied, so the cleared last one ends the name even when the
    // device name fills its field.
    std::memcpy(name,
                jobSettings + PDEV_HEAD_SIZE + offsetof(DRV_DEVMODE, PublicMirror) +
                    offsetof(DEVMODEW, dmDeviceName),
                32 * sizeof(WCHAR));
}

DWORD GetCoverPaperIndex(const BYTE* jobSettings) {
    if (jobSettings == nullptr) return kCoverPaperNone;
    WCHAR printer[33];
    GetJobPrinterName(jobSettings, printer);
    WCHAR path[kRegistryPathChars];
    if (BuildPrinterKeyPath(path, printer, kFaxCoverKey, nullptr) == 0) return kCoverPaperNone;
    HKEY key = nullptr;
    if (RegOpenKeyExW(GetUserRootKey(), path, 0, KEY_READ, &key) != ERROR_SUCCESS) return kCoverPaperNone;
    DWORD value = kCoverPaperNone, type = 0, size = sizeof value;
    const LSTATUS status =
        RegQueryValueExW(key, kPaperValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // A value of another type or size counts as no choice, the same as a missing key; a number
    // above kCoverPaperNone is brought down to it below.
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return kCoverPaperNone;
    return value > kCoverPaperNone ? kCoverPaperNone : value;
}

int GetCoverPaperArea(WORD paperCode, LONG* rect, DWORD row) {
    if (rect == nullptr || row >= kCoverPaperRowCount) return 0;
    bool served = false;
    for (WORD code : kCoverAreaCodes)
        served = served || code == paperCode;
    if (!served) return 0;
    const COVER_PAPER_ROW& r = kCoverPapers[row];
    // The paper code only decides whether a rectangle is given; its size comes from the row. A4,
    // 2100 by 2970 tenths of a millimetre, gives 406, 406, 20594, 29294.
    rect[0] = 406;
    rect[1] = 406;
    rect[2] = LONG(r.width) * 10 - 406;
    rect[3] = LONG(r.length) * 10 - 406;
    return 1;
}

int ScaleCoverPaperArea(DWORD resolution, WORD paperCode, LONG* rect, DWORD row) {
    if (resolution != 200 && resolution != 400 && resolution != 600) return 0;
    LONG area[4];
    if (rect == nullptr || !GetCoverPaperArea(paperCode, area, row)) return 0;
    for (int i = 0; i < 4; ++i) {
        // Goes through 300 dpi with rounding: the edge 406 becomes 48, then 32 pixels at 200 dpi,
        // 64 at 400 and 96 at 600. The caller's rectangle is written only once the area is known,
        // so it is untouched on failure.
        const LONG v = (30 * area[i] + 127) / 254;
        rect[i] = resolution == 200 ? (4 * v + 3) / 6 : resolution == 400 ? (8 * v + 3) / 6 : 2 * v;
    }
    return 1;
}
