// The stand-in resource library V586QBT3: what it answers, as data that the
// library and its tests share.
//
// Strings: every id from 20000 to 64000. An id of the table below answers with
// its text, or with the marker "#<id>[<fields>]" that carries the wsprintf
// fields its callers pass; every other id answers with the marker "#<id>",
// but for one long text (kLongString).
// Bitmaps: every id from 10000 to 19999, a 24-bit picture framed in black and
// filled with BitmapColor(id), so that a drawn picture tells its id.
// Cursors: 11000 (hover) and 11001 (drag).
#pragma once

#include <w32/types.h>

#include <string>

namespace reslib {

struct StringRow {
    UINT id;
    const char16_t* text;   // the exact text, or null
    const char16_t* fields; // the marker's fields, or null
};

inline constexpr StringRow kStrings[] = {
#include "strings.inc"
};

inline constexpr UINT kFirstString = 20000;
inline constexpr UINT kLastString = 64000;
inline constexpr UINT kFirstBitmap = 10000;
inline constexpr UINT kLastBitmap = 19999;
inline constexpr UINT kHoverCursor = 11000;
inline constexpr UINT kDragCursor = 11001;

// One text longer than any caller's load buffer: kLongStringChars digits
// "0123456789" over and over, so that a cut shows where it fell.
inline constexpr UINT kLongString = 63999;
inline constexpr int kLongStringChars = 1500;

// The text the library answers for a string id ("" outside its range, where it
// has no string at all).
inline std::u16string StringText(UINT id) {
    if (id < kFirstString || id > kLastString) return {};
    if (id == kLongString) {
        std::u16string digits;
        for (int i = 0; i < kLongStringChars; ++i)
            digits += char16_t(u'0' + i % 10);
        return digits;
    }
    for (const StringRow& row : kStrings) {
        if (row.id != id) continue;
        if (row.text) return row.text;
        std::u16string marker = u"#";
        for (char c : std::to_string(id))
            marker += char16_t(c);
        return marker + u"[" + row.fields + u"]";
    }
    std::u16string marker = u"#";
    for (char c : std::to_string(id))
        marker += char16_t(c);
    return marker;
}

// The fill colour of bitmap id: red and green carry the id's high and low byte;
// the mask of the image samples (11205) is white inside its black frame, so
// that the frame is the part of the samples halftoned on its own.
inline constexpr UINT kSampleMaskBitmap = 11205;
inline constexpr COLORREF BitmapColor(UINT id) {
    if (id == kSampleMaskBitmap) return RGB(0xFF, 0xFF, 0xFF);
    return RGB((id >> 8) & 0xFF, id & 0xFF, 0xA5);
}

// The size of bitmap id: the image samples and their mask share one size, the
// logo and its mask another; every other picture is 32 x 32.
inline constexpr SIZE BitmapSize(UINT id) {
    if (id >= 11202 && id <= 11205) return SIZE{96, 64};
    if (id == 12000 || id == 12001) return SIZE{128, 32};
    return SIZE{32, 32};
}

} // namespace reslib
