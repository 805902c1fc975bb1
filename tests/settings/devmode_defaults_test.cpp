// The driver defaults of DRV_DEVMODE, as both driver libraries build them
// for a printer of the simulated machine.
#include <gtest/gtest.h>
#include <w32/testing.h>
#include <w32/windows.h>

#include <cstring>
#include <string>

#include "settings/devmode_fields.h"
#include "settings/drv_devmode.h"
#include "settings/support/printer_fixture.h"

namespace {

constexpr char16_t kPrinter[] = u"QR-586";

class DevmodeDefaultsTest : public settingstest::OpenPrinterTest {
  protected:
    DevmodeDefaultsTest() : OpenPrinterTest(kPrinter) {}
    void SetUp() override {
        OpenPrinterTest::SetUp();
        if (!printer) return; // the machine could not give the printer
        // An unlikely fill, so a field the builder leaves out keeps 0xCD bytes instead of a
        // plausible 0.
        std::memset(&dm, 0xCD, sizeof(dm));
    }
    const BYTE* Bytes() const { return reinterpret_cast<const BYTE*>(&dm); }

    alignas(8) DRV_DEVMODE dm;
};

// A field's element i as the table's default column states it.
LONG ReadElement(const BYTE* record, const DEVMODE_FIELD& f, int i) {
    // Fields may start at odd offsets, so wider values go through memcpy rather than a typed
    // pointer. The width code settles the sign: bytes FF FF come back as 65535 for an unsigned
    // 16-bit field and as -1 for a signed one.
    const BYTE* p = record + f.offset;
    switch (f.width) {
    case kWidthU8:
        return p[i];
    case kWidthU16: {
        WORD v;
        std::memcpy(&v, p + 2 * i, 2);
        return v;
    }
    case kWidthI16: {
        SHORT v;
        std::memcpy(&v, p + 2 * i, 2);
        return v;
    }
    case kWidthI32:
    case kWidthU32: {
        LONG v;
        std::memcpy(&v, p + 4 * i, 4);
        return v;
    }
    default: // raw bytes and text: byte by byte
        return p[i];
    }
}

// Every field outside the identity stamp and the printer-dependent ones holds
// the default of its row: the option tables and the field table agree.
TEST_F(DevmodeDefaultsTest, EveryFieldHoldsItsTableDefault) {
    for (bool render : {false, true}) {
        // Filled again for each builder, or the second could pass on values the first had left.
        std::memset(&dm, 0xCD, sizeof(dm));
        if (render)
            ASSERT_EQ(InitDefaultDevmodeRender(lib, &dm, kPrinter, printer), 1);
        else
            ASSERT_EQ(InitDefaultDevmode(lib, &dm, kPrinter, printer), 1);
        for (int i = 0; i < g_DevmodeFieldCount; ++i) {
            const DEVMODE_FIELD& f = g_DevmodeFields[i];
            if (f.flags & (DF_IDENTITY | DF_VARIES)) continue;
            // ReadElement steps through raw bytes and text one byte at a time, so these run over
            // the size; numbers run over the count, where element 2 of a 32-bit field lies 8 bytes
            // in.
            int elements = (f.width == kWidthBytes || f.width == kWidthText) ? f.size : f.count;
            for (int e = 0; e < elements; ++e)
                ASSERT_EQ(ReadElement(Bytes(), f, e), f.defaultValue)
                    << f.name << "[" << e << "] render " << render;
        }
    }
}

TEST_F(DevmodeDefaultsTest, ShippedValues) {
    ASSERT_EQ(InitDefaultDevmode(lib, &dm, nullptr, printer), 1);
    const DEVMODEW& pub = dm.dmPublic;
    EXPECT_EQ(std::u16string(pub.dmDeviceName), kPrinter);
    EXPECT_EQ(pub.dmSpecVersion, 0x401);
    EXPECT_EQ(pub.dmDriverVersion, 0x8404);
    EXPECT_EQ(pub.dmSize, 220);
    EXPECT_EQ(pub.dmDriverExtra, 2395);
    EXPECT_EQ(pub.dmFields, 0x3703u);
    EXPECT_EQ(pub.dmPaperSize, 9);
    // Paper sizes are in tenths of a millimetre: 2100 by 2970 is 210 by 297 mm, the A4 sheet that
    // dmPaperSize 9 stands for.
    EXPECT_EQ(pub.dmPaperWidth, 2100);
    EXPECT_EQ(pub.dmPaperLength, 2970);
    EXPECT_EQ(pub.dmOrientation, 1);
    EXPECT_EQ(pub.dmCopies, 1);
    EXPECT_EQ(pub.dmPrintQuality, 600);
    EXPECT_EQ(pub.dmYResolution, 600);
    EXPECT_EQ(pub.dmDefaultSource, 7);
    EXPECT_EQ(pub.dmDuplex, 1);
    EXPECT_EQ(pub.dmScale, 100);
    EXPECT_EQ(pub.dmTTOption, 2);
    // The unary plus passes a value. The check macros take references, which cannot be bound to a
    // member of a packed record.
    EXPECT_EQ(+dm.lpOutputPaper, 9);
    EXPECT_EQ(+dm.ZoomCheck, 0);
    EXPECT_EQ(+dm.Zoom, 100);
    EXPECT_EQ(+dm.lpGraphicsMode, 2);
    EXPECT_EQ(+dm.lpOverlay, 1);
    EXPECT_EQ(+dm.lpOutput, 2);
    EXPECT_EQ(+dm.TVOutputPaperSize, 257);
    EXPECT_EQ(+dm.MaxCopies, 999);
    EXPECT_EQ(+dm.LastPaperSize, 9);
    EXPECT_TRUE(IsValidDevmode(&dm));

    // Values at odd offsets and the signatures, byte by byte.
    struct Bytes2 {
        // The low byte comes first: 0x34, 0x08 at 1551 is 0x0834, or 2100, and 0x58, 0x02 at 2565
        // is 0x0258, or 600.
        int offset;
        BYTE lo, hi;
    } odd[] = {{1543, 7, 0}, {1545, 1, 0}, {1551, 0x34, 0x08},
               {1581, 0, 0}, {1578, 1, 0}, {2565, 0x58, 0x02}};
    for (const Bytes2& b : odd) {
        EXPECT_EQ(Bytes()[b.offset], b.lo) << b.offset;
        EXPECT_EQ(Bytes()[b.offset + 1], b.hi) << b.offset;
    }
    EXPECT_EQ(std::memcmp(Bytes() + 1416, "\x34\x33\x32\x31", 4), 0);
    // These are the last four bytes of the record: 220 public plus 2395 extra bytes make 2615.
    EXPECT_EQ(std::memcmp(Bytes() + 2611, "1234", 4), 0);
}

TEST_F(DevmodeDefaultsTest, WithoutOptionLibraryEveryListDefaultIsZero) {
    ASSERT_EQ(InitDefaultDevmode(nullptr, &dm, kPrinter, printer), 1);
    EXPECT_EQ(+dm.dmPublic.dmPaperSize, 0);
    EXPECT_EQ(+dm.dmPublic.dmPaperWidth, 0);
    EXPECT_EQ(+dm.dmPublic.dmPaperLength, 0);
    EXPECT_EQ(+dm.dmPublic.dmPrintQuality, 0);
    EXPECT_EQ(+dm.lpGraphicsMode, 0);
    EXPECT_EQ(+dm.MaxCopies, 0);
    // These two defaults do not come from a list, so they keep their 1 without the library.
    EXPECT_EQ(+dm.lpFrontCover, 1);
    EXPECT_EQ(+dm.bStoreOrder, 1);
    EXPECT_TRUE(IsValidDevmode(&dm)) << "the identity does not need the lists";
}

TEST_F(DevmodeDefaultsTest, DeviceNameKeepsAtMost31Characters) {
    // The first name is cut after 31 of its 40 characters, the second fits exactly, and an empty
    // one counts as given: it stays empty and the printer is not asked.
    struct Case {
        std::u16string given;
        std::u16string stored;
    } cases[] = {
        {u"0123456789012345678901234567890123456789", u"0123456789012345678901234567890"},
        {u"0123456789012345678901234567890", u"0123456789012345678901234567890"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        for (bool render : {false, true}) {
            std::memset(&dm, 0xCD, sizeof(dm));
            if (render)
                InitDefaultDevmodeRender(lib, &dm, c.given.c_str(), printer);
            else
                InitDefaultDevmode(lib, &dm, c.given.c_str(), printer);
            EXPECT_EQ(std::u16string(dm.dmPublic.dmDeviceName), c.stored);
            // Starts as 0xCDCD from the fill, so a zero shows that the builder wrote the last
            // element itself, even for the empty name.
            EXPECT_EQ(dm.dmPublic.dmDeviceName[31], 0);
        }
    }
}

// Without a name the user-interface builder asks the printer; the rendering
// builder leaves the name empty.
TEST_F(DevmodeDefaultsTest, NameFromThePrinter) {
    InitDefaultDevmode(lib, &dm, nullptr, printer);
    EXPECT_EQ(std::u16string(dm.dmPublic.dmDeviceName), kPrinter);
    InitDefaultDevmode(lib, &dm, nullptr, nullptr);
    EXPECT_EQ(dm.dmPublic.dmDeviceName[0], 0) << "a failed read leaves it empty";
    InitDefaultDevmodeRender(lib, &dm, nullptr, printer);
    EXPECT_EQ(dm.dmPublic.dmDeviceName[0], 0);

    WCHAR name[8];
    std::fill(std::begin(name), std::end(name), u'#');
    // The capacity counts characters with the terminator: 4 leaves room for the three of "QR-". A
    // cut name is still a success, while a capacity of 0 is a failure.
    EXPECT_EQ(GetPrinterNameFromHandle(printer, name, 4), 1);
    EXPECT_EQ(std::u16string(name), u"QR-");
    EXPECT_EQ(GetPrinterNameFromHandle(printer, name, 0), 0);
    EXPECT_EQ(GetPrinterNameFromHandle(nullptr, name, 8), 0);
    EXPECT_EQ(std::u16string(name), u"QR-") << "unchanged on failure";
}

TEST_F(DevmodeDefaultsTest, NameLookupWithoutMemory) {
    WCHAR name[8] = u"keep";
    w32test::FailNth(w32test::Fault::Alloc, 1);
    EXPECT_EQ(GetPrinterNameFromHandle(printer, name, 8), 0);
    EXPECT_EQ(std::u16string(name), u"keep");
}

void SetBookModeStatus(const char16_t* printerName, DWORD status) {
    std::u16string path = std::u16string(u"Software\\TESSALY VARROW\\TVPDL2 V\\TESSALY VARROW QR-586J\\") +
                          printerName + u"\\BookMode";
    HKEY key = nullptr;
    // A failed assertion leaves only this helper, so the calling test goes on without the key.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    DWORD version = 0x8404;
    RegSetValueExW(key, u"Version", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&version), 4);
    RegSetValueExW(key, u"Status", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&status), 4);
    RegCloseKey(key);
}

