// wsprintfA/W and wvsprintfA/W of the simulated machine.
//
// A conversion is %[-][#][0][width][.precision][size]type, the flags
// in any order:
// - '-' left-aligns in the field (padding with blanks on the right; it wins
//   over '0'); '0' pads numbers with zeros after the sign or prefix; '#' puts
//   "0x" / "0X" before %x / %X values.
// - width is a minimum, never a cut. Precision is the minimum number of digits
//   of a number (0 or missing means 1) and the maximum number of characters
//   taken from a string, counted in output units: bytes in wsprintfA, where a
//   precision that ends inside a double-byte character keeps its lead byte
//   alone. Widths are never taken from the arguments: '*' is an unknown type
//   character (see below).
// - size: 'h' (short numbers, CHAR characters and strings), 'l' and 'w' (WCHAR
//   characters and strings; long numbers are int-sized here), 'I' (pointer-
//   sized), "I32" and "I64" (32- and 64-bit numbers).
// - types: d, i (signed), u (unsigned), x, X (hexadecimal), p (a pointer as
//   eight upper-case hexadecimal digits), c, C (character), s, S (string).
//   In wsprintfW %c and %s take WCHAR text and %C, %S, %hc, %hs take CHAR text
//   (code page 932); in wsprintfA it is the other way round. A character
//   argument of zero writes nothing; a null string writes "(null)". Text of the
//   other width is converted with code page 932; the conversion never splits a
//   double-byte character.
// - any other type character is written as it stands ("%%" gives "%"); no
//   argument is taken. There is no floating point: "%f" writes "f" and takes
//   no argument, so a caller must not pass a double.
// The output holds at most WSPRINTF_MAX_OUTPUT characters with the terminator
// (1023 and the terminator); longer output is cut there. The result is the
// number of characters written without the terminator.
#include <w32/text.h>

#include "kernel/kernel_internal.h"

#include <w32/kernel.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

using w32::kernel::Fail;

