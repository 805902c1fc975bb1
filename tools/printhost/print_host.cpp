#include "tools/printhost/print_host.h"

#include <w32/testing.h>
#include <w32/windows.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <memory>
#include <ostream>
#include <string_view>
#include <thread>

#include "render/customnt/tvddigfx/escapes.h"
#include "settings/devmode_fields.h"
#include "settings/driver_services.h"
#include "settings/drv_devmode.h"
#include "settings/option_lists.h"
#include "settings/setting_blocks.h"
#include "settings/store_order.h"
#include "tools/jobreader/jobreader.h"
#include "tools/output/output_file.h"
#include "tools/output/standard_streams.h"
#include "tools/printhost/sheet_rules.h"

namespace printhost {

const char kUsage[] = "usage: qrprint [options] [TEXTFILE]\n"
                      "\n"
                      "Prints a document through the QR-586 driver on the simulated Windows machine,\n"
                      "the way an application does: it installs the driver and the printer when they\n"
                      "are missing, builds the job's DEVMODE from the driver's defaults and the\n"
                      "settings given here, and prints through a printer device context (CreateDC,\n"
                      "StartDoc, StartPage/EndPage for each page, EndDoc).\n"
                      "\n"
                      "Document:\n"
                      "  (none)               the built-in sample document\n"
                      "  --pages N            the sample document with N pages (1 to 9999; default 1)\n"
                      "  TEXTFILE             a text file (UTF-8) in 10-point \"ＭＳ ゴシック\", as\n"
                      "                       many lines and columns a page as the printable area\n"
                      "                       of the paper and orientation holds within half-inch\n"
                      "                       margins: 62 lines a page on A4, 41 on A4 landscape,\n"
                      "                       41 on A5, 53 on B5, 58 on Letter, 91 on A3; tabs\n"
                      "                       every 8 columns; a line ends at LF, CR LF or CR,\n"
                      "                       and one wider than the page goes on on the next\n"
                      "                       lines (a double-width character takes two columns);\n"
                      "                       bytes that are not UTF-8 print as U+FFFD, and their\n"
                      "                       count is said. At most 9999 pages: a longer file is\n"
                      "                       refused as soon as its reading passes the last page\n"
                      "  -                    the text read from standard input, as TEXTFILE\n"
                      "  --title TEXT         the document name (default: the sample's, the text\n"
                      "                       file's name, or \"standard input\" for -)\n"
                      "\n"
                      "Settings:\n"
                      "  --set NAME=VALUE     sets a field of the driver's DEVMODE (DRV_DEVMODE) by the\n"
                      "                       name of its field table, e.g. --set Copies=3\n"
                      "                       --set Duplex=2 (two-sided) --set lpGraphicsMode=1.\n"
                      "                       A field of the public part may be named without \"dm\"\n"
                      "                       (Copies = dmCopies). Numbers in decimal or 0x hex\n"
                      "                       within the field's type, an array as comma-separated\n"
                      "                       values, text fields as text. The names, types and\n"
                      "                       meanings of the fields are in the table\n"
                      "                       \"DRV_DEVMODE fields\" of README.md. An unknown\n"
                      "                       name, a value that does not fit the field, and the fields\n"
                      "                       that describe the record itself (dmSize, dmDriverExtra,\n"
                      "                       dmSpecVersion, dmDriverVersion, dmDeviceName, the\n"
                      "                       signatures) are refused before anything is printed.\n"
                      "                       szSecurePassword takes the plain password and stores\n"
                      "                       it as the property sheet does (each unit inverted).\n"
                      "                       With lpOverlay=3 the form file that szOverlayFile names\n"
                      "                       must be on the machine (but for a PC fax), and\n"
                      "                       OverlayFileSize is taken from it. With lpOverlay=2 the\n"
                      "                       job's first sheet (of a booklet its first side)\n"
                      "                       becomes the form file that szOverlayFile names, and\n"
                      "                       nothing is printed (a PC fax makes no form).\n"
                      "                       As a property sheet's OK does, qrprint adds what the\n"
                      "                       sheet derives from the choices, unless a setting names\n"
                      "                       the field: the layout of the check boxes, asked\n"
                      "                       either way (Booklet_Check=1 gives Layout_Check=1 and\n"
                      "                       lpLayout_Select=2, Nup_Check=1 gives Layout_Check=1\n"
                      "                       and lpLayout_Select=1, N-up winning; Layout_Check=1\n"
                      "                       with lpLayout_Select=2 ticks Booklet_Check, with 1\n"
                      "                       Nup_Check; lpBorder and lpBooklet follow lpBorder2\n"
                      "                       and lpBooklet2, asked through either), bStoreOrder\n"
                      "                       and wBookletLayout from Layout_Check and\n"
                      "                       lpLayout_Select (2: booklet), bZoomFitted from\n"
                      "                       ZoomCheck and TVOutputPaperSize from lpOutputPaper\n"
                      "                       (the sheet starts its zoom and output paper from\n"
                      "                       them), and\n"
                      "                       the owner (szOwnerName, OwnerNameSum,\n"
                      "                       OwnerNameLength: the machine's user), for whom alone\n"
                      "                       the driver holds a job (secure print, box, timer).\n"
                      "                       A setting the property sheet's constraint rules, or\n"
                      "                       its OK, would change on these settings is named on\n"
                      "                       standard error (a value that is none of its list's\n"
                      "                       values, the layout of the check boxes); the job still\n"
                      "                       prints as asked. An installed option (lpSourceUnit,\n"
                      "                       lpOutputUnit, lpHardDisk, lpFAXUnit) and the page\n"
                      "                       language (lpPDLType: 0 TVPDL, 1 PCL, 2 and 3 PCL XL)\n"
                      "                       are set on the printer and stay with a kept machine's\n"
                      "                       printer; a job asks for no option the printer lacks\n"
                      "                       and is written in the printer's page language.\n"
                      "  --printer NAME       the printer (default \"QR-586\"); made when missing\n"
                      "\n"
                      "Output:\n"
                      "  -o FILE              write the job to FILE as it comes from the printer's\n"
                      "                       port, once, counting its pages and bytes as it goes:\n"
                      "                       a file, a FIFO (its reader started first or later), a\n"
                      "                       device or a pipe. FILE is checked before printing (a\n"
                      "                       folder, the text file being printed and the files of\n"
                      "                       a kept machine are refused; a FIFO or a device is\n"
                      "                       not opened for it); a job that brings nothing leaves\n"
                      "                       FILE as it was. A regular FILE is written beside its\n"
                      "                       name (a hidden temporary file in the same folder) and\n"
                      "                       moved into its place when whole: a job that cannot be\n"
                      "                       written whole (a full disk) leaves an older FILE as it\n"
                      "                       was and no temporary behind; a FIFO, a device or a\n"
                      "                       pipe is written as it comes. The temporary's name\n"
                      "                       stays within the longest name the folder takes. A\n"
                      "                       FILE that is a symbolic link writes the file the link\n"
                      "                       names (a dangling link's target is made; the link\n"
                      "                       stays)\n"
                      "  -o -                 write the job to standard output (as -o /dev/stdout\n"
                      "                       does): everything the host says then goes to\n"
                      "                       standard error: qrprint -o - | qrjob --check -\n"
                      "  The job goes to the printer's port, a file of the simulated machine. The\n"
                      "  machine lives in the folder named by the environment variable QR_MACHINE,\n"
                      "  which keeps its state (printers, registry, port files) between runs; one\n"
                      "  qrprint at a time may use it (another finds it in use and stops). Without\n"
                      "  QR_MACHINE it is a private folder removed at exit (also on Ctrl-C), and the\n"
                      "  job is then written to ./qrprint.prn unless -o names another file.\n"
                      "  The host says where the job file is and how many pages and bytes it holds\n"
                      "  (read it with qrjob): the pages the job ejects, which the printer prints,\n"
                      "  and apart from them \"(and N left open, never ejected)\" for pages the job\n"
                      "  leaves open (as the driver leaves a blank last page it drops). What it says\n"
                      "  on standard output must reach it: a report that cannot be written (a full\n"
                      "  disk) is said on standard error and fails. Its warnings go to standard\n"
                      "  error: each setting that the job did not keep (\"qrprint: warning:\n"
                      "  dmCopies: asked 1000, printed 1\"),\n"
                      "  a job asked to be held that is not and why (no hard disk installed, no\n"
                      "  password set, another owner), a watermark without an entry to draw.\n"
                      "  A PC fax (lpOutput=1) goes to the port with its destinations (the phone\n"
                      "  list of PhoneListId) through the printer's fax unit (lpFAXUnit=2); the\n"
                      "  driver sends nothing for a fax without destinations. Without the fax\n"
                      "  unit the job prints on paper, as the property sheet makes it. The driver\n"
                      "  clears PhoneListId of a fax sent with its destinations (not named). A\n"
                      "  form (lpOverlay=3) of another page language than the job's is refused\n"
                      "  by the driver, which prints nothing: qrprint names it (exit 1). A PC fax\n"
                      "  goes without its form (made at 600 dpi, it would land elsewhere on a\n"
                      "  200- or 400-dpi fax), whatever the form's language, and makes none\n"
                      "  (lpOverlay=2: the form file stays as it was): qrprint warns.\n"
                      "\n"
                      "Exit status: 0 printed, or the form made; 1 the machine could not start\n"
                      "(QR_MACHINE is no usable folder or is in use), printing failed, nothing was\n"
                      "printed, or the machine's state could not be saved; 2 wrong arguments, or a\n"
                      "text file that cannot be read or an output file that cannot be written (before\n"
                      "printing or after it, e.g. a full disk), or a report on standard output that\n"
                      "cannot be written (a full disk, a closed pipe: qrprint | head -n 1).\n";

namespace {

constexpr char kSampleTitle[] = "QR-586 sample document";
constexpr char kPrivateMachineOutput[] = "qrprint.prn";

// What DecodeUtf8 answers for bytes that begin no UTF-8 sequence.
constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

// The character that the UTF-8 sequence at bytes encodes, its length in
// used; kNotUtf8 when they begin none, used then the longest start of a
// sequence the bytes hold. A lead byte gives the count of continuation bytes
// and the range of the first (no overlong forms, surrogates or values past
// U+10FFFF).
char32_t DecodeUtf8(const unsigned char* bytes, std::size_t available, std::size_t& used) {
    const unsigned char lead = bytes[0];
    used = 1;
    if (lead < 0x80) return lead;
    std::size_t follow = 0;
    unsigned char low = 0x80, high = 0xBF;
    char32_t c = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        follow = 1;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        follow = 2;
        c = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        follow = 3;
        c = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    for (; follow && used <= follow && used < available; ++used) {
        const unsigned char next = bytes[used];
        if (next < low || next > high) break;
        c = (c << 6) | (next & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return follow && used > follow ? c : kNotUtf8;
}

// c in UTF-16, after out.
void AppendUtf16(char32_t c, std::u16string& out) {
    if (c >= 0x10000) {
        out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        out += static_cast<char16_t>(c);
    }
}

std::u16string Utf8ToUtf16(const std::string& text, bool& ok) {
    std::u16string out;
    ok = true;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0, used = 0; i < text.size(); i += used) {
        const char32_t c = DecodeUtf8(bytes + i, text.size() - i, used);
        if (c == kNotUtf8) {
            ok = false;
            return out;
        }
        AppendUtf16(c, out);
    }
    return out;
}

std::u16string Wide(const std::string& text) {
    bool ok = true;
    std::u16string wide = Utf8ToUtf16(text, ok);
    if (ok) return wide;
    return std::u16string(text.begin(), text.end()); // not UTF-8: take the bytes as Latin-1
}

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t cp = text[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

const DEVMODE_FIELD* LookUpField(const std::string& name) {
    if (const DEVMODE_FIELD* field = FindDevmodeField(name.c_str())) return field;
    if (name.rfind("dm", 0) != 0) {
        const DEVMODE_FIELD* field = FindDevmodeField(("dm" + name).c_str());
        if (field && field->offset < sizeof(DEVMODEW)) return field;
    }
    return nullptr;
}

// A field whose name differs only in case, for the message.
const DEVMODE_FIELD* Similar(const std::string& name) {
    const std::string lower = Lower(name);
    for (int i = 0; i < g_DevmodeFieldCount; ++i) {
        const std::string candidate = Lower(g_DevmodeFields[i].name);
        if (candidate == lower || (g_DevmodeFields[i].offset < sizeof(DEVMODEW) && candidate == "dm" + lower))
            return &g_DevmodeFields[i];
    }
    return nullptr;
}

struct NumericRange {
    const char* type;
    long long low, high;
};

bool RangeOf(SHORT width, NumericRange& range) {
    switch (width) {
    case kWidthU8:
        range = {"an unsigned 8-bit number", 0, 255};
        return true;
    case kWidthU16:
        range = {"an unsigned 16-bit number", 0, 65535};
        return true;
    case kWidthI16:
        range = {"a signed 16-bit number", -32768, 32767};
        return true;
    case kWidthI32:
        range = {"a signed 32-bit number", INT32_MIN, INT32_MAX};
        return true;
    case kWidthU32:
    case kWidthU32Alt:
        range = {"an unsigned 32-bit number", 0, UINT32_MAX};
        return true;
    default:
        return false;
    }
}

bool ParseNumber(const std::string& text, long long& value) {
    std::string_view s = text;
    bool negative = !s.empty() && (s[0] == '-' || s[0] == '+');
    if (negative) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty() || s[0] == '-' || s[0] == '+') return false;
    unsigned long long magnitude = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || magnitude > (1ull << 40)) return false;
    value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    return true;
}

std::string Quote(const std::string& s) {
    return "\"" + s + "\"";
}

bool ParseCount(const std::string& option, const std::string& text, int low, int high, int& value,
                std::string& error) {
    long long n = 0;
    if (!ParseNumber(text, n) || n < low || n > high) {
        error = option + " wants a number from " + std::to_string(low) + " to " + std::to_string(high) +
                ", not " + Quote(text);
        return false;
    }
    value = static_cast<int>(n);
    return true;
}

// The words for the Windows errors that the host's calls may meet.
std::string ErrorText(DWORD code) {
    static const struct {
        DWORD code;
        const char* words;
    } kWords[] = {
        {ERROR_FILE_NOT_FOUND, "the file was not found"},
        {ERROR_PATH_NOT_FOUND, "the path was not found"},
        {ERROR_ACCESS_DENIED, "access is denied"},
        {ERROR_INVALID_HANDLE, "the handle is not valid"},
        {ERROR_NOT_ENOUGH_MEMORY, "not enough memory"},
        {ERROR_OUTOFMEMORY, "not enough memory"},
        {ERROR_WRITE_FAULT, "the file could not be written"},
        {ERROR_SHARING_VIOLATION, "the file is in use by another program"},
        {ERROR_INVALID_PARAMETER, "a parameter is not valid"},
        {ERROR_DISK_FULL, "the disk is full"},
        {ERROR_INVALID_NAME, "the name is not valid"},
        {ERROR_MOD_NOT_FOUND, "a library was not found"},
        {ERROR_PROC_NOT_FOUND, "a library lacks a function it should export"},
        {ERROR_BAD_EXE_FORMAT, "a library is not a valid program file"},
        {ERROR_DLL_INIT_FAILED, "a library failed to start"},
        {ERROR_UNKNOWN_PRINTER_DRIVER, "the printer driver is unknown"},
        {ERROR_INVALID_PRINTER_NAME, "the printer name is not valid (it may not hold \\ or ,)"},
        {ERROR_INVALID_ENVIRONMENT, "the driver is for another environment"},
        {ERROR_INVALID_PRINTER_STATE, "the printer is in a state that does not allow it"},
        {ERROR_SPL_NO_STARTDOC, "no document was started"},
    };
    if (code == 0) return "the driver gave no reason";
    std::string text = "error " + std::to_string(code);
    for (const auto& row : kWords)
        if (row.code == code) return text + ": " + row.words;
    return text;
}

// The path with the links of its folder (and of the file, when it exists)
// resolved; "" when its folder does not exist.
std::string ResolvedPath(const std::string& path) {
    if (char* whole = ::realpath(path.c_str(), nullptr)) {
        const std::string resolved = whole;
        std::free(whole);
        return resolved;
    }
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (!resolved) return "";
    std::string whole = resolved;
    std::free(resolved);
    if (whole.back() != '/') whole += '/';
    return whole + (slash == std::string::npos ? path : path.substr(slash + 1));
}

// Whether path names the folder or a file within it (links resolved).
bool WithinFolder(const std::string& path, const std::string& folder) {
    const std::string file = ResolvedPath(path);
    std::string root = ResolvedPath(folder);
    if (file.empty() || root.empty()) return false;
    if (root.back() != '/') root += '/';
    return file + '/' == root || file.rfind(root, 0) == 0;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Whether path names the file that the open descriptor fd reads or writes.
bool SameAsOpen(const std::string& path, int fd) {
    struct stat file {
    }, open{};
    return ::stat(path.c_str(), &file) == 0 && ::fstat(fd, &open) == 0 && file.st_dev == open.st_dev &&
           file.st_ino == open.st_ino;
}

constexpr char kStandardOutput[] = "standard output";
constexpr char kStandardInput[] = "standard input";

// The job goes to standard output for "-", and for a name of the file that
// standard output already writes (/dev/stdout): it is written through the
// descriptor the program was given, not opened again, and the host's report
// goes to standard error.
bool OutputIsStandardOutput(const std::string& target) {
    return target == "-" || SameAsOpen(target, STDOUT_FILENO);
}

// Checks before printing that the job can be written to target: not a
// folder, not the text being printed (textFile, "-" standard input), not a
// file of the kept machine (machine, "" for none), a place where a file can
// be made. A pipe, a FIFO or a device is written as it is and not opened
// here: opening a FIFO waits for its reader, and closing it again would
// hand the reader an empty stream.
bool CheckOutput(const std::string& target, const std::string& textFile, const std::string& machine,
                 std::string& error) {
    // Standard output that the host was started without takes no job.
    if (tooloutput::WasClosed(STDOUT_FILENO) && OutputIsStandardOutput(target)) {
        error = std::string("cannot write the job to ") + kStandardOutput + ": " + std::strerror(EBADF);
        return false;
    }
    if (target == "-") return true;
    struct stat info {};
    const bool existed = ::stat(target.c_str(), &info) == 0;
    if (existed && S_ISDIR(info.st_mode)) {
        error = "cannot write the job to " + target + ": it is a folder";
        return false;
    }
    const bool isText = textFile == "-" ? existed && S_ISREG(info.st_mode) && SameAsOpen(target, STDIN_FILENO)
                                        : existed && !textFile.empty() && SameFile(target, textFile);
    if (isText) {
        error = "the job would overwrite " + target + ", the text file being printed" +
                (textFile == "-" ? " (" + std::string(kStandardInput) + ")" : "") +
                "; name another file with -o";
        return false;
    }
    // The file written is the one the name's links lead to, made where a
    // dangling link points.
    const std::string destination = tooloutput::OutputFile::Destination(target);
    if (!machine.empty() && WithinFolder(destination.empty() ? target : destination, machine)) {
        error = "the job would overwrite " + target + ", a file of the machine kept in " + machine +
                "; name a file outside it with -o";
        return false;
    }
    if (existed && !S_ISREG(info.st_mode)) return true;
    // A file that may not be written is not replaced either; the job is
    // written beside it, where a file can be made, and put in its place
    // when whole (a failed print leaves nothing behind).
    int code = 0;
    if (existed) {
        const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) code = errno;
        if (fd >= 0) ::close(fd);
    }
    if (code == 0) code = tooloutput::OutputFile::Check(target);
    if (code != 0) {
        error = "cannot write the job to " + target + ": " + std::strerror(code);
        return false;
    }
    return true;
}

// Streams the job file from to the output to (a file made anew, a FIFO, a
// device; standard output when toStdout) a piece at a time, once, and hands
// the same bytes to the job reader's visitor through a pipe as they go, so
// that the pages are counted without reading the output back (a pipe cannot
// be). written counts the bytes written. Returns the exit status: 0 written,
// 1 the job file could not be read, 2 the output could not be written (a
// full device, a reader that went away, ...).
int StreamJob(const std::string& from, const std::string& to, bool toStdout, jobreader::ItemVisitor& visitor,
              jobreader::StreamSummary& read, unsigned long long& written, std::string& error) {
    const std::string toName = toStdout ? kStandardOutput : to;
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = "cannot read the job file " + from + ": " + std::strerror(errno);
        return 1;
    }
    // A regular file is written beside its name and put in its place when
    // whole: a failure leaves an older file as it was.
    tooloutput::OutputFile file;
    const int opened = toStdout ? 0 : file.Open(to);
    const int out = toStdout ? STDOUT_FILENO : file.Descriptor();
    int fds[2] = {-1, -1};
    if (opened != 0 || ::pipe2(fds, O_CLOEXEC) != 0) {
        error = (opened != 0 ? "cannot write the job to " + toName : "cannot count the pages of the job") +
                ": " + std::strerror(opened != 0 ? opened : errno);
        ::close(in);
        return opened != 0 ? 2 : 1;
    }
    // A reader of the output that goes away is a write that fails, not a
    // signal that ends the host before its machine is cleared away.
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &before);
    bool counted = false;
    std::string countError;
    std::thread counter([&] {
        counted = jobreader::VisitFile("/dev/fd/" + std::to_string(fds[0]), {}, visitor, read, countError);
        char rest[1 << 12]; // what the reader left, so that the writer never waits on it
        for (ssize_t got = 1; got > 0 || (got < 0 && errno == EINTR);)
            got = ::read(fds[0], rest, sizeof rest);
    });
    int code = 0;
    bool readFailed = false, cut = false; // cut: the job file could not be read to its end
    written = 0;
    std::vector<char> piece(1 << 16);
    for (;;) {
        const ssize_t got = ::read(in, piece.data(), piece.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            readFailed = cut = got < 0;
            break;
        }
        const std::size_t size = static_cast<std::size_t>(got);
        if ((code = tooloutput::WriteAll(out, piece.data(), size)) != 0) break;
        written += size;
        if (tooloutput::WriteAll(fds[1], piece.data(), size) != 0) readFailed = true;
    }
    ::close(fds[1]);
    counter.join();
    ::close(fds[0]);
    ::close(in);
    if (!toStdout) {
        if (code == 0 && !cut)
            code = file.Commit();
        else
            file.Abandon(); // the job could not be read or written whole: an older file stays
    }
    ::sigaction(SIGPIPE, &before, nullptr);
    if (code != 0) {
        error = "cannot write the job to " + toName + ": " + std::strerror(code);
        return 2;
    }
    if (readFailed || !counted) {
        error = "cannot read the job file " + from;
        return 1;
    }
    return 0;
}

