// Device capabilities as an application asks for them (DeviceCapabilitiesW
// through the spooler, which calls the printer's interface library): the
// count-then-buffer protocol, the hidden paper variants, the constant and
// extended answers, the caller's DEVMODE, and the spreadsheet host's
// exceptions.
#include "ui/support/dialog_items.h"
#include "ui/support/ui_fixture.h"

#include "settings/printer_state.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using uitest::kPrinter;

class DeviceCaps : public uitest::UiLibraryTest {
  protected:
    static int Caps(WORD index, void* output = nullptr, const DEVMODEW* dm = nullptr) {
        return DeviceCapabilitiesW(kPrinter, nullptr, index, static_cast<LPWSTR>(output), dm);
    }
};

// The papers an application sees, in list order: no wide, rotated, tab or
// code-512 variants. Sizes in 0.1 mm.
struct PaperCase {
    WORD code;
    LONG width, length;
    const char16_t* name; // the stand-in's resource library answers these ids with "#<id>"
};
constexpr PaperCase kVisiblePapers[] = {
    {8, 2970, 4200, u"#32500"},  {9, 2100, 2970, u"#32501"},  {11, 1480, 2100, u"#32502"},
    {12, 2570, 3640, u"#32504"}, {13, 1820, 2570, u"#32505"}, {88, 1280, 1820, u"#32506"},
    {43, 1000, 1480, u"#32507"}, {1, 2159, 2794, u"#32508"},  {3, 2794, 4318, u"#21219"},
    {5, 2159, 3556, u"#21220"},  {6, 1397, 2159, u"#21221"},
};
constexpr int kVisibleCount = sizeof kVisiblePapers / sizeof kVisiblePapers[0];

TEST_F(DeviceCaps, PaperQueriesAnswerTheVisiblePapersInOneOrder) {
    for (WORD index : {DC_PAPERS, DC_PAPERSIZE, DC_PAPERNAMES})
        EXPECT_EQ(Caps(index), kVisibleCount) << "count of index " << index;

    std::vector<WORD> codes(kVisibleCount + 4, 0xEEEE);
    ASSERT_EQ(Caps(DC_PAPERS, codes.data()), kVisibleCount);
    std::vector<POINT> sizes(kVisibleCount + 4, POINT{-7, -7});
    ASSERT_EQ(Caps(DC_PAPERSIZE, sizes.data()), kVisibleCount);
    std::vector<WCHAR> names((kVisibleCount + 1) * 64, u'~');
    ASSERT_EQ(Caps(DC_PAPERNAMES, names.data()), kVisibleCount);

    for (int i = 0; i < kVisibleCount; ++i) {
        EXPECT_EQ(codes[i], kVisiblePapers[i].code) << i;
        EXPECT_EQ(sizes[i].x, kVisiblePapers[i].width) << i;
        EXPECT_EQ(sizes[i].y, kVisiblePapers[i].length) << i;
        std::u16string name(&names[i * 64], 64);
        name = name.substr(0, name.find(u'\0'));
        EXPECT_EQ(name, kVisiblePapers[i].name) << i;
        EXPECT_EQ(names[i * 64 + 63], u'\0') << "slot " << i << " is written in full";
    }
    // Nothing beyond the announced count is touched.
    EXPECT_EQ(codes[kVisibleCount], 0xEEEE);
    EXPECT_EQ(sizes[kVisibleCount].x, -7);
    EXPECT_EQ(names[kVisibleCount * 64], u'~');
}

TEST_F(DeviceCaps, ExtentsCoverEveryPaperOfTheListHiddenVariantsIncluded) {
    POINT p{};
    EXPECT_EQ(Caps(DC_MINEXTENT), 14);
    ASSERT_EQ(Caps(DC_MINEXTENT, &p), 14);
    EXPECT_EQ(p.x, 1000);
    EXPECT_EQ(p.y, 1480);
    ASSERT_EQ(Caps(DC_MAXEXTENT, &p), 14);
    EXPECT_EQ(p.x, 2970);
    EXPECT_EQ(p.y, 4318);
}

TEST_F(DeviceCaps, ResolutionsComeAsPairsOfEqualValues) {
    const int n = Caps(DC_ENUMRESOLUTIONS);
    ASSERT_GT(n, 0);
    std::vector<LONG> pairs(2 * n + 1, -5);
    ASSERT_EQ(Caps(DC_ENUMRESOLUTIONS, pairs.data()), n);
    for (int i = 0; i < n; ++i) {
        EXPECT_GT(pairs[2 * i], 0) << i;
        EXPECT_EQ(pairs[2 * i], pairs[2 * i + 1]) << i;
    }
    EXPECT_EQ(pairs[2 * n], -5);
}