namespace {

template <typename Ch> class Output {
  public:
    explicit Output(Ch* buffer) : buffer_(buffer) {}

    // Appends a group of units that belong together (a double-byte character)
    // only when all of them fit.
    bool Put(const Ch* units, int n) {
        if (count_ + n > kLimit) {
            full_ = true;
            return false;
        }
        for (int i = 0; i < n; ++i)
            buffer_[count_++] = units[i];
        return true;
    }
    bool Put(Ch c) { return Put(&c, 1); }
    void Pad(Ch c, int n) {
        for (int i = 0; i < n && !full_; ++i)
            Put(c);
    }
    bool Full() const { return full_; }
    int Finish() {
        buffer_[count_] = 0;
        return count_;
    }

  private:
    static constexpr int kLimit = WSPRINTF_MAX_OUTPUT - 1;
    Ch* buffer_;
    int count_ = 0;
    bool full_ = false;
};

struct Conversion {
    bool left = false;
    bool zero = false;
    bool prefix = false;
    int width = 0;
    int precision = -1;
    enum class Size { Default, Short, Long, Int64 } size = Size::Default;
};

// Text in the output's width, split into characters (one or two units each).
template <typename Ch> struct Text {
    std::basic_string<Ch> units;
    std::vector<uint8_t> charLen; // units of each character

    void Append(const Ch* s, int n) {
        for (int i = 0; i < n;) {
            int len = 1;
            if constexpr (std::is_same_v<Ch, char>) {
                if (IsDBCSLeadByte(BYTE(s[i])) && i + 1 < n) len = 2;
            }
            units.append(s + i, size_t(len));
            charLen.push_back(uint8_t(len));
            i += len;
        }
    }
};

// Converts text of the other width into the output's width.
void Convert(Text<WCHAR>& out, const char* s, int n) {
    if (n <= 0) return;
    std::u16string w(size_t(n), u'\0');
    const int len = MultiByteToWideChar(CP_ACP, 0, s, n, w.data(), n);
    out.Append(w.data(), len > 0 ? len : 0);
}

void Convert(Text<char>& out, const WCHAR* s, int n) {
    if (n <= 0) return;
    std::string a(size_t(n) * 2, '\0');
    const int len = WideCharToMultiByte(CP_ACP, 0, s, n, a.data(), int(a.size()), nullptr, nullptr);
    out.Append(a.data(), len > 0 ? len : 0);
}

// The units of a wide text before its terminator, at most max (max < 0: all).
int WideUnits(const WCHAR* s, int max) {
    int n = 0;
    while ((max < 0 || n < max) && s[n])
        ++n;
    return n;
}

// The bytes of code-page-932 text before its terminator that hold at most
// maxChars characters (maxChars < 0: all). Never reads past the last byte it
// counts or the terminator.
int AnsiBytes(const char* s, int maxChars) {
    int i = 0, chars = 0;
    while (s[i] && (maxChars < 0 || chars < maxChars)) {
        i += (IsDBCSLeadByte(BYTE(s[i])) && s[i + 1]) ? 2 : 1;
        ++chars;
    }
    return i;
}

// Writes text into its field: at most `precision` units of it (a character
// the precision ends in gives the units before that end), padded to `width`
// units.
template <typename Ch> void PutField(Output<Ch>& out, const Conversion& conv, const Text<Ch>& text) {
    int units = 0;
    size_t chars = 0;
    int partial = 0; // units of the character the precision cuts
    for (uint8_t len : text.charLen) {
        if (conv.precision >= 0 && units + len > conv.precision) {
            partial = conv.precision - units;
            break;
        }
        units += len;
        ++chars;
    }
    const int pad = conv.width - units - partial;
    if (!conv.left) out.Pad(Ch(' '), pad);
    size_t i = 0;
    for (size_t c = 0; c < chars && !out.Full(); ++c) {
        out.Put(text.units.data() + i, text.charLen[c]);
        i += text.charLen[c];
    }
    if (partial && !out.Full()) out.Put(text.units.data() + i, partial);
    if (conv.left) out.Pad(Ch(' '), pad);
}

template <typename Ch>
void PutNumber(Output<Ch>& out, const Conversion& conv, uint64_t magnitude, bool negative, unsigned base,
               bool upper, bool hexPrefix) {
    char digits[24];
    int n = 0;
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    do {
        digits[n++] = set[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    const int precision = conv.precision <= 0 ? 1 : conv.precision;
    const int zeros = precision > n ? precision - n : 0;
    char head[3];
    int headLen = 0;
    if (negative) head[headLen++] = '-';
    if (hexPrefix) {
        head[headLen++] = '0';
        head[headLen++] = upper ? 'X' : 'x';
    }
    const int body = headLen + zeros + n;
    const int pad = conv.width > body ? conv.width - body : 0;
    if (!conv.left && !conv.zero) out.Pad(Ch(' '), pad);
    for (int i = 0; i < headLen; ++i)
        out.Put(Ch(head[i]));
    if (!conv.left && conv.zero) out.Pad(Ch('0'), pad);
    out.Pad(Ch('0'), zeros);
    while (n > 0 && !out.Full())
        out.Put(Ch(digits[--n]));
    if (conv.left) out.Pad(Ch(' '), pad);
}

template <typename Ch> int Format(Ch* lpOut, const Ch* fmt, va_list args) {
    constexpr bool wide = std::is_same_v<Ch, WCHAR>;
    using Other = std::conditional_t<wide, char, WCHAR>;
    Output<Ch> out(lpOut);
    while (*fmt && !out.Full()) {
        if (*fmt != Ch('%')) {
            out.Put(*fmt++);
            continue;
        }
        ++fmt;
        Conversion conv;
        for (;; ++fmt) {
            if (*fmt == Ch('-'))
                conv.left = true;
            else if (*fmt == Ch('0'))
                conv.zero = true;
            else if (*fmt == Ch('#'))
                conv.prefix = true;
            else
                break;
        }
        for (; *fmt >= Ch('0') && *fmt <= Ch('9'); ++fmt)
            if (conv.width < 100000) conv.width = conv.width * 10 + int(*fmt - Ch('0'));
        if (*fmt == Ch('.')) {
            conv.precision = 0;
            for (++fmt; *fmt >= Ch('0') && *fmt <= Ch('9'); ++fmt)
                if (conv.precision < 100000) conv.precision = conv.precision * 10 + int(*fmt - Ch('0'));
        }
        if (*fmt == Ch('h')) {
            conv.size = Conversion::Size::Short;
            ++fmt;
        } else if (*fmt == Ch('l') || *fmt == Ch('w')) {
            conv.size = Conversion::Size::Long;
            ++fmt;
        } else if (*fmt == Ch('I') && fmt[1] == Ch('6') && fmt[2] == Ch('4')) {
            conv.size = Conversion::Size::Int64;
            fmt += 3;
        } else if (*fmt == Ch('I') && fmt[1] == Ch('3') && fmt[2] == Ch('2')) {
            fmt += 3;
        } else if (*fmt == Ch('I')) {
            ++fmt; // pointer-sized: 32 bits on this machine
        }
        const Ch type = *fmt;
        if (type == 0) break;
        ++fmt;
        // Whether a character or string argument is of the other width.
        const bool otherWidth = conv.size == Conversion::Size::Short  ? wide
                                : conv.size == Conversion::Size::Long ? !wide
                                                                      : (type == Ch('C') || type == Ch('S'));
        switch (type) {
        case Ch('c'):
        case Ch('C'): {
            const int value = va_arg(args, int);
            Text<Ch> text;
            if (otherWidth) {
                const Other c = Other(value);
                if (c != 0) Convert(text, &c, 1);
            } else if (Ch(value) != 0) {
                const Ch c = Ch(value);
                text.Append(&c, 1);
            }
            Conversion charConv = conv;
            charConv.precision = -1;
            PutField(out, charConv, text);
            break;
        }
        case Ch('s'):
        case Ch('S'): {
            static constexpr Ch kNull[] = {'(', 'n', 'u', 'l', 'l', ')'};
            Text<Ch> text;
            const void* arg = va_arg(args, const void*);
            if (arg == nullptr) {
                text.Append(kNull, 6);
            } else if (otherWidth) {
                const Other* s = static_cast<const Other*>(arg);
                if constexpr (wide)
                    Convert(text, s, AnsiBytes(s, conv.precision));
                else
                    Convert(text, s, WideUnits(s, conv.precision));
            } else {
                const Ch* s = static_cast<const Ch*>(arg);
                if constexpr (wide)
                    text.Append(s, WideUnits(s, conv.precision));
                else
                    text.Append(s, AnsiBytes(s, conv.precision));
            }
            PutField(out, conv, text);
            break;
        }
        case Ch('d'):
        case Ch('i'): {
            int64_t v;
            if (conv.size == Conversion::Size::Int64)
                v = va_arg(args, long long);
            else if (conv.size == Conversion::Size::Short)
                v = short(va_arg(args, int));
            else
                v = va_arg(args, int);
            const uint64_t magnitude = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
            PutNumber(out, conv, magnitude, v < 0, 10, false, false);
            break;
        }
        case Ch('u'):
        case Ch('x'):
        case Ch('X'): {
            uint64_t v;
            if (conv.size == Conversion::Size::Int64)
                v = va_arg(args, unsigned long long);
            else if (conv.size == Conversion::Size::Short)
                v = uint16_t(va_arg(args, unsigned));
            else
                v = va_arg(args, unsigned);
            if (type == Ch('u'))
                PutNumber(out, conv, v, false, 10, false, false);
            else
                PutNumber(out, conv, v, false, 16, type == Ch('X'), conv.prefix);
            break;
        }
        case Ch('p'): {
            const uintptr_t v = reinterpret_cast<uintptr_t>(va_arg(args, void*));
            Conversion pointer;
            pointer.precision = int(sizeof(void*) * 2);
            pointer.width = conv.width;
            pointer.left = conv.left;
            PutNumber(out, pointer, v, false, 16, true, false);
            break;
        }
        default: {
            // Not a type: the character itself, without an argument.
            Text<Ch> text;
            text.Append(&type, 1);
            Conversion charConv = conv;
            charConv.precision = -1;
            PutField(out, charConv, text);
            break;
        }
        }
    }
    return out.Finish();
}

} // namespace

W32API int wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist) {
    if (lpOut == nullptr || lpFmt == nullptr) return Fail(ERROR_INVALID_PARAMETER, 0);
    return Format<WCHAR>(lpOut, lpFmt, arglist);
}

W32API int wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist) {
    if (lpOut == nullptr || lpFmt == nullptr) return Fail(ERROR_INVALID_PARAMETER, 0);
    return Format<char>(lpOut, lpFmt, arglist);
}

W32API int WINAPIV wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...) {
    va_list args;
    va_start(args, lpFmt);
    const int n = wvsprintfW(lpOut, lpFmt, args);
    va_end(args);
    return n;
}

W32API int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...) {
    va_list args;
    va_start(args, lpFmt);
    const int n = wvsprintfA(lpOut, lpFmt, args);
    va_end(args);
    return n;
}