// The printer, installed with the driver when it is missing.
bool EnsurePrinter(const std::u16string& name, std::ostream& out, std::string& error) {
    HANDLE printer = nullptr;
    if (OpenPrinterW(name.c_str(), &printer, nullptr)) {
        ClosePrinter(printer);
        return true;
    }
    if (!w32test::InstallQr586Printer(name)) {
        error = "cannot install the printer " + Quote(Narrow(name)) + " (" + ErrorText(GetLastError()) + ")";
        return false;
    }
    // A real installation lets the printer's interface library set it up.
    int initialised = w32test::SendPrinterEvent(name, PRINTER_EVENT_INITIALIZE);
    out << "installed the QR-586 driver and the printer " << Quote(Narrow(name))
        << (initialised == TRUE ? "" : " (its interface library did not initialise it)") << "\n";
    return true;
}

// The text file being printed, open from the start so that one that cannot
// be read is refused before the machine starts; read twice, to count its
// pages and to print them (a file that cannot seek from a copy of what the
// count read).
struct TextSource {
    std::FILE* file = nullptr;
    std::FILE* copy = nullptr;
    TextSource() = default;
    TextSource(const TextSource&) = delete;
    TextSource& operator=(const TextSource&) = delete;
    ~TextSource() {
        if (file) std::fclose(file);
        if (copy) std::fclose(copy);
    }
};

