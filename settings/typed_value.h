// Typed copies between a store (a context slot, a DEVMODE field, a setting
// block item) and a caller's buffer, converting between width codes, and the
// parsing of decimal texts into a width code.
#pragma once

#include <w32/windows.h>

// Directions of ConvertTypedValue.
enum : int {
    kCopyOut = 1, // from the store into the caller's buffer
    kCopyIn = 2,  // from the caller's value into the store
};

// Copies one value between a store and a caller's buffer.
//   Direction kCopyOut: a null buffer is a size query (*size := storeSize,
//   result 0). Otherwise the store's value (sourceCode) is written into the
//   buffer (*size bytes) as destCode; *size is left unchanged. The result is
//   234 when *size is smaller than storeSize or the value had to be cut to
//   fit the buffer (the value is still written, cut), else 0.
//   Direction kCopyIn: the caller's value (*size bytes, sourceCode) is
//   written into the store (storeSize bytes) as destCode, then *size :=
//   storeSize. -1 when the value is null or larger than the store; 234 when
//   the value had to be cut to fit the store, else 0.
// Numbers (codes 1, 2, 4, 8, 16, 32) are read in the source code's width and
// written in the destination code's width (code 0, or the source code: the
// source width), widening by the source's signedness (only code 4 is signed)
// and narrowing to the low bytes. Every pair of numeric codes converts, code
// 32 to code 16 included: both are unsigned 32-bit numbers, so the same 32
// bits are copied, as between 8, 16 and 32 in any other order. Codes 64 and
// 128 copy bytes, as many as the smaller of the two sizes; a code-128 text
// always ends with a 0 unit inside the destination. No copy ever reads beyond the source's size or
// writes beyond the destination's size; bytes a short source lacks read as
// zero.
// Results: 0, 234, -1 (null size pointer, no store, negative sizes, unknown
// direction) or -2 (a numeric value to code 64 or 128, an unknown code;
// nothing is written).
int ConvertTypedValue(void* store, LONG storeSize, void* buffer, LONG* size, SHORT sourceCode, SHORT destCode,
                      int direction);

// ConvertTypedValue(store, storeSize, buffer, size, storeCode, wantedCode, kCopyOut).
int CopyValueOut(void* store, LONG storeSize, void* buffer, LONG* size, SHORT storeCode, SHORT wantedCode);

// ConvertTypedValue(store, storeSize, value, &copy of valueSize, valueCode, storeCode, kCopyIn).
int CopyValueIn(void* store, LONG storeSize, const void* value, LONG valueSize, SHORT valueCode,
                SHORT storeCode);

// The number widths: 1 (8 bits), 2 and 4 (16 bits, unsigned and signed), 8,
// 16 and 32 (32 bits). NumericWidth gives a numeric code's bytes;
// ReadNumber reads a number of the code's width (little-endian; bytes beyond
// `size` read as zero) and widens it to 32 bits by the code's signedness.
bool IsNumericCode(SHORT code);
LONG NumericWidth(SHORT code);
DWORD ReadNumber(const BYTE* source, LONG size, SHORT code);

// A default text into a text item of `size` bytes: its characters, at most
// one fewer than the item holds; the bytes after them are left as they are.
void StoreDefaultText(void* target, LONG size, const WCHAR* text);

// Parses an optionally signed decimal text ("+7", "-12", "300") and stores
// it in `out` in the width of the code: 1 as 8 bits, 2 and 4 as 16 bits, 8
// and 16 as 32 bits, 32 as the unsigned magnitude in 32 bits. Values wider
// than the code keep their low bits. The empty text stores 0. Returns 1, or
// 0 (out untouched) for a null text or out, a text with any character other
// than digits after an optional leading sign (a lone sign included), or
// another code.
int ParseDecimalText(void* out, SHORT widthCode, const WCHAR* text);