// dmFields of a fresh record by host process and BookMode status.
TEST_F(DevmodeDefaultsTest, FieldsByHostAndBookMode) {
    // The values are sets of dmFields bits. 0x3703 covers orientation, paper size, copies, source,
    // print quality, duplex and vertical resolution. 0x1303 lacks both resolution bits, and 0x203
    // lacks copies and duplex too. Only status 1 in the host gives the last. The host is matched
    // in either letter case and with a longer file name of the same ending.
    struct Case {
        const char16_t* image;
        int status; // -1: no BookMode key
        DWORD ui;
    } cases[] = {
        {u"C:\\Program Files\\App\\WORD.EXE", 1, 0x3703},
        {u"C:\\Office\\EXCEL.EXE", 1, 0x203},
        {u"C:\\Office\\excel.exe", 1, 0x203},
        {u"D:\\Tools\\MYEXCEL.EXE", 2, 0x1303},
        {u"C:\\Office\\EXCEL.EXE", 0, 0x1303},
        {u"C:\\Office\\EXCEL.EXE", -1, 0x1303},
    };
    for (const Case& c : cases) {
        // Has to come first: a BookMode key left by an earlier case would spoil the one that
        // expects none.
        Restart();
        w32test::SetProcessImageName(c.image);
        if (c.status >= 0) SetBookModeStatus(kPrinter, c.status);
        InitDefaultDevmode(lib, &dm, nullptr, printer);
        EXPECT_EQ(+dm.dmPublic.dmFields, c.ui) << std::string(c.image, c.image + 3) << " status " << c.status;
        InitDefaultDevmodeRender(lib, &dm, kPrinter, printer);
        EXPECT_EQ(+dm.dmPublic.dmFields, 0x3703u);
    }
}