// The pages of the text, laid out with cells, the source rewound for
// printing. False with the message when the text cannot be read or needs
// more than kMaxPages: the reading stops at the first line past the last
// page.
bool CountTextPages(TextSource& text, TextCells& cells, const std::string& path, int& pages,
                    unsigned long long& replaced, std::string& error) {
    const long long linesPerPage = cells.Lines();
    const long long maxLines = kMaxPages * linesPerPage;
    TextReader reader(text.file, cells, text.copy);
    long long count = 0;
    long long sourceLine = 0, firstPrinted = 0; // the source line and its first printed line
    std::u16string line;
    while (reader.Next(line)) {
        if (reader.SourceLine() != sourceLine) {
            sourceLine = reader.SourceLine();
            firstPrinted = count + 1;
        }
        if (++count > maxLines) {
            // A line that began on an earlier page reaches the page by wrapping.
            const long long began = (firstPrinted - 1) / linesPerPage + 1;
            error = path + " needs more than " + std::to_string(kMaxPages) + " pages at " +
                    std::to_string(linesPerPage) + " lines a page (lines wrapped at " +
                    std::to_string(cells.Columns()) + " columns): its line " + std::to_string(sourceLine) +
                    (firstPrinted == count
                         ? " would begin page "
                         : " begins on page " + std::to_string(began) + " and, wrapped, would reach page ") +
                    std::to_string(kMaxPages + 1) + "; qrprint prints at most " + std::to_string(kMaxPages) +
                    " pages: split the file";
            return false;
        }
    }
    std::FILE* again = text.copy ? text.copy : text.file;
    if (reader.Failed() || (text.file && !text.copy && std::ferror(text.file)) || std::fflush(again) != 0 ||
        ::fseeko(again, 0, SEEK_SET) != 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    pages = static_cast<int>(std::max(1LL, (count + linesPerPage - 1) / linesPerPage));
    replaced = reader.ReplacedBytes();
    return true;
}

// The font of a text page on dc: 10-point "ＭＳ ゴシック"; height its em in
// device pixels.
HFONT TextFont(HDC dc, int& height) {
    height = GetDeviceCaps(dc, LOGPIXELSY) * 10 / 72;
    return CreateFontW(-height, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0,
                       FIXED_PITCH | FF_MODERN, u"ＭＳ ゴシック");
}

// The lines of a text page on dc: line i (from 0) takes the band from
// TextLineTop(i) to TextLineTop(i + 1), the first half an inch below the top
// of the printable area; as many lines as end half an inch above its bottom
// (at least one).
int TextLineTop(int dpiY, int height, int i) {
    return dpiY / 2 + i * height * 6 / 5;
}

int TextLinesOnPage(HDC dc) {
    const int dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    const int height = dpiY * 10 / 72;
    const int bottom = GetDeviceCaps(dc, VERTRES) - dpiY / 2;
    int lines = 1;
    while (TextLineTop(dpiY, height, lines + 1) <= bottom)
        ++lines;
    return lines;
}

// lpOverlay: making the form szOverlayFile names from the job's first sheet,
// or printing with the form of szOverlayFile. lpOutput: a PC fax.
constexpr BYTE kCreateForm = 2;
constexpr BYTE kPrintWithForm = 3;
constexpr BYTE kFaxOutput = 1;

// A text field's characters up to its terminator (count characters at most).
std::u16string TextOfField(const void* at, std::size_t count) {
    std::u16string text(static_cast<const char16_t*>(at), count);
    return text.substr(0, text.find(u'\0'));
}

bool Asked(const std::vector<Setting>& settings, const DEVMODE_FIELD* field) {
    for (const Setting& setting : settings)
        if (LookUpField(setting.name) == field) return true;
    return false;
}

// A job printed with an overlay form embeds the form file, whose byte count
// the driver announces from the OverlayFileSize of the DEVMODE the document
// starts with. Takes that size from the file, unless a setting gave it. False
// with a message when the file cannot be opened on the machine or a size
// given is not the file's.
bool PrepareOverlayForm(const std::vector<Setting>& settings, DRV_DEVMODE& devmode, std::string& error) {
    const std::u16string path = TextOfField(devmode.szOverlayFile, std::size(devmode.szOverlayFile));
    if (devmode.lpOverlay != kPrintWithForm || path.empty() || path == u"QX_DEFAULT") return true;
    // A PC fax goes without its form: the driver neither reads nor embeds it.
    if (devmode.lpOutput == kFaxOutput) return true;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = "lpOverlay=3 prints with the overlay form file of szOverlayFile, and " + Narrow(path) +
                " cannot be opened on the machine (" + ErrorText(GetLastError()) + ")";
        return false;
    }
    const DWORD size = GetFileSize(file, nullptr);
    CloseHandle(file);
    if (!Asked(settings, FindDevmodeField("OverlayFileSize"))) {
        devmode.OverlayFileSize = static_cast<LONG>(size);
    } else if (static_cast<DWORD>(devmode.OverlayFileSize) != size) {
        error = "OverlayFileSize=" + std::to_string(devmode.OverlayFileSize) +
                " is not the size of the overlay form file " + Narrow(path) + " (" + std::to_string(size) +
                " bytes); leave it out and qrprint takes the size from the file";
        return false;
    }
    return true;
}

