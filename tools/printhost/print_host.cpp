#include "tools/printhost/print_host.h"

#include <w32/testing.h>
#include <w32/windows.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <ostream>

#include "settings/devmode_fields.h"
#include "settings/drv_devmode.h"
#include "settings/option_lists.h"
#include "tools/jobreader/jobreader.h"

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
                      "  TEXTFILE             a text file (UTF-8), 60 lines a page in 10-point\n"
                      "                       \"ＭＳ ゴシック\", tabs every 8 columns; at most 9999\n"
                      "                       pages (599940 lines): a longer file is refused\n"
                      "  --title TEXT         the document name (default: the sample's, or the file name)\n"
                      "\n"
                      "Settings:\n"
                      "  --set NAME=VALUE     sets a field of the driver's DEVMODE (DRV_DEVMODE) by the\n"
                      "                       name of its field table, e.g. --set Copies=3\n"
                      "                       --set Duplex=2 (two-sided) --set lpGraphicsMode=1. A field\n"
                      "                       of the public part may be named without \"dm\" (Copies =\n"
                      "                       dmCopies). Numbers in decimal or 0x hex within the field's\n"
                      "                       type, an array as comma-separated values, text fields as\n"
                      "                       text. The names, types and meanings of the fields are in\n"
                      "                       the table \"DRV_DEVMODE fields\" of README.md. An unknown\n"
                      "                       name, a value that does not fit the field, and the fields\n"
                      "                       that describe the record itself (dmSize, dmDriverExtra,\n"
                      "                       dmSpecVersion, dmDriverVersion, dmDeviceName, the\n"
                      "                       signatures) are refused before anything is printed.\n"
                      "  --printer NAME       the printer (default \"QR-586\"); made when missing\n"
                      "\n"
                      "Output:\n"
                      "  -o FILE              copy the job file to FILE (checked before printing; the\n"
                      "                       text file being printed is refused)\n"
                      "  The job goes to the printer's port, a file of the simulated machine. The\n"
                      "  machine lives in the folder named by the environment variable QR_MACHINE,\n"
                      "  which keeps its state (printers, registry, port files) between runs; one\n"
                      "  qrprint at a time may use it (another finds it in use and stops). Without\n"
                      "  QR_MACHINE it is a private folder removed at exit (also on Ctrl-C), and the\n"
                      "  job file is then copied to ./qrprint.prn unless -o names another file.\n"
                      "  The host says where the job file is and how many pages and bytes it holds;\n"
                      "  read it with qrjob.\n"
                      "\n"
                      "Exit status: 0 printed; 1 the machine could not start (QR_MACHINE is no usable\n"
                      "folder or is in use), printing failed, or the job or the machine's state could\n"
                      "not be saved; 2 wrong arguments, or a text file that cannot be read or an\n"
                      "output file that cannot be written.\n";

