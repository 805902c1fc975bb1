// Typed copies between width codes and the parsing of decimal texts.
#include <w32/testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "settings/setting_tables.h"
#include "settings/typed_value.h"
#include "support/field_text.h"

namespace {

class TypedValue : public ::testing::Test {
  protected:
    void SetUp() override { w32test::StartMachine(); }
};

// Bytes of a little-endian value of `size` bytes.
std::vector<BYTE> Bytes(unsigned long long value, int size) {
    std::vector<BYTE> out(size);
    for (int i = 0; i < size; ++i)
        out[i] = static_cast<BYTE>(value >> (8 * i));
    return out;
}

struct Conversion {
    SHORT from;
    unsigned long long value; // in the source width
    SHORT to;
    unsigned long long expected; // in the destination width
};

using fields::Narrow;

int WidthOf(SHORT code) {
    return code == 1 ? 1 : (code == 2 || code == 4) ? 2 : 4;
}

TEST_F(TypedValue, NumericConversionsWidenBySignednessAndNarrowToLowBits) {
    const Conversion cases[] = {
        {4, 0xFF80, 8, 0xFFFFFF80},       // -128 stays -128
        {2, 0xFF80, 8, 0x0000FF80},       // 65,408 stays 65,408
        {1, 0x80, 4, 0x0080},             // 128 stays 128
        {1, 0xFF, 16, 0xFF},              // bytes widen without sign
        {4, 0x8000, 16, 0xFFFF8000},      // -32,768 sign-extends into 32 bits
        {4, 0x7FFF, 32, 0x00007FFF},      //
        {2, 0xFFFF, 4, 0xFFFF},           // the same 16 bits
        {4, 0xFFFF, 2, 0xFFFF},           //
        {4, 0x1234, 1, 0x34},             // low byte
        {8, 0x12345678, 1, 0x78},         //
        {8, 0xFFFF8000, 4, 0x8000},       // low 16 bits
        {16, 0x00018000, 2, 0x8000},      //
        {32, 0xDEADBEEF, 8, 0xDEADBEEF},  // same 32 bits
        {8, 0x80000000, 32, 0x80000000},  //
        {32, 0xFFFFFFFF, 16, 0xFFFFFFFF}, // 32 to 16 converts like every other pair
        {2, 0xABCD, 0, 0xABCD},           // code 0: the source width
        {4, 0xABCD, 4, 0xABCD},           // same code
    };
    for (const Conversion& c : cases) {
        std::vector<BYTE> store = Bytes(c.value, WidthOf(c.from));
        std::vector<BYTE> out(4, 0xEE);
        SHORT dest = c.to == 0 ? c.from : c.to;
        LONG size = WidthOf(dest);
        EXPECT_EQ(
            CopyValueOut(store.data(), static_cast<LONG>(store.size()), out.data(), &size, c.from, c.to),
            size < static_cast<LONG>(store.size()) ? kCopyMoreData : kCopyDone)
            << c.from << " -> " << c.to;
        std::vector<BYTE> expected = Bytes(c.expected, WidthOf(dest));
        EXPECT_EQ(std::vector<BYTE>(out.begin(), out.begin() + WidthOf(dest)), expected)
            << c.from << " -> " << c.to;
        if (WidthOf(dest) < 4) {
            EXPECT_EQ(out[WidthOf(dest)], 0xEE) << "nothing written beyond the destination width";
        }

        // The same conversion into a store of the destination's width.
        std::vector<BYTE> target(WidthOf(dest), 0xEE);
        LONG valueSize =
            static_cast<LONG>(store.size()) < WidthOf(dest) ? static_cast<LONG>(store.size()) : WidthOf(dest);
        EXPECT_EQ(CopyValueIn(target.data(), WidthOf(dest), store.data(), valueSize, c.from, c.to),
                  kCopyDone);
        if (valueSize == static_cast<LONG>(store.size())) {
            EXPECT_EQ(target, expected) << c.from << " -> " << c.to;
        }
    }
}

TEST_F(TypedValue, UnconvertibleCodesWriteNothing) {
    const SHORT pairs[][2] = {{4, 64}, {8, 128}, {3, 4}, {0, 4}, {4, 3}, {256, 8}};
    for (const auto& p : pairs) {
        SHORT value = 7;
        BYTE out[8];
        std::memset(out, 0xEE, sizeof out);
        LONG size = sizeof out;
        EXPECT_EQ(CopyValueOut(&value, 2, out, &size, p[0], p[1]), kCopyBadWidth) << p[0] << " -> " << p[1];
        EXPECT_EQ(out[0], 0xEE);
        EXPECT_EQ(size, static_cast<LONG>(sizeof out));
    }
}

TEST_F(TypedValue, SizeQueryAndBadArguments) {
    SHORT store = 5;
    LONG size = 99;
    EXPECT_EQ(CopyValueOut(&store, 2, nullptr, &size, 4, 4), kCopyDone);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(ConvertTypedValue(&store, 2, &store, nullptr, 4, 4, kCopyOut), kCopyBadArgument);
    size = 2;
    EXPECT_EQ(ConvertTypedValue(nullptr, 0, &store, &size, 4, 4, kCopyOut), kCopyBadArgument);
    EXPECT_EQ(ConvertTypedValue(nullptr, 2, &store, &size, 4, 4, kCopyOut), kCopyBadArgument);
    EXPECT_EQ(ConvertTypedValue(&store, 2, &store, &size, 4, 4, 3), kCopyBadArgument);
    EXPECT_EQ(ConvertTypedValue(&store, 2, &store, &size, 4, 4, 0), kCopyBadArgument);
    // A value larger than the store is refused and nothing is written.
    BYTE target[2] = {0xEE, 0xEE};
    LONG value = 0x01020304;
    EXPECT_EQ(CopyValueIn(target, 2, &value, 4, 8, 4), kCopyBadArgument);
    EXPECT_EQ(target[0], 0xEE);
    EXPECT_EQ(CopyValueIn(target, 2, nullptr, 2, 4, 4), kCopyBadArgument);
    // Direction 2 reports the store's size through the size.
    size = 1;
    BYTE one = 9;
    EXPECT_EQ(ConvertTypedValue(target, 2, &one, &size, 1, 4, kCopyIn), kCopyDone);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(target[0], 9);
    EXPECT_EQ(target[1], 0);
}

TEST_F(TypedValue, ACopyNeverWritesBeyondTheCallersBuffer) {
    // A 2-byte store into a 1-byte buffer with code 1: the low byte, 234.
    SHORT store = 0x1234;
    BYTE out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    LONG size = 1;
    EXPECT_EQ(CopyValueOut(&store, 2, out, &size, 4, 1), kCopyMoreData);
    EXPECT_EQ(out[0], 0x34);
    EXPECT_EQ(out[1], 0xEE);
    EXPECT_EQ(size, 1);
    // A destination code wider than the buffer: the value is cut to the
    // buffer, reported as 234, and the bytes behind it stay untouched.
    BYTE small = 0x7F;
    size = 2;
    EXPECT_EQ(CopyValueOut(&small, 1, out, &size, 1, 8), kCopyMoreData);
    EXPECT_EQ(out[0], 0x7F);
    EXPECT_EQ(out[1], 0x00);
    EXPECT_EQ(out[2], 0xEE);
    // The same into a store that is narrower than its code.
    BYTE narrow[3] = {0xEE, 0xEE, 0xEE};
    LONG big = -2;
    EXPECT_EQ(CopyValueIn(narrow, 2, &big, 2, 4, 8), kCopyMoreData);
    EXPECT_EQ(narrow[0], 0xFE);
    EXPECT_EQ(narrow[1], 0xFF);
    EXPECT_EQ(narrow[2], 0xEE);
    // A short source is never read beyond its size.
    BYTE shortSource = 0x05;
    LONG wide = 0;
    size = 4;
    EXPECT_EQ(CopyValueOut(&shortSource, 1, &wide, &size, 8, 8), kCopyDone);
    EXPECT_EQ(wide, 5);
}

TEST_F(TypedValue, BytesAndTextsCopyTheSmallerSize) {
    const BYTE raw[6] = {1, 2, 3, 4, 5, 6};
    BYTE out[8];
    std::memset(out, 0xEE, sizeof out);
    LONG size = 4;
    EXPECT_EQ(CopyValueOut(const_cast<BYTE*>(raw), 6, out, &size, 64, 64), kCopyMoreData);
    EXPECT_EQ(out[3], 4);
    EXPECT_EQ(out[4], 0xEE);
    size = 8;
    EXPECT_EQ(CopyValueOut(const_cast<BYTE*>(raw), 6, out, &size, 64, 4), kCopyDone);
    EXPECT_EQ(out[5], 6);
    EXPECT_EQ(out[6], 0xEE);
}

TEST_F(TypedValue, CopiedTextIsAlwaysTerminatedInsideTheDestination) {
    struct Case {
        const char16_t* text; // the store holds these units (terminator included when it fits)
        LONG storeUnits;
        LONG bufferUnits;
        const char16_t* expected;
        int result;
    };
    const Case cases[] = {
        {u"abc", 4, 8, u"abc", kCopyDone},
        {u"abcdef", 7, 4, u"abc", kCopyMoreData}, // cut, terminated in the last unit
        {u"abcd", 4, 4, u"abc", kCopyMoreData},   // a full-width text without terminator
        {u"abcd", 4, 6, u"abcd", kCopyDone},      // the terminator goes behind the copy
        {u"", 1, 1, u"", kCopyDone},
    };
    for (const Case& c : cases) {
        std::vector<WCHAR> store(c.storeUnits, 0);
        for (LONG i = 0; i < c.storeUnits && c.text[i] != 0; ++i)
            store[i] = c.text[i];
        std::vector<WCHAR> buffer(c.bufferUnits + 1, u'#');
        LONG size = c.bufferUnits * 2;
        EXPECT_EQ(CopyValueOut(store.data(), c.storeUnits * 2, buffer.data(), &size, 128, 128), c.result)
            << Narrow(c.expected);
        EXPECT_EQ(Narrow(buffer.data()), Narrow(c.expected));
        EXPECT_EQ(buffer[c.bufferUnits], u'#') << "nothing written behind the buffer";
    }
    // Into a store.
    WCHAR slot[4];
    std::memset(slot, 0xEE, sizeof slot);
    const WCHAR value[4] = {u'w', u'x', u'y', u'z'};
    EXPECT_EQ(CopyValueIn(slot, sizeof slot, value, sizeof value, 128, 128), kCopyMoreData);
    EXPECT_EQ(Narrow(slot), "wxy");
}

struct Parse {
    const char16_t* text;
    SHORT code;
    int result;
    unsigned long expected; // stored bits in the code's width
};

TEST_F(TypedValue, ParseDecimalText) {
    const Parse cases[] = {
        {u"300", 1, 1, 44},         // the low byte
        {u"70000", 2, 1, 4464},     // the low 16 bits
        {u"-12", 4, 1, 0xFFF4},     // -12
        {u"+7", 4, 1, 7},           //
        {u"", 4, 1, 0},             // empty: 0
        {u"-5", 32, 1, 5},          // code 32: the unsigned magnitude
        {u"-5", 16, 1, 0xFFFFFFFB}, //
        {u"-1", 8, 1, 0xFFFFFFFF},  //
        {u"4294967295", 16, 1, 0xFFFFFFFF},
        {u"4294967296", 8, 1, 0}, // no overflow check: the low 32 bits
        {u"007", 1, 1, 7},        //
        {u"-", 4, 0, 0},          // a lone sign
        {u"+", 4, 0, 0},          //
        {u"12a", 4, 0, 0},        //
        {u"1-2", 4, 0, 0},        // a sign after the first character
        {u"+-3", 4, 0, 0},        //
        {u" 1", 4, 0, 0},         //
        {u"12", 64, 0, 0},        // not a numeric code
        {u"12", 0, 0, 0},         //
    };
    for (const Parse& c : cases) {
        BYTE out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_EQ(ParseDecimalText(out, c.code, c.text), c.result) << Narrow(c.text) << " code " << c.code;
        if (c.result == 0) {
            EXPECT_EQ(out[0], 0xEE) << "untouched";
            continue;
        }
        int width = WidthOf(c.code);
        unsigned long stored = 0;
        for (int i = 0; i < width; ++i)
            stored |= static_cast<unsigned long>(out[i]) << (8 * i);
        EXPECT_EQ(stored, c.expected) << "code " << c.code;
        if (width < 4) {
            EXPECT_EQ(out[width], 0xEE);
        }
    }
    BYTE out = 0;
    EXPECT_EQ(ParseDecimalText(nullptr, 4, u"1"), 0);
    EXPECT_EQ(ParseDecimalText(&out, 1, nullptr), 0);
}

} // namespace