// The owner that a property sheet stores with the settings it hands back:
// the Windows user, the first 32 characters of the name, the sum of the
// UTF-16 units of the whole name and its length (its low 8 bits). The
// driver holds a job (secure print, box, timer) only for that owner.
void SetSheetOwner(DRV_DEVMODE& devmode) {
    constexpr std::size_t kOwnerChars = 32, kUserNameChars = 256;
    char16_t user[kUserNameChars] = {};
    DWORD size = kUserNameChars;
    DWORD length = 0, sum = 0;
    if (GetUserNameW(user, &size) && size > 0) length = size - 1;
    for (DWORD i = 0; i < length; ++i)
        sum += user[i];
    std::memset(devmode.szOwnerName, 0, sizeof devmode.szOwnerName);
    std::memcpy(devmode.szOwnerName, user, std::min<std::size_t>(length, kOwnerChars) * sizeof(char16_t));
    devmode.OwnerNameSum = static_cast<LONG>(sum);
    devmode.OwnerNameLength = static_cast<BYTE>(length & 0xFF);
}

// The layout asked either way, as the Setup page keeps both ways agreeing:
// its check boxes (Nup_Check, Booklet_Check, under the layout switch
// Layout_Check2) give Layout_Check and lpLayout_Select (1 N-up, 2 booklet;
// both 0 without either box, N-up winning over booklet); asked by
// Layout_Check and lpLayout_Select alone, the box of that layout is ticked.
// lpBorder and lpBooklet follow lpBorder2 and lpBooklet2 the same way, each
// asked through either field. Nothing is derived for a field a setting
// names, or where no setting names any of them.
void AddLayoutFields(const std::vector<Setting>& settings, DRV_DEVMODE& devmode) {
    const auto asked = [&](const char* name) { return Asked(settings, FindDevmodeField(name)); };
    const bool boxes = asked("Layout_Check2") || asked("Nup_Check") || asked("Booklet_Check");
    if (boxes) {
        const bool on = devmode.Layout_Check2 == 1;
        const BYTE check = on && (devmode.Nup_Check == 1 || devmode.Booklet_Check == 1) ? 1 : 0;
        if (!asked("Layout_Check")) devmode.Layout_Check = check;
        if (!asked("lpLayout_Select"))
            devmode.lpLayout_Select = check == 0 ? 0 : devmode.Nup_Check == 1 ? 1 : 2;
    } else if (asked("Layout_Check") || asked("lpLayout_Select")) {
        if (devmode.Layout_Check == 1 && devmode.lpLayout_Select == 1) devmode.Nup_Check = 1;
        if (devmode.Layout_Check == 1 && devmode.lpLayout_Select == 2) devmode.Booklet_Check = 1;
        if (devmode.Layout_Check == 1) devmode.Layout_Check2 = 1;
    }
    if (asked("lpBorder") && !asked("lpBorder2")) devmode.lpBorder2 = static_cast<BYTE>(devmode.lpBorder);
    if (asked("lpBorder2") && !asked("lpBorder")) devmode.lpBorder = devmode.lpBorder2;
    if (asked("lpBooklet") && !asked("lpBooklet2")) devmode.lpBooklet2 = devmode.lpBooklet;
    if (asked("lpBooklet2") && !asked("lpBooklet")) devmode.lpBooklet = devmode.lpBooklet2;
}

// What a property sheet's OK adds to a person's choices, added to the
// settings the same way, so that the job is the one the sheet would make of
// them: the layout of its check boxes, the page-store order the layout
// settings give (booklet order for a booklet layout), the zoom switch and
// output paper as chosen (bZoomFitted and TVOutputPaperSize, from which the
// next sheet starts its zoom switch and output paper) and the owner, the
// machine's user. A field that a setting names keeps the setting's value.
void AddSheetDerivedFields(const std::vector<Setting>& settings, DRV_DEVMODE& devmode) {
    AddLayoutFields(settings, devmode);
    if (Asked(settings, FindDevmodeField("ZoomCheck")) && !Asked(settings, FindDevmodeField("bZoomFitted")))
        devmode.bZoomFitted = devmode.ZoomCheck;
    if (Asked(settings, FindDevmodeField("lpOutputPaper")) &&
        !Asked(settings, FindDevmodeField("TVOutputPaperSize")))
        devmode.TVOutputPaperSize = devmode.lpOutputPaper;
    if (!Asked(settings, FindDevmodeField("bStoreOrder")) &&
        !Asked(settings, FindDevmodeField("wBookletLayout")))
        SetStoreOrder(&devmode, devmode.Layout_Check != 0, devmode.lpLayout_Select);
    if (!Asked(settings, FindDevmodeField("szOwnerName")) &&
        !Asked(settings, FindDevmodeField("OwnerNameSum")) &&
        !Asked(settings, FindDevmodeField("OwnerNameLength")))
        SetSheetOwner(devmode);
}

// Whether the machine showed a message box of the caption whose text begins
// with text since it had shown boxesBefore.
bool BoxShown(std::size_t boxesBefore, const std::u16string& caption, const std::u16string& text) {
    const auto& boxes = w32test::MessageBoxes();
    for (std::size_t i = boxesBefore; i < boxes.size(); ++i)
        if (boxes[i].caption == caption && boxes[i].text.rfind(text, 0) == 0) return true;
    return false;
}

// Whether the driver refused the job's overlay form since the machine had
// shown boxesBefore message boxes: its notice that the form is of another
// page language than the job's (caption 29510, text 29522) was shown.
bool FormRefused(std::size_t boxesBefore) {
    return BoxShown(boxesBefore, u"#29510", u"#29522");
}

// Whether the driver refused to make the job's overlay form: its notice
// that PCL makes no form in vector mode (caption 29511, text 29546) was
// shown.
bool FormCreationRefused(std::size_t boxesBefore) {
    return BoxShown(boxesBefore, u"#29511", u"#29546");
}

// The page language lpPDLType names.
const char* PageLanguageName(BYTE language) {
    return language == 0 ? "TVPDL" : language == 1 ? "PCL" : language <= 3 ? "PCL XL" : "unknown";
}

// Why a job with a refused overlay form printed nothing.
std::string FormRefusal(const DRV_DEVMODE& job) {
    const std::u16string form = TextOfField(job.szOverlayFile, std::size(job.szOverlayFile));
    return "the driver refused the overlay form " + Narrow(form) +
           " (lpOverlay=3, szOverlayFile): it is not a form of the job's page language, " +
           PageLanguageName(job.lpPDLType) + " (lpPDLType=" + std::to_string(job.lpPDLType) +
           "), and the driver discards the output of a job with such a form; make the form in the job's "
           "page language";
}

// Why a job that makes an overlay form printed nothing and made none: the
// driver makes no form in PCL's vector mode.
std::string FormCreationRefusal(const DRV_DEVMODE& job) {
    const std::u16string form = TextOfField(job.szOverlayFile, std::size(job.szOverlayFile));
    return "no overlay form was made: the driver refuses to make the overlay form " + Narrow(form) +
           " (lpOverlay=2) in the page language PCL (lpPDLType=1) in vector mode (lpGraphicsMode=2), and "
           "discards the job's output; make it in raster mode (--set lpGraphicsMode=1) or in another page "
           "language";
}

// A job that makes an overlay form sends the spooler nothing: its first
// sheet goes to the form file that szOverlayFile names. Says where the form
// is and how large; 0 when it is there, 1 (with the reason) when the driver
// made none or left it empty.
int ReportFormMade(const DRV_DEVMODE& printedWith, bool persistent, const std::string& untouched,
                   std::ostream& out, std::ostream& err) {
    const std::u16string path = TextOfField(printedWith.szOverlayFile, std::size(printedWith.szOverlayFile));
    HANDLE file = path.empty() ? INVALID_HANDLE_VALUE
                               : CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        err << "qrprint: nothing was printed and no overlay form was made: lpOverlay=2 makes the form that "
               "szOverlayFile names, and "
            << (path.empty() ? "szOverlayFile names none"
                             : Narrow(path) + " is not on the machine (" + ErrorText(GetLastError()) + ")")
            << untouched << "\n";
        return 1;
    }
    const DWORD size = GetFileSize(file, nullptr);
    CloseHandle(file);
    if (size == 0) {
        // A form without a byte prints nothing: it is no form made.
        err << "qrprint: nothing was printed and no overlay form was made: the driver left " << Narrow(path)
            << " empty" << untouched << "\n";
        return 1;
    }
    out << "made the overlay form " << Narrow(path) << " (" << size << (size == 1 ? " byte" : " bytes")
        << ") from the job's first sheet; nothing was printed\n";
    if (persistent)
        out << "(on the host: " << w32test::HostPath(path) << ")\n";
    else
        err << "qrprint: warning: the machine is private and removed at exit, and the form with it: set "
               "QR_MACHINE to a folder to keep the machine and its form\n";
    if (!untouched.empty()) out << "(" << untouched.substr(2) << ")\n";
    return 0;
}

// The value of a field of a record as --set takes it: numbers in decimal,
// an array's separated by commas, a text in quotes.
std::string FieldValue(const DRV_DEVMODE& record, const DEVMODE_FIELD& field) {
    const BYTE* at = reinterpret_cast<const BYTE*>(&record) + field.offset;
    if (field.width == kWidthText) {
        return Quote(Narrow(TextOfField(at, field.count)));
    }
    NumericRange range;
    if (!RangeOf(field.width, range)) return "";
    const std::size_t elementSize = field.size / field.count;
    std::string values;
    for (std::size_t i = 0; i < field.count; ++i) {
        std::uint32_t bits = 0;
        for (std::size_t b = 0; b < elementSize; ++b)
            bits |= std::uint32_t(at[i * elementSize + b]) << (8 * b);
        long long value = bits;
        if (range.low < 0) { // signed: the element's top bit is its sign
            const int unused = 32 - 8 * static_cast<int>(elementSize);
            value = static_cast<std::int32_t>(bits << unused) >> unused;
        }
        values += (i ? "," : "") + std::to_string(value);
    }
    return values;
}