namespace {

constexpr char kSampleTitle[] = "QR-586 sample document";
constexpr char kPrivateMachineOutput[] = "qrprint.prn";

std::u16string Utf8ToUtf16(const std::string& text, bool& ok) {
    std::u16string out;
    ok = true;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
            ok = false;
            return out;
        }
        std::uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc >> 6) != 2) {
                ok = false;
                return out;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            ok = false;
            return out;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += 1 + static_cast<std::size_t>(extra);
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

bool ReadText(const std::string& path, std::string& text, std::string& error) {
    return jobreader::ReadFileBytes(path, text, error);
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
    std::string text = "error " + std::to_string(code);
    for (const auto& row : kWords)
        if (row.code == code) return text + ": " + row.words;
    return text;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Checks before printing that the job can be written to target: not a
// folder, not the text being printed, a place where a file can be made.
bool CheckOutput(const std::string& target, const std::string& textFile, std::string& error) {
    struct stat info {};
    const bool existed = ::stat(target.c_str(), &info) == 0;
    if (existed && S_ISDIR(info.st_mode)) {
        error = "cannot write the job to " + target + ": it is a folder";
        return false;
    }
    if (existed && !textFile.empty() && SameFile(target, textFile)) {
        error =
            "the job would overwrite " + target + ", the text file being printed; name another file with -o";
        return false;
    }
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "cannot write the job to " + target + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    if (!existed) ::unlink(target.c_str()); // a failed print leaves no empty file behind
    return true;
}

// The lines of a text, without their line ends, tabs expanded to every
// eighth column.
std::vector<std::u16string> LinesOfText(const std::string& text) {
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::u16string wide;
        for (char16_t c : Wide(line)) {
            if (c == u'\t') {
                wide.append(8 - wide.size() % 8, u' ');
            } else {
                wide.push_back(c);
            }
        }
        lines.push_back(std::move(wide));
        start = end + 1;
    }
    return lines;
}

long long LinesOfTextCount(const std::string& text) {
    long long lines = 0;
    for (char c : text)
        lines += c == '\n';
    if (!text.empty() && text.back() != '\n') ++lines;
    return lines;
}

long long PagesOfText(const std::string& text) {
    const long long pages = (LinesOfTextCount(text) + kLinesPerPage - 1) / kLinesPerPage;
    return pages < 1 ? 1 : pages;
}

bool CopyFile(const std::string& from, const std::string& to, std::string& error) {
    std::string bytes;
    if (!jobreader::ReadFileBytes(from, bytes, error)) return false;
    std::FILE* out = std::fopen(to.c_str(), "wb");
    bool ok = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    int code = errno;
    if (out && std::fclose(out) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        error = "cannot write the job to " + to + ": " + std::strerror(code);
        return false;
    }
    return true;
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

} // namespace

void PrintTextPage(HDC dc, const std::vector<std::u16string>& lines, int page) {
    const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    const int height = dpiY * 10 / 72;
    HFONT font = CreateFontW(-height, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0,
                             FIXED_PITCH | FF_MODERN, u"ＭＳ ゴシック");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    const std::size_t first = static_cast<std::size_t>(page - 1) * kLinesPerPage;
    for (std::size_t i = first; i < lines.size() && i < first + kLinesPerPage; ++i)
        if (!lines[i].empty())
            TextOutW(dc, dpiX / 2, dpiY / 2 + static_cast<int>(i - first) * height * 6 / 5, lines[i].c_str(),
                     static_cast<int>(lines[i].size()));
    SelectObject(dc, old);
    DeleteObject(font);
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

bool BuildJobDevmode(const std::u16string& printer, const std::vector<Setting>& settings, DRV_DEVMODE& record,
                     std::string& error) {
    HANDLE handle = nullptr;
    OpenPrinterW(printer.c_str(), &handle, nullptr);
    OPTION_LIB lib = OpenOptionLibrary();
    InitDefaultDevmodeRender(lib, &record, printer.c_str(), handle);
    CloseOptionLibrary(lib);
    if (handle) ClosePrinter(handle);
    for (const Setting& setting : settings)
        if (!ApplySetting(record, setting.name, setting.value, error)) return false;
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

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options options;
    std::string error;
    if (!ParseArguments(args, options, error)) {
        err << "qrprint: " << error << "\n(qrprint --help shows the options)\n";
        return 2;
    }
    if (options.help) {
        out << kUsage;
        return 0;
    }
    int pages = options.pages;
    std::string title = options.title;
    std::vector<std::u16string> lines;
    if (!options.textFile.empty()) {
        std::string text;
        if (!ReadText(options.textFile, text, error)) {
            err << "qrprint: " << error << "\n";
            return 2;
        }
        const long long textPages = PagesOfText(text);
        if (textPages > kMaxPages) {
            err << "qrprint: " << options.textFile << " has " << LinesOfTextCount(text) << " lines, "
                << textPages << " pages at " << kLinesPerPage << " lines a page; qrprint prints at most "
                << kMaxPages << " pages: split the file\n";
            return 2;
        }
        pages = static_cast<int>(textPages);
        lines = LinesOfText(text);
        if (title.empty()) {
            std::size_t slash = options.textFile.find_last_of('/');
            title = slash == std::string::npos ? options.textFile : options.textFile.substr(slash + 1);
        }
    }
    if (title.empty()) title = kSampleTitle;

    const bool persistent = std::getenv("QR_MACHINE") && *std::getenv("QR_MACHINE");
    const std::string target = options.output.empty() && !persistent ? kPrivateMachineOutput : options.output;
    if (!target.empty() && !CheckOutput(target, options.textFile, error)) {
        err << "qrprint: " << error << "\n";
        return 2;
    }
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

    const std::size_t jobsBefore = w32test::Jobs(printer).size();
    HDC dc = CreateDCW(nullptr, printer.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(&devmode));
    if (!dc) {
        err << "qrprint: the printer " << Quote(options.printer) << " gave no device context ("
            << ErrorText(GetLastError()) << "): its rendering library V586QBG3 is missing or did not start\n";
        return 1;
    }
    const std::u16string wideTitle = Wide(title);
    DOCINFOW doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = wideTitle.c_str();
    bool ok = StartDocW(dc, &doc) > 0;
    if (!ok) err << "qrprint: StartDoc failed (" << ErrorText(GetLastError()) << ")\n";
    for (int page = 1; ok && page <= pages; ++page) {
        ok = StartPage(dc) > 0;
        if (!ok) {
            err << "qrprint: StartPage of page " << page << " failed (" << ErrorText(GetLastError()) << ")\n";
            break;
        }
        if (!options.textFile.empty())
            PrintTextPage(dc, lines, page);
        else
            PrintSamplePage(dc, page, pages);
        ok = EndPage(dc) > 0;
        if (!ok)
            err << "qrprint: EndPage of page " << page << " failed (" << ErrorText(GetLastError()) << ")\n";
    }
    if (ok) {
        ok = EndDoc(dc) > 0;
        if (!ok) err << "qrprint: EndDoc failed (" << ErrorText(GetLastError()) << ")\n";
    } else {
        AbortDoc(dc);
    }
    DeleteDC(dc);

    std::vector<w32test::PrintJob> jobs = w32test::Jobs(printer);
    if (jobs.size() == jobsBefore) {
        err << "qrprint: the driver sent no job to the spooler\n";
        return 1;
    }
    const w32test::PrintJob& job = jobs.back();
    if (!ok || job.state != w32test::PrintJob::State::Printed) {
        err << "qrprint: the job did not print (" << job.bytes.size() << " bytes reached the spooler)\n";
        return 1;
    }
    const std::string portFile = w32test::HostPath(w32test::PortFile(printer));
    std::string jobFile = portFile;
    if (!target.empty()) {
        if (!CopyFile(portFile, target, error)) {
            err << "qrprint: " << error << "\n";
            return 1;
        }
        jobFile = target;
    }
    std::string saveError;
    const bool saved = !persistent || w32test::SaveMachine(&saveError);

    jobreader::JobFile read = jobreader::ReadJob(job.bytes);
    out << "printed " << Quote(title) << " (" << pages << (pages == 1 ? " page" : " pages") << ") on "
        << Quote(options.printer) << "\n";
    out << "job file: " << jobFile << ": " << jobreader::PageCount(read)
        << (jobreader::PageCount(read) == 1 ? " page, " : " pages, ") << job.bytes.size() << " bytes\n";
    if (!target.empty() && persistent) out << "(the printer's port file: " << portFile << ")\n";
    const std::size_t problems = read.problems.size() + read.unfinished.size();
    if (problems)
        out << "warning: the job reader finds " << problems << " problem" << (problems == 1 ? "" : "s")
            << " (qrjob --check " << jobFile << ")\n";
    if (!saved) {
        err << "qrprint: " << saveError << "\n";
        return 1;
    }
    return 0;
}

} // namespace printhost
