// The shared resource library instance: loading by use count, the string
// cache and its lifetime, the pictures, and a missing library. The stand-in
// library answers every string id 20000..64000 with its marker "#<id>"
// unless it has a text of its own.
#include "settings/res_library.h"

#include "platform/reslib/reslib.h"

#include <gtest/gtest.h>
#include <w32/testing.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// What the stand-in library answers for an id.
std::u16string Text(UINT id) {
    return reslib::StringText(id);
}

// One use of the shared instance for the life of the object.
struct Use {
    Use() : module(LoadResLibrary()) {}
    ~Use() { FreeResLibrary(); }
    HMODULE module;
};

bool LibraryLoaded() {
    return GetModuleHandleW(u"V586QBT3.DLL") != nullptr;
}

class ResLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override { w32test::StartMachine(); }
    // Every test gives back the uses it took; the state is the process's.
    void TearDown() override { EXPECT_FALSE(LibraryLoaded()) << "a use was left behind"; }
};

TEST_F(ResLibraryTest, IdsOutsideTheRangeAndTheEmptyIdGiveTheEmptyText) {
    Use use;
    ASSERT_NE(use.module, nullptr);
    struct Case {
        UINT id;
        std::u16string text;
    } cases[] = {
        {19999, u""},         {64001, u""},         {21200, u""},
        {20000, Text(20000)}, {64000, Text(64000)}, {21101, u"#21101|*.vsf|"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::u16string(GetResString(c.id)), c.text) << c.id;
    // Every failure answers the one shared empty text.
    EXPECT_EQ(GetResString(19999), GetResString(21200));
}

// A text of 1,500 characters comes back cut to the 999 characters that fit
// the load buffer with their terminator, from the cache and as a length.
TEST_F(ResLibraryTest, ALongTextIsCutTo999Characters) {
    Use use;
    ASSERT_NE(use.module, nullptr);
    const std::u16string whole = Text(reslib::kLongString);
    ASSERT_EQ(whole.size(), size_t(reslib::kLongStringChars));
    LPCWSTR text = GetResString(reslib::kLongString);
    EXPECT_EQ(std::u16string(text), whole.substr(0, 999));
    EXPECT_EQ(GetResString(reslib::kLongString), text) << "cached as cut";
    EXPECT_EQ(GetResStringLength(reslib::kLongString), 999);
}

TEST_F(ResLibraryTest, StringLengthsAreNotCached) {
    {
        Use use;
        ASSERT_NE(use.module, nullptr);
        EXPECT_EQ(GetResStringLength(30217), 6);
        EXPECT_EQ(GetResStringLength(21101), 13);
        EXPECT_EQ(GetResStringLength(21200), 0);
        EXPECT_EQ(GetResStringLength(19999), 0);
        EXPECT_EQ(GetResStringLength(64001), 0);
        w32test::FailNth(w32test::Fault::Alloc, 1);
        EXPECT_EQ(GetResStringLength(30217), 0) << "no memory for the load buffer";
        EXPECT_EQ(GetResStringLength(30217), 6);
    }
    EXPECT_EQ(GetResStringLength(30217), 0) << "no module";
}

TEST_F(ResLibraryTest, TextsKeepTheirAddressUntilTheLastRelease) {
    Use first;
    ASSERT_NE(first.module, nullptr);
    auto* second = new Use; // a second user
    LPCWSTR text = GetResString(30217);
    EXPECT_EQ(std::u16string(text), u"#30217");
    EXPECT_EQ(GetResString(30217), text) << "loaded once, then looked up";

    delete second; // the second user is done: the first one's text stays valid
    EXPECT_TRUE(LibraryLoaded());
    EXPECT_EQ(std::u16string(text), u"#30217");
    EXPECT_EQ(GetResString(30217), text);
    EXPECT_EQ(std::u16string(GetResString(30218)), u"#30218");
}

TEST_F(ResLibraryTest, TheLastReleaseFreesTheLibraryAndTheCache) {
    {
        Use use;
        EXPECT_EQ(std::u16string(GetResString(30217)), u"#30217");
    }
    EXPECT_FALSE(LibraryLoaded());
    EXPECT_EQ(std::u16string(GetResString(30217)), u"");
    Use again;
    EXPECT_EQ(std::u16string(GetResString(30217)), u"#30217") << "a new cache after a new load";
}

TEST_F(ResLibraryTest, TheUseCountNeverGoesBelowZero) {
    FreeResLibrary(); // releases without a use change nothing
    FreeResLibrary();
    {
        Use use;
        EXPECT_EQ(std::u16string(GetResString(40000)), u"#40000");
    }
    EXPECT_FALSE(LibraryLoaded());
    FreeResLibrary(); // one release too many ...
    {
        Use use;
        EXPECT_NE(use.module, nullptr);
    }
    EXPECT_FALSE(LibraryLoaded()) << "... is not owed by the next user";
}

TEST_F(ResLibraryTest, ThePoolGrowsWithoutMovingTexts) {
    Use use;
    ASSERT_NE(use.module, nullptr);
    // 9000 markers of 6 characters need 126000 bytes: more than the first
    // block of the pool holds.
    std::vector<LPCWSTR> texts;
    for (UINT id = 30000; id < 39000; ++id)
        texts.push_back(GetResString(id));
    for (UINT id = 30000; id < 39000; ++id) {
        LPCWSTR t = texts[id - 30000];
        ASSERT_EQ(std::u16string(t), Text(id));
        ASSERT_EQ(GetResString(id), t) << id;
    }
}

TEST_F(ResLibraryTest, OutOfMemoryGivesTheEmptyTextForThatCallOnly) {
    Use use;
    ASSERT_NE(use.module, nullptr);
    LPCWSTR before = GetResString(25000);
    w32test::FailNth(w32test::Fault::Alloc, 1);
    EXPECT_EQ(std::u16string(GetResString(25001)), u"");
    EXPECT_EQ(std::u16string(GetResString(25001)), u"#25001");
    EXPECT_EQ(GetResString(25000), before);
}

TEST_F(ResLibraryTest, APoolThatCannotGrowLeavesTheCacheAsItWas) {
    Use use;
    ASSERT_NE(use.module, nullptr);
    // Fill the first 102400 bytes of the pool; the next text needs it to grow.
    std::vector<LPCWSTR> texts;
    size_t used = 0;
    UINT id = 30000;
    for (; used + 2 * Text(id).size() + 2 <= 102400; ++id) {
        used += 2 * Text(id).size() + 2;
        texts.push_back(GetResString(id));
    }
    w32test::FailNth(w32test::Fault::Alloc, 2); // the load buffer is had, the growth is not
    EXPECT_EQ(std::u16string(GetResString(id)), u"");
    EXPECT_EQ(std::u16string(GetResString(id)), Text(id)) << "a later call tries again";
    for (UINT earlier = 30000; earlier < id; ++earlier) {
        ASSERT_EQ(GetResString(earlier), texts[earlier - 30000]) << earlier;
        ASSERT_EQ(std::u16string(texts[earlier - 30000]), Text(earlier)) << earlier;
    }
}

TEST_F(ResLibraryTest, CacheThatCouldNotBeMadeAtLoadIsMadeOnDemand) {
    for (int n = 1; n <= 3; ++n) {
        w32test::FailNth(w32test::Fault::Alloc, n);
        Use use;
        w32test::FailNth(w32test::Fault::Alloc, 0);
        EXPECT_EQ(std::u16string(GetResString(33333)), u"#33333") << n;
        (void)use;
    }
}

TEST_F(ResLibraryTest, PicturesComeFromTheSharedModule) {
    Use use;
    HMODULE module = use.module;
    ASSERT_NE(module, nullptr);
    HBITMAP bitmap = LoadResBitmap(module, MAKEINTRESOURCEW(12000));
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    EXPECT_EQ(GetObjectW(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 128);
    DeleteObject(bitmap);
    EXPECT_NE(LoadResCursor(module, MAKEINTRESOURCEW(11000)), nullptr);
    EXPECT_EQ(LoadResBitmap(module, MAKEINTRESOURCEW(9999)), nullptr);
    EXPECT_EQ(LoadResIcon(module, MAKEINTRESOURCEW(64062)), nullptr);
    // Without a module there are no pictures (not even the system's).
    EXPECT_EQ(LoadResBitmap(nullptr, MAKEINTRESOURCEW(12000)), nullptr);
    EXPECT_EQ(LoadResCursor(nullptr, IDC_ARROW), nullptr);
    EXPECT_EQ(LoadResIcon(nullptr, IDI_APPLICATION), nullptr);
}

TEST_F(ResLibraryTest, AMissingLibraryIsToleratedAndLoadedLater) {
    const std::string host = w32test::HostPath(w32test::DriverDirectory() + u"V586QBT3.DLL");
    const std::string saved = w32test::MachineRoot() + "/V586QBT3.saved";
    std::filesystem::copy_file(host, saved, std::filesystem::copy_options::overwrite_existing);
    w32test::RemoveResourceLibrary();

    Use first;
    EXPECT_EQ(first.module, nullptr);
    EXPECT_EQ(std::u16string(GetResString(30000)), u"");
    EXPECT_EQ(GetResStringLength(30000), 0);

    std::filesystem::copy_file(saved, host);
    {
        Use second; // every load tries again
        EXPECT_NE(second.module, nullptr);
        EXPECT_EQ(std::u16string(GetResString(30000)), Text(30000));
    }
    EXPECT_TRUE(LibraryLoaded()) << "the first use still holds the library";
}

TEST_F(ResLibraryTest, WrappersAreThePlainSystemCalls) {
    std::u16string path = w32test::DriverDirectory() + u"V586QBT3.DLL";
    HMODULE module = WrapLoadLibrary(path.c_str());
    ASSERT_NE(module, nullptr);
    WCHAR buffer[4];
    EXPECT_EQ(WrapLoadString(module, 30217, buffer, 4), 3);
    EXPECT_EQ(std::u16string(buffer), u"#30");
    EXPECT_TRUE(WrapFreeLibrary(module));
    EXPECT_EQ(WrapLoadLibrary(u"C:\\nowhere\\NONE.DLL"), nullptr);
}

// Every text of the resource library that the driver's sources format with
// arguments, as the build finds the calls (tests/string_formats.cmake), has a
// row in the stand-in library naming as many fields as the call passes, so
// that what the text shows carries its arguments.
TEST(ResLibraryRows, EveryFormattedTextHasARowWithTheFieldsItsCallPasses) {
    struct Call {
        UINT id;
        int fields; // arguments after the format
        const char* where;
    };
    static constexpr Call kCalls[] = {
#include "string_formats.inc"
    };
    // The fields of a row: its marker's, or the conversions of its text.
    const auto fieldsOf = [](const reslib::StringRow& row) {
        int n = 0;
        if (row.fields) {
            n = row.fields[0] != 0 ? 1 : 0;
            for (const char16_t* p = row.fields; *p; ++p)
                n += *p == u'|';
            return n;
        }
        for (const char16_t* p = row.text; p && *p; ++p) {
            if (*p != u'%') continue;
            if (p[1] == u'%')
                ++p;
            else
                ++n;
        }
        return n;
    };
    for (const Call& call : kCalls) {
        if (call.fields == 0) continue;
        SCOPED_TRACE(call.where);
        const reslib::StringRow* found = nullptr;
        for (const reslib::StringRow& row : reslib::kStrings)
            if (row.id == call.id) found = &row;
        ASSERT_NE(found, nullptr) << "no row for " << call.id;
        EXPECT_EQ(fieldsOf(*found), call.fields) << call.id;
    }
}

} // namespace