// One line for each field that a setting asked for and the job did not keep
// (the driver replaces the values it does not accept): its name, what was
// asked and what the job was printed with. Of a fax sent with its
// destinations PhoneListId is left out: the driver clears it once it has
// handed the phone list over.
void ReportReplacedFields(const std::vector<Setting>& settings, const DRV_DEVMODE& asked,
                          const DRV_DEVMODE& printedWith, bool faxSent, std::ostream& err) {
    std::vector<const DEVMODE_FIELD*> seen;
    if (faxSent) seen.push_back(FindDevmodeField("PhoneListId"));
    for (const Setting& setting : settings) {
        const DEVMODE_FIELD* field = LookUpField(setting.name);
        if (!field || std::find(seen.begin(), seen.end(), field) != seen.end()) continue;
        seen.push_back(field);
        const BYTE* a = reinterpret_cast<const BYTE*>(&asked) + field->offset;
        const BYTE* p = reinterpret_cast<const BYTE*>(&printedWith) + field->offset;
        if (std::memcmp(a, p, field->size) != 0)
            err << "qrprint: warning: " << field->name << ": asked " << FieldValue(asked, *field)
                << ", printed " << FieldValue(printedWith, *field) << "\n";
    }
}

// Reads a job for its summary alone: every item is passed over as it comes
// and no block's bytes are read, so that a job of any size is counted in the
// memory of one line. Keeps the hold the first job's header asks for, and
// counts the pages ejected ("prn"): a page the job leaves open is never
// printed.
class JobCounter : public jobreader::ItemVisitor {
  public:
    bool OnItem(const jobreader::Place& place, const jobreader::Item& item) override {
        static constexpr std::string_view kHold = "@PJL SET HOLD = ";
        if (place.job == 1 && place.section == jobreader::Section::Header &&
            item.kind == jobreader::ItemKind::Pjl && item.text.rfind(kHold, 0) == 0)
            hold_ = item.text.substr(kHold.size());
        if (place.section == jobreader::Section::Page && item.kind == jobreader::ItemKind::Command &&
            item.name == "prn")
            ++ejected_;
        static constexpr std::string_view kFormLeftOut = "rem overlay form left out: ";
        static constexpr std::string_view kFormNotMade = "rem overlay form not made: ";
        if (item.kind == jobreader::ItemKind::Command && item.name == "rem") {
            formLeftOut_ = formLeftOut_ || item.text.rfind(kFormLeftOut, 0) == 0;
            formNotMade_ = formNotMade_ || item.text.rfind(kFormNotMade, 0) == 0;
        }
        return true;
    }
    void OnProblem(const jobreader::Problem&, bool) override {}
    bool WantsBlockDigests() const override { return false; }
    const std::string& Hold() const { return hold_; } // "" when the header names none
    int Ejected() const { return ejected_; }
    // Whether the driver left the job's overlay form out (a PC fax).
    bool FormLeftOut() const { return formLeftOut_; }
    // Whether the driver made no overlay form the job asked it to (a PC fax).
    bool FormNotMade() const { return formNotMade_; }

  private:
    std::string hold_;
    int ejected_ = 0;
    bool formLeftOut_ = false;
    bool formNotMade_ = false;
};

// Whether the entry index of the printer's watermark list has a text to
// draw: one of the entries the list stores (the stock list: 15 after the
// empty entry 0). True when the list cannot be read (nothing to say).
bool NamesAWatermark(const std::u16string& printer, int index) {
    WATERMARK_BLOCK* block = AllocWatermarkBlock();
    if (!block) return true;
    BLOCK_DEF_PART part{};
    LoadWatermarkDefs(&part);
    bool names = true;
    if (LoadWatermarkBlock(block, &part, printer.c_str()) == 1 && block->list)
        names = index < block->WMarkListNum && index < kWatermarkCapacity && block->list[index].text[0] != 0;
    FreeWatermarkDefs(&part);
    FreeWatermarkBlock(&block);
    return names;
}

// lpOutputMethod: secure print, box store, box store and print.
constexpr BYTE kSecurePrint = 2, kBoxStore = 3, kBoxStoreAndPrint = 4;

// Says what a job does not do of what the settings asked, where no field
// shows it: a job asked to be held (secure print, a box) that the printer
// prints at once, and why: the printer has no hard disk to hold it on (the
// driver then drops Password_Check), no password is set (the driver holds a
// job only with Password_Check=1), or the owner the settings name is not the
// machine's user, for whom alone the driver holds a job; a watermark
// switched on without an entry to draw.
void ReportUnkeptRequests(const std::u16string& printer, const std::vector<Setting>& settings,
                          const DRV_DEVMODE& askedWith, const DRV_DEVMODE& printedWith,
                          const std::string& hold, std::ostream& err) {
    constexpr BYTE kNoHardDisk = 1;
    const auto asked = [&](const char* name) { return Asked(settings, FindDevmodeField(name)); };
    const bool passwordAsked = asked("Password_Check") && askedWith.Password_Check == 1;
    const bool holdAsked =
        passwordAsked || (asked("lpOutputMethod") && (askedWith.lpOutputMethod == kSecurePrint ||
                                                      askedWith.lpOutputMethod == kBoxStore ||
                                                      askedWith.lpOutputMethod == kBoxStoreAndPrint));
    if (holdAsked && hold != "ON") {
        std::vector<std::string> why;
        if (ReadInstalledOption(OPTLIST_HARD_DISK, printedWith.lpHardDisk) == kNoHardDisk)
            why.push_back("the printer has no hard disk installed (lpHardDisk=1) to hold it on; --set "
                          "lpHardDisk=2 installs one");
        if (askedWith.Password_Check != 1)
            why.push_back("no password is set (Password_Check=0): the driver holds a job only with "
                          "Password_Check=1 and its password (szSecurePassword)");
        if (asked("szOwnerName") || asked("OwnerNameSum") || asked("OwnerNameLength"))
            why.push_back(
                "the driver holds a job only for its owner, and szOwnerName, OwnerNameSum and "
                "OwnerNameLength do not name the machine's user (leave them out and qrprint names it)");
        err << "qrprint: warning: the job is not held ("
            << (hold.empty() ? "no HOLD in its header" : "HOLD = " + hold) << ") although "
            << (passwordAsked ? "Password_Check=1"
                              : "lpOutputMethod=" + std::to_string(askedWith.lpOutputMethod))
            << " asks for it";
        for (std::size_t k = 0; k < why.size(); ++k)
            err << (k == 0 ? ": " : "; ") << why[k];
        err << "\n";
    }
    if (!asked("Watermark_Use") || printedWith.Watermark_Use == 0) return;
    const int index = printedWith.bWatermarkIndex;
    if (index != 0 && NamesAWatermark(printer, index)) return;
    err << "qrprint: warning: Watermark_Use=" << int(printedWith.Watermark_Use) << " draws no watermark: "
        << (index == 0 ? std::string("bWatermarkIndex is 0, the entry \"no watermark\"")
                       : "bWatermarkIndex " + std::to_string(index) +
                             " names no watermark of the printer's watermark list")
        << "; choose an entry of the printer's watermark list with --set bWatermarkIndex=N\n";
}

// The job's DEVMODE as the rendering library prints it: with the printer's
// installed options and after its validation, which derives settings from
// others (Duplex_Check and lpDuplex from dmDuplex, ...). defaults, when
// given, receives the record the settings start from.
void ValidateAsPrinted(const std::u16string& printer, DRV_DEVMODE& record, DRV_DEVMODE* defaults = nullptr) {
    HANDLE handle = nullptr;
    OpenPrinterW(printer.c_str(), &handle, nullptr);
    OPTION_LIB lib = OpenOptionLibrary();
    auto stored = std::make_unique<DRV_DEVMODE>();
    DWORD type = 0, needed = 0;
    if (handle && GetPrinterDataW(handle, STORED_DEVMODE_VALUE, &type, reinterpret_cast<LPBYTE>(stored.get()),
                                  sizeof *stored, &needed) == ERROR_SUCCESS)
        CopyDeviceConfig(stored.get(), &record);
    if (lib) ValidateDevmodeSettingsRender(lib, &record, handle);
    if (lib && defaults) InitDefaultDevmodeRender(lib, defaults, printer.c_str(), handle);
    if (lib) CloseOptionLibrary(lib);
    if (handle) ClosePrinter(handle);
}

// The settings asked from which the validation derives field's value in
// validated: those without which (their field as the defaults have it) it
// would derive another value.
std::vector<const DEVMODE_FIELD*> DerivedFrom(const std::u16string& printer,
                                              const std::vector<Setting>& settings, const DRV_DEVMODE& asked,
                                              const DRV_DEVMODE& validated, const DRV_DEVMODE& defaults,
                                              const DEVMODE_FIELD& field) {
    std::vector<const DEVMODE_FIELD*> sources;
    auto without = std::make_unique<DRV_DEVMODE>();
    for (const Setting& setting : settings) {
        const DEVMODE_FIELD* source = LookUpField(setting.name);
        if (!source || source == &field || std::find(sources.begin(), sources.end(), source) != sources.end())
            continue;
        *without = asked;
        std::memcpy(reinterpret_cast<BYTE*>(without.get()) + source->offset,
                    reinterpret_cast<const BYTE*>(&defaults) + source->offset, source->size);
        ValidateAsPrinted(printer, *without);
        if (FieldValue(*without, field) != FieldValue(validated, field)) sources.push_back(source);
    }
    return sources;
}

