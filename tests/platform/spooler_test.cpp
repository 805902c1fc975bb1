// Contract of the spooler: installing the driver and a printer, the
// buffer-size protocol of the information calls, printer data (also of a
// printer whose data the user may not change), jobs reaching the port through
// their spool files, the injected WritePrinter failure, and printers that
// survive a restart.
#include <w32/windows.h>
#include <w32/testing.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr char16_t kPrinter[] = u"QR-586";
constexpr char16_t kDataKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\QR-586\\PrinterDriverData";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A DEVMODE with a few bytes of driver data behind it.
std::vector<BYTE> MakeDevmode(short copies) {
    std::vector<BYTE> buf(sizeof(DEVMODEW) + 6, 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(buf.data());
    std::memcpy(dm->dmDeviceName, u"QR-586", 14);
    dm->dmSpecVersion = DM_SPECVERSION;
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = 6;
    dm->dmCopies = copies;
    std::memcpy(buf.data() + sizeof(DEVMODEW), "EXTRA!", 6);
    return buf;
}

class Spooler : public ::testing::Test {
  protected:
    void SetUp() override {
        w32test::StartMachine();
        ASSERT_TRUE(w32test::InstallQr586Printer());
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(kPrinter, &printer_, &all));
    }
    void TearDown() override {
        if (printer_) ClosePrinter(printer_);
    }

    // GetPrinterW / GetPrinterDriverW: the probing call, one byte short, then
    // the exact size. Returns the filled buffer.
    template <class Get> std::vector<BYTE> Probe(Get get) {
        DWORD needed = 0;
        SetLastError(0);
        EXPECT_FALSE(get(nullptr, 0, &needed));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
        std::vector<BYTE> buf(needed + 16, 0xcc);
        DWORD again = 0;
        SetLastError(0);
        EXPECT_FALSE(get(buf.data(), needed - 1, &again));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_EQ(again, needed);
        EXPECT_TRUE(get(buf.data(), needed, &again));
        EXPECT_EQ(again, needed);
        EXPECT_EQ(buf[needed], 0xcc); // nothing written past the size told
        buf.resize(needed);
        return buf;
    }

    std::vector<BYTE> PrinterInfo(HANDLE h, DWORD level) {
        return Probe([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterW(h, level, b, cb, need); });
    }

    // Runs one job with the given writes on a handle of the printer.
    DWORD PrintJob(LPCWSTR outputFile, const std::vector<std::string>& chunks) {
        std::u16string doc = u"Document";
        DOC_INFO_1W di{doc.data(), const_cast<LPWSTR>(outputFile), nullptr};
        const DWORD id = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&di));
        if (!id) return 0;
        EXPECT_TRUE(StartPagePrinter(printer_));
        for (const std::string& c : chunks) {
            DWORD written = 0;
            WritePrinter(printer_, const_cast<char*>(c.data()), DWORD(c.size()), &written);
        }
        EXPECT_TRUE(EndPagePrinter(printer_));
        EXPECT_TRUE(EndDocPrinter(printer_));
        return id;
    }

    HANDLE printer_ = nullptr;
};

