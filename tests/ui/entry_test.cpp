// The interface library's entries as the spooler and applications call them:
// document properties (DocumentPropertiesW, and the library's own document
// properties exports), DEVMODE conversion, printer events with the printer
// data they write, and the trace lines of the workers.
#include "ui/support/ui_fixture.h"
#include "support/print_document.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using uitest::kPrinter;

// The exports are fetched by name, so nothing but these types checks the arguments; they must
// match the library's signatures. The advanced form has no mode argument.
typedef LONG (*PFN_DocumentProperties)(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD);
typedef LONG (*PFN_AdvancedDocumentProperties)(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*);

constexpr char16_t kUserModeValue[] = u"SPLUserModePrinterDriver";

// Copies no more than the structure holds and leaves the rest zero when the input is shorter. A
// wrong length therefore goes unnoticed here, and a test that cares about it must check the size
// of the bytes itself.
DRV_DEVMODE FromBytes(const std::vector<BYTE>& bytes) {
    alignas(8) DRV_DEVMODE dm{};
    std::memcpy(&dm, bytes.data(), bytes.size() < sizeof dm ? bytes.size() : sizeof dm);
    return dm;
}

class Entry : public uitest::UiLibraryTest {
  protected:
    // Calls the export directly, without going through the spooler. The entry takes a writable
    // name, so the constant is copied into a local string first.
    LONG DocumentProperties(DEVMODEW* out, DEVMODEW* in, DWORD mode) {
        auto fn = Export<PFN_DocumentProperties>("DrvDocumentProperties");
        std::u16string name = kPrinter;
        return fn(nullptr, printer_, name.data(), out, in, mode);
    }
};

// ---- Document properties --------------------------------------------------

TEST_F(Entry, DocumentPropertiesSizeAndMissingOutput) {
    // Mode 0 asks only for the size needed. Asking for output without giving a buffer is an error
    // and returns -1.
    EXPECT_EQ(DocumentProperties(nullptr, nullptr, 0), DRV_DEVMODE_SIZE);
    EXPECT_EQ(DocumentProperties(nullptr, nullptr, DM_OUT_BUFFER), -1);
    // The trace is read after exactly two calls, so it holds two lines; the refused call is traced
    // as well.
    EXPECT_EQ(w32test::DebugOutput(), "UI:QX_DrvDocumentProperties() Called\n"
                                      "UI:QX_DrvDocumentProperties() Called\n");
    // Without an output DEVMODE and without DM_OUT_BUFFER the build still runs.
    EXPECT_EQ(DocumentProperties(nullptr, nullptr, DM_IN_PROMPT), 1);
}