// One line for each setting that the property sheet's constraint rules
// would change, were the sheet opened on the job's DEVMODE as the driver
// prints it (validated: every way of asking for a setting meets the same
// rules): the field and the value the job has, what it goes with (the
// settings asked that the rules look at, or the printer's installed
// options) and what the sheet would make of it. A field that the driver
// derives from other settings is named with the settings asked that make
// it. The job is printed as asked all the same, as an application's
// DEVMODE is.
void ReportSheetRules(const std::u16string& printer, const std::vector<Setting>& settings,
                      const DRV_DEVMODE& devmode, std::ostream& err) {
    auto validated = std::make_unique<DRV_DEVMODE>(devmode);
    auto defaults = std::make_unique<DRV_DEVMODE>();
    ValidateAsPrinted(printer, *validated, defaults.get());
    const SheetRules rules = CheckSheetRules(printer, *validated);
    for (const RuleChange& change : rules.changes) {
        const std::string value = change.field ? FieldValue(*validated, *change.field) : "";
        if (change.field && value == std::to_string(change.value)) continue;
        std::vector<const DEVMODE_FIELD*> seen{change.field};
        // A field not asked for itself is named by the settings asked that make it.
        std::string named = change.field ? std::string(change.field->name) + "=" + value : "";
        if (change.field && !Asked(settings, change.field)) {
            std::string sources;
            for (const DEVMODE_FIELD* source :
                 DerivedFrom(printer, settings, devmode, *validated, *defaults, *change.field)) {
                seen.push_back(source);
                sources += (sources.empty() ? "" : ", ") + std::string(source->name) + "=" +
                           FieldValue(devmode, *source);
            }
            if (!sources.empty()) named = sources + " (the driver makes it " + named + ")";
        }
        std::string with;
        for (const Setting& setting : settings) {
            const DEVMODE_FIELD* field = LookUpField(setting.name);
            if (!field || std::find(seen.begin(), seen.end(), field) != seen.end() ||
                std::find(rules.ruleFields.begin(), rules.ruleFields.end(), field) == rules.ruleFields.end())
                continue;
            seen.push_back(field);
            with += (with.empty() ? "" : ", ") + std::string(field->name) + "=" + FieldValue(devmode, *field);
        }
        if (change.installedOptions && change.decidingOption)
            with = "with the printer's installed options (" + std::string(change.decidingOption->name) + "=" +
                   std::to_string(change.decidingValue) + ")";
        else if (change.installedOptions)
            with = "with the printer's installed options";
        else if (with.empty())
            with = "with the other settings";
        else
            with = "together with what was asked (" + with + ")";
        if (change.onlyAsked && !Asked(settings, change.field)) continue;
        if (change.unlisted) {
            err << "qrprint: warning: " << change.field->name << "=" << FieldValue(devmode, *change.field)
                << " is none of the values the property sheet offers for " << change.field->name
                << ": the sheet makes it " << change.field->name << "=" << change.value << "\n";
            continue;
        }
        err << "qrprint: warning: the property sheet would not allow ";
        if (change.field)
            err << named << " " << with << ": its rules make it " << change.field->name << "="
                << change.value;
        else
            err << "the job's settings " << with << ": its rules set its \"" << Narrow(change.name)
                << "\" to " << change.value;
        err << "\n";
    }
}

} // namespace

void PrintTextPage(HDC dc, const std::vector<std::u16string>& lines) {
    const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    int height = 0;
    HFONT font = TextFont(dc, height);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    const std::size_t fit = static_cast<std::size_t>(TextLinesOnPage(dc));
    for (std::size_t i = 0; i < lines.size() && i < fit; ++i)
        if (!lines[i].empty())
            TextOutW(dc, dpiX / 2, TextLineTop(dpiY, height, static_cast<int>(i)), lines[i].c_str(),
                     static_cast<int>(lines[i].size()));
    SelectObject(dc, old);
    DeleteObject(font);
}

TextCells::TextCells(HDC dc) : dc_(dc), cells_(0x10000, 0) {
    const int margins = GetDeviceCaps(dc, LOGPIXELSX); // half an inch on either side
    half_ = std::max(1, Advance(u' '));
    columns_ = std::max(1, (GetDeviceCaps(dc, HORZRES) - margins) / half_);
    lines_ = TextLinesOnPage(dc);
}

int TextCells::Advance(char16_t c) {
    int height = 0;
    HFONT font = TextFont(dc_, height);
    HGDIOBJ old = SelectObject(dc_, font);
    SIZE size{};
    GetTextExtentPoint32W(dc_, &c, 1, &size);
    SelectObject(dc_, old);
    DeleteObject(font);
    return size.cx;
}

int TextCells::Cells(char16_t c) {
    unsigned char& cells = cells_[c];
    if (cells == 0) cells = static_cast<unsigned char>(1 + std::min(254, (Advance(c) + half_ - 1) / half_));
    return cells - 1;
}

TextReader::TextReader(std::FILE* file, TextCells& cells, std::FILE* copy)
    : file_(file), cells_(cells), copy_(copy) {}

bool TextReader::Ensure(std::size_t n) {
    while (piece_.size() - at_ < n && !end_) {
        piece_.erase(0, at_);
        at_ = 0;
        char chunk[1 << 16];
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file_);
        if (got == 0) {
            end_ = true;
            failed_ |= std::ferror(file_) != 0;
            break;
        }
        if (copy_ && std::fwrite(chunk, 1, got, copy_) != got) failed_ = end_ = true;
        piece_.append(chunk, got);
    }
    return piece_.size() - at_ >= n;
}

char32_t TextReader::Decode() {
    Ensure(4);
    std::size_t used = 0;
    const char32_t c =
        DecodeUtf8(reinterpret_cast<const unsigned char*>(piece_.data()) + at_, piece_.size() - at_, used);
    at_ += used;
    if (c != kNotUtf8) return c;
    replaced_ += used; // one U+FFFD for the bytes
    return 0xFFFD;
}

// Ends the line being laid out: it goes to line, and rest (the character
// that did not fit, or nothing) begins the next one.
void TextReader::EndLine(std::u16string& line, std::u16string rest, int restCells) {
    sourceLine_ = nextSourceLine_;
    line = std::move(line_);
    line_ = std::move(rest);
    used_ = restCells;
    open_ = !line_.empty();
}

bool TextReader::Next(std::u16string& line) {
    for (;;) {
        if (!Ensure(1)) {
            if (!open_) return false;
            EndLine(line, {}, 0);
            return true;
        }
        const char byte = piece_[at_];
        if (byte == '\n' || byte == '\r') {
            ++at_;
            if (byte == '\r' && Ensure(1) && piece_[at_] == '\n') ++at_;
            EndLine(line, {}, 0);
            ++nextSourceLine_;
            return true;
        }
        open_ = true;
        const char32_t c = Decode();
        std::u16string text;
        int width = 0;
        if (c == U'\t') {
            if (used_ < cells_.Columns()) {
                width = std::min(8 - used_ % 8, cells_.Columns() - used_);
            } else {
                width = 8;
            }
            text.assign(static_cast<std::size_t>(width), u' ');
        } else {
            AppendUtf16(c, text);
            for (char16_t unit : text)
                width += cells_.Cells(unit);
        }
        if (used_ > 0 && used_ + width > cells_.Columns()) {
            // The line is full: the character begins the next one.
            EndLine(line, std::move(text), width);
            return true;
        }
        line_ += text;
        used_ += width;
    }
}

void PrintSamplePage(HDC dc, int page, int pages) {
    const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    const int left = dpiX / 2, top = dpiY / 2;
    const int height = dpiY * 14 / 72;
    HFONT font = CreateFontW(-height, 0, 0, 0, FW_BOLD, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0,
                             VARIABLE_PITCH | FF_ROMAN, u"ＭＳ Ｐ明朝");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    WCHAR heading[96];
    wsprintfW(heading, u"QR-586 sample document, page %d of %d", page, pages);
    TextOutW(dc, left, top, heading, lstrlenW(heading));
    SelectObject(dc, oldFont);
    DeleteObject(font);

    const int panelTop = top + height * 2;
    HBRUSH grey = CreateSolidBrush(RGB(0xC0, 0xC0, 0xC0));
    HPEN pen = CreatePen(PS_SOLID, dpiX / 100, RGB(0, 0, 0));
    HGDIOBJ oldBrush = SelectObject(dc, grey);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Rectangle(dc, left, panelTop, left + dpiX * 3, panelTop + dpiY * 2);
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 0));
    SelectObject(dc, hatch);
    Ellipse(dc, left + dpiX / 4, panelTop + dpiY / 4, left + dpiX * 2, panelTop + dpiY * 7 / 4);
    POINT zigzag[6];
    for (int i = 0; i < 6; ++i)
        zigzag[i] = POINT{left + dpiX * 2 + i * dpiX / 6, panelTop + (i % 2 ? dpiY / 2 : dpiY * 3 / 2)};
    Polyline(dc, zigzag, 6);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(hatch);
    DeleteObject(grey);
    DeleteObject(pen);

    // An 8 x 8 checkerboard of 1-bit pixels, stretched to half an inch.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[2];
    } info{};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = 8;
    info.header.biHeight = 8;
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    info.colors[1] = RGBQUAD{0xFF, 0xFF, 0xFF, 0};
    DWORD rows[8];
    for (int y = 0; y < 8; ++y)
        rows[y] = y % 2 ? 0x55 : 0xAA;
    StretchDIBits(dc, left, panelTop + dpiY * 9 / 4, dpiX / 2, dpiY / 2, 0, 0, 8, 8, rows,
                  reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
}