TEST_F(Spooler, PrintersOpenByNameInAnyCase) {
    HANDLE h = reinterpret_cast<HANDLE>(1);
    EXPECT_TRUE(OpenPrinterW(u"qr-586", &h, nullptr));
    EXPECT_TRUE(ClosePrinter(h));
    EXPECT_FALSE(ClosePrinter(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

    h = reinterpret_cast<HANDLE>(1);
    SetLastError(0);
    EXPECT_FALSE(OpenPrinterW(u"QR-587", &h, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
    EXPECT_EQ(h, nullptr);
}

TEST_F(Spooler, EveryInformationLevelTellsItsSizeBothWays) {
    const std::vector<BYTE> dm = MakeDevmode(3);
    PRINTER_INFO_8W p8{reinterpret_cast<LPDEVMODEW>(const_cast<BYTE*>(dm.data()))};
    ASSERT_TRUE(SetPrinterW(printer_, 8, reinterpret_cast<LPBYTE>(&p8), 0));
    for (DWORD level : {1u, 2u, 4u, 5u, 8u, 9u}) {
        SCOPED_TRACE(level);
        PrinterInfo(printer_, level);
    }
    SetLastError(0);
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterW(printer_, 3, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));
}

TEST_F(Spooler, LevelTwoCarriesTheNamesAndTheDefaultDevmodeAfterTheStrings) {
    std::vector<BYTE> buf = PrinterInfo(printer_, 2);
    auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    EXPECT_EQ(std::u16string(pi->pPrinterName), kPrinter);
    EXPECT_EQ(std::u16string(pi->pPortName), w32test::kQrPort);
    EXPECT_EQ(std::u16string(pi->pDriverName), w32test::kQr586DriverName);
    EXPECT_TRUE(pi->Attributes & PRINTER_ATTRIBUTE_LOCAL);
    ASSERT_NE(pi->pDevMode, nullptr); // its driver's default (below)

    const std::vector<BYTE> dm = MakeDevmode(7);
    pi->pDevMode = reinterpret_cast<LPDEVMODEW>(const_cast<BYTE*>(dm.data()));
    ASSERT_TRUE(SetPrinterW(printer_, 2, buf.data(), 0));

    buf = PrinterInfo(printer_, 2);
    pi = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    ASSERT_NE(pi->pDevMode, nullptr);
    const auto* at = reinterpret_cast<const BYTE*>(pi->pDevMode);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(at) % 4, 0u);
    EXPECT_GT(at, reinterpret_cast<const BYTE*>(pi->pParameters));
    ASSERT_EQ(at + dm.size(), buf.data() + buf.size());
    EXPECT_EQ(std::vector<BYTE>(at, at + dm.size()), dm);

    buf = PrinterInfo(printer_, 1);
    EXPECT_EQ(std::u16string(reinterpret_cast<PRINTER_INFO_1W*>(buf.data())->pName), kPrinter);
}

// A printer without a stored default DEVMODE answers its driver's default
// (as DrvConvertDevMode gives it), inside the record and counted in the size
// the probe tells, before and after the driver initialised the printer; the
// answer is kept as the printer's default.
TEST_F(Spooler, LevelTwoAnswersTheDriversDefaultDevmodeOfAnInstalledPrinter) {
    LONG size = 0;
    ASSERT_EQ(w32test::ConvertDevmode(kPrinter, nullptr, nullptr, &size, CDM_DRIVER_DEFAULT), FALSE);
    ASSERT_GT(size, LONG(sizeof(DEVMODEW)));
    std::vector<BYTE> driver(static_cast<size_t>(size));
    ASSERT_EQ(w32test::ConvertDevmode(kPrinter, nullptr, reinterpret_cast<DEVMODEW*>(driver.data()), &size,
                                      CDM_DRIVER_DEFAULT),
              TRUE);
    const auto* expected = reinterpret_cast<const DEVMODEW*>(driver.data());
    for (bool initialised : {false, true}) {
        SCOPED_TRACE(initialised ? "initialised" : "installed");
        if (initialised) {
            TearDown();
            SetUp();
            ASSERT_EQ(w32test::SendPrinterEvent(kPrinter, PRINTER_EVENT_INITIALIZE), TRUE);
        }
        for (DWORD level : {2u, 8u}) {
            SCOPED_TRACE(level);
            const std::vector<BYTE> buf = PrinterInfo(printer_, level);
            const DEVMODEW* dm = level == 2 ? reinterpret_cast<const PRINTER_INFO_2W*>(buf.data())->pDevMode
                                            : reinterpret_cast<const PRINTER_INFO_8W*>(buf.data())->pDevMode;
            ASSERT_NE(dm, nullptr);
            const auto* at = reinterpret_cast<const BYTE*>(dm);
            ASSERT_EQ(at + dm->dmSize + dm->dmDriverExtra, buf.data() + buf.size());
            EXPECT_EQ(std::u16string(dm->dmDeviceName), kPrinter);
            EXPECT_EQ(dm->dmSize, expected->dmSize);
            EXPECT_EQ(dm->dmDriverExtra, expected->dmDriverExtra);
            EXPECT_EQ(std::vector<BYTE>(at, at + dm->dmSize + dm->dmDriverExtra), driver);
        }
    }
}

TEST_F(Spooler, TheDriverIsReportedWithItsFilesInTheDriverDirectory) {
    std::vector<BYTE> buf = Probe([&](LPBYTE b, DWORD cb, LPDWORD need) {
        return GetPrinterDriverW(printer_, nullptr, 2, b, cb, need);
    });
    const auto* di = reinterpret_cast<const DRIVER_INFO_2W*>(buf.data());
    const std::u16string dir = w32test::DriverDirectory();
    EXPECT_EQ(di->cVersion, 3u);
    EXPECT_EQ(std::u16string(di->pName), w32test::kQr586DriverName);
    EXPECT_EQ(std::u16string(di->pEnvironment), u"Windows NT x86");
    EXPECT_EQ(std::u16string(di->pDriverPath), dir + u"V586QBG3.DLL");
    EXPECT_EQ(std::u16string(di->pConfigFile), dir + u"V586QBU3.DLL");
    const std::u16string data = di->pDataFile;
    EXPECT_EQ(data.substr(0, data.find_last_of(u'\\') + 1), dir);

    std::vector<BYTE> d = Probe([&](LPBYTE b, DWORD cb, LPDWORD need) {
        return GetPrinterDriverDirectoryW(nullptr, nullptr, 1, b, cb, need);
    });
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(d.data())) + u"\\3\\", dir);

    DWORD needed = 0;
    SetLastError(0);
    EXPECT_FALSE(GetPrinterDriverW(printer_, u"Windows 4.0", 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ENVIRONMENT));
}

