/*
 * Turns printf-like formats and values into lines of output text and passes them to the device
 * layer's raw write. StreamPrintf formats into a local buffer through FormatStreamText, and only a
 * line that fitted goes on to StreamWriteRaw. Formatting runs through a small bounded writer that
 * counts bytes even after it stops storing them, so the returned length shows whether the text was
 * cut. Beside this stand the conversions between wide and ANSI text, which fall back to copying
 * character by character when the result does not fit, and the debug messages, which go to
 * DbgPrint and not to the job.
 */
#include "render/pdl/tgcmn/streamnt.h"

#include "render/pdl/tgcmn/output_links.h"

namespace {

constexpr char kSource[] = "pdl\\tgcmn\\streamnt";

// Appends to a line of STREAM_LINE_SIZE bytes: every byte is counted, only
// those that fit before the terminator's place are stored.
struct LineWriter {
    char* out;
    // Runs on past the buffer's end, so it is a valid index into out only while it is below
    // STREAM_LINE_SIZE - 1.
    int length = 0;

    void Put(char c) {
        if (length < STREAM_LINE_SIZE - 1) out[length] = c;
        ++length;
    }
    void Put(const char* s) {
        while (*s)
            Put(*s++);
    }
    void Unsigned(DWORD v) {
        char digits[10];
        int n = 0;
        // Digits come out lowest first and are put in reverse. The loop tests at its end so that 0
        // still gives "0"; ten places hold the largest DWORD, 4294967295.
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v);
        while (n)
            Put(digits[--n]);
    }
    void Signed(LONG v) {
        DWORD magnitude = static_cast<DWORD>(v);
        if (v < 0) {
            Put('-');
            // Negating as unsigned also works for the lowest LONG, whose positive value does not
            // fit a LONG.
            magnitude = 0u - magnitude;
        }
        Unsigned(magnitude);
    }
    void Hex(DWORD v) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        int shift = 28;
        // Skips leading zero digits but stops at shift 4, which keeps at least two: 5 gives "05",
        // 0x123 gives "123".
        while (shift > 4 && ((v >> shift) & 0xF) == 0)
            shift -= 4;
        for (; shift >= 0; shift -= 4)
            Put(kDigits[(v >> shift) & 0xF]);
    }
    void Fixed(LONG v) {
        DWORD magnitude = static_cast<DWORD>(v);
        if (v < 0) {
            Put('-');
            magnitude = 0u - magnitude;
        }
        Unsigned(magnitude >> 8);
        DWORD fraction = magnitude & 0xFF;
        if (fraction == 0) return;
        // Rounds 256ths to thousandths: fraction 1 gives 390, then 440 / 100 = 4, printed as
        // ".004". The largest, 255, gives 996, so rounding never carries into the integer part.
        DWORD thousandths = (((fraction * 100000u) >> 8) + 50u) / 100u;
        Put('.');
        for (DWORD place = 100; place; place /= 10) {
            Put(static_cast<char>('0' + thousandths / place));
            thousandths %= place;
            // Nothing but zeros would follow: 500 thousandths print as ".5".
            if (thousandths == 0) break;
        }
    }
};

// The room a conversion writes into: the caller's size when it gives one,
// else the whole text with its terminator.
template <typename Ch> int RoomFor(const Ch* text, int size) {
    if (size > 0) return size;
    size = 1;
    for (const Ch* p = text; *p; ++p)
        ++size;
    return size;
}

} // namespace

int FormatStreamText(char* destination, const char* format, va_list args) {
    LineWriter w{destination};
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            w.Put(*p);
            continue;
        }
        char conversion = *++p;
        // Without this exit the loop's ++p would step past the terminator and read beyond the
        // format.
        if (conversion == '\0') break;
        switch (conversion) {
        case 'X':
        case 'x':
            w.Hex(va_arg(args, DWORD));
            break;
        case 'b':
            w.Put(va_arg(args, LONG) ? "true" : "false");
            break;
        case 'c':
            w.Put(static_cast<char>(va_arg(args, LONG) & 0xFF));
            break;
        case 'd':
        case 'l':
            w.Signed(va_arg(args, LONG));
            break;
        case 'u':
            w.Unsigned(va_arg(args, DWORD));
            break;
        case 's':
            w.Put(va_arg(args, const char*));
            break;
        case 'f':
            w.Fixed(va_arg(args, LONG));
            break;
        default:
            w.Put(conversion);
            break;
        }
    }
    destination[w.length < STREAM_LINE_SIZE - 1 ? w.length : STREAM_LINE_SIZE - 1] = '\0';
    return w.length;
}

