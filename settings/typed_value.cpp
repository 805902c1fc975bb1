// Typed copies and decimal parsing.
#include "settings/typed_value.h"

#include <cstring>

#include "settings/setting_tables.h"

// Moves single values between raw byte areas, passing numbers through one 32-bit form: the source
// code decides how bytes are widened, the destination code how many low bytes are written.
// CopyValueOut and CopyValueIn fix the direction and call ConvertTypedValue, which checks the
// arguments and picks source and target before CopyConverted writes anything. Byte and text values
// bypass the number path. ParseDecimalText shares only the width codes with it, and
// StoreDefaultText stands alone. No state is kept between calls.
bool IsNumericCode(SHORT code) {
    return code == kWidthU8 || code == kWidthU16 || code == kWidthI16 || code == kWidthI32 ||
           code == kWidthU32 || code == kWidthU32Alt;
}

// Unknown codes answer 4 as well, so CopyConverted asks IsNumericCode before it relies on a width.
LONG NumericWidth(SHORT code) {
    if (code == kWidthU8) return 1;
    if (code == kWidthU16 || code == kWidthI16) return 2;
    return 4;
}

DWORD ReadNumber(const BYTE* source, LONG size, SHORT code) {
    BYTE bytes[4] = {0, 0, 0, 0};
    LONG width = NumericWidth(code);
    std::memcpy(bytes, source, static_cast<size_t>(width < size ? width : size));
    // The top byte is shifted as a DWORD, because a byte of 0x80 or more would reach the sign bit
    // of an int.
    DWORD value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<DWORD>(bytes[3]) << 24);
    if (code == kWidthU8) return value & 0xFF;
    if (code == kWidthU16) return value & 0xFFFF;
    // The cast through SHORT extends the sign: bytes FE FF become 0xFFFFFFFE (-2), where the
    // unsigned 16-bit code gives 65534.
    if (code == kWidthI16) return static_cast<DWORD>(static_cast<LONG>(static_cast<SHORT>(value & 0xFFFF)));
    return value;
}

void StoreDefaultText(void* target, LONG size, const WCHAR* text) {
    auto* bytes = static_cast<BYTE*>(target);
    LONG chars = size / static_cast<LONG>(sizeof(WCHAR));
    // The last unit is never written: 8 bytes hold 4 units, so at most 3 characters go in. No
    // terminator is added, so the caller must have zeroed the item.
    for (LONG c = 0; c + 1 < chars && text[c] != 0; ++c)
        std::memcpy(bytes + c * sizeof(WCHAR), &text[c], sizeof(WCHAR));
}

namespace {

// Writes the low bytes of a value in the code's width, at most `size` of
// them. Returns true when the width did not fit.
bool WriteNumber(BYTE* target, LONG size, SHORT code, DWORD value) {
    BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                     static_cast<BYTE>(value >> 24)};
    LONG width = NumericWidth(code);
    LONG n = width < size ? width : size;
    std::memcpy(target, bytes, static_cast<size_t>(n));
    // Only missing room counts as a cut. Narrowing 300 to 8 bits stores 44 and still returns false
    // if the target has a byte.
    return n < width;
}

// Makes sure a wide text of `copied` bytes in a destination of `size` bytes
// ends with a 0 unit inside the destination. Returns true when a character
// had to give way to the terminator.
bool TerminateText(BYTE* target, LONG copied, LONG size) {
    // An odd trailing byte is not a unit: 5 copied bytes count as 2 units, and the terminator then
    // overwrites the fifth if 6 bytes are available.
    LONG units = copied / 2;
    for (LONG i = 0; i < units; ++i)
        if (target[2 * i] == 0 && target[2 * i + 1] == 0) return false;
    if ((units + 1) * 2 <= size) {
        target[2 * units] = 0;
        target[2 * units + 1] = 0;
        return false;
    }
    if (size >= 2) {
        // With 8 bytes copied into 8 and no 0 among them, last is 3 and the fourth character is
        // lost.
        LONG last = size / 2 - 1;
        target[2 * last] = 0;
        target[2 * last + 1] = 0;
    } else if (size == 1) {
        target[0] = 0;
    }
    return size > 0;
}

