// DEVMODEs as applications hand them to the driver: the driver's own record
// with one public field changed and given straight to CreateDCW, the same
// record passed through DocumentPropertiesW first, and the inputs of other
// drivers and older layouts that DocumentPropertiesW merges. Whichever way a
// record arrives, the job and the device capabilities must be one.
#include "ui/support/ui_fixture.h"

#include "support/print_document.h"
#include "tools/jobreader/jobreader.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using uitest::kPrinter;

// What an application learns from a printer DC and what the printer is told.
struct Outcome {
    bool created = false;
    std::vector<int> caps;          // the GetDeviceCaps answers of kCapIndexes
    std::vector<std::string> lines; // the job's COPIES, PAPER, ORIENTATION and DUPLEX lines, sorted
};

constexpr int kCapIndexes[] = {HORZRES,  VERTRES,  PHYSICALWIDTH, PHYSICALHEIGHT,
                               HORZSIZE, VERTSIZE, BITSPIXEL,     NUMCOLORS};

bool Wanted(const std::string& line) {
    for (const char* prefix : {"@PJL SET COPIES", "@PJL SET PAPER ", "@PJL SET ORIENTATION",
                               "@PJL COMMENT Error (ORIENTATION)", "@PJL SET DUPLEX"})
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

class ApplicationDevmode : public uitest::UiLibraryTest {
  protected:
    // The driver's DEVMODE as DocumentPropertiesW hands it out.
    std::vector<BYTE> DriverDevmode() {
        std::vector<BYTE> out(DRV_DEVMODE_SIZE);
        EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, kPrinter, Dm(out), nullptr, DM_OUT_BUFFER), IDOK);
        return out;
    }
    // DocumentPropertiesW with the input merged; the output buffer is filled
    // with 0xCD first so that bytes left alone show.
    std::vector<BYTE> RoundTrip(const void* input) {
        std::vector<BYTE> out(DRV_DEVMODE_SIZE + 64, 0xCD);
        EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, kPrinter, Dm(out),
                                      static_cast<DEVMODEW*>(const_cast<void*>(input)),
                                      DM_IN_BUFFER | DM_OUT_BUFFER),
                  IDOK);
        return out;
    }
    Outcome Print(const std::vector<BYTE>& devmode) {
        Outcome o;
        SetLastError(ERROR_SUCCESS);
        HDC dc = CreateDCW(nullptr, kPrinter, nullptr, reinterpret_cast<const DEVMODEW*>(devmode.data()));
        if (!dc) return o;
        o.created = true;
        for (int index : kCapIndexes)
            o.caps.push_back(GetDeviceCaps(dc, index));
        EXPECT_TRUE(printing::PrintBlankPages(dc, u"Application"));
        DeleteDC(dc);
        auto jobs = w32test::Jobs(kPrinter);
        if (jobs.empty()) return o;
        const jobreader::JobFile file = jobreader::ReadJob(jobs.back().bytes);
        EXPECT_EQ(file.jobs.size(), 1u);
        if (file.jobs.empty()) return o;
        for (const std::string& line : jobreader::PjlLines(file.jobs[0]))
            if (Wanted(line)) o.lines.push_back(line);
        std::sort(o.lines.begin(), o.lines.end());
        return o;
    }
    static DEVMODEW* Dm(std::vector<BYTE>& bytes) { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
};