bool ApplySetting(DRV_DEVMODE& record, const std::string& name, const std::string& value,
                  std::string& error) {
    const DEVMODE_FIELD* field = LookUpField(name);
    if (!field) {
        error = "unknown DRV_DEVMODE field " + Quote(name);
        if (const DEVMODE_FIELD* similar = Similar(name))
            error += " (did you mean " + Quote(similar->name) + "?)";
        else
            error += " (the table \"DRV_DEVMODE fields\" of README.md lists the names)";
        return false;
    }
    const std::string label = "field " + Quote(field->name);
    if (std::string_view(field->name) == "dmDeviceName") {
        error =
            label + " is the printer's name, which the driver fills in; choose the printer with --printer";
        return false;
    }
    if (field->flags & DF_IDENTITY) {
        error = label +
                " describes the record itself (its size, version or a signature) and is kept by the " +
                "driver; it cannot be set";
        return false;
    }
    if (field->flags & DF_RESERVED) {
        error = label + " is reserved and cannot be set";
        return false;
    }
    BYTE* at = reinterpret_cast<BYTE*>(&record) + field->offset;
    if (field->width == kWidthText) {
        bool ok = true;
        std::u16string text = Utf8ToUtf16(value, ok);
        if (!ok) {
            error = label + " takes UTF-8 text; " + Quote(value) + " is not";
            return false;
        }
        if (text.size() + 1 > field->count) {
            error = label + " holds at most " + std::to_string(field->count - 1) + " characters; " +
                    Quote(value) + " has " + std::to_string(text.size());
            return false;
        }
        std::memset(at, 0, field->size);
        if (at == reinterpret_cast<BYTE*>(record.szSecurePassword))
            ScramblePassword(text.c_str(), at); // stored as the property sheet stores it
        else
            std::memcpy(at, text.data(), text.size() * sizeof(char16_t));
        return true;
    }
    NumericRange range;
    if (!RangeOf(field->width, range)) {
        error = label + " holds raw bytes and cannot be set from the command line";
        return false;
    }
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        std::size_t comma = value.find(',', start);
        parts.push_back(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (parts.size() != field->count) {
        error = label + " takes " + std::to_string(field->count) +
                (field->count == 1 ? " value" : " values") +
                (field->count == 1 ? "" : " separated by commas") + ", not " + Quote(value);
        return false;
    }
    const std::size_t elementSize = field->size / field->count;
    std::vector<long long> numbers;
    for (const std::string& part : parts) {
        long long n = 0;
        if (!ParseNumber(part, n)) {
            error = label + " takes " + range.type + ", not " + Quote(part);
            return false;
        }
        if (n < range.low || n > range.high) {
            error = "value " + part + " does not fit " + label + " (" + range.type + ", " +
                    std::to_string(range.low) + " to " + std::to_string(range.high) + ")";
            return false;
        }
        numbers.push_back(n);
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        std::uint32_t bits = static_cast<std::uint32_t>(numbers[i]);
        for (std::size_t b = 0; b < elementSize; ++b)
            at[i * elementSize + b] = static_cast<BYTE>(bits >> (8 * b));
    }
    return true;
}

namespace {

// The printer's installed options and its page language: the rendering
// library takes them from the printer's stored settings for every job, so a
// setting of one is made on the printer, as the administrator makes it on
// the device sheet.
bool IsInstalledOption(const std::string& name) {
    static const char* const kOptions[] = {"lpSourceUnit", "lpOutputUnit", "lpHardDisk", "lpFAXUnit",
                                           "lpPDLType"};
    return std::any_of(std::begin(kOptions), std::end(kOptions), [&](const char* o) { return name == o; });
}

void InstallOptions(HANDLE printer, const std::vector<Setting>& settings) {
    DRV_DEVMODE stored{};
    DWORD type = 0, needed = 0;
    if (!printer || GetPrinterDataW(printer, STORED_DEVMODE_VALUE, &type, reinterpret_cast<LPBYTE>(&stored),
                                    sizeof stored, &needed) != ERROR_SUCCESS)
        return;
    bool changed = false;
    std::string ignored;
    for (const Setting& setting : settings)
        if (IsInstalledOption(setting.name))
            changed |= ApplySetting(stored, setting.name, setting.value, ignored);
    if (changed)
        SetPrinterDataW(printer, STORED_DEVMODE_VALUE, type, reinterpret_cast<LPBYTE>(&stored), needed);
}

} // namespace

bool BuildJobDevmode(const std::u16string& printer, const std::vector<Setting>& settings, DRV_DEVMODE& record,
                     std::string& error) {
    HANDLE handle = nullptr;
    OpenPrinterW(printer.c_str(), &handle, nullptr);
    OPTION_LIB lib = OpenOptionLibrary();
    InitDefaultDevmodeRender(lib, &record, printer.c_str(), handle);
    CloseOptionLibrary(lib);
    InstallOptions(handle, settings);
    if (handle) ClosePrinter(handle);
    for (const Setting& setting : settings)
        if (!ApplySetting(record, setting.name, setting.value, error)) return false;
    AddSheetDerivedFields(settings, record);
    return true;
}

bool ParseArguments(const std::vector<std::string>& args, Options& options, std::string& error) {
    options = Options{};
    bool pagesGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) {
                error = arg + " wants a value";
                return false;
            }
            into = args[++i];
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--set") {
            if (!value(text)) return false;
            std::size_t eq = text.find('=');
            if (eq == std::string::npos || eq == 0) {
                error = "--set wants NAME=VALUE, not " + Quote(text);
                return false;
            }
            options.settings.push_back({text.substr(0, eq), text.substr(eq + 1)});
        } else if (arg == "--pages") {
            if (!value(text) || !ParseCount(arg, text, 1, kMaxPages, options.pages, error)) return false;
            pagesGiven = true;
        } else if (arg == "-o" || arg == "--output") {
            if (!value(options.output)) return false;
            if (options.output.empty()) {
                error = arg + " wants a file name";
                return false;
            }
        } else if (arg == "--printer") {
            if (!value(options.printer)) return false;
            if (options.printer.empty()) {
                error = "--printer wants a name";
                return false;
            }
        } else if (arg == "--title") {
            if (!value(options.title)) return false;
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + Quote(arg);
            return false;
        } else if (options.textFile.empty()) {
            options.textFile = arg;
        } else {
            error = "one text file at a time (" + Quote(options.textFile) + " and " + Quote(arg) + ")";
            return false;
        }
    }
    if (pagesGiven && !options.textFile.empty()) {
        error = "--pages is for the sample document; a text file has as many pages as its lines need";
        return false;
    }
    // Every setting is tried on a scratch record now, so that a wrong one
    // stops the host before the machine is touched.
    DRV_DEVMODE scratch{};
    for (const Setting& setting : options.settings)
        if (!ApplySetting(scratch, setting.name, setting.value, error)) return false;
    return true;
}

