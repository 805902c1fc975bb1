// Profile (INI) files: lookups with their defaults and buffer limits, name
// lists, writes and deletions that keep the rest of a file, and the file's
// encoding on disk.
#include <w32/kernel.h>
#include <w32/testing.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Puts INI files on the host disk byte by byte, runs the profile calls on them and compares the
// buffer, the returned count, the last error and the bytes left behind. The fixture starts a
// machine before each test and makes the folder that the shared path needs. WriteRaw and ReadRaw
// reach the same file through its host path instead of the profile calls, so line ends and
// encodings can be checked exactly. The larger tests loop over tables of cases and preset the
// buffer or the last error, so that a value the call left untouched shows up.
const char16_t* const kIni = u"C:\\Work\\test.ini";

class KernelProfile : public testing::Test {
  protected:
    // The machine has to run before the folder can be made in it. The folder must exist because a
    // profile write does not create one: a write into a missing folder fails with
    // ERROR_PATH_NOT_FOUND. A failed assertion here keeps the test body from running.
    void SetUp() override {
        w32test::StartMachine();
        ASSERT_TRUE(CreateDirectoryW(u"C:\\Work", nullptr));
    }
    // Binary mode keeps "\r\n" and "\n" as given. Opening truncates what was there, and the
    // temporary stream closes at the end of the statement, so the bytes are on disk before the
    // next profile call.
    static void WriteRaw(const std::string& bytes) {
        std::ofstream(w32test::HostPath(kIni), std::ios::binary) << bytes;
    }
    // A missing file also reads as an empty string, so a test that expects an empty file must
    // check separately that it exists.
    static std::string ReadRaw() {
        std::ifstream in(w32test::HostPath(kIni), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The default "<def>" tells a missing key from a key with an empty value, which gives "". Pass
    // another default only where that difference does not matter.
    static std::u16string Get(const char16_t* section, const char16_t* key, const char16_t* def = u"<def>") {
        WCHAR buf[256];
        GetPrivateProfileStringW(section, key, def, buf, 256, kIni);
        return buf;
    }
};

// A double-null list as its strings.
std::vector<std::u16string> Split(const WCHAR* p) {
    std::vector<std::u16string> out;
    // Each step skips one string and its terminator, and an empty string ends the list. For
    // "Alpha\0Beta\0\0" the offsets are 0, 6 and 11, where the second NUL stops the loop. A list
    // without the double NUL would be read past its end.
    for (; *p; p += std::char_traits<char16_t>::length(p) + 1)
        out.emplace_back(p);
    return out;
}

TEST_F(KernelProfile, LookupsTrimBlanksStripQuotesAndIgnoreCase) {
    // The lines mix "\r\n" with a bare "\n" after Eq, and Copies stands in both sections to show
    // that a lookup stays inside its own. A quote is stripped only as part of a pair, so Half
    // keeps its single one, and a value starts after the first '=', so Eq gives "a=b".
    WriteRaw("; a comment\r\n"
             "[ Job ]\r\n"
             "  Copies  =  3  \r\n"
             "Title=\"  spaced  \"\r\n"
             "Single='x'\r\n"
             "Half=\"open\r\n"
             "Bare\r\n"
             "Eq=a=b\n"
             "[Other]\r\n"
             "Copies=9\r\n");
    EXPECT_EQ(Get(u"job", u"COPIES"), u"3");
    EXPECT_EQ(Get(u"Job", u"Title"), u"  spaced  ");
    EXPECT_EQ(Get(u"Job", u"Single"), u"x");
    EXPECT_EQ(Get(u"Job", u"Half"), u"\"open");
    EXPECT_EQ(Get(u"Job", u"Bare"), u"");
    EXPECT_EQ(Get(u"Job", u"Eq"), u"a=b");
    EXPECT_EQ(Get(u"Other", u"Copies"), u"9");
}

// Defaults: a missing file, section or key gives the default (without its
// trailing blanks) and ERROR_FILE_NOT_FOUND.
struct DefaultCase {
    const char16_t* file;
    const char16_t* section;
    const char16_t* key;
    const char16_t* def;
    std::u16string expected;
};

TEST_F(KernelProfile, MissingEntriesGiveTheDefault) {
    WriteRaw("[S]\r\nK=v\r\n");
    // The rows lack the file, the section and the key in turn. A null default counts as an empty
    // string.
    const DefaultCase cases[] = {
        {u"C:\\Work\\none.ini", u"S", u"K", u"dflt", u"dflt"},
        {kIni, u"T", u"K", u"dflt  ", u"dflt"},
        {kIni, u"S", u"J", nullptr, u""},
    };
    for (const DefaultCase& c : cases) {
        // The '?' makes the last row meaningful: its expected text is empty, so the call must
        // really store a NUL at the start.
        WCHAR buf[32] = {u'?'};
        SetLastError(0);
        DWORD n = GetPrivateProfileStringW(c.section, c.key, c.def, buf, 32, c.file);
        EXPECT_EQ(std::u16string(buf), c.expected);
        // The count leaves out the terminator, and it is taken after trimming: "dflt  " gives 4,
        // not 6.
        EXPECT_EQ(n, DWORD(c.expected.size()));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    }
    EXPECT_FALSE(fs::exists(w32test::HostPath(u"C:\\Work\\none.ini"))) << "reading creates nothing";
}

TEST_F(KernelProfile, SmallBuffersTruncateWithTheDocumentedResults) {
    WriteRaw("[Alpha]\r\nKey=abcdef\r\nK2=z\r\n[Beta]\r\n");
    struct Case {
        const char16_t* section;
        const char16_t* key;
        DWORD size;
        DWORD result;
        std::u16string contents; // with its inner terminators
    };
    // A single value keeps size - 1 characters: size 4 leaves "abc" and returns 3. A cut list ends
    // in two NULs and returns size - 2: size 9 leaves "Alpha\0B" plus two NULs and returns 7. A
    // list that fits returns its length without the final NUL, so "Key\0K2\0" returns 7 in a
    // buffer of 8. A section without keys gives 0 and two NULs.
    const Case cases[] = {
        {u"Alpha", u"Key", 7, 6, std::u16string(u"abcdef\0", 7)},
        {u"Alpha", u"Key", 4, 3, std::u16string(u"abc\0", 4)},
        {u"Alpha", u"Key", 1, 0, std::u16string(u"\0", 1)},
        {u"Alpha", u"Nope", 3, 2, std::u16string(u"<d\0", 3)},
        {nullptr, nullptr, 13, 11, std::u16string(u"Alpha\0Beta\0\0", 12)},
        {nullptr, nullptr, 9, 7, std::u16string(u"Alpha\0B\0\0", 9)},
        {u"Alpha", nullptr, 8, 7, std::u16string(u"Key\0K2\0\0", 8)},
        {u"Alpha", nullptr, 6, 4, std::u16string(u"Key\0\0\0", 6)},
        {u"Beta", nullptr, 4, 0, std::u16string(u"\0\0", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "size " << c.size << (c.section ? "" : " sections") << (c.key ? "" : " keys"));
        WCHAR buf[32];
        // The filler shows a terminator that was not written, which a zeroed buffer would hide.
        std::fill(std::begin(buf), std::end(buf), u'#');
        EXPECT_EQ(GetPrivateProfileStringW(c.section, c.key, u"<def>", buf, c.size, kIni), c.result);
        // The length is passed because the contents hold inner NULs, at which a plain conversion
        // from the pointer would stop.
        EXPECT_EQ(std::u16string(buf, c.contents.size()), c.contents);
    }
    WCHAR names[32];
    EXPECT_EQ(GetPrivateProfileSectionNamesW(names, 32, kIni), 11u);
    EXPECT_EQ(Split(names), (std::vector<std::u16string>{u"Alpha", u"Beta"}));
}

// Only lines with '=' are keys when a section's keys are listed; a line
// without one still reads (as an empty value) and is part of the section, and
// a stray NUL ends its line.
TEST_F(KernelProfile, KeyListsHoldOnlyLinesWithAnEqualsSign) {
    // The explicit length is needed because the text holds NULs, and without it the string would
    // end at the first one.
    WriteRaw(std::string("[S]\r\nk1=a\r\nbare\r\n\0\r\nk2=\r\nk3\0=x\r\n[T]\r\n", 36));
    WCHAR buf[64];
    std::fill(std::begin(buf), std::end(buf), u'#');
    // The six characters are "k1", "k2" and a terminator for each. The k3 line is cut at its NUL
    // before the '=' and so does not count as a key.
    EXPECT_EQ(GetPrivateProfileStringW(u"S", nullptr, u"<def>", buf, 64, kIni), 6u);
    EXPECT_EQ(std::u16string(buf, 7), std::u16string(u"k1\0k2\0\0", 7));
    EXPECT_EQ(Get(u"S", u"bare"), u"");
    // The count is 5 + 5 + 4 + 3 = 17, each line with its terminator. The line that starts with a
    // NUL is empty and drops out.
    EXPECT_EQ(GetPrivateProfileSectionW(u"S", buf, 64, kIni), 17u);
    EXPECT_EQ(Split(buf), (std::vector<std::u16string>{u"k1=a", u"bare", u"k2=", u"k3"}));
}

// The buffer contents, result and last error of the reading calls.
TEST_F(KernelProfile, ReadsAnswerWithTheirLastError) {
    WriteRaw("[Alpha]\r\nKey=abcdef\r\n[Beta]\r\n");
    // Selects which of the three reading functions a row runs; the fields that function does not
    // take are null in the table.
    enum Call { String, Section, Names };
    struct Case {
        const char* what;
        Call call;
        const char16_t* section;
        const char16_t* key;
        const char16_t* file;
        DWORD size;
        DWORD result;
        std::u16string contents; // with its inner terminators
        DWORD error;
    };
    // Kept in a named string because a row below holds its c_str() pointer, which must stay valid
    // until the loop has ended.
    const std::u16string none = u"C:\\Work\\none.ini";
    // Two differences matter here. A missing section is ERROR_FILE_NOT_FOUND for the string call,
    // but NO_ERROR with a count of 0 for the section call. The name list needs 12 characters: size
    // 13 returns 11, while size 12 returns 10 although nothing is lost. A result of size - 2
    // therefore does not prove that names were cut. Listing the keys of a missing section ignores
    // the default and gives two NULs.
    const Case cases[] = {
        {"key found", String, u"Alpha", u"Key", kIni, 32, 6, std::u16string(u"abcdef\0", 7), NO_ERROR},
        {"key missing", String, u"Alpha", u"No", kIni, 32, 5, std::u16string(u"<def>\0", 6),
         ERROR_FILE_NOT_FOUND},
        {"empty file name", String, u"Alpha", u"Key", u"", 32, 5, std::u16string(u"<def>\0", 6),
         ERROR_FILE_NOT_FOUND},
        {"keys of a section", String, u"Alpha", nullptr, kIni, 32, 4, std::u16string(u"Key\0\0", 5),
         NO_ERROR},
        {"keys of a missing section", String, u"Gamma", nullptr, kIni, 32, 0, std::u16string(u"\0\0", 2),
         ERROR_FILE_NOT_FOUND},
        {"section", Section, u"Alpha", nullptr, kIni, 32, 11, std::u16string(u"Key=abcdef\0\0", 12),
         NO_ERROR},
        {"missing section", Section, u"Gamma", nullptr, kIni, 32, 0, std::u16string(u"\0", 1), NO_ERROR},
        {"section of a missing file", Section, u"Alpha", nullptr, none.c_str(), 32, 0,
         std::u16string(u"\0", 1), ERROR_FILE_NOT_FOUND},
        {"null section", Section, nullptr, nullptr, kIni, 32, 0, std::u16string(u"\0", 1),
         ERROR_INVALID_PARAMETER},
        {"names", Names, nullptr, nullptr, kIni, 32, 11, std::u16string(u"Alpha\0Beta\0\0", 12), NO_ERROR},
        {"names, room to spare", Names, nullptr, nullptr, kIni, 13, 11,
         std::u16string(u"Alpha\0Beta\0\0", 12), NO_ERROR},
        {"names, exact fit", Names, nullptr, nullptr, kIni, 12, 10, std::u16string(u"Alpha\0Beta\0\0", 12),
         NO_ERROR},
        {"names, one short", Names, nullptr, nullptr, kIni, 11, 9, std::u16string(u"Alpha\0Bet\0\0", 11),
         NO_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WCHAR buf[32];
        std::fill(std::begin(buf), std::end(buf), u'#');
        // A nonzero marker makes the NO_ERROR rows prove that the call itself sets the last error
        // to 0.
        SetLastError(0xDEAD);
        DWORD n = c.call == String ? GetPrivateProfileStringW(c.section, c.key, u"<def>", buf, c.size, c.file)
                  : c.call == Section ? GetPrivateProfileSectionW(c.section, buf, c.size, c.file)
                                      : GetPrivateProfileSectionNamesW(buf, c.size, c.file);
        EXPECT_EQ(n, c.result);
        EXPECT_EQ(std::u16string(buf, c.contents.size()), c.contents);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

// Answers of Windows recorded for calls the lookups and writes above leave
// out, each row as recorded: the result, the last error (a marker before the
// call shows whether it was set), the buffer (filled with '#' before) and
// the file afterwards.
TEST_F(KernelProfile, RecordedWindowsAnswers) {
    // The state of the file before the call. It is also the state expected afterwards, since no
    // row may create, remove or fill the file.
    enum File { Missing, Empty };
    constexpr DWORD kMarker = 0xDEAD;
    struct Fact {
        const char* fact;
        File before;
        // Lambdas without captures convert to this pointer, and kIni needs no capture because it
        // has static storage. The return type must match exactly, so the calls that return BOOL
        // spell out DWORD.
        DWORD (*call)(WCHAR* buf);
        DWORD result;
        DWORD error;
        std::u16string buffer; // its first characters afterwards
    };
    // An expected buffer of "#" means that the call wrote nothing at its start. In the names row
    // "\0#" shows one NUL followed by untouched filler, so a second NUL would fail the test.
    const Fact facts[] = {
        {"GetPrivateProfileSectionW(NULL section, no buffer, size 0): answers 0 with ERROR_INVALID_PARAMETER",
         Empty, [](WCHAR*) { return GetPrivateProfileSectionW(nullptr, nullptr, 0, kIni); }, 0,
         ERROR_INVALID_PARAMETER, u"#"},
        {"GetPrivateProfileSectionW(a section, no buffer, size 0): answers 0 with ERROR_INVALID_PARAMETER",
         Empty, [](WCHAR*) { return GetPrivateProfileSectionW(u"S", nullptr, 0, kIni); }, 0,
         ERROR_INVALID_PARAMETER, u"#"},
        {"GetPrivateProfileSectionNamesW of a missing file: answers 0 and writes a single NUL (not two)",
         Missing, [](WCHAR* buf) { return GetPrivateProfileSectionNamesW(buf, 32, kIni); }, 0,
         ERROR_FILE_NOT_FOUND, std::u16string(u"\0#", 2)},
        {"WritePrivateProfileStringW with a NULL section, to a missing file: FALSE, ERROR_FILE_NOT_FOUND, no "
         "file made",
         Missing, [](WCHAR*) -> DWORD { return WritePrivateProfileStringW(nullptr, u"k", u"v", kIni); },
         FALSE, ERROR_FILE_NOT_FOUND, u"#"},
        {"WritePrivateProfileStringW with a NULL section, to an existing empty file: FALSE, "
         "ERROR_FILE_NOT_FOUND, the empty file left empty",
         Empty, [](WCHAR*) -> DWORD { return WritePrivateProfileStringW(nullptr, u"k", u"v", kIni); }, FALSE,
         ERROR_FILE_NOT_FOUND, u"#"},
        {"WritePrivateProfileStringW to the file name \"\": FALSE, ERROR_ACCESS_DENIED", Missing,
         [](WCHAR*) -> DWORD { return WritePrivateProfileStringW(u"S", u"k", u"v", u""); }, FALSE,
         ERROR_ACCESS_DENIED, u"#"},
    };
    for (const Fact& f : facts) {
        SCOPED_TRACE(f.fact);
        // Each row must start from its own state, whatever the row before it left. Removing a file
        // that is not there is no error.
        fs::remove(w32test::HostPath(kIni));
        if (f.before == Empty) WriteRaw("");
        WCHAR buf[32];
        std::fill(std::begin(buf), std::end(buf), u'#');
        SetLastError(kMarker);
        EXPECT_EQ(f.call(buf), f.result);
        EXPECT_EQ(GetLastError(), f.error);
        EXPECT_EQ(std::u16string(buf, f.buffer.size()), f.buffer);
        // Comparing the two truth values checks both directions at once: a Missing row fails if
        // the file appeared, and an Empty row fails if it vanished.
        EXPECT_EQ(fs::exists(w32test::HostPath(kIni)), f.before == Empty) << "no file made, none removed";
        if (f.before == Empty) {
            EXPECT_EQ(ReadRaw(), "");
        }
    }
}

TEST_F(KernelProfile, NullFileNameIsWinIni) {
    ASSERT_TRUE(WritePrivateProfileStringW(u"windows", u"device", u"QR,qr586,LPT1:", nullptr));
    EXPECT_TRUE(fs::exists(w32test::HostPath(u"C:\\WINDOWS\\win.ini")));
    WCHAR buf[32];
    // The count is 14, the length of the text without its terminator. The commas are ordinary
    // characters of the value.
    EXPECT_EQ(GetPrivateProfileStringW(u"windows", u"device", u"", buf, 32, nullptr), 14u);
    EXPECT_EQ(std::u16string(buf), u"QR,qr586,LPT1:");
}

// Deleting from a file that is not there still creates it, empty; deleting
// what an existing file lacks leaves it alone.
TEST_F(KernelProfile, DeletionsCreateAMissingFileEmpty) {
    struct Case {
        const char* what;
        const char16_t* key;
        const char16_t* value;
        // True runs the call that writes a whole section, and then key and value are not used.
        bool section;
    };
    const Case cases[] = {
        {"null key", nullptr, nullptr, false},
        {"null value", u"k", nullptr, false},
        {"null section body", nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous row has just created the file, so it must go for this row to test creation
        // again.
        fs::remove(w32test::HostPath(kIni));
        EXPECT_TRUE(c.section ? WritePrivateProfileSectionW(u"S", nullptr, kIni)
                              : WritePrivateProfileStringW(u"S", c.key, c.value, kIni));
        // This has to come before the content check, because ReadRaw returns "" for a missing file
        // too.
        ASSERT_TRUE(fs::exists(w32test::HostPath(kIni)));
        EXPECT_EQ(ReadRaw(), "");
    }
    // The bare "\n" line ends are deliberate: the comparison below would also catch a rewrite that
    // turned them into "\r\n".
    WriteRaw("; kept\n[A]\nx=1\n");
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", nullptr, nullptr, kIni));
    EXPECT_TRUE(WritePrivateProfileStringW(u"A", u"y", nullptr, kIni));
    EXPECT_EQ(ReadRaw(), "; kept\n[A]\nx=1\n");
}

TEST_F(KernelProfile, NewFileIsWrittenInTheAnsiCodePage) {
    ASSERT_TRUE(WritePrivateProfileStringW(u"Settings", u"Name", u"設定", kIni));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Settings", u"Copies", u"2", kIni));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Second", u"K", u"v", kIni));
    // The two characters of the value take two bytes each in code page 932, and no byte order mark
    // precedes the text. A new section follows directly, with no blank line between.
    EXPECT_EQ(ReadRaw(), "[Settings]\r\nName=\x90\xdd\x92\xe8\r\nCopies=2\r\n[Second]\r\nK=v\r\n");
    EXPECT_EQ(Get(u"Settings", u"Name"), u"設定");
}

TEST_F(KernelProfile, ChangesKeepTheRestOfTheFile) {
    WriteRaw("; header\r\n[A]\r\nx=1\r\n; note\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
    // Section and key are matched without regard to case, so this changes x in [A] instead of
    // adding a second entry.
    ASSERT_TRUE(WritePrivateProfileStringW(u"a", u"X", u"10", kIni));
    ASSERT_TRUE(WritePrivateProfileStringW(u"A", u"new", u"n", kIni));
    // The new key goes before the blank line that separates the sections, so blank lines at the
    // end of a section do not count as its last line.
    EXPECT_EQ(ReadRaw(), "; header\r\n[A]\r\nx=10\r\n; note\r\ny=2\r\nnew=n\r\n\r\n[B]\r\nz=3\r\n")
        << "a changed key keeps its spelling; a new one goes after the last line of its section";

    ASSERT_TRUE(WritePrivateProfileStringW(u"A", u"y", nullptr, kIni)) << "a null value deletes the key";
    ASSERT_TRUE(WritePrivateProfileStringW(u"B", nullptr, nullptr, kIni)) << "a null key deletes the section";
    ASSERT_TRUE(WritePrivateProfileStringW(u"Gone", u"k", nullptr, kIni))
        << "deleting what is missing succeeds";
    // The blank line before [B] belongs to [A] and therefore outlives the deletion of [B]. The
    // note above the deleted y stays as well.
    EXPECT_EQ(ReadRaw(), "; header\r\n[A]\r\nx=10\r\n; note\r\nnew=n\r\n\r\n");
    EXPECT_EQ(Get(u"A", u"y"), u"<def>");
    EXPECT_EQ(Get(u"B", u"z"), u"<def>");

    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, kIni)) << "flush only";
}

TEST_F(KernelProfile, UnicodeFilesStayUnicode) {
    const std::u16string text = u"[S]\r\nK=ü\r\n";
    // The two bytes are the UTF-16 little-endian byte order mark. The loop adds each unit with its
    // low byte first, so 'ü' (0x00FC) becomes FC 00.
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text)
        bytes += char(c & 0xFF), bytes += char(c >> 8);
    WriteRaw(bytes);
    EXPECT_EQ(Get(u"S", u"K"), u"ü");
    // The added line must be stored as UTF-16 like the rest, with the mark still there once at the
    // start. Code page bytes among UTF-16 units would make the file unreadable.
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"J", u"漢", kIni));
    const std::u16string after = u"[S]\r\nK=ü\r\nJ=漢\r\n";
    std::string expected = "\xFF\xFE";
    for (char16_t c : after)
        expected += char(c & 0xFF), expected += char(c >> 8);
    EXPECT_EQ(ReadRaw(), expected);
}

TEST_F(KernelProfile, IntegersParseLikeWindows) {
    WriteRaw("[N]\r\na=42\r\nb=-3\r\nc=0x1F\r\nd=12abc\r\ne=\r\nf=abc\r\ng= 7 \r\n");
    struct Case {
        const char16_t* key;
        UINT expected;
    };
    // Parsing stops at the first character that does not fit, so "12abc" gives 12 and "abc" gives
    // 0. The default 77 appears for a missing key and also for an empty value. A negative number
    // comes back wrapped: -3 is 4294967293 as a UINT.
    const Case cases[] = {{u"a", 42}, {u"b", UINT(-3)}, {u"c", 31},       {u"d", 12},
                          {u"e", 77}, {u"f", 0},        {u"missing", 77}, {u"g", 7}};
    for (const Case& c : cases) {
        // Narrows the key for the trace one unit at a time, which is enough because the keys are
        // plain ASCII.
        SCOPED_TRACE(std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key)));
        EXPECT_EQ(GetPrivateProfileIntW(u"N", c.key, 77, kIni), c.expected);
    }
}