TEST_F(Spooler, AddPrinterChecksWhatItIsGiven) {
    std::u16string driver = w32test::kQr586DriverName, port = u"QRPORT:";
    struct Case {
        std::u16string name, driver, port;
        DWORD level;
        DWORD error;
    } cases[] = {
        {u"Other", u"No such driver", port, 2, ERROR_UNKNOWN_PRINTER_DRIVER},
        {u"qr-586", driver, port, 2, ERROR_PRINTER_ALREADY_EXISTS},
        {u"Bad\\Name", driver, port, 2, ERROR_INVALID_PRINTER_NAME},
        {u"", driver, port, 2, ERROR_INVALID_PRINTER_NAME},
        {u"Other", driver, u"", 2, ERROR_UNKNOWN_PORT},
        {u"Other", driver, port, 1, ERROR_INVALID_LEVEL},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.error);
        PRINTER_INFO_2W pi{};
        pi.pPrinterName = c.name.data();
        pi.pDriverName = c.driver.data();
        pi.pPortName = c.port.data();
        SetLastError(0);
        EXPECT_EQ(AddPrinterW(nullptr, c.level, reinterpret_cast<LPBYTE>(&pi)), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_FALSE(w32test::InstallQr586Printer());
    EXPECT_TRUE(w32test::InstallQr586Printer(u"QR-586 (2)"));
}

TEST_F(Spooler, PrinterDataRoundTripsAndTellsItsSize) {
    std::vector<BYTE> blob(2615);
    for (size_t i = 0; i < blob.size(); ++i)
        blob[i] = BYTE(i * 7);
    ASSERT_EQ(SetPrinterDataW(printer_, u"QXING NT", REG_BINARY, blob.data(), DWORD(blob.size())),
              DWORD(ERROR_SUCCESS));

    DWORD type = 0, needed = 0;
    EXPECT_EQ(GetPrinterDataW(printer_, u"qxing nt", &type, nullptr, 0, &needed), DWORD(ERROR_MORE_DATA));
    EXPECT_EQ(needed, 2615u);
    EXPECT_EQ(type, DWORD(REG_BINARY));
    std::vector<BYTE> got(2615);
    EXPECT_EQ(GetPrinterDataW(printer_, u"QXING NT", &type, got.data(), 2614, &needed),
              DWORD(ERROR_MORE_DATA));
    EXPECT_EQ(needed, 2615u);
    EXPECT_EQ(GetPrinterDataW(printer_, u"QXING NT", &type, got.data(), 2615, &needed), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(got, blob);

    EXPECT_EQ(GetPrinterDataW(printer_, u"UDPaper1", &type, got.data(), 2615, &needed),
              DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(DeletePrinterDataW(printer_, u"QXING NT"), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(DeletePrinterDataW(printer_, u"QXING NT"), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetPrinterDataW(printer_, u"QXING NT", &type, got.data(), 2615, &needed),
              DWORD(ERROR_FILE_NOT_FOUND));
    // A read that fails is told as that failure, never as a missing value.
    w32test::FailNth(w32test::Fault::RegistryRead, 1);
    EXPECT_EQ(GetPrinterDataW(printer_, u"QXING NT", &type, got.data(), 2615, &needed),
              DWORD(ERROR_OUTOFMEMORY));
    w32test::FailNth(w32test::Fault::RegistryRead, 1);
    EXPECT_EQ(
        GetPrinterDataExW(printer_, u"PrinterDriverData", u"QXING NT", &type, got.data(), 2615, &needed),
        DWORD(ERROR_OUTOFMEMORY));
    EXPECT_EQ(GetPrinterDataW(printer_, u"QXING NT", &type, got.data(), 2615, &needed),
              DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(Spooler, PrinterDataIsTheDriverDataKeyOfThePrinterInTheRegistry) {
    // Written through the registry, read through the spooler.
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDataKey, 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    const char16_t lib[] = u"V586QBF1.DLL";
    ASSERT_EQ(RegSetValueExW(k, u"SPLUserModePrinterDriver", 0, REG_SZ, reinterpret_cast<const BYTE*>(lib),
                             sizeof lib),
              ERROR_SUCCESS);
    RegCloseKey(k);
    WCHAR buf[64] = {};
    DWORD type = 0, needed = 0;
    EXPECT_EQ(GetPrinterDataW(printer_, u"SPLUserModePrinterDriver", &type, reinterpret_cast<LPBYTE>(buf),
                              128, &needed),
              DWORD(ERROR_SUCCESS));
    EXPECT_EQ(std::u16string(buf), lib);
    EXPECT_EQ(needed, DWORD(sizeof lib));

    // Keyed data lives beside it; "PrinterDriverData" is the plain data.
    BYTE one = 1;
    ASSERT_EQ(SetPrinterDataExW(printer_, u"DsDriver", u"printDuplexSupported", REG_BINARY, &one, 1),
              DWORD(ERROR_SUCCESS));
    BYTE b = 0;
    EXPECT_EQ(GetPrinterDataExW(printer_, u"dsdriver", u"PRINTDUPLEXSUPPORTED", &type, &b, 1, &needed),
              DWORD(ERROR_SUCCESS));
    EXPECT_EQ(b, 1);
    EXPECT_EQ(GetPrinterDataW(printer_, u"printDuplexSupported", &type, &b, 1, &needed),
              DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetPrinterDataExW(printer_, u"PrinterDriverData", u"SPLUserModePrinterDriver", &type,
                                reinterpret_cast<LPBYTE>(buf), 128, &needed),
              DWORD(ERROR_SUCCESS));
    EXPECT_EQ(GetPrinterDataExW(printer_, u"NoSuchKey", u"x", &type, &b, 1, &needed),
              DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(Spooler, APrintersDataKeysAreListedAndDeletedWhole) {
    DWORD needed = 0;
    WCHAR names[64] = {};
    EXPECT_EQ(EnumPrinterKeyW(printer_, u"DsDriver", names, sizeof names, &needed),
              DWORD(ERROR_FILE_NOT_FOUND));
    BYTE one = 1;
    ASSERT_EQ(SetPrinterDataExW(printer_, u"DsDriver\\Sub", u"v", REG_BINARY, &one, 1), DWORD(ERROR_SUCCESS));
    // The subkeys' names, each terminated, and one terminator more.
    EXPECT_EQ(EnumPrinterKeyW(printer_, u"DsDriver", nullptr, 0, &needed), DWORD(ERROR_MORE_DATA));
    EXPECT_EQ(needed, DWORD(5 * sizeof(WCHAR)));
    ASSERT_EQ(EnumPrinterKeyW(printer_, u"DsDriver", names, sizeof names, &needed), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(std::u16string(names, 5), std::u16string(u"Sub\0\0", 5));

    DWORD zero = 0, type = 0;
    ASSERT_EQ(SetPrinterDataW(printer_, u"Kept", REG_DWORD, reinterpret_cast<LPBYTE>(&zero), 4),
              DWORD(ERROR_SUCCESS));
    EXPECT_EQ(DeletePrinterKeyW(printer_, u"DsDriver"), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(EnumPrinterKeyW(printer_, u"DsDriver", names, sizeof names, &needed),
              DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(DeletePrinterKeyW(printer_, u"DsDriver"), DWORD(ERROR_FILE_NOT_FOUND));
    // The plain data stays.
    EXPECT_EQ(GetPrinterDataW(printer_, u"Kept", &type, reinterpret_cast<LPBYTE>(&zero), 4, &needed),
              DWORD(ERROR_SUCCESS));
    ASSERT_TRUE(w32test::SetPrinterDataReadOnly(kPrinter, true));
    EXPECT_EQ(DeletePrinterKeyW(printer_, u"PrinterDriverData"), DWORD(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(w32test::SetPrinterDataReadOnly(kPrinter, false));
}

TEST_F(Spooler, AReadOnlyPrinterRefusesChangesToItsData) {
    DWORD zero = 0, type = 0, needed = 0;
    ASSERT_EQ(SetPrinterDataW(printer_, u"Kept", REG_DWORD, reinterpret_cast<LPBYTE>(&zero), 4),
              DWORD(ERROR_SUCCESS));
    ASSERT_TRUE(w32test::SetPrinterDataReadOnly(u"qr-586", true));

    BYTE one = 1;
    EXPECT_EQ(SetPrinterDataW(printer_, u"DUMMY", REG_DWORD, reinterpret_cast<LPBYTE>(&zero), 4),
              DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(DeletePrinterDataW(printer_, u"Kept"), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(SetPrinterDataExW(printer_, u"DsDriver", u"printDuplexSupported", REG_BINARY, &one, 1),
              DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(GetPrinterDataW(printer_, u"DUMMY", &type, nullptr, 0, &needed), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetPrinterDataW(printer_, u"Kept", &type, reinterpret_cast<LPBYTE>(&zero), 4, &needed),
              DWORD(ERROR_SUCCESS));

    // The printer's registry key opens for reading only.
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDataKey, 0, KEY_ALL_ACCESS, &k), ERROR_ACCESS_DENIED);
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDataKey, 0, KEY_READ, &k), ERROR_SUCCESS);
    RegCloseKey(k);

    ASSERT_TRUE(w32test::SetPrinterDataReadOnly(kPrinter, false));
    EXPECT_EQ(SetPrinterDataW(printer_, u"DUMMY", REG_DWORD, reinterpret_cast<LPBYTE>(&zero), 4),
              DWORD(ERROR_SUCCESS));
    EXPECT_EQ(DeletePrinterDataW(printer_, u"DUMMY"), DWORD(ERROR_SUCCESS));
    EXPECT_FALSE(w32test::SetPrinterDataReadOnly(u"No printer", true));
}

TEST_F(Spooler, AJobsBytesLandInThePortsFile) {
    fs::create_directories(w32test::MachineRoot() + "/drive_c/out");
    struct Case {
        std::u16string port;
        LPCWSTR outputFile;
        std::u16string expectedFile;
    } cases[] = {
        {u"QRPORT:", nullptr, u"C:\\spool\\QR-586.prn"},
        {u"C:\\out\\job.prn", nullptr, u"C:\\out\\job.prn"},
        {u"FILE:", u"C:\\out\\named.prn", u"C:\\out\\named.prn"},
        {u"QRPORT:", u"C:\\out\\override.prn", u"C:\\out\\override.prn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.port.begin(), c.port.end()));
        std::vector<BYTE> info = PrinterInfo(printer_, 2);
        std::u16string port = c.port;
        reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pPortName = port.data();
        ASSERT_TRUE(SetPrinterW(printer_, 2, info.data(), 0));

        ASSERT_NE(PrintJob(c.outputFile, {"\x1b%-12345X@PJL\r\n", std::string("\0\xff", 2), ""}), 0u);
        const std::string expected = std::string("\x1b%-12345X@PJL\r\n") + std::string("\0\xff", 2);
        EXPECT_EQ(ReadFile(w32test::HostPath(c.expectedFile)), expected);
        EXPECT_EQ(w32test::PortBytes(u"qr-586"), expected);
        const w32test::PrintJob job = w32test::Jobs(kPrinter).back();
        EXPECT_EQ(job.state, w32test::PrintJob::State::Printed);
        EXPECT_EQ(job.document, u"Document");
        EXPECT_EQ(job.pages, 1);
        EXPECT_EQ(job.outputFile, c.expectedFile);
    }
    EXPECT_EQ(w32test::PortFile(u"qr-586"), u"C:\\spool\\QR-586.prn");
    EXPECT_EQ(w32test::PortFile(u"No printer"), u"");
}

TEST_F(Spooler, ThePortFileOfAnyPrinterNameStaysInTheSpoolFolder) {
    ASSERT_TRUE(w32test::InstallQr586Printer(u"../Desk/2 *A*"));
    EXPECT_EQ(w32test::PortFile(u"../desk/2 *a*"), u"C:\\spool\\.._Desk_2 _A_.prn");
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(u"../Desk/2 *A*", &h, nullptr));
    DOC_INFO_1W di{const_cast<LPWSTR>(u"Doc"), nullptr, nullptr};
    ASSERT_NE(StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&di)), 0u);
    DWORD written = 0;
    char bytes[] = "job";
    EXPECT_TRUE(WritePrinter(h, bytes, 3, &written));
    EXPECT_TRUE(ClosePrinter(h)); // ends the open job
    EXPECT_EQ(ReadFile(w32test::MachineRoot() + "/drive_c/spool/.._Desk_2 _A_.prn"), "job");
}

TEST_F(Spooler, JobsThatCannotStartOrAreAborted) {
    DWORD written = 0;
    char byte = 'x';
    SetLastError(0);
    EXPECT_FALSE(WritePrinter(printer_, &byte, 1, &written));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SPL_NO_STARTDOC));
    EXPECT_FALSE(EndDocPrinter(printer_));

    std::vector<BYTE> info = PrinterInfo(printer_, 2);
    auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
    struct Case {
        std::u16string port;
        DWORD error;
    } cases[] = {
        {u"FILE:", ERROR_CANCELLED},                     // nobody named the file
        {u"C:\\missing\\job.prn", ERROR_PATH_NOT_FOUND}, // its folder does not exist
    };
    for (Case& c : cases) {
        pi->pPortName = c.port.data();
        ASSERT_TRUE(SetPrinterW(printer_, 2, info.data(), 0));
        SetLastError(0);
        EXPECT_EQ(PrintJob(nullptr, {"x"}), 0u);
        EXPECT_EQ(GetLastError(), c.error);
    }

    std::u16string port = u"QRPORT:";
    pi->pPortName = port.data();
    ASSERT_TRUE(SetPrinterW(printer_, 2, info.data(), 0));
    DOC_INFO_1W di{const_cast<LPWSTR>(u"Aborted"), nullptr, nullptr};
    ASSERT_NE(StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&di)), 0u);
    SetLastError(0);
    EXPECT_EQ(StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&di)), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_STATE));
    EXPECT_TRUE(WritePrinter(printer_, &byte, 1, &written));
    EXPECT_TRUE(AbortPrinter(printer_));
    EXPECT_FALSE(fs::exists(w32test::HostPath(w32test::PortFile(kPrinter))));
    EXPECT_EQ(w32test::Jobs().back().state, w32test::PrintJob::State::Aborted);
    EXPECT_EQ(w32test::PortBytes(kPrinter), "");
}

// A port file that is a link, is read-only, or is open without write sharing
// is not replaced: EndDocPrinter fails, the job is marked failed, and the
// file (or the link's target outside the machine) keeps its bytes.
TEST_F(Spooler, APortFileThatCannotBeReplacedFailsTheJob) {
    const std::string port = w32test::HostPath(w32test::PortFile(kPrinter));
    const std::string outside = w32test::MachineRoot() + "/outside.txt";
    struct Case {
        const char* name;
        void (*prepare)(const std::string& port, const std::string& outside, HANDLE& open);
        DWORD error;
        const char* portKeeps; // the bytes the port file (or the link's target) keeps
    } cases[] = {
        {"link",
         [](const std::string& p, const std::string& o, HANDLE&) {
             std::ofstream(o) << "precious";
             fs::create_symlink(o, p);
         },
         ERROR_ACCESS_DENIED, "precious"},
        {"read-only",
         [](const std::string& p, const std::string&, HANDLE&) {
             std::ofstream(p) << "old";
             fs::permissions(p, fs::perms::owner_read);
         },
         ERROR_ACCESS_DENIED, "old"},
        {"open without write sharing",
         [](const std::string& p, const std::string&, HANDLE& open) {
             std::ofstream(p) << "old";
             open = CreateFileW(w32test::PortFile(kPrinter).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
         },
         ERROR_SHARING_VIOLATION, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(fs::path(port).parent_path());
        HANDLE open = INVALID_HANDLE_VALUE;
        c.prepare(port, outside, open);
        DOC_INFO_1W di{const_cast<LPWSTR>(u"Doc"), nullptr, nullptr};
        ASSERT_NE(StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&di)), 0u);
        DWORD written = 0;
        char bytes[] = "job";
        ASSERT_TRUE(WritePrinter(printer_, bytes, 3, &written));
        SetLastError(0);
        EXPECT_FALSE(EndDocPrinter(printer_));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(w32test::Jobs().back().state, w32test::PrintJob::State::Failed);
        EXPECT_EQ(ReadFile(port), c.portKeeps);
        if (open != INVALID_HANDLE_VALUE) CloseHandle(open);
        fs::remove(port);
        fs::remove(outside);
    }
}

// Each job spools into its own file, written through at every WritePrinter;
// the file stays while the job is listed, whether it printed or was aborted.
TEST_F(Spooler, AJobSpoolsIntoItsSpoolFileUntilItIsForgotten) {
    DOC_INFO_1W di{const_cast<LPWSTR>(u"Spooled"), nullptr, nullptr};
    ASSERT_EQ(StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&di)), 1u);
    EXPECT_EQ(w32test::Jobs().back().spoolFile, u"C:\\WINDOWS\\system32\\spool\\PRINTERS\\00001.SPL");
    const std::string first = w32test::HostPath(w32test::Jobs().back().spoolFile);
    DWORD written = 0;
    char bytes[] = "abc";
    ASSERT_TRUE(WritePrinter(printer_, bytes, 2, &written));
    ASSERT_TRUE(WritePrinter(printer_, bytes + 2, 1, &written));
    EXPECT_EQ(ReadFile(first), "abc");
    EXPECT_EQ(w32test::Jobs().back().bytes, "abc");
    // Listed without its bytes, the job tells their count.
    EXPECT_EQ(w32test::JobsWithoutBytes().back().bytes, "");
    EXPECT_EQ(w32test::JobsWithoutBytes().back().size, 3u);
    EXPECT_EQ(w32test::Jobs().back().size, 3u);
    ASSERT_TRUE(EndDocPrinter(printer_));
    EXPECT_EQ(ReadFile(first), "abc");

    ASSERT_EQ(StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&di)), 2u);
    const std::string second = w32test::HostPath(w32test::Jobs().back().spoolFile);
    ASSERT_TRUE(WritePrinter(printer_, bytes, 1, &written));
    ASSERT_TRUE(AbortPrinter(printer_));
    EXPECT_EQ(ReadFile(second), "a");
    EXPECT_EQ(w32test::Jobs().back().bytes, "a");
    EXPECT_EQ(w32test::JobsWithoutBytes().back().size, 1u);

    // Forgetting the finished jobs removes their files, not an open job's.
    ASSERT_EQ(StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&di)), 3u);
    ASSERT_TRUE(WritePrinter(printer_, bytes, 3, &written));
    w32test::ForgetFinishedJobs();
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    ASSERT_EQ(w32test::Jobs().size(), 3u);
    EXPECT_EQ(w32test::Jobs()[0].bytes, "");
    EXPECT_EQ(w32test::Jobs()[2].bytes, "abc");
    const std::string third = w32test::HostPath(w32test::Jobs().back().spoolFile);
    ASSERT_TRUE(EndDocPrinter(printer_));
    w32test::ForgetFinishedJobs();
    EXPECT_TRUE(w32test::Jobs().empty());
    EXPECT_FALSE(fs::exists(third));

    // A spool folder that cannot be made: the job does not start.
    const fs::path folder = fs::path(third).parent_path();
    fs::remove_all(folder);
    std::ofstream(folder.string()) << "in the way";
    SetLastError(0);
    EXPECT_EQ(StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&di)), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_TRUE(w32test::Jobs().empty());
}

