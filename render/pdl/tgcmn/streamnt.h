// The output stream of the rendering library: every byte of a job passes
// StreamWriteRaw, and every line of text StreamPrintf with the library's own
// small formatter. The stream keeps no state; each call names its PDEV.
#pragma once

#include <cstdarg>

#include <w32/windows.h>

struct PDEV;

// A formatted line has at most 255 bytes and its terminating zero byte.
constexpr int STREAM_LINE_SIZE = 256;

// Passes count bytes unchanged to the device layer's raw write. Always 1:
// failures further down are kept by the output path itself.
int StreamWriteRaw(PDEV* pdev, const void* bytes, DWORD count);

// Formats one line (FormatStreamText) and writes it raw. Returns the bytes
// written; an empty line writes nothing and returns 0. A line of 256 bytes
// or more is reported on the debug output and dropped whole (0), so the job
// never receives a cut command.
int StreamPrintf(PDEV* pdev, const char* format, ...);

// Formats into destination, which holds STREAM_LINE_SIZE bytes. Conversions
// (no flags, widths or precisions; each takes one 32-bit argument):
//   %X %x  upper-case hexadecimal, at least two and at most eight digits
//   %b     "true" or "false"
//   %c     the low byte as one character
//   %d %l  signed decimal          %u  unsigned decimal
//   %s     zero-terminated 8-bit text
//   %f     signed 24.8 fixed point: integer part, then up to three decimals
//          without trailing zeros (0x180 gives 1.5, 0x101 gives 1.004)
// Any other byte after "%" is written itself and takes no argument ("%%"
// gives "%"); a "%" at the end of the format is dropped. Returns the length
// of the whole formatted text without its terminator. At most 255 bytes and
// a zero byte are stored: a result of 256 or more means the line was cut.
int FormatStreamText(char* destination, const char* format, va_list args);

// The hundredths form of value (counted in 0.01 units) into destination,
// which holds HUNDREDTHS_TEXT_SIZE bytes: "%", "-" for a negative value, the
// integer part, ".", exactly two decimals (150 gives "%1.50", -5 "%-0.05").
// Returns destination, for use with "%s".
constexpr int HUNDREDTHS_TEXT_SIZE = 16;
char* FormatHundredths(char* destination, LONG value);

// Converts the whole wide text to the ANSI code page into destination of size
// bytes; the text is cut at a character boundary so that it and a zero byte
// fit (destination[size - 1] is always zero). size <= 0 means the length of
// the text plus one. Returns destination.
char* WideToAnsi(char* destination, const WCHAR* text, int size);

// Converts the whole 8-bit text from the ANSI code page into destination of
// size wide characters, cut at a character boundary so that it and a zero
// fit (destination[size - 1] is always zero). size <= 0 means the length of
// the text plus one. Returns destination.
WCHAR* AnsiToWide(WCHAR* destination, const char* text, int size);

// The part of path after its last backslash, or path itself without one.
const char* BaseFileName(const char* path);

// 1 for BEGIN_PATH (4096), CLIP_TO_PATH (4097) and END_PATH (4098), else 0.
int IsPathEscape(int escape);

// Debug output of the library (the system debug print, never the job).
// sourcePath names the reporting source file in the library's own form
// ("pdl\\tgcmn\\streamnt"); its base name is printed.
void DebugAssertionFailed(const char* sourcePath, int line);               // "Assertion failed: %s (%d)\n"
void DebugFailed(const char* sourcePath, int line, const char* operation); // "%s (%d): %s failed.\n"
void DebugMessage(const char* sourcePath, int line, const char* message);  // "%s (%d): %s"