TEST_F(KernelProfile, SectionsAsWholes) {
    WriteRaw("[S]\r\n k = v \r\nbare\r\n;c\r\n[T]\r\nt=1\r\n");
    WCHAR buf[64];
    // The count is 4 for "k=v" and 5 for "bare", terminators included. Blanks around the key and
    // the value are removed, and the comment line is left out.
    EXPECT_EQ(GetPrivateProfileSectionW(u"s", buf, 64, kIni), 9u);
    EXPECT_EQ(Split(buf), (std::vector<std::u16string>{u"k=v", u"bare"}));

    // The literal's own terminator supplies the second NUL that ends the list. The new lines
    // replace the whole body, so "bare" and the comment disappear too, while the header keeps its
    // place before [T].
    ASSERT_TRUE(WritePrivateProfileSectionW(u"S", u"a=1\0b=2\0", kIni));
    ASSERT_TRUE(WritePrivateProfileSectionW(u"U", u"u=9\0", kIni));
    EXPECT_EQ(ReadRaw(), "[S]\r\na=1\r\nb=2\r\n[T]\r\nt=1\r\n[U]\r\nu=9\r\n");
    // A null body removes the header along with the lines.
    ASSERT_TRUE(WritePrivateProfileSectionW(u"T", nullptr, kIni));
    EXPECT_EQ(ReadRaw(), "[S]\r\na=1\r\nb=2\r\n[U]\r\nu=9\r\n");
}