TEST_F(Spooler, AnInjectedWritePrinterFailureLosesOnlyThatWrite) {
    std::u16string doc = u"Faulty";
    DOC_INFO_1W di{doc.data(), nullptr, nullptr};
    ASSERT_NE(StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&di)), 0u);
    w32test::FailNth(w32test::Fault::WritePrinter, 2);
    struct Step {
        char byte;
        BOOL ok;
    } steps[] = {{'a', TRUE}, {'b', FALSE}, {'c', TRUE}};
    for (const Step& s : steps) {
        DWORD written = 99;
        char byte = s.byte;
        SetLastError(0);
        EXPECT_EQ(WritePrinter(printer_, &byte, 1, &written), s.ok);
        EXPECT_EQ(written, s.ok ? 1u : 0u);
        EXPECT_EQ(GetLastError(), s.ok ? 0u : DWORD(ERROR_WRITE_FAULT));
    }
    ASSERT_TRUE(EndDocPrinter(printer_));
    EXPECT_EQ(w32test::PortBytes(kPrinter), "ac");
}

TEST_F(Spooler, DeletingAPrinterNeedsAdministerAccessAndInvalidatesItsHandles) {
    HANDLE user = nullptr;
    ASSERT_TRUE(OpenPrinterW(kPrinter, &user, nullptr));
    SetLastError(0);
    EXPECT_FALSE(DeletePrinter(user));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    DWORD v = 5;
    ASSERT_EQ(SetPrinterDataW(printer_, u"Old", REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4),
              DWORD(ERROR_SUCCESS));

    ASSERT_TRUE(DeletePrinter(printer_));
    DWORD needed = 0;
    SetLastError(0);
    EXPECT_FALSE(GetPrinterW(user, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(ClosePrinter(user));
    HANDLE h = nullptr;
    EXPECT_FALSE(OpenPrinterW(kPrinter, &h, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));

    // A printer added again under the name starts without the old data.
    ASSERT_TRUE(w32test::InstallQr586Printer());
    ASSERT_TRUE(OpenPrinterW(kPrinter, &h, nullptr));
    EXPECT_EQ(GetPrinterDataW(h, u"Old", nullptr, nullptr, 0, &needed), DWORD(ERROR_FILE_NOT_FOUND));
    ClosePrinter(h);
}

// EnumPrintersW lists every printer of the machine with its records first
// and their strings after them, tells its size when the buffer is short,
// and a removed printer leaves the list.
TEST_F(Spooler, EnumeratingListsEveryPrinterAndTellsItsSize) {
    ASSERT_TRUE(w32test::InstallQr586Printer(u"QR-586 Second"));
    auto names = [](DWORD level) {
        const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
        DWORD needed = 0, count = 7;
        SetLastError(0);
        EXPECT_FALSE(EnumPrintersW(flags, nullptr, level, nullptr, 0, &needed, &count));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_EQ(count, 0u);
        std::vector<BYTE> buf(needed + 16, 0xcc);
        DWORD again = 0;
        EXPECT_FALSE(EnumPrintersW(flags, nullptr, level, buf.data(), needed - 1, &again, &count));
        EXPECT_EQ(again, needed);
        EXPECT_TRUE(EnumPrintersW(flags, nullptr, level, buf.data(), needed, &again, &count));
        EXPECT_EQ(buf[needed], 0xcc);
        std::vector<std::u16string> found;
        for (DWORD i = 0; i < count; ++i) {
            LPCWSTR name = level == 4   ? reinterpret_cast<PRINTER_INFO_4W*>(buf.data())[i].pPrinterName
                           : level == 5 ? reinterpret_cast<PRINTER_INFO_5W*>(buf.data())[i].pPrinterName
                                        : reinterpret_cast<PRINTER_INFO_1W*>(buf.data())[i].pName;
            EXPECT_GE(reinterpret_cast<const BYTE*>(name), buf.data() + count * (level == 4   ? 12
                                                                                 : level == 5 ? 20
                                                                                              : 16));
            found.emplace_back(name);
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    for (DWORD level : {1u, 4u, 5u}) {
        SCOPED_TRACE(level);
        EXPECT_EQ(names(level), (std::vector<std::u16string>{kPrinter, u"QR-586 Second"}));
    }
    DWORD needed = 0, count = 0;
    SetLastError(0);
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 3, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));
    // Another server's printers are not listed; without PRINTER_ENUM_NAME
    // the name is not read.
    std::u16string server = u"\\\\Elsewhere";
    SetLastError(0);
    EXPECT_FALSE(
        EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME, server.data(), 4, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME));
    SetLastError(0);
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, server.data(), 4, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    ASSERT_TRUE(DeletePrinter(printer_));
    EXPECT_EQ(names(4), std::vector<std::u16string>{u"QR-586 Second"});
}

TEST_F(Spooler, PrinterEventsNeedAPrinterAndItsInterfaceLibrary) {
    EXPECT_EQ(w32test::SendPrinterEvent(u"No printer", PRINTER_EVENT_INITIALIZE), -1);
    std::u16string name = u"No UI", env = u"Windows NT x86", gfx = u"NOUIGFX.DLL", ui = u"NOUIUI.DLL";
    DRIVER_INFO_2W di{3, name.data(), env.data(), gfx.data(), gfx.data(), ui.data()};
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&di)));
    std::u16string printer = u"Without UI", port = u"QRPORT:";
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = printer.data();
    pi.pDriverName = name.data();
    pi.pPortName = port.data();
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    ASSERT_NE(h, nullptr);
    ClosePrinter(h);
    EXPECT_EQ(w32test::SendPrinterEvent(printer, PRINTER_EVENT_INITIALIZE), -1);
}