std::vector<std::string> Lines(const char* copies, const char* paper, const char* orientation,
                               const char* duplex = "OFF") {
    std::vector<std::string> lines = {
        std::string("@PJL SET COPIES = ") + copies, std::string("@PJL SET PAPER = ") + paper,
        std::string("@PJL SET ORIENTATION = ") + orientation, std::string("@PJL SET DUPLEX = ") + duplex};
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A change to a field whose dmFields bit is then cleared.
std::function<void(DEVMODEW&)> Unnamed(DWORD bit, void (*change)(DEVMODEW&)) {
    return [bit, change](DEVMODEW& d) {
        change(d);
        d.dmFields &= ~bit;
    };
}

// The driver's raster mode, chosen on its property sheet before the record
// was handed out.
void Raster(DEVMODEW& d) {
    reinterpret_cast<DRV_DEVMODE&>(d).lpGraphicsMode = 1;
}

// The driver's record with one public field changed, straight to CreateDCW
// and through DocumentPropertiesW: the same job, the same capabilities, and
// the value an out-of-range field is repaired to. A field whose dmFields bit
// the application cleared is not used: the driver's value stands.
TEST_F(ApplicationDevmode, DirectRecordPrintsAsItsRoundTrip) {
    // A4 at 600 dpi: the printable area and the sheet in pixels, then in mm;
    // then bits per pixel and colours (24-bit in vector mode).
    const std::vector<int> a4 = {4768, 6822, 4960, 7014, 201, 288, 24, 8};
    const std::vector<int> a4Landscape = {6822, 4768, 7014, 4960, 288, 201, 24, 8};
    const std::vector<int> a3 = {6822, 9728, 7014, 9920, 288, 411, 24, 8};
    const std::vector<int> a4Monochrome = {4768, 6822, 4960, 7014, 201, 288, 1, 2};
    struct Case {
        const char* what;
        std::function<void(DEVMODEW&)> change;
        std::vector<std::string> lines;
        std::vector<int> caps;
    };
    const Case cases[] = {
        {"copies 3", [](DEVMODEW& d) { d.dmCopies = 3; }, Lines("3", "A4", "PORTRAIT"), a4},
        {"copies 999", [](DEVMODEW& d) { d.dmCopies = 999; }, Lines("999", "A4", "PORTRAIT"), a4},
        {"copies -5", [](DEVMODEW& d) { d.dmCopies = -5; }, Lines("1", "A4", "PORTRAIT"), a4},
        {"copies 0", [](DEVMODEW& d) { d.dmCopies = 0; }, Lines("1", "A4", "PORTRAIT"), a4},
        {"copies 32767", [](DEVMODEW& d) { d.dmCopies = 32767; }, Lines("1", "A4", "PORTRAIT"), a4},
        {"paper A3", [](DEVMODEW& d) { d.dmPaperSize = DMPAPER_A3; }, Lines("1", "A3", "PORTRAIT"), a3},
        {"paper 0", [](DEVMODEW& d) { d.dmPaperSize = 0; }, Lines("1", "A4", "PORTRAIT"), a4},
        {"paper 20", [](DEVMODEW& d) { d.dmPaperSize = 20; }, Lines("1", "A4", "PORTRAIT"), a4},
        {"paper A6", [](DEVMODEW& d) { d.dmPaperSize = 70; }, Lines("1", "A4", "PORTRAIT"), a4},
        {"paper 77", [](DEVMODEW& d) { d.dmPaperSize = 77; }, Lines("1", "A4", "PORTRAIT"), a4},
        {"paper 30000", [](DEVMODEW& d) { d.dmPaperSize = 30000; }, Lines("1", "A4", "PORTRAIT"), a4},
        {"user paper", [](DEVMODEW& d) { d.dmPaperSize = DMPAPER_USER; }, Lines("1", "A4", "PORTRAIT"), a4},
        {"user paper with its size",
         [](DEVMODEW& d) {
             d.dmPaperSize = DMPAPER_USER;
             d.dmPaperWidth = 1000;
             d.dmPaperLength = 1500;
             d.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
         },
         Lines("1", "A4", "PORTRAIT"), a4},
        {"landscape", [](DEVMODEW& d) { d.dmOrientation = DMORIENT_LANDSCAPE; },
         Lines("1", "A4", "LANDSCAPE"), a4Landscape},
        {"orientation 0", [](DEVMODEW& d) { d.dmOrientation = 0; }, Lines("1", "A4", "PORTRAIT"), a4},
        {"orientation 7", [](DEVMODEW& d) { d.dmOrientation = 7; }, Lines("1", "A4", "PORTRAIT"), a4},
        {"two-sided", [](DEVMODEW& d) { d.dmDuplex = DMDUP_VERTICAL; }, Lines("1", "A4", "PORTRAIT", "ON"),
         a4},
        // Fields the application set without naming them in dmFields.
        {"copies 3 unnamed", Unnamed(DM_COPIES, [](DEVMODEW& d) { d.dmCopies = 3; }),
         Lines("1", "A4", "PORTRAIT"), a4},
        {"A3 unnamed", Unnamed(DM_PAPERSIZE, [](DEVMODEW& d) { d.dmPaperSize = DMPAPER_A3; }),
         Lines("1", "A4", "PORTRAIT"), a4},
        {"landscape unnamed",
         Unnamed(DM_ORIENTATION, [](DEVMODEW& d) { d.dmOrientation = DMORIENT_LANDSCAPE; }),
         Lines("1", "A4", "PORTRAIT"), a4},
        {"two-sided unnamed", Unnamed(DM_DUPLEX, [](DEVMODEW& d) { d.dmDuplex = DMDUP_VERTICAL; }),
         Lines("1", "A4", "PORTRAIT"), a4},
        {"nothing named",
         [](DEVMODEW& d) {
             d.dmPaperSize = DMPAPER_A3;
             d.dmOrientation = DMORIENT_LANDSCAPE;
             d.dmCopies = 3;
             d.dmDuplex = DMDUP_VERTICAL;
             d.dmFields = 0;
         },
         Lines("1", "A4", "PORTRAIT"), a4},
        {"A3 named by its size alone",
         [](DEVMODEW& d) {
             d.dmPaperSize = 0;
             d.dmPaperWidth = 2970;
             d.dmPaperLength = 4200;
             d.dmFields = (d.dmFields & ~DM_PAPERSIZE) | DM_PAPERWIDTH | DM_PAPERLENGTH;
         },
         Lines("1", "A3", "PORTRAIT"), a3},
        // The colour mode travels with the driver's own record (its dmFields
        // never names it); a value the driver does not offer is monochrome.
        {"raster", Raster, Lines("1", "A4", "PORTRAIT"), a4Monochrome},
        {"raster in colour",
         [](DEVMODEW& d) {
             Raster(d);
             d.dmColor = DMCOLOR_COLOR;
         },
         Lines("1", "A4", "PORTRAIT"), a4},
        {"raster in colour 7",
         [](DEVMODEW& d) {
             Raster(d);
             d.dmColor = 7;
         },
         Lines("1", "A4", "PORTRAIT"), a4Monochrome},
    };
    const std::vector<BYTE> driver = DriverDevmode();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> direct = driver;
        c.change(*Dm(direct));
        const Outcome straight = Print(direct);
        EXPECT_TRUE(straight.created) << "last error " << GetLastError();
        EXPECT_EQ(straight.lines, c.lines);
        EXPECT_EQ(straight.caps, c.caps);

        std::vector<BYTE> merged = RoundTrip(direct.data());
        merged.resize(DRV_DEVMODE_SIZE);
        const Outcome through = Print(merged);
        EXPECT_TRUE(through.created);
        EXPECT_EQ(through.lines, straight.lines);
        EXPECT_EQ(through.caps, straight.caps);
    }
}