// Inside the host without a given name, the stamp asks the BookMode status of
// the record's own printer name.
TEST_F(DevmodeDefaultsTest, StampUsesTheRecordsOwnName) {
    w32test::SetProcessImageName(u"C:\\Office\\EXCEL.EXE");
    SetBookModeStatus(u"Other", 1);
    std::memset(&dm, 0, sizeof(dm));
    std::memcpy(dm.dmPublic.dmDeviceName, u"Other", 12);
    InitPublicDevmode(&dm, nullptr);
    EXPECT_EQ(+dm.dmPublic.dmFields, 0x203u);
    EXPECT_EQ(std::u16string(dm.dmPublic.dmDeviceName), u"Other");
    // Now the given name decides. The BookMode key exists only for the other printer, so the
    // status 1 set above does not count.
    InitPublicDevmode(&dm, kPrinter);
    EXPECT_EQ(+dm.dmPublic.dmFields, 0x1303u);
}

// The stamp rewrites only its own fields.
TEST_F(DevmodeDefaultsTest, StampLeavesOtherFieldsAlone) {
    std::memset(&dm, 0x11, sizeof(dm));
    BYTE* tag = InitPublicDevmodeRender(&dm, nullptr);
    EXPECT_EQ(tag, dm.ModelTag);
    EXPECT_EQ(+dm.dmPublic.dmPaperSize, 0x1111);
    EXPECT_EQ(dm.dmPublic.dmDeviceName[0], 0x1111) << "no name given: the name stays";
    EXPECT_EQ(+dm.lpParam28, 0x1111);
    // Only the first character is cleared, which is enough to make the text empty; the rest keeps
    // the fill.
    EXPECT_EQ(+dm.dmPublic.dmFormName[0], 0);
    EXPECT_EQ(+dm.dmPublic.dmFormName[1], 0x1111);
    EXPECT_EQ(+dm.dmPublic.dmDitherType, 0u);
    EXPECT_EQ(+dm.dmPublic.dmReserved1, 0x11111111u);
    // Everything outside the stamp is still fill, so the stamp alone must satisfy IsValidDevmode.
    EXPECT_TRUE(IsValidDevmode(&dm));
}

} // namespace