// Converts one value; -2 for codes that cannot be converted.
int CopyConverted(const BYTE* source, LONG sourceSize, SHORT sourceCode, BYTE* target, LONG targetSize,
                  SHORT destCode, bool* cut) {
    *cut = false;
    if (sourceCode == kWidthBytes || sourceCode == kWidthText) {
        LONG n = sourceSize < targetSize ? sourceSize : targetSize;
        std::memmove(target, source, static_cast<size_t>(n));
        // A plain byte copy reports no cut here; ConvertTypedValue compares the sizes itself in
        // both directions.
        if (sourceCode == kWidthText || destCode == kWidthText) *cut = TerminateText(target, n, targetSize);
        return kCopyDone;
    }
    if (!IsNumericCode(sourceCode)) return kCopyBadWidth;
    // Code 0 and the source's own code copy in the source width. Every pair
    // of numeric codes converts, 32 to 16 included: both are unsigned 32-bit.
    SHORT writeCode = (destCode == 0) ? sourceCode : destCode;
    if (!IsNumericCode(writeCode)) return kCopyBadWidth;
    *cut = WriteNumber(target, targetSize, writeCode, ReadNumber(source, sourceSize, sourceCode));
    return kCopyDone;
}

} // namespace

int ConvertTypedValue(void* store, LONG storeSize, void* buffer, LONG* size, SHORT sourceCode, SHORT destCode,
                      int direction) {
    // A null store with a nonzero size passes, since a size query needs only the size; the
    // branches below refuse it for real copies.
    if ((store == nullptr && storeSize == 0) || size == nullptr) return kCopyBadArgument;
    const BYTE* source = nullptr;
    LONG sourceSize = 0;
    BYTE* target = nullptr;
    LONG targetSize = 0;
    if (direction == kCopyOut) {
        if (buffer == nullptr) {
            *size = storeSize;
            return kCopyDone;
        }
        if (store == nullptr || storeSize < 0 || *size < 0) return kCopyBadArgument;
        source = static_cast<const BYTE*>(store);
        sourceSize = storeSize;
        target = static_cast<BYTE*>(buffer);
        targetSize = *size;
    } else if (direction == kCopyIn) {
        // Sizes are compared before conversion, so a 4-byte number is refused by a 1-byte store
        // even when the destination code is 8-bit. With the next check this also rules out a
        // negative storeSize.
        if (buffer == nullptr || *size > storeSize) return kCopyBadArgument;
        if (store == nullptr || *size < 0) return kCopyBadArgument;
        source = static_cast<const BYTE*>(buffer);
        sourceSize = *size;
        target = static_cast<BYTE*>(store);
        targetSize = storeSize;
    } else {
        return kCopyBadArgument;
    }

    bool cut = false;
    int result = CopyConverted(source, sourceSize, sourceCode, target, targetSize, destCode, &cut);
    // On failure *size keeps the caller's value.
    if (result != kCopyDone) return result;
    if (direction == kCopyOut) return (*size < storeSize || cut) ? kCopyMoreData : kCopyDone;
    *size = storeSize;
    return cut ? kCopyMoreData : kCopyDone;
}

int CopyValueOut(void* store, LONG storeSize, void* buffer, LONG* size, SHORT storeCode, SHORT wantedCode) {
    return ConvertTypedValue(store, storeSize, buffer, size, storeCode, wantedCode, kCopyOut);
}

int CopyValueIn(void* store, LONG storeSize, const void* value, LONG valueSize, SHORT valueCode,
                SHORT storeCode) {
    // The local copy takes the size written back, so the caller never sees it.
    LONG size = valueSize;
    return ConvertTypedValue(store, storeSize, const_cast<void*>(value), &size, valueCode, storeCode,
                             kCopyIn);
}

int ParseDecimalText(void* out, SHORT widthCode, const WCHAR* text) {
    if (out == nullptr || text == nullptr || !IsNumericCode(widthCode)) return 0;
    const WCHAR* digits = text;
    bool negative = false;
    if (*digits == u'+' || *digits == u'-') {
        negative = *digits == u'-';
        ++digits;
        if (*digits == 0) return 0; // a lone sign
    }
    // Unsigned arithmetic: a number wider than 32 bits keeps its low bits.
    DWORD magnitude = 0;
    for (const WCHAR* p = digits; *p != 0; ++p) {
        if (*p < u'0' || *p > u'9') return 0; // a sign after the first character included
        magnitude = magnitude * 10u + static_cast<DWORD>(*p - u'0');
    }
    // Negation wraps modulo 2^32: "-12" becomes 0xFFFFFFF4, stored as 0xF4 in 8 bits.
    DWORD value = negative ? (0u - magnitude) : magnitude;
    // This code drops the sign, so "-12" stores 12.
    if (widthCode == kWidthU32Alt) value = magnitude;
    BYTE* target = static_cast<BYTE*>(out);
    if (widthCode == kWidthU8) {
        *target = static_cast<BYTE>(value);
    } else if (widthCode == kWidthU16 || widthCode == kWidthI16) {
        // "70000" keeps its low 16 bits, 4464.
        WORD v = static_cast<WORD>(value);
        std::memcpy(target, &v, sizeof v);
    } else {
        std::memcpy(target, &value, sizeof value);
    }
    return 1;
}