TEST_F(Entry, DocumentPropertiesMergeTheCallersDevmodeUnderTheStoredInstalledOptions) {
    alignas(8) DRV_DEVMODE stored = FromBytes(StoredDevmode());
    ASSERT_TRUE(IsValidDevmode(&stored));
    // The stored copy gets the value 2 so that it differs from the 1 the caller passes later,
    // which shows whose installed option wins.
    stored.lpOutputUnit = 2;
    StoreDevmode(stored);

    // This driver's DEVMODE: its private area counts, its installed options do not.
    alignas(8) DRV_DEVMODE own{};
    // The caller's DEVMODE is first produced by the entry itself, so it is one the driver
    // recognises as its own. The 2 also shows that the stored options reach the output when no
    // input is given.
    ASSERT_EQ(DocumentProperties(&own.dmPublic, nullptr, DM_OUT_BUFFER), 1);
    EXPECT_TRUE(IsValidDevmode(&own));
    EXPECT_EQ(own.lpOutputUnit, 2);
    // One change on each side of the rule: the copies must come through as 7, while the output
    // unit must fall back from 1 to the stored 2.
    own.lpOutputUnit = 1;
    own.dmPublic.dmCopies = 7;
    alignas(8) DRV_DEVMODE out{};
    // DM_IN_PROMPT shows nothing and changes nothing about the answer.
    ASSERT_EQ(DocumentProperties(&out.dmPublic, &own.dmPublic, DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT),
              1);
    EXPECT_TRUE(IsValidDevmode(&out));
    EXPECT_EQ(out.dmPublic.dmCopies, 7);
    EXPECT_EQ(out.lpOutputUnit, 2) << "installed options come from the stored copy";

    // A foreign DEVMODE gives only the public fields it names.
    DEVMODEW foreign{};
    // Twelve bytes are the five UTF-16 characters of the name and its terminator, two bytes each.
    std::memcpy(foreign.dmDeviceName, u"Other", 12);
    foreign.dmSpecVersion = DM_SPECVERSION;
    foreign.dmSize = sizeof foreign;
    // Only the copies are announced. Orientation is filled in below without its flag, so the merge
    // has to ignore it and the result stays portrait.
    foreign.dmFields = DM_COPIES;
    foreign.dmCopies = 3;
    foreign.dmOrientation = DMORIENT_LANDSCAPE; // not named by dmFields
    // The output still holds 7 copies from the call before, so reading 3 shows that it was written
    // again. The device name must be this printer's and not the foreign one.
    ASSERT_EQ(DocumentProperties(&out.dmPublic, &foreign, DM_IN_BUFFER | DM_OUT_BUFFER), 1);
    EXPECT_TRUE(IsValidDevmode(&out));
    EXPECT_EQ(out.dmPublic.dmCopies, 3);
    EXPECT_EQ(out.dmPublic.dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(std::u16string(out.dmPublic.dmDeviceName), kPrinter);
}

TEST_F(Entry, DocumentPropertiesRestoreAMissingStoredDevmode) {
    // With the stored copy gone, the entry must still build an answer, and it must also write a
    // valid DEVMODE back to the printer, which is read again below.
    DeleteStoredDevmode();
    alignas(8) DRV_DEVMODE out{};
    ASSERT_EQ(DocumentProperties(&out.dmPublic, nullptr, DM_OUT_BUFFER), 1);
    alignas(8) DRV_DEVMODE stored = FromBytes(StoredDevmode());
    EXPECT_TRUE(IsValidDevmode(&stored));
}

TEST_F(Entry, AdvancedDocumentPropertiesAlwaysWriteTheOutput) {
    auto fn = Export<PFN_AdvancedDocumentProperties>("DrvAdvancedDocumentProperties");
    std::u16string name = kPrinter;
    // The buffer is eight bytes longer than the DEVMODE and filled with 0xAB, so a write past the
    // end would change the byte at index 2615.
    std::vector<BYTE> out(DRV_DEVMODE_SIZE + 8, 0xAB);
    ASSERT_EQ(fn(nullptr, printer_, name.data(), reinterpret_cast<DEVMODEW*>(out.data()), nullptr), 1);
    EXPECT_TRUE(IsValidDevmode(reinterpret_cast<DRV_DEVMODE*>(out.data())));
    EXPECT_EQ(out[DRV_DEVMODE_SIZE], 0xAB) << "exactly 2,615 bytes are written";
    // With no mode argument the caller cannot ask for the size alone, so a missing output is an
    // error.
    EXPECT_EQ(fn(nullptr, printer_, name.data(), nullptr, nullptr), -1);
    // The first read of the printer's default DEVMODE asks the driver for it
    // (its size, then the DEVMODE).
    EXPECT_EQ(w32test::DebugOutput(), "UI:QX_DrvAdvancedDocumentProperties() Called\n"
                                      "UI:QX_DrvConvertDevMode() Called\n"
                                      "UI:QX_DrvConvertDevMode() Called\n"
                                      "UI:QX_DrvAdvancedDocumentProperties() Called\n");
}

TEST_F(Entry, DocumentPropertiesWGoesToTheLibrarysSheetEntry) {
    EXPECT_NE(Export<void*>("DrvDocumentPropertySheets"), nullptr);
    // Clearing after the export lookup leaves only the trace lines of the DocumentPropertiesW call
    // for the comparison.
    w32test::ClearDebugOutput();
    DocumentPropertiesW(nullptr, nullptr, kPrinter, nullptr, nullptr, 0);
    // With the spooler's first read of the printer's default DEVMODE.
    EXPECT_EQ(w32test::DebugOutput(), "UI:QX_DrvDocumentPropertySheets() Called\n"
                                      "UI:QX_DrvConvertDevMode() Called\n"
                                      "UI:QX_DrvConvertDevMode() Called\n");

    // The last error is reset so that the code checked below must come from the failing call.
    SetLastError(0);
    EXPECT_LT(DocumentPropertiesW(nullptr, nullptr, u"Nobody", nullptr, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
}

// ---- DEVMODE conversion ------------------------------------------------------

struct ConvertCase {
    // Names the row in failure messages, since all rows run in one loop.
    const char* what;
    DWORD mode;
    LONG size; // the caller's size
    bool withOutput;
    int result; // TRUE / FALSE
    LONG sizeAfter;
    DWORD lastError; // kUntouched: left as it was; kAny: not checked
};
// kUntouched is also the value set as last error before each call, so comparing with it proves
// that the call set nothing. kAny skips the comparison.
constexpr DWORD kUntouched = 0xFFFF, kAny = 0xFFFE;
// A buffer that is too small fails but reports the size needed: 100 becomes 188 and 2614 becomes
// 2615. The current form differs, as a short target leaves the size at 100 and gives another
// error. A missing output counts as too small even when the size given would do.
constexpr ConvertCase kConversions[] = {
    {"NT 3.51 form, buffer too small", CDM_CONVERT351, 100, true, FALSE, 188, ERROR_INSUFFICIENT_BUFFER},
    {"NT 3.51 form, no output", CDM_CONVERT351, 188, false, FALSE, 188, ERROR_INSUFFICIENT_BUFFER},
    {"NT 3.51 form", CDM_CONVERT351, 188, true, TRUE, 188, kAny},
    {"driver default, one byte short", CDM_DRIVER_DEFAULT, 2614, true, FALSE, 2615,
     ERROR_INSUFFICIENT_BUFFER},
    {"driver default", CDM_DRIVER_DEFAULT, 2615, true, TRUE, 2615, kAny},
    {"unknown mode", 3, 2615, true, FALSE, 2615, kUntouched},
    {"current form into a short target", CDM_CONVERT, 100, true, FALSE, 100, ERROR_INVALID_PARAMETER},
};

TEST_F(Entry, ConvertDevmodeSizesResultsAndLastError) {
    alignas(8) DRV_DEVMODE input = FromBytes(StoredDevmode());
    input.dmPublic.dmCopies = 5;
    for (const auto& c : kConversions) {
        // The real buffer is larger than any size in the table, so the outcome depends on the size
        // passed and not on the memory behind it. It is made anew for each row, so no row sees the
        // output of the one before.
        std::vector<BYTE> out(4096, 0);
        auto* target = reinterpret_cast<DEVMODEW*>(out.data());
        // A conversion to the current form takes the wanted layout from the target's own header,
        // so that header must be filled in before the call.
        target->dmSpecVersion = DM_SPECVERSION;
        target->dmSize = sizeof(DEVMODEW);
        LONG size = c.size;
        SetLastError(kUntouched);
        EXPECT_EQ(w32test::ConvertDevmode(kPrinter, &input.dmPublic, c.withOutput ? target : nullptr, &size,
                                          c.mode),
                  c.result)
            << c.what;
        // The size is checked after failures too, because that is how a caller learns what to
        // allocate.
        EXPECT_EQ(size, c.sizeAfter) << c.what;
        if (c.lastError != kAny) {
            EXPECT_EQ(GetLastError(), c.lastError) << c.what;
        }
    }
    SetLastError(0);
    EXPECT_EQ(w32test::ConvertDevmode(kPrinter, &input.dmPublic, &input.dmPublic, nullptr, CDM_CONVERT),
              FALSE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << "no size";
}

TEST_F(Entry, ConvertDevmodeToTheNt351Form) {
    alignas(8) DRV_DEVMODE input = FromBytes(StoredDevmode());
    input.dmPublic.dmCopies = 5;
    // The buffer runs past the 188 bytes announced and is filled with 0xCD, so the byte at index
    // 188 shows whether the conversion stops in time.
    std::vector<BYTE> out(220, 0xCD);
    LONG size = 188;
    ASSERT_EQ(w32test::ConvertDevmode(kPrinter, &input.dmPublic, reinterpret_cast<DEVMODEW*>(out.data()),
                                      &size, CDM_CONVERT351),
              TRUE);
    const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
    EXPECT_EQ(dm->dmSpecVersion, 0x320);
    EXPECT_EQ(dm->dmSize, 188);
    EXPECT_EQ(dm->dmDriverVersion, 0x351);
    // The older form carries no private area, so the extra size must be 0 although the input has
    // one.
    EXPECT_EQ(dm->dmDriverExtra, 0);
    EXPECT_EQ(dm->dmCopies, 5);
    EXPECT_EQ(std::u16string(dm->dmDeviceName), kPrinter);
    EXPECT_EQ(out[188], 0xCD) << "nothing beyond the 188 bytes";
}

TEST_F(Entry, ConvertDevmodeIntoAnOlderPublicPart) {
    alignas(8) DRV_DEVMODE input = FromBytes(StoredDevmode());
    input.dmPublic.dmCopies = 9;
    std::vector<BYTE> out(212 + 16, 0);
    auto* target = reinterpret_cast<DEVMODEW*>(out.data());
    // The target's header asks for 212 public bytes followed by 16 private ones, 228 in all. The
    // conversion must keep these sizes and not put its own in their place.
    target->dmSize = 212;
    target->dmDriverVersion = 0x1234;
    target->dmDriverExtra = 16;
    LONG size = LONG(out.size());
    ASSERT_EQ(w32test::ConvertDevmode(kPrinter, &input.dmPublic, target, &size, CDM_CONVERT), TRUE);
    EXPECT_EQ(size, 212 + 16);
    // The target's specification version was left at zero, so the 0x400 is written by the
    // conversion. The driver version below is the opposite case and stays the caller's 0x1234.
    EXPECT_EQ(target->dmSpecVersion, 0x400);
    EXPECT_EQ(target->dmSize, 212);
    EXPECT_EQ(target->dmDriverVersion, 0x1234);
    EXPECT_EQ(target->dmDriverExtra, 16);
    EXPECT_EQ(target->dmCopies, 9);
    // The private area starts at byte 220 in the source but at 212 in the target, so it has to
    // move with the shorter public part. Only the 16 bytes the target has room for are compared.
    EXPECT_EQ(std::memcmp(out.data() + 212, reinterpret_cast<const BYTE*>(&input) + 220, 16), 0)
        << "the first private bytes follow the public part";
}

TEST_F(Entry, DriverDefaultNamesTheUserModeDriver) {
    // The value must be empty at the start, or the check below could not show that the conversion
    // wrote it.
    EXPECT_EQ(PrinterDataText(kUserModeValue), u"");
    alignas(8) DRV_DEVMODE out{};
    LONG size = sizeof out;
    // No input is passed: the driver default is built from the printer alone.
    ASSERT_EQ(w32test::ConvertDevmode(kPrinter, nullptr, &out.dmPublic, &size, CDM_DRIVER_DEFAULT), TRUE);
    EXPECT_TRUE(IsValidDevmode(&out));
    EXPECT_EQ(std::u16string(out.dmPublic.dmDeviceName), kPrinter);
    EXPECT_EQ(PrinterDataText(kUserModeValue), u"V586QBF1.DLL");
    // With the spooler's first read of the printer's default DEVMODE.
    EXPECT_EQ(w32test::DebugOutput(), "UI:QX_DrvConvertDevMode() Called\n"
                                      "UI:QX_DrvConvertDevMode() Called\n"
                                      "UI:QX_DrvConvertDevMode() Called\n");

    // A user who may not change the printer's data leaves it as it was.
    ASSERT_EQ(DeletePrinterDataW(printer_, kUserModeValue), DWORD(ERROR_SUCCESS));
    // The value is deleted while the data can still be changed; only then is it made read-only. It
    // therefore has to be written again, and that write is refused.
    ASSERT_TRUE(w32test::SetPrinterDataReadOnly(kPrinter, true));
    // The size is both input and output, so it is set again before the buffer is reused.
    size = sizeof out;
    // The conversion succeeds even though the value cannot be written, so a user without that
    // right still gets a default DEVMODE.
    EXPECT_EQ(w32test::ConvertDevmode(kPrinter, nullptr, &out.dmPublic, &size, CDM_DRIVER_DEFAULT), TRUE);
    EXPECT_EQ(PrinterDataText(kUserModeValue), u"");
}

// ---- Printer events ------------------------------------------------------------

TEST_F(Entry, InitializeStoresTheDriverDefaults) {
    // The stored copy is removed first, so the bytes read below can only come from the event.
    DeleteStoredDevmode();
    EXPECT_EQ(w32test::SendPrinterEvent(kPrinter, PRINTER_EVENT_INITIALIZE), TRUE);
    std::vector<BYTE> bytes = StoredDevmode();
    // The length is checked before FromBytes, which would pad short data with zeros and cut long
    // data without a sign.
    ASSERT_EQ(bytes.size(), size_t(DRV_DEVMODE_SIZE));
    alignas(8) DRV_DEVMODE stored = FromBytes(bytes);
    EXPECT_TRUE(IsValidDevmode(&stored));
    EXPECT_EQ(std::u16string(stored.dmPublic.dmDeviceName), kPrinter);
    EXPECT_EQ(w32test::DebugOutput(), "UI:QX_DrvPrinterEvent() Called\n");
}

TEST_F(Entry, OtherPrinterEventsWriteNothing) {
    DeleteStoredDevmode();
    // The stored copy is looked at after each event, so a failure names the event that wrote it.
    for (int event : {PRINTER_EVENT_ADD_CONNECTION, PRINTER_EVENT_DELETE_CONNECTION, PRINTER_EVENT_DELETE,
                      PRINTER_EVENT_CACHE_REFRESH, PRINTER_EVENT_ATTRIBUTES_CHANGED}) {
        EXPECT_EQ(w32test::SendPrinterEvent(kPrinter, event), TRUE) << event;
        EXPECT_TRUE(StoredDevmode().empty()) << event;
    }
}

// ---- Printing -------------------------------------------------------------------

TEST_F(Entry, PrintingLoadsTheLibraryForTheDocumentEvents) {
    DWORD needed = 0;
    // The first call passes no buffer and serves only to get the size needed. Its result is
    // ignored because it is expected to fail; the second call must succeed.
    GetPrinterDriverW(printer_, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinterDriverW(printer_, nullptr, 2, info.data(), needed, &needed));
    std::u16string config = reinterpret_cast<const DRIVER_INFO_2W*>(info.data())->pConfigFile;
    EXPECT_EQ(config, w32test::DriverDirectory() + u"V586QBU3.DLL");

    // No DEVMODE is passed, so the document prints with the printer's defaults.
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    ASSERT_TRUE(printing::PrintBlankPages(dc, u"Events"));
    // The device context is released before the job list is read, and exactly one finished job is
    // expected.
    ASSERT_TRUE(DeleteDC(dc));
    auto jobs = w32test::Jobs(kPrinter);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].state, w32test::PrintJob::State::Printed);
    EXPECT_NE(jobs[0].bytes.find("@PJL"), std::string::npos);
}

// ---- The trivial entries ------------------------------------------------------

TEST_F(Entry, TrivialEntries) {
    EXPECT_EQ(Export<DWORD (*)()>("TV_GetEnvExtraSize")(), 1199u);
    // Level 1 with no DEVMODE and no room for an error text; the entry must still answer that the
    // job can print.
    DEVQUERYPRINT_INFO info{sizeof info, 1, printer_, nullptr, nullptr, 0, 0};
    EXPECT_EQ(Export<BOOL (*)(DEVQUERYPRINT_INFO*)>("DevQueryPrintEx")(&info), 1);
    EXPECT_EQ(Export<BOOL (*)(HWND, HANDLE)>("PrinterProperties")(nullptr, printer_), 1);
    // Checked last, so that the silence covers all three calls above.
    EXPECT_EQ(w32test::DebugOutput(), "") << "only the QX_ workers trace";
}

} // namespace
