// Test-facing interface of the spooler: install the QR-586 driver and a
// printer the way a setup program would, make a printer's data read-only,
// and read what the printers' ports received.
#pragma once

#include <w32/devmode.h>
#include <w32/types.h>

#include <string>
#include <vector>

namespace w32test {

// The installed driver: its name, and the file names of its graphics library,
// its data file and its user-interface library in the driver directory.
inline constexpr char16_t kQr586DriverName[] = u"TESSALY VARROW QR-586 TVPDL2 V";
inline constexpr char16_t kQr586DriverFile[] = u"V586QBG3.DLL";
inline constexpr char16_t kQr586DataFile[] = u"V586QBU3.DLL";
inline constexpr char16_t kQr586ConfigFile[] = u"V586QBU3.DLL";

// The test printer's default port: every job goes to the file
// "C:\spool\<printer name>.prn" of the machine (see PortFile); characters
// that a file name cannot hold become '_' in it.
inline constexpr char16_t kQrPort[] = u"QRPORT:";

// Installs the QR-586 driver (AddPrinterDriverW level 2, once per machine)
// and a printer of that driver on the port (AddPrinterW level 2). Returns
// false when a Windows call fails (the printer exists already, ...). The
// printer starts without a default DEVMODE and without printer data, as a
// freshly added printer does before its interface library initialises it.
bool InstallQr586Printer(const std::u16string& printerName = u"QR-586", const std::u16string& port = kQrPort);

// A printer whose data the user may not change: SetPrinterDataW,
// SetPrinterDataExW and their delete forms fail with ERROR_ACCESS_DENIED,
// and so does opening the printer's registry key for writing. Returns false
// for an unknown printer.
bool SetPrinterDataReadOnly(const std::u16string& printerName, bool readOnly);

// Sends a printer event to the printer's interface library the way the
// spooler does: loads the driver's configuration file from the driver
// directory, calls its DrvPrinterEvent(printer name, event, flags, lParam)
// and frees the library again. Returns the library's result (TRUE/FALSE), or
// -1 when the printer, the library or the export is missing. Adding a
// printer sends no event by itself; a test that wants the printer set up as
// after installation sends PRINTER_EVENT_INITIALIZE.
int SendPrinterEvent(const std::u16string& printerName, int event, DWORD flags = 0, LPARAM lParam = 0);

// Asks the printer's interface library to convert a DEVMODE, the way the
// spooler does between driver versions and for the driver's default
// DEVMODE: loads the configuration file, calls its
// DrvConvertDevMode(printer name, in, out, size, mode) and frees it. Returns
// its result (TRUE/FALSE, the last error as the library left it), or -1 when
// the printer, the library or the export is missing.
int ConvertDevmode(const std::u16string& printerName, const DEVMODEW* in, DEVMODEW* out, LONG* size,
                   DWORD mode);

// The Windows path of the file the printer's port writes ("" when the port
// names no file, e.g. "FILE:" whose file each job names).
std::u16string PortFile(const std::u16string& printerName);

// The bytes the printer's port received with its last finished job ("" when
// no job finished yet).
std::string PortBytes(const std::u16string& printerName);

// The jobs of the machine since it started, oldest first. The spooler keeps
// each job's bytes in its spool file in the folder
// "C:\WINDOWS\system32\spool\PRINTERS" (named by the job's id, five digits,
// and ".SPL") for as long as the job is listed, as a printer that keeps
// printed documents does; Jobs reads them from there.
struct PrintJob {
    DWORD id = 0;
    std::u16string printer;
    std::u16string document;     // DOC_INFO_1W's pDocName
    std::u16string outputFile;   // the Windows path the job goes to ("" for a port that names no file)
    std::u16string spoolFile;    // the Windows path of the job's spool file
    std::string bytes;           // every byte WritePrinter accepted, as its spool file holds them
    unsigned long long size = 0; // the count of those bytes
    int pages = 0;               // StartPagePrinter calls
    enum class State { Spooling, Printed, Aborted, Failed } state = State::Spooling;
};
std::vector<PrintJob> Jobs(const std::u16string& printerName = u"");

// The same list with the bytes left in the spool files (bytes empty, size
// their count): what a program that prints jobs of any size asks, as it
// reads a job from its file piece by piece.
std::vector<PrintJob> JobsWithoutBytes(const std::u16string& printerName = u"");

// Forgets the finished jobs of the machine, for programs that print without
// end (a fuzz target): their spool files go, and when no job is open the list
// is emptied (the next job's id is 1 again). The port files stay.
void ForgetFinishedJobs();

} // namespace w32test