TEST_F(DeviceCaps, BinsAndTheirNamesAgree) {
    const int n = Caps(DC_BINS);
    ASSERT_GT(n, 0);
    EXPECT_EQ(Caps(DC_BINNAMES), n);
    std::vector<WORD> bins(n);
    ASSERT_EQ(Caps(DC_BINS, bins.data()), n);
    std::vector<WCHAR> names(n * 24, u'~');
    ASSERT_EQ(Caps(DC_BINNAMES, names.data()), n);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(names[i * 24], u'#') << "a resource text in slot " << i;
        EXPECT_EQ(names[i * 24 + 23], u'\0') << i;
    }
}

// An application is offered the trays of the installed paper feed unit,
// those the document sheet's tray list offers: tray 3 ("#21533", 258) and
// tray 4 ("#21534", 259) come with unit 2, tray 3 alone with unit 3, neither
// without the unit; a stored value that no row of the unit list names reads
// as no unit. The count query agrees with the filled lists, and a caller's
// DEVMODE does not bring trays the printer lacks.
TEST_F(DeviceCaps, BinsAreTheTraysOfTheInstalledFeedUnitAsTheDocumentSheetOffersThem) {
    const std::vector<WORD> printerOwn = {7, 1, 2, 4};
    struct Case {
        BYTE unit;
        std::vector<WORD> bins;
    };
    const Case cases[] = {
        {1, printerOwn}, {2, {7, 1, 2, 258, 259, 4}}, {3, {7, 1, 2, 258, 4}}, {0, printerOwn},
        {9, printerOwn}, {128, printerOwn},           {130, printerOwn},      {255, printerOwn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.unit));
        EditStored([&c](DRV_DEVMODE& dm) { dm.lpSourceUnit = c.unit; });
        const int n = Caps(DC_BINS);
        ASSERT_EQ(n, int(c.bins.size()));
        EXPECT_EQ(Caps(DC_BINNAMES), n);
        std::vector<WORD> bins(n + 1, 0xEEEE);
        ASSERT_EQ(Caps(DC_BINS, bins.data()), n);
        EXPECT_EQ(std::vector<WORD>(bins.begin(), bins.begin() + n), c.bins);
        EXPECT_EQ(bins[n], 0xEEEE) << "nothing past the count";
        std::vector<WCHAR> slots((n + 1) * 24, u'~');
        ASSERT_EQ(Caps(DC_BINNAMES, slots.data()), n);
        std::vector<std::u16string> names;
        for (int i = 0; i < n; ++i)
            names.emplace_back(&slots[i * 24]);
        EXPECT_EQ(slots[n * 24], u'~');

        // The document sheet's tray list, by name and in the same order.
        std::vector<std::u16string> offered;
        w32test::PushUserScript([&offered](HWND sheet) {
            offered = uitest::ComboItems(w32test::SheetPage(sheet, 0), 120);
            w32test::PressSheetButton(sheet, PSBTN_CANCEL);
        });
        alignas(8) DRV_DEVMODE dm{};
        DocumentPropertiesW(nullptr, printer_, kPrinter, &dm.dmPublic, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER);
        EXPECT_EQ(names, offered);

        // An application's DEVMODE of this driver that carries another feed
        // unit: the printer's trays all the same.
        ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, kPrinter, &dm.dmPublic, nullptr, DM_OUT_BUFFER),
                  IDOK);
        dm.lpSourceUnit = 2;
        EXPECT_EQ(Caps(DC_BINS, nullptr, &dm.dmPublic), n);
        EXPECT_EQ(Caps(DC_BINNAMES, nullptr, &dm.dmPublic), n);
    }
}

struct ConstantCase {
    WORD index;
    int answer;
};
constexpr ConstantCase kConstants[] = {
    {DC_SIZE, 220},
    {DC_EXTRA, 2395},
    {DC_VERSION, 0x401},
    {DC_DRIVER, 0x8404},
    {DC_FILEDEPENDENCIES, 0},
    {DC_ORIENTATION, 90},
    {DC_EMF_COMPLIANT, 1},
    {DC_BINADJUST, -1},
    {DC_DATATYPE_PRODUCED, -1},
    {DC_COLLATE, -1},
    {DC_MANUFACTURER, -1},
    {DC_MODEL, -1},
    {0, -1},
    {DC_MEDIATYPENAMES, -1},
    {DC_MEDIATYPES, -1},
    {DC_PERSONALITY, 1},
    {DC_PRINTRATE, -1},
    {DC_PRINTRATEUNIT, 1},
    {DC_PRINTERMEM, -1},
    {DC_MEDIAREADY, -1},
    {DC_PRINTRATEPPM, -1},
    {DC_COLORDEVICE, 0},
    {DC_NUP, 6},
    {DC_STAPLE, 0},
};