TEST_F(Spooler, ThePrinterFunctionsAreExportedByName) {
    for (const char* name : {"OpenPrinterW", "GetPrinterW", "GetPrinterDriverW", "GetPrinterDataW",
                             "SetPrinterDataW", "DeletePrinterDataW", "ClosePrinter", "SetPrinterDataExW",
                             "WritePrinter", "EnumPrintersW", "EnumPrinterKeyW", "DeletePrinterKeyW"})
        EXPECT_NE(dlsym(RTLD_DEFAULT, name), nullptr) << name;
}

// Everything below a registry key, as text: its subkeys and values in order,
// "(missing)" for a key that is not there.
std::string KeyText(HKEY root, const std::u16string& path) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "(missing)";
    std::string text;
    WCHAR name[256];
    std::vector<BYTE> data(8192);
    for (DWORD i = 0;; ++i) {
        DWORD cch = 256, type = 0, cb = DWORD(data.size());
        if (RegEnumValueW(k, i, name, &cch, nullptr, &type, data.data(), &cb) != ERROR_SUCCESS) break;
        text += "V " + std::string(name, name + cch) + " " + std::to_string(type) + " " +
                std::string(data.begin(), data.begin() + cb) + "\n";
    }
    for (DWORD i = 0;; ++i) {
        DWORD cch = 256;
        if (RegEnumKeyExW(k, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        const std::u16string child(name, cch);
        text += "K " + std::string(child.begin(), child.end()) + "\n" + KeyText(root, path + u"\\" + child);
    }
    RegCloseKey(k);
    return text;
}

constexpr char16_t kPrintKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print";

// A road of the spooler that writes the registry: what is in place before
// it, the call (true when it answers success), and the keys it changes.
struct WritingRoad {
    const char* name;
    void (*before)();
    bool (*call)();
    std::vector<std::pair<HKEY, std::u16string>> keys;
};

HANDLE OpenAll() {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    OpenPrinterW(kPrinter, &h, &all);
    return h;
}

bool SetDevmode(DWORD level, short copies) {
    HANDLE h = OpenAll();
    const std::vector<BYTE> dm = MakeDevmode(copies);
    PRINTER_INFO_8W info{reinterpret_cast<LPDEVMODEW>(const_cast<BYTE*>(dm.data()))};
    const BOOL set = SetPrinterW(h, level, reinterpret_cast<LPBYTE>(&info), 0);
    const DWORD error = GetLastError();
    ClosePrinter(h);
    SetLastError(error);
    return set;
}

// A printer-data call's answer as the last error.
bool Answered(DWORD rc) {
    SetLastError(rc);
    return rc == ERROR_SUCCESS;
}

bool SetData(LPCWSTR key, LPCWSTR value) {
    HANDLE h = OpenAll();
    std::vector<BYTE> blob(300, 0x3c);
    const DWORD rc = key ? SetPrinterDataExW(h, key, value, REG_BINARY, blob.data(), DWORD(blob.size()))
                         : SetPrinterDataW(h, value, REG_BINARY, blob.data(), DWORD(blob.size()));
    ClosePrinter(h);
    return Answered(rc);
}

void Installed() {
    ASSERT_TRUE(w32test::InstallQr586Printer());
    ASSERT_TRUE(SetDevmode(8, 2));
    ASSERT_TRUE(SetDevmode(9, 3));
    ASSERT_TRUE(SetData(nullptr, u"Kept"));
}

const WritingRoad kWritingRoads[] = {
    {"install",
     [] {},
     [] { return w32test::InstallQr586Printer(); },
     {{HKEY_LOCAL_MACHINE, std::u16string(kPrintKey) + u"\\Environments"},
      {HKEY_LOCAL_MACHINE, std::u16string(kPrintKey) + u"\\Printers"}}},
    {"printing defaults (SetPrinterW 8)",
     Installed,
     [] { return SetDevmode(8, 5); },
     {{HKEY_LOCAL_MACHINE, std::u16string(kPrintKey) + u"\\Printers"}}},
    {"the user's printing defaults (SetPrinterW 9)",
     Installed,
     [] { return SetDevmode(9, 6); },
     {{HKEY_CURRENT_USER, u"Printers"}}},
    {"the user's first printing defaults (SetPrinterW 9)",
     [] { ASSERT_TRUE(w32test::InstallQr586Printer()); },
     [] { return SetDevmode(9, 6); },
     {{HKEY_CURRENT_USER, u"Printers"}}},
    {"printer data (SetPrinterDataW)",
     Installed,
     [] { return SetData(nullptr, u"New"); },
     {{HKEY_LOCAL_MACHINE, std::u16string(kPrintKey) + u"\\Printers"}}},
    {"printer data in new keys (SetPrinterDataExW)",
     Installed,
     [] { return SetData(u"Made\\Deeper", u"New"); },
     {{HKEY_LOCAL_MACHINE, std::u16string(kPrintKey) + u"\\Printers"}}},
    {"printer data deleted (DeletePrinterDataW)",
     Installed,
     [] {
         HANDLE h = OpenAll();
         const DWORD rc = DeletePrinterDataW(h, u"Kept");
         ClosePrinter(h);
         return Answered(rc);
     },
     {{HKEY_LOCAL_MACHINE, std::u16string(kPrintKey) + u"\\Printers"}}},
    {"printer deleted (DeletePrinter)",
     Installed,
     [] {
         HANDLE h = OpenAll();
         const BOOL deleted = DeletePrinter(h);
         const DWORD error = GetLastError();
         ClosePrinter(h);
         SetLastError(error);
         return deleted != FALSE;
     },
     {{HKEY_LOCAL_MACHINE, std::u16string(kPrintKey) + u"\\Printers"}, {HKEY_CURRENT_USER, u"Printers"}}},
};

std::vector<std::string> Texts(const WritingRoad& road) {
    std::vector<std::string> texts;
    for (const auto& [root, path] : road.keys)
        texts.push_back(KeyText(root, path));
    return texts;
}

// Each write of each road failing in turn: every key the road changes is as
// before or as after it (never between), a road that left a key as before
// answers failure with the registry's error code, and the road run again
// without a failure reaches the state after it.
TEST(SpoolerRegistryFaults, EveryRoadStoresAllOrNothingAndSaysAFailure) {
    for (const WritingRoad& road : kWritingRoads) {
        w32test::StartMachine();
        road.before();
        const std::vector<std::string> before = Texts(road);
        w32test::ResetOperationCounts();
        ASSERT_TRUE(road.call()) << road.name;
        const int writes = w32test::CountedOperations(w32test::Fault::RegistryWrite);
        const std::vector<std::string> after = Texts(road);
        ASSERT_NE(before, after) << road.name;
        EXPECT_GT(writes, 0) << road.name;
        for (int n = 1; n <= writes; ++n) {
            w32test::StartMachine();
            road.before();
            w32test::FailNth(w32test::Fault::RegistryWrite, n);
            SetLastError(0);
            const bool answered = road.call();
            const DWORD error = GetLastError();
            const std::vector<std::string> now = Texts(road);
            for (size_t i = 0; i < now.size(); ++i)
                EXPECT_TRUE(now[i] == before[i] || now[i] == after[i])
                    << road.name << ", write " << n << " failing: key " << i
                    << " is neither as before nor as after:\n"
                    << now[i];
            EXPECT_FALSE(answered) << road.name << ", write " << n << " failing";
            EXPECT_EQ(error, answered ? error : DWORD(ERROR_OUTOFMEMORY)) << road.name << ", write " << n;
            EXPECT_TRUE(road.call()) << road.name << " again, write " << n << " having failed";
            EXPECT_EQ(Texts(road), after) << road.name << " again, write " << n << " having failed";
        }
    }
}

// A printer stored in part by a version that did not undo a failed install
// (its key without the driver's name, a driver without its files) is no
// printer; installing again mends it.
TEST(SpoolerRegistryFaults, InstallingAgainMendsAPrinterStoredInPart) {
    w32test::StartMachine();
    ASSERT_TRUE(w32test::InstallQr586Printer());
    const std::u16string printerKey = std::u16string(kPrintKey) + u"\\Printers\\QR-586";
    const std::u16string driverKey = std::u16string(kPrintKey) +
                                     u"\\Environments\\Windows NT x86\\Drivers\\Version-3\\" +
                                     w32test::kQr586DriverName;
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, printerKey.c_str(), 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValueW(k, u"Printer Driver"), ERROR_SUCCESS);
    RegCloseKey(k);
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, driverKey.c_str(), 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValueW(k, u"Configuration File"), ERROR_SUCCESS);
    RegCloseKey(k);
    HANDLE h = nullptr;
    EXPECT_FALSE(OpenPrinterW(kPrinter, &h, nullptr));
    ASSERT_TRUE(w32test::InstallQr586Printer());
    ASSERT_TRUE(OpenPrinterW(kPrinter, &h, nullptr));
    DWORD needed = 0;
    std::vector<BYTE> info(4096);
    ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 2, info.data(), DWORD(info.size()), &needed));
    const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(info.data());
    EXPECT_EQ(std::u16string(driver->pName), w32test::kQr586DriverName);
    EXPECT_EQ(std::u16string(driver->pConfigFile), w32test::DriverDirectory() + w32test::kQr586ConfigFile);
    ClosePrinter(h);
}