int Run(const std::vector<std::string>& args, std::ostream& standardOut, std::ostream& err) {
    Options options;
    std::string error;
    if (!ParseArguments(args, options, error)) {
        err << "qrprint: " << error << "\n(qrprint --help shows the options)\n";
        return 2;
    }
    if (options.help) {
        standardOut << kUsage;
        return 0;
    }
    int pages = options.pages;
    std::string title = options.title;
    TextSource text;
    // The text's name in messages: "-" is standard input.
    const std::string textName = options.textFile == "-" ? kStandardInput : options.textFile;
    if (options.textFile == "-") {
        // Standard input that the host was started without is read as a
        // closed descriptor is, not as an empty text.
        int fd = -1;
        if (tooloutput::WasClosed(STDIN_FILENO))
            errno = EBADF;
        else
            fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
        text.file = fd < 0 ? nullptr : ::fdopen(fd, "rb");
        if (!text.file) {
            err << "qrprint: cannot read " << kStandardInput << ": " << std::strerror(errno) << "\n";
            if (fd >= 0) ::close(fd);
            return 2;
        }
        text.copy = std::tmpfile(); // read once, as it comes: keep what is read
        if (title.empty()) title = kStandardInput;
    } else if (!options.textFile.empty()) {
        jobreader::Offset size = 0;
        text.file = jobreader::OpenForReading(options.textFile, size, error);
        if (!text.file) {
            err << "qrprint: " << error << "\n";
            return 2;
        }
        if (size == ~jobreader::Offset{0}) text.copy = std::tmpfile(); // a pipe: keep what is read
        if (title.empty()) {
            std::size_t slash = options.textFile.find_last_of('/');
            title = slash == std::string::npos ? options.textFile : options.textFile.substr(slash + 1);
        }
    }
    if (title.empty()) title = kSampleTitle;

    const bool persistent = std::getenv("QR_MACHINE") && *std::getenv("QR_MACHINE");
    const std::string target = options.output.empty() && !persistent ? kPrivateMachineOutput : options.output;
    if (!target.empty() &&
        !CheckOutput(target, options.textFile, persistent ? std::getenv("QR_MACHINE") : "", error)) {
        err << "qrprint: " << error << "\n";
        return 2;
    }
    // With the job on standard output, the report goes to standard error.
    const bool toStdout = !target.empty() && OutputIsStandardOutput(target);
    const std::string targetName = toStdout ? kStandardOutput : target;
    std::ostream& out = toStdout ? err : standardOut;
    if (!w32test::TryStartMachine(nullptr, error)) {
        err << "qrprint: " << error << "\n";
        return 1;
    }
    for (const std::string& note : w32test::MachineStartNotes())
        err << "qrprint: warning: " << note << "\n";
    const std::u16string printer = Wide(options.printer);
    if (!EnsurePrinter(printer, out, error)) {
        err << "qrprint: " << error << "\n";
        return 1;
    }

    // The job's DEVMODE: the rendering library's defaults, then the settings.
    DRV_DEVMODE devmode{};
    if (!BuildJobDevmode(printer, options.settings, devmode, error)) { // checked already; cannot fail here
        err << "qrprint: " << error << "\n";
        return 2;
    }
    if (!PrepareOverlayForm(options.settings, devmode, error)) {
        err << "qrprint: " << error << "\n";
        return 2;
    }

    ReportSheetRules(printer, options.settings, devmode, err);

    const std::size_t jobsBefore = w32test::JobsWithoutBytes(printer).size();
    const std::size_t boxesBefore = w32test::MessageBoxes().size();
    HDC dc = CreateDCW(nullptr, printer.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(&devmode));
    if (!dc) {
        err << "qrprint: the printer " << Quote(options.printer) << " gave no device context ("
            << ErrorText(GetLastError()) << "): its rendering library V586QBG3 is missing or did not start\n";
        return 1;
    }
    // A text's lines as wide as the page: counted before anything prints.
    std::unique_ptr<TextCells> cells;
    std::unique_ptr<TextReader> lines;
    if (text.file) {
        cells = std::make_unique<TextCells>(dc);
        unsigned long long replaced = 0;
        if (!CountTextPages(text, *cells, textName, pages, replaced, error)) {
            DeleteDC(dc);
            err << "qrprint: " << error << "\n";
            return 2;
        }
        if (replaced)
            err << "qrprint: warning: " << textName << ": " << replaced
                << (replaced == 1 ? " byte that is" : " bytes that are")
                << " not UTF-8 printed as the replacement character U+FFFD\n";
        lines = std::make_unique<TextReader>(text.copy ? text.copy : text.file, *cells);
    }
    const std::u16string wideTitle = Wide(title);
    DOCINFOW doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = wideTitle.c_str();
    bool ok = StartDocW(dc, &doc) > 0;
    if (!ok) err << "qrprint: StartDoc failed (" << ErrorText(GetLastError()) << ")\n";
    // A fax the driver ends at its first page (it has no destinations).
    bool faxEnded = false;
    for (int page = 1; ok && page <= pages; ++page) {
        ok = StartPage(dc) > 0;
        if (!ok) {
            DRV_DEVMODE asked{};
            faxEnded = page == 1 &&
                       ExtEscape(dc, static_cast<int>(ESC_GET_DEVMODE), 0, nullptr,
                                 static_cast<int>(sizeof asked), reinterpret_cast<LPSTR>(&asked)) > 0 &&
                       asked.lpOutput == kFaxOutput;
            if (!faxEnded)
                err << "qrprint: StartPage of page " << page << " failed (" << ErrorText(GetLastError())
                    << ")\n";
            break;
        }
        if (lines) {
            std::vector<std::u16string> pageLines;
            std::u16string line;
            while (pageLines.size() < static_cast<std::size_t>(cells->Lines()) && lines->Next(line))
                pageLines.push_back(std::move(line));
            PrintTextPage(dc, pageLines);
        } else
            PrintSamplePage(dc, page, pages);
        ok = EndPage(dc) > 0;
        if (!ok)
            err << "qrprint: EndPage of page " << page << " failed (" << ErrorText(GetLastError()) << ")\n";
    }
    // The DEVMODE the driver printed the job with, after its repairs.
    DRV_DEVMODE printedWith{};
    const bool printedWithKnown =
        ok && ExtEscape(dc, static_cast<int>(ESC_GET_DEVMODE), 0, nullptr,
                        static_cast<int>(sizeof printedWith), reinterpret_cast<LPSTR>(&printedWith)) > 0;
    // A form being made that cannot take its name fails the document.
    bool formNotPlaced = false;
    if (ok) {
        ok = EndDoc(dc) > 0;
        formNotPlaced = !ok && printedWithKnown && printedWith.lpOverlay == kCreateForm;
        if (formNotPlaced) {
            // A failed document leaves the form that was there.
            const DWORD error = GetLastError();
            const std::string form =
                Narrow(TextOfField(printedWith.szOverlayFile, std::size(printedWith.szOverlayFile)));
            err << "qrprint: nothing was printed and no overlay form was made: EndDoc failed ("
                << ErrorText(error) << ")";
            if (error == ERROR_SHARING_VIOLATION)
                err << ": another document is printing with " << form
                    << ", so the new form cannot take its place";
            else if (error == ERROR_ACCESS_DENIED)
                err << ": " << form
                    << " is read-only, or its folder takes no changes, so the new form cannot take its place";
            err << "; " << form << " was left as it was\n";
        } else if (!ok) {
            err << "qrprint: EndDoc failed (" << ErrorText(GetLastError()) << ")\n";
        }
    } else {
        AbortDoc(dc);
    }
    DeleteDC(dc);
    if (formNotPlaced) return 1;

    // The job stays in its spool file: only its size is asked for here, and
    // its pages are counted as its file is read piece by piece below.
    std::vector<w32test::PrintJob> jobs = w32test::JobsWithoutBytes(printer);
    if (jobs.size() == jobsBefore) {
        err << "qrprint: the driver sent no job to the spooler\n";
        return 1;
    }
    const w32test::PrintJob& job = jobs.back();
    if (faxEnded && job.size == 0) {
        struct stat info {};
        err << "qrprint: nothing was printed: the job is a PC fax (lpOutput=1) without destinations "
               "(PhoneListId names no phone list of them), and the driver ends such a fax unsent"
            << (target.empty()                       ? ""
                : toStdout                           ? "; nothing was written to " + targetName
                : ::stat(target.c_str(), &info) == 0 ? "; " + target + " was left as it was"
                                                     : "; " + target + " was not written")
            << "\n";
        return 1;
    }
    if (!ok || job.state != w32test::PrintJob::State::Printed) {
        err << "qrprint: the job did not print (" << job.size << " bytes reached the spooler)\n";
        return 1;
    }
    std::string saveError;
    const bool saved = !persistent || w32test::SaveMachine(&saveError);
    const bool fax = printedWithKnown && printedWith.lpOutput == kFaxOutput;
    const bool formMade = printedWithKnown && printedWith.lpOverlay == kCreateForm;
    if (job.size == 0) {
        // Nothing reached the port: an output file keeps what it held (or
        // stays unwritten).
        struct stat info {};
        const std::string untouched = target.empty() ? ""
                                      : toStdout     ? "; nothing was written to " + targetName
                                      : ::stat(target.c_str(), &info) == 0
                                          ? "; " + target + " was left as it was"
                                          : "; " + target + " was not written";
        if (FormCreationRefused(boxesBefore)) {
            err << "qrprint: nothing was printed and "
                << FormCreationRefusal(printedWithKnown ? printedWith : devmode) << untouched << "\n";
            if (!saved) err << "qrprint: " << saveError << "\n";
            return 1;
        }
        if (formMade) {
            const int status = ReportFormMade(printedWith, persistent, untouched, out, err);
            ReportReplacedFields(options.settings, devmode, printedWith, false, err);
            if (!saved) err << "qrprint: " << saveError << "\n";
            return saved ? status : 1;
        }
        // The form's refusal is named before the fax's destinations: a job
        // whose output the driver discarded says nothing of its list.
        err << "qrprint: nothing was printed: "
            << (FormRefused(boxesBefore) ? FormRefusal(printedWithKnown ? printedWith : devmode)
                : fax ? "the job is a PC fax (lpOutput=1) without destinations (PhoneListId names no "
                        "phone list of them), and the driver sends nothing for such a fax"
                      : "the driver sent the spooler an empty job")
            << untouched << "\n";
        if (!saved) err << "qrprint: " << saveError << "\n";
        return 1;
    }
    const std::string portFile = w32test::HostPath(w32test::PortFile(printer));
    // The job's pages and problems, counted as its bytes stream to the
    // output (or as the port file is read, when there is none).
    JobCounter counter;
    jobreader::StreamSummary read;
    unsigned long long bytes = job.size;
    if (target.empty()) {
        if (!jobreader::VisitFile(portFile, {}, counter, read, error)) {
            err << "qrprint: " << error << "\n";
            return 1;
        }
    } else if (const int status = StreamJob(portFile, target, toStdout, counter, read, bytes, error)) {
        err << "qrprint: " << error << "\n";
        return status;
    }
    const std::string jobFile = target.empty() ? portFile : targetName;
    if (fax)
        out << "sent " << Quote(title) << " (" << pages << (pages == 1 ? " page" : " pages")
            << ") as a PC fax through " << Quote(options.printer)
            << ": the job file carries it with its destinations to the printer, which faxes it\n";
    else
        out << "printed " << Quote(title) << " (" << pages << (pages == 1 ? " page" : " pages") << ") on "
            << Quote(options.printer) << "\n";
    // The pages the printer prints: those ejected.
    const int ejected = counter.Ejected(), open = read.pages - ejected;
    out << "job file: " << jobFile << ": " << ejected << (ejected == 1 ? " page" : " pages")
        << (open > 0 ? " (and " + std::to_string(open) + " left open, never ejected)" : std::string()) << ", "
        << bytes << " bytes\n";
    if (!target.empty() && persistent) out << "(the printer's port file: " << portFile << ")\n";
    const std::size_t problems = read.problems + read.unfinished;
    if (problems) {
        // A file that stays where it is can be read again.
        struct stat info {};
        const std::string again = target.empty() ? portFile
                                  : !toStdout && ::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)
                                      ? target
                                  : persistent ? portFile
                                               : "";
        err << "qrprint: warning: the job reader finds " << problems << " problem"
            << (problems == 1 ? "" : "s") << " in the job"
            << (again.empty() ? "" : " (qrjob --check " + again + ")") << "\n";
    }
    if (counter.FormLeftOut())
        err << "qrprint: warning: the overlay form "
            << Narrow(TextOfField(devmode.szOverlayFile, std::size(devmode.szOverlayFile)))
            << " (lpOverlay=3, szOverlayFile) was left out: a form holds the dots of the 600-dpi paper job "
               "that made it, a PC fax is drawn at its own resolution (lpQuality="
            << (printedWithKnown ? printedWith.lpQuality : devmode.lpQuality)
            << "), and the form would land elsewhere on the sheet; the fax went without it\n";
    if (counter.FormNotMade())
        err << "qrprint: warning: no overlay form was made: lpOverlay=2 makes the form "
            << Narrow(TextOfField(devmode.szOverlayFile, std::size(devmode.szOverlayFile)))
            << " (szOverlayFile) from a paper job's sheet, a PC fax is drawn at its own resolution "
               "(lpQuality="
            << (printedWithKnown ? printedWith.lpQuality : devmode.lpQuality)
            << ") and a form of its dots would land elsewhere on paper; the fax was sent and the form file "
               "was left as it was\n";
    if (printedWithKnown) {
        ReportReplacedFields(options.settings, devmode, printedWith, fax, err);
        if (!fax) ReportUnkeptRequests(printer, options.settings, devmode, printedWith, counter.Hold(), err);
    }
    if (!saved) {
        err << "qrprint: " << saveError << "\n";
        return 1;
    }
    return 0;
}

} // namespace printhost