TEST_F(KernelProfile, NameWithoutFolderLivesInTheWindowsFolder) {
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"K", u"v", u"plain.ini"));
    EXPECT_TRUE(fs::exists(w32test::HostPath(u"C:\\WINDOWS\\plain.ini")));
}

TEST_F(KernelProfile, WritesThatCannotHappenFail) {
    WriteRaw("[S]\r\nK=v\r\n");
    // The attribute blocks the write but not the read below. It is cleared again before the
    // injected fault, because otherwise that write would fail with ERROR_ACCESS_DENIED and not
    // reach the fault.
    ASSERT_TRUE(SetFileAttributesW(kIni, FILE_ATTRIBUTE_READONLY));
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"K", u"w", kIni));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Get(u"S", u"K"), u"v");

    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"K", u"w", u"C:\\Missing\\x.ini"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));

    // A file held elsewhere without the sharing a profile access needs.
    struct Share {
        DWORD share;
        bool readFails, writeFails;
    };
    // A read succeeds when the holder shares reading, while a write needs both reading and writing
    // shared. The row that lets the write through must stay last: it stores K=w, and a later row
    // would then read "w" where "dflt" is expected.
    const Share shares[] = {{0, true, true},
                            {FILE_SHARE_READ, false, true},
                            {FILE_SHARE_WRITE, true, true},
                            {FILE_SHARE_READ | FILE_SHARE_WRITE, false, false}};
    for (const Share& c : shares) {
        SCOPED_TRACE(testing::Message() << "share " << c.share);
        // OPEN_ALWAYS creates the file on the first pass and opens the existing one on later
        // passes.
        HANDLE h = CreateFileW(u"C:\\Work\\locked.ini", GENERIC_READ | GENERIC_WRITE, c.share, nullptr,
                               OPEN_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        WCHAR buf[8] = {u'#'};
        SetLastError(0);
        DWORD n = GetPrivateProfileStringW(u"S", u"K", u"dflt", buf, 8, u"C:\\Work\\locked.ini");
        // A file that exists but cannot be opened gives an empty string and 0, not the default as
        // a missing file does.
        if (c.readFails) {
            EXPECT_EQ(n, 0u);
            EXPECT_EQ(buf[0], 0);
            EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
        } else {
            EXPECT_EQ(std::u16string(buf), u"dflt");
        }
        SetLastError(0);
        EXPECT_EQ(WritePrivateProfileStringW(u"S", u"K", u"w", u"C:\\Work\\locked.ini"), !c.writeFails);
        if (c.writeFails) {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
        }
        // The handle must be closed in every pass, since one still held with share 0 would make
        // the next CreateFileW fail.
        CloseHandle(h);
    }

    // An injected write fault fails that one rewrite and keeps the file.
    ASSERT_TRUE(SetFileAttributesW(kIni, FILE_ATTRIBUTE_NORMAL));
    w32test::FailNth(w32test::Fault::FileWrite, 1);
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", nullptr, nullptr, kIni));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
    EXPECT_EQ(ReadRaw(), "[S]\r\nK=v\r\n");
    // The same call now succeeds, which shows that the fault was used up by one failure. Deleting
    // the only section leaves an empty file.
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", nullptr, nullptr, kIni));
    EXPECT_EQ(ReadRaw(), "");
}

} // namespace