TEST(SpoolerPersistence, PrintersAndTheirDataSurviveARestart) {
    std::string tmpl = (fs::temp_directory_path() / "qr586-spooler-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::string dir = tmpl;

    w32test::StartMachine(dir.c_str());
    ASSERT_TRUE(w32test::InstallQr586Printer(u"Office QR"));
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(u"Office QR", &h, &all));
    const std::vector<BYTE> dm = MakeDevmode(4);
    PRINTER_INFO_8W p8{reinterpret_cast<LPDEVMODEW>(const_cast<BYTE*>(dm.data()))};
    ASSERT_TRUE(SetPrinterW(h, 8, reinterpret_cast<LPBYTE>(&p8), 0));
    std::vector<BYTE> blob(100, 0x5a);
    ASSERT_EQ(SetPrinterDataW(h, u"QXING NT", REG_BINARY, blob.data(), 100), DWORD(ERROR_SUCCESS));
    ClosePrinter(h);
    w32test::SaveMachine();
    // Spooled jobs do not survive: the spool folder is emptied at the start.
    const std::string stray = w32test::HostPath(u"C:\\WINDOWS\\system32\\spool\\PRINTERS\\00007.SPL");
    fs::create_directories(fs::path(stray).parent_path());
    std::ofstream(stray) << "a job of an earlier run";

    w32test::StartMachine(dir.c_str());
    EXPECT_FALSE(fs::exists(stray));
    EXPECT_TRUE(w32test::Jobs().empty());
    ASSERT_TRUE(OpenPrinterW(u"office qr", &h, nullptr));
    std::vector<BYTE> got(100);
    DWORD type = 0, needed = 0;
    EXPECT_EQ(GetPrinterDataW(h, u"QXING NT", &type, got.data(), 100, &needed), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(got, blob);
    ASSERT_TRUE(GetPrinterW(h, 2, nullptr, 0, &needed) || GetLastError() == ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinterW(h, 2, info.data(), needed, &needed));
    auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
    EXPECT_EQ(std::u16string(pi->pPrinterName), u"Office QR");
    ASSERT_NE(pi->pDevMode, nullptr);
    EXPECT_EQ(pi->pDevMode->dmCopies, 4);
    ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed) ||
                GetLastError() == ERROR_INSUFFICIENT_BUFFER);
    ClosePrinter(h);

    w32test::StartMachine();
    fs::remove_all(dir);
}

} // namespace