// DocumentPropertiesW's output is the driver's own record, whatever the
// input: its header, its private part, the input's public settings.
TEST_F(ApplicationDevmode, DocumentPropertiesAnswersWithTheDriversRecord) {
    const std::vector<BYTE> driver = DriverDevmode();
    const DEVMODEW& own = *reinterpret_cast<const DEVMODEW*>(driver.data());

    // A public-only record of the given size, landscape with 3 copies.
    auto publicOnly = [](WORD size) {
        std::vector<BYTE> bytes(size, 0);
        DEVMODEW full{};
        std::memcpy(full.dmDeviceName, u"QR-586", 14);
        full.dmSpecVersion = 0x401;
        full.dmSize = size;
        full.dmFields = DM_ORIENTATION | DM_COPIES;
        full.dmOrientation = DMORIENT_LANDSCAPE;
        full.dmCopies = 3;
        std::memcpy(bytes.data(), &full, size);
        return bytes;
    };
    // Another device's record with 300 bytes of its own after the public part.
    std::vector<BYTE> foreign = publicOnly(sizeof(DEVMODEW));
    std::memcpy(Dm(foreign)->dmDeviceName, u"Other printer", 28);
    Dm(foreign)->dmDriverVersion = 0x0123;
    Dm(foreign)->dmDriverExtra = 300;
    foreign.resize(sizeof(DEVMODEW) + 300, 0x5A);
    // This driver's record of an older version.
    std::vector<BYTE> older = driver;
    Dm(older)->dmDriverVersion = WORD(own.dmDriverVersion - 0x100);
    Dm(older)->dmOrientation = DMORIENT_LANDSCAPE;
    Dm(older)->dmCopies = 3;

    struct Case {
        const char* what;
        std::vector<BYTE> input;
    };
    const Case cases[] = {
        {"public only, 220 bytes", publicOnly(220)},
        {"public only, 188 bytes", publicOnly(188)},
        {"public only, 156 bytes", publicOnly(156)},
        {"public only, 148 bytes", publicOnly(148)},
        {"public only, 102 bytes", publicOnly(102)},
        {"another device's", foreign},
        {"an older version's", older},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<BYTE> out = RoundTrip(c.input.data());
        const auto* dm = reinterpret_cast<const DRV_DEVMODE*>(out.data());
        EXPECT_TRUE(IsValidDevmode(dm));
        EXPECT_EQ(std::u16string(dm->dmPublic.dmDeviceName), u"QR-586");
        EXPECT_EQ(dm->dmPublic.dmSize, own.dmSize);
        EXPECT_EQ(dm->dmPublic.dmDriverExtra, own.dmDriverExtra);
        EXPECT_EQ(dm->dmPublic.dmDriverVersion, own.dmDriverVersion);
        EXPECT_EQ(dm->dmPublic.dmSpecVersion, own.dmSpecVersion);
        EXPECT_EQ(dm->dmPublic.dmOrientation, DMORIENT_LANDSCAPE) << "the input's settings are merged";
        EXPECT_EQ(dm->dmPublic.dmCopies, 3);
        EXPECT_EQ(out[DRV_DEVMODE_SIZE], 0xCD) << "2,615 bytes";
    }
}

} // namespace