int StreamWriteRaw(PDEV* pdev, const void* bytes, DWORD count) {
    DevWriteRaw(pdev, bytes, count);
    return 1;
}

int StreamPrintf(PDEV* pdev, const char* format, ...) {
    char line[STREAM_LINE_SIZE];
    va_list args;
    va_start(args, format);
    int length = FormatStreamText(line, format, args);
    va_end(args);
    // The writers bound their variable parts so that no line reaches 256
    // bytes. One that does anyway is reported and dropped, not cut at 255
    // bytes: a cut line would lose its terminator ";\n" or a PJL line its
    // closing quote and line feed, and run into the next command.
    if (length >= STREAM_LINE_SIZE) {
        DebugAssertionFailed(kSource, __LINE__);
        return 0;
    }
    if (length > 0) StreamWriteRaw(pdev, line, static_cast<DWORD>(length));
    return length;
}

char* FormatHundredths(char* destination, LONG value) {
    DWORD magnitude = static_cast<DWORD>(value);
    LineWriter w{destination};
    w.Put('%');
    if (value < 0) {
        w.Put('-');
        magnitude = 0u - magnitude;
    }
    w.Unsigned(magnitude / 100);
    w.Put('.');
    w.Put(static_cast<char>('0' + magnitude % 100 / 10));
    w.Put(static_cast<char>('0' + magnitude % 10));
    // The longest text, "%-21474836.48", takes 13 bytes and the zero byte, within
    // HUNDREDTHS_TEXT_SIZE.
    destination[w.length] = '\0';
    return destination;
}

char* WideToAnsi(char* destination, const WCHAR* text, int size) {
    size = RoomFor(text, size);
    // The length -1 makes the call convert the terminator too, so a text that fits only without it
    // also returns 0 and takes the fallback.
    if (WideCharToMultiByte(CP_ACP, 0, text, -1, destination, size, nullptr, nullptr) == 0) {
        // Too long: take whole characters while they and the zero byte fit.
        int used = 0;
        for (const WCHAR* p = text; *p; ++p) {
            char piece[4];
            int n = WideCharToMultiByte(CP_ACP, 0, p, 1, piece, sizeof piece, nullptr, nullptr);
            // Stops before a character that would be split: with size 4 and two double-byte
            // characters, the second needs 4 bytes where 3 are free, so only the first is kept.
            if (n <= 0 || used + n > size - 1) break;
            for (int i = 0; i < n; ++i)
                destination[used++] = piece[i];
        }
        destination[used] = '\0';
    }
    destination[size - 1] = '\0';
    return destination;
}

WCHAR* AnsiToWide(WCHAR* destination, const char* text, int size) {
    size = RoomFor(text, size);
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, destination, size) == 0) {
        int used = 0;
        for (const char* p = text; *p && used < size - 1;) {
            // A lead byte directly before the terminator counts as a single byte; taking two would
            // carry p past the end of the text.
            int bytes = (IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1]) ? 2 : 1;
            if (MultiByteToWideChar(CP_ACP, 0, p, bytes, destination + used, 1) != 1) break;
            ++used;
            p += bytes;
        }
        destination[used] = 0;
    }
    destination[size - 1] = 0;
    return destination;
}

const char* BaseFileName(const char* path) {
    // The result points into path, with no copy made; a path that ends in a backslash gives an
    // empty string.
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\') base = p + 1;
    return base;
}

int IsPathEscape(int escape) {
    return escape >= 4096 && escape <= 4098 ? 1 : 0;
}

void DebugAssertionFailed(const char* sourcePath, int line) {
    DbgPrint("Assertion failed: %s (%d)\n", BaseFileName(sourcePath), line);
}

void DebugFailed(const char* sourcePath, int line, const char* operation) {
    DbgPrint("%s (%d): %s failed.\n", BaseFileName(sourcePath), line, operation);
}

void DebugMessage(const char* sourcePath, int line, const char* message) {
    // No line feed is added here, unlike in the two functions above, so message has to bring its
    // own.
    DbgPrint("%s (%d): %s", BaseFileName(sourcePath), line, message);
}