TEST_F(DeviceCaps, ConstantAndExtendedAnswers) {
    for (const auto& c : kConstants)
        EXPECT_EQ(Caps(c.index), c.answer) << "index " << c.index;
}

TEST_F(DeviceCaps, ExtendedAnswersFillTheBuffer) {
    DWORD nup[7] = {0, 0, 0, 0, 0, 0, 77};
    ASSERT_EQ(Caps(DC_NUP, nup), 6);
    const DWORD expected[7] = {1, 2, 4, 6, 9, 16, 77};
    EXPECT_EQ(std::memcmp(nup, expected, sizeof nup), 0);

    WCHAR personality[32];
    std::fill(std::begin(personality), std::end(personality), u'#');
    ASSERT_EQ(Caps(DC_PERSONALITY, personality), 1);
    EXPECT_EQ(std::u16string(personality), u"TVPDL2 V");
}

TEST_F(DeviceCaps, AnswersFollowTheStoredDevmodeAndTheCallersDevmode) {
    std::vector<BYTE> bytes = StoredDevmode();
    ASSERT_EQ(bytes.size(), size_t(DRV_DEVMODE_SIZE));
    alignas(8) DRV_DEVMODE stored;
    std::memcpy(&stored, bytes.data(), sizeof stored);
    EXPECT_EQ(Caps(DC_COPIES), +stored.MaxCopies);
    EXPECT_EQ(Caps(DC_FIELDS), int(stored.dmPublic.dmFields));
    EXPECT_EQ(Caps(DC_DUPLEX), +stored.dmPublic.dmDuplex);

    // The stapling answer reads the stored output unit (1 by default: none).
    EXPECT_EQ(+stored.lpOutputUnit, 1);
    stored.lpOutputUnit = 2;
    StoreDevmode(stored);
    EXPECT_EQ(Caps(DC_STAPLE), 1);

    // A foreign DEVMODE contributes the public fields it names.
    DEVMODEW foreign{};
    foreign.dmSpecVersion = DM_SPECVERSION;
    foreign.dmSize = sizeof foreign;
    foreign.dmFields = DM_DUPLEX | DM_TTOPTION;
    foreign.dmDuplex = DMDUP_VERTICAL;
    foreign.dmTTOption = DMTT_DOWNLOAD;
    EXPECT_EQ(Caps(DC_DUPLEX, nullptr, &foreign), DMDUP_VERTICAL);
    EXPECT_EQ(Caps(DC_FIELDS, nullptr, &foreign), int(stored.dmPublic.dmFields));
}

TEST_F(DeviceCaps, UnknownPrinterAndTrace) {
    SetLastError(0);
    EXPECT_EQ(DeviceCapabilitiesW(u"Nobody", nullptr, DC_SIZE, nullptr, nullptr), -1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));

    w32test::ClearDebugOutput();
    EXPECT_EQ(Caps(DC_SIZE), 220);
    EXPECT_EQ(w32test::DebugOutput(), "UI:QX_DrvDeviceCapabilities() Called\n");
    w32test::ClearDebugOutput();
    EXPECT_EQ(Caps(DC_NUP), 6);
    EXPECT_EQ(w32test::DebugOutput(), "") << "the extended answers do not reach the worker";
}

// Under the spreadsheet host, the BookMode status of the printer bends three
// answers.
struct HostCase {
    DWORD status;
    int duplex, copies;
    bool resolutions;
};

TEST_F(DeviceCaps, SpreadsheetHostBookModeStatus) {
    const int plainDuplex = Caps(DC_DUPLEX), plainCopies = Caps(DC_COPIES);
    const int resolutions = Caps(DC_ENUMRESOLUTIONS);
    ASSERT_GT(plainCopies, 1);
    w32test::SetProcessImageName(u"C:\\Program Files\\Office\\excel.exe");
    GetBookModeStatus(kPrinter); // makes the printer's BookMode key current
    const HostCase cases[] = {
        {BOOKMODE_OUTSIDE_HOST, plainDuplex, plainCopies, true},
        {BOOKMODE_HOST_FAX, 0, 1, false},
        {BOOKMODE_HOST_PRINT, plainDuplex, plainCopies, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(SetBookModeStatus(kPrinter, c.status));
        EXPECT_EQ(Caps(DC_DUPLEX), c.duplex) << "status " << c.status;
        EXPECT_EQ(Caps(DC_COPIES), c.copies) << "status " << c.status;
        EXPECT_EQ(Caps(DC_ENUMRESOLUTIONS), c.resolutions ? resolutions : -1) << "status " << c.status;
    }
}

} // namespace
