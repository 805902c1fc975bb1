// The phone-list temporary file of the fax recipients: written from a UI
// context into the user's temporary directory, read back when the next
// context is created from the DEVMODE, the ring of the last ten ids under the
// printer key, and files that are missing, short, oversized or damaged.
#include <gtest/gtest.h>
#include <w32/testing.h>
#include <w32/windows.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "render/pdl/tgcmn/job_state.h"
#include "settings/drv_devmode.h"
#include "settings/support/printer_fixture.h"
#include "settings/ui_context.h"
#include "settings/ui_context_lifecycle.h"
#include "settings/ui_phone_list.h"
#include "support/fault_sweep.h"
#include "support/field_text.h"

namespace {

constexpr char16_t kPrinter[] = u"QR-586 Phone List";
const std::u16string kRingKey =
    u"Software\\TESSALY VARROW\\TVPDL2 V\\TESSALY VARROW QR-586J\\QR-586 Phone List\\TempPlistID";

using fields::FieldText;

std::u16string Utf16(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// A ring value; -1 when it cannot be read.
long long Ring(const std::u16string& name) {
    DWORD value = 0;
    DWORD size = sizeof value;
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRingKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
    LSTATUS status =
        RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? value : -1;
}

void SetRing(const std::u16string& name, DWORD value) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRingKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

std::u16string FileOf(DWORD id) {
    WCHAR name[MAX_PATH] = {};
    BuildPhoneListFileName(id, name);
    return name;
}

std::vector<BYTE> ReadAll(const std::u16string& file) {
    std::vector<BYTE> bytes;
    FILE* f = std::fopen(w32test::HostPath(file).c_str(), "rb");
    if (f == nullptr) return bytes;
    BYTE chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(f);
    return bytes;
}

void WriteAll(const std::u16string& file, const void* data, size_t size) {
    FILE* f = std::fopen(w32test::HostPath(file).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

bool Exists(DWORD id) {
    struct stat st;
    return stat(w32test::HostPath(FileOf(id)).c_str(), &st) == 0;
}

class PhoneListTest : public settingstest::OpenContextTest {
  protected:
    PhoneListTest() : OpenContextTest(kPrinter) {}
    void SetRecipient(int r, const std::u16string& name, const std::u16string& number, SHORT ecm,
                      SHORT overseas, SHORT v34) {
        std::memcpy(context->szRecipientName[r], name.c_str(), (name.size() + 1) * sizeof(WCHAR));
        std::memcpy(context->szRecipientFaxNumber[r], number.c_str(), (number.size() + 1) * sizeof(WCHAR));
        std::memcpy(context->szRecipientCompany[r], u"Co", sizeof u"Co");
        std::memcpy(context->szRecipientDepartment[r], u"Dept", sizeof u"Dept");
        context->RecipientEcm[r].committed = ecm;
        context->RecipientOverseas[r].committed = overseas;
        context->RecipientV34[r].committed = v34;
    }
    // A context created anew from the DEVMODE.
    void Recreate() {
        DestroyUiContext(&context);
        ASSERT_EQ(CreateUiContext(lib, &context, &dm, nullptr, printer), 1);
    }
    // One recipient saved under a new id; returns the id.
    DWORD SaveOne(const std::u16string& name) {
        dm.PhoneListId = 0;
        context->nRecipients = 1;
        SetRecipient(0, name, u"1", 1, 0, 0);
        EXPECT_EQ(SaveRecipientTempFile(context, &dm), 1);
        return dm.PhoneListId;
    }
};

TEST_F(PhoneListTest, ThreeRecipientsMakeANewFileRecordedInAFreshRing) {
    context->nRecipients = 3;
    SetRecipient(0, u"Alice", u"0311112222", 1, 0, 1);
    SetRecipient(1, u"山田 太郎", u"0453334444", 0, 1, 0);
    SetRecipient(2, u"Carol", u"+81-6-5555", 1, 1, 1);
    ASSERT_EQ(+dm.PhoneListId, 0u);
    ASSERT_EQ(SaveRecipientTempFile(context, &dm), 1);

    DWORD id = dm.PhoneListId;
    ASSERT_NE(id, 0u);
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(id));
    EXPECT_EQ(FileOf(id), std::u16string(temp) + u"vpb" + Utf16(hex) + u".tmp");

    std::vector<BYTE> bytes = ReadAll(FileOf(id));
    ASSERT_EQ(bytes.size(), 18004u);
    PHONEBOOK_BLOCK block;
    std::memcpy(&block, bytes.data(), sizeof block);
    EXPECT_EQ(block.count, 3);
    EXPECT_STREQ(block.entries[0].name, "Alice");
    EXPECT_STREQ(block.entries[1].name, "\x8E\x52\x93\x63 \x91\xBE\x98\x59"); // Shift-JIS
    EXPECT_STREQ(block.entries[2].faxNumber, "+81-6-5555");
    EXPECT_STREQ(block.entries[2].department, "Dept");
    EXPECT_EQ(block.entries[0].ecm, 1);
    EXPECT_EQ(block.entries[0].overseas, 0);
    EXPECT_EQ(block.entries[0].v34, 1);
    EXPECT_EQ(block.entries[1].overseas, 1);
    for (int r = 3; r < 100; ++r) {
        const BYTE* row = reinterpret_cast<const BYTE*>(&block.entries[r]);
        ASSERT_EQ(std::count(row, row + sizeof(PHONEBOOK_ENTRY), 0), 180) << r;
    }
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(block.entries[r].spare, 0);

    EXPECT_EQ(Ring(u"idx"), 1);
    EXPECT_EQ(Ring(u"1"), id);
    for (int s = 2; s <= 10; ++s)
        EXPECT_EQ(Ring(Utf16(std::to_string(s))), 0) << s;

    // Saving again under the same id rewrites the file; the ring stays.
    SetRecipient(0, u"Alicia", u"0311112222", 0, 0, 0);
    ASSERT_EQ(SaveRecipientTempFile(context, &dm), 1);
    EXPECT_EQ(+dm.PhoneListId, id);
    bytes = ReadAll(FileOf(id));
    ASSERT_EQ(bytes.size(), 18004u);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + 4), "Alicia");
    EXPECT_EQ(Ring(u"idx"), 1);
    EXPECT_EQ(Ring(u"2"), 0);
    EXPECT_EQ(RecordTempPlistId(context, &dm, id), 0);

    // The next context on that DEVMODE has the recipients back.
    Recreate();
    EXPECT_EQ(+dm.PhoneListId, id);
    ASSERT_EQ(context->nRecipients, 3);
    EXPECT_EQ(context->nRecipientsLoaded, 3);
    EXPECT_EQ(FieldText(context->szRecipientName[0], 45), u"Alicia");
    EXPECT_EQ(FieldText(context->szRecipientName[1], 45), u"山田 太郎");
    EXPECT_EQ(FieldText(context->szRecipientFaxNumber[2], 45), u"+81-6-5555");
    EXPECT_EQ(FieldText(context->szRecipientCompany[2], 45), u"Co");
    const CHECK_VALUE& overseas = context->RecipientOverseas[1];
    EXPECT_EQ(overseas.current, 1);
    EXPECT_EQ(overseas.committed, 1);
    EXPECT_EQ(overseas.defaultValue, QueryOptionList(lib, 70, OPTQ_DEFAULT, nullptr, 0, 0));
    EXPECT_EQ(overseas.state, 1);
    EXPECT_EQ(context->RecipientV34[2].current, 1);
    EXPECT_EQ(context->RecipientEcm[3].state, 0); // no fourth recipient
}

TEST_F(PhoneListTest, TheEleventhIdPushesTheOldestFileOutOfTheRing) {
    std::vector<DWORD> ids;
    for (int i = 0; i < 11; ++i)
        ids.push_back(SaveOne(Utf16("R" + std::to_string(i))));
    EXPECT_EQ(Ring(u"idx"), 1);
    EXPECT_EQ(Ring(u"1"), ids[10]);
    EXPECT_EQ(Ring(u"2"), ids[1]);
    EXPECT_FALSE(Exists(ids[0]));
    for (int i = 1; i < 11; ++i)
        EXPECT_TRUE(Exists(ids[i])) << i;
}

// Two DEVMODEs saved in turn fill the ring with their ids alternately; a
// third pushes one slot of the first out, but other slots still record it.
TEST_F(PhoneListTest, AnIdStillRecordedInAnotherSlotKeepsItsFile) {
    const DWORD first = SaveOne(u"First");
    const DWORD second = SaveOne(u"Second");
    for (int i = 2; i < 10; ++i) {
        dm.PhoneListId = i % 2 == 0 ? first : second;
        context->nRecipients = 1;
        SetRecipient(0, i % 2 == 0 ? u"First" : u"Second", u"1", 1, 0, 0);
        ASSERT_EQ(SaveRecipientTempFile(context, &dm), 1);
    }
    ASSERT_EQ(Ring(u"idx"), 10);
    ASSERT_EQ(Ring(u"1"), first);
    const DWORD third = SaveOne(u"Third");
    EXPECT_EQ(Ring(u"1"), third);
    EXPECT_TRUE(Exists(first)) << "slots 3, 5, 7 and 9 still record it";
    EXPECT_TRUE(Exists(second));

    // Once its last slot is pushed out, the file goes.
    for (int i = 0; i < 9; ++i)
        SaveOne(u"Later");
    EXPECT_FALSE(Exists(first));
    EXPECT_FALSE(Exists(second));
}

TEST_F(PhoneListTest, AnIdSavedAgainAfterTenOthersKeepsItsFile) {
    // Slot 10 is current; slot 1, the next one, holds the id being saved.
    DWORD id = SaveOne(u"Kept");
    SetRing(u"idx", 10);
    SetRing(u"10", 0x777);
    SetRing(u"1", id);
    context->nRecipients = 1;
    ASSERT_EQ(SaveRecipientTempFile(context, &dm), 1);
    EXPECT_EQ(+dm.PhoneListId, id);
    EXPECT_EQ(Ring(u"idx"), 1);
    EXPECT_TRUE(Exists(id));
    Recreate();
    EXPECT_EQ(context->nRecipients, 1);
}

TEST_F(PhoneListTest, NoRecipientsDeleteTheFileAndLeaveTheRing) {
    const BYTE data[4] = {};
    WriteAll(FileOf(12), data, sizeof data);
    ASSERT_TRUE(Exists(12));
    dm.PhoneListId = 12;
    context->nRecipients = 0;
    EXPECT_EQ(SaveRecipientTempFile(context, &dm), 1);
    EXPECT_EQ(+dm.PhoneListId, 0u);
    EXPECT_FALSE(Exists(12));
    EXPECT_EQ(Ring(u"idx"), -1);
}

TEST_F(PhoneListTest, AMissingFileClearsTheDevmodesIdAndCount) {
    dm.PhoneListId = 0x4321;
    dm.wRecipientCount = 5;
    Recreate();
    EXPECT_EQ(+dm.PhoneListId, 0u);
    EXPECT_EQ(+dm.wRecipientCount, 0);
    EXPECT_EQ(context->nRecipients, 0);

    // An id whose low 16 bits are 0 names no file either (the temporary
    // name function would make a new one), and makes none.
    dm.PhoneListId = 0x50000;
    dm.wRecipientCount = 2;
    Recreate();
    EXPECT_EQ(+dm.PhoneListId, 0u);
    EXPECT_EQ(+dm.wRecipientCount, 0);
}

TEST_F(PhoneListTest, CountsAreBoundedByTheRowsTheFileHolds) {
    struct Case {
        const char* what;
        LONG count;
        size_t fileBytes;
        LONG expected;
    } cases[] = {
        {"whole file", 3, 18004, 3},
        {"two rows and part of the third", 5, 4 + 2 * 180 + 100, 2},
        {"count only", 4, 4, 0},
        {"shorter than the count", 1, 2, 0},
        {"count beyond 100", 500, 18004, 100},
        {"oversized file", 100, 20000, 100},
        {"negative count", -3, 18004, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> bytes(std::max<size_t>(c.fileBytes, 18004));
        std::memcpy(bytes.data(), &c.count, sizeof c.count);
        for (int r = 0; r < 100; ++r) {
            // Names fill all 44 bytes: no terminator inside the row.
            std::memset(bytes.data() + 4 + r * 180, 'a' + r % 26, 44);
            bytes[4 + r * 180 + 176] = 1;
        }
        WriteAll(FileOf(0x99), bytes.data(), c.fileBytes);
        dm.PhoneListId = 0x99;
        Recreate();
        EXPECT_EQ(+dm.PhoneListId, 0x99u);
        ASSERT_EQ(context->nRecipients, c.expected);
        EXPECT_EQ(context->nRecipientsLoaded, c.expected);
        if (c.expected > 0) {
            LONG last = c.expected - 1;
            EXPECT_EQ(FieldText(context->szRecipientName[last], 45), std::u16string(44, u'a' + last % 26));
            EXPECT_EQ(context->szRecipientName[last][44], 0);
            EXPECT_EQ(context->RecipientEcm[last].committed, 1);
        }
    }
}

TEST_F(PhoneListTest, TextsLongerThanTheirBytesAreCutAtACharacter) {
    context->nRecipients = 1;
    std::u16string wide(30, u'あ'); // 60 bytes in Shift-JIS
    wide[0] = u'x';                 // so that the double-byte characters start at an odd byte
    SetRecipient(0, wide, u"1", 0, 0, 0);
    ASSERT_EQ(SaveRecipientTempFile(context, &dm), 1);
    std::vector<BYTE> bytes = ReadAll(FileOf(dm.PhoneListId));
    ASSERT_EQ(bytes.size(), 18004u);
    const BYTE* name = bytes.data() + 4;
    EXPECT_EQ(name[0], 'x');
    for (int i = 1; i < 43; i += 2) {
        EXPECT_EQ(name[i], 0x82) << i;
        EXPECT_EQ(name[i + 1], 0xA0) << i;
    }
    EXPECT_EQ(name[43], 0); // the 22nd character would not fit whole
    Recreate();
    EXPECT_EQ(FieldText(context->szRecipientName[0], 45), wide.substr(0, 22));
}

// A list that cannot be written (no memory for its block, a full disk, a
// temporary folder that takes no new file) leaves the DEVMODE's id and the
// old list as they were, and nothing else behind: the new list is written
// beside the old one and takes its name only when whole.
TEST_F(PhoneListTest, AListThatCannotBeWrittenLeavesTheOldListAndId) {
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::string host = w32test::HostPath(temp);
    struct Case {
        const char* what;
        w32test::Fault fault; // Count: the folder takes no new file
    };
    const Case cases[] = {
        {"no memory for the block", w32test::Fault::Alloc},
        {"a full disk", w32test::Fault::FileWrite},
        {"a folder that takes no new file", w32test::Fault::Count},
    };
    for (const bool existing : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (existing ? ", a list rewritten" : ", a new list"));
            const DWORD old = existing ? SaveOne(u"Old") : 0;
            const std::vector<BYTE> oldBytes = existing ? ReadAll(FileOf(old)) : std::vector<BYTE>{};
            const long long slot = Ring(u"idx");
            dm.PhoneListId = old;
            context->nRecipients = 2;
            SetRecipient(0, u"New", u"2", 0, 0, 0);
            SetRecipient(1, u"Newer", u"3", 0, 0, 0);
            const int blocks = w32test::LiveMemoryBlocks();
            if (c.fault == w32test::Fault::Count)
                ASSERT_EQ(chmod(host.c_str(), 0555), 0);
            else
                w32test::FailNth(c.fault, 1);
            EXPECT_EQ(SaveRecipientTempFile(context, &dm), 0);
            w32test::FailNth(c.fault == w32test::Fault::Count ? w32test::Fault::Alloc : c.fault, 0);
            chmod(host.c_str(), 0755);
            EXPECT_EQ(+dm.PhoneListId, old);
            EXPECT_EQ(Ring(u"idx"), slot);
            EXPECT_EQ(w32test::LiveMemoryBlocks(), blocks);
            // The old list whole, and no other list file.
            std::vector<std::u16string> files;
            WIN32_FIND_DATAW found;
            const std::u16string pattern = std::u16string(temp) + u"vpb*";
            HANDLE search = FindFirstFileW(pattern.c_str(), &found);
            for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileW(search, &found))
                files.push_back(std::u16string(temp) + found.cFileName);
            if (search != INVALID_HANDLE_VALUE) FindClose(search);
            if (existing) {
                EXPECT_EQ(ReadAll(FileOf(old)), oldBytes);
                EXPECT_EQ(files, std::vector<std::u16string>{FileOf(old)});
                DeleteFileW(FileOf(old).c_str());
            } else {
                EXPECT_EQ(files, std::vector<std::u16string>{});
            }
        }
    }
}

// The list a stored default of the printer names (the printer's default at
// level 8, the user's at level 9) belongs to the printer: a sheet on that
// DEVMODE writes its destinations into a list of its own and never deletes
// the default's, and the ring passes its slot over however many lists
// follow. Once no stored default names it, it leaves the ring in its turn.
TEST_F(PhoneListTest, TheListOfAStoredDefaultOutlivesSheetsAndTheRing) {
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &admin, &all));
    for (const DWORD level : {8u, 9u}) {
        SCOPED_TRACE(level);
        const DWORD kept = SaveOne(u"Default");
        const std::vector<BYTE> keptBytes = ReadAll(FileOf(kept));
        alignas(8) DRV_DEVMODE stored = dm;
        PRINTER_INFO_8W info{&stored.dmPublic};
        ASSERT_TRUE(SetPrinterW(admin, level, reinterpret_cast<LPBYTE>(&info), 0));
        EXPECT_TRUE(IsStoredDefaultPhoneList(printer, kept));
        EXPECT_TRUE(IsKeptPhoneList(printer, kPrinter, kept));

        // A sheet on the default's DEVMODE: other destinations make a list of
        // their own, none leave the default's in place.
        dm.PhoneListId = kept;
        context->nRecipients = 1;
        SetRecipient(0, u"Other", u"9", 1, 0, 0);
        ASSERT_EQ(SaveRecipientTempFile(context, &dm), 1);
        EXPECT_NE(+dm.PhoneListId, kept);
        dm.PhoneListId = kept;
        context->nRecipients = 0;
        ASSERT_EQ(SaveRecipientTempFile(context, &dm), 1);
        EXPECT_EQ(+dm.PhoneListId, 0u);
        EXPECT_EQ(ReadAll(FileOf(kept)), keptBytes);

        std::vector<DWORD> later;
        for (int i = 0; i < 25; ++i)
            later.push_back(SaveOne(Utf16("R" + std::to_string(i))));
        EXPECT_EQ(ReadAll(FileOf(kept)), keptBytes) << "kept through 25 later lists";
        EXPECT_FALSE(Exists(later[0]));
        EXPECT_TRUE(Exists(later.back()));

        // The default changed: its old list goes with the ring.
        alignas(8) DRV_DEVMODE changed = stored;
        changed.PhoneListId = 0;
        info.pDevMode = &changed.dmPublic;
        ASSERT_TRUE(SetPrinterW(admin, level, reinterpret_cast<LPBYTE>(&info), 0));
        for (int i = 0; i < 10; ++i)
            SaveOne(u"After");
        EXPECT_FALSE(Exists(kept));
        EXPECT_FALSE(IsKeptPhoneList(printer, kPrinter, kept));
    }
    ClosePrinter(admin);
}

// The ring's ids, and the phone-list files of the temporary folder by id.
std::set<DWORD> RingIds() {
    std::set<DWORD> ids;
    for (int slot = 1; slot <= 10; ++slot)
        if (long long id = Ring(Utf16(std::to_string(slot))); id > 0) ids.insert(DWORD(id));
    return ids;
}
std::set<DWORD> ListFiles() {
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::set<DWORD> ids;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(w32test::HostPath(temp), ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() > 7 && (name.rfind("vpb", 0) == 0 || name.rfind("VPB", 0) == 0))
            ids.insert(DWORD(std::stoul(name.substr(3, name.size() - 7), nullptr, 16)));
    }
    return ids;
}

// Four sheets of the person's applications pressing OK at the same moment,
// on four threads, each saving a new list and then saving it again under
// its id (eight saves, fewer than the ring's ten slots: none may leave it).
// Each thread reads its list back right after each save and finds its own
// destination; afterwards the ring records every list, no list file lies
// outside it and no record of a list being written is left.
TEST_F(PhoneListTest, SavesOnSeveralThreadsAtOnceKeepEveryList) {
    constexpr int kThreads = 4, kRounds = 6;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        RegDeleteKeyW(HKEY_CURRENT_USER, kRingKey.c_str());
        for (DWORD id : ListFiles())
            DeleteFileW(FileOf(id).c_str());
        // Each DEVMODE on a boundary of its own (the record's size is odd).
        struct alignas(4) Devmode {
            alignas(8) DRV_DEVMODE dm;
        };
        std::vector<Devmode> held(kThreads, Devmode{dm});
        auto dms = [&held](int t) -> DRV_DEVMODE& { return held[t].dm; };
        std::vector<UI_CONTEXT*> contexts(kThreads, nullptr);
        for (int t = 0; t < kThreads; ++t) {
            dms(t).PhoneListId = 0;
            ASSERT_EQ(CreateUiContext(lib, &contexts[t], &dms(t), nullptr, printer), 1);
        }
        std::vector<std::string> faults(kThreads);
        std::vector<std::thread> threads;
        std::atomic<int> waiting{kThreads};
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                waiting.fetch_sub(1);
                while (waiting.load() > 0)
                    std::this_thread::yield();
                UI_CONTEXT* c = contexts[t];
                for (int save = 0; save < 2; ++save) {
                    const std::u16string number = Utf16(std::to_string(t) + "-" + std::to_string(save));
                    c->nRecipients = 1;
                    std::memcpy(c->szRecipientFaxNumber[0], number.c_str(), (number.size() + 1) * 2);
                    const DWORD before = dms(t).PhoneListId;
                    if (SaveRecipientTempFile(c, &dms(t)) != 1) faults[t] += "save failed; ";
                    if (save == 1 && DWORD{dms(t).PhoneListId} != before) faults[t] += "id changed; ";
                    c->nRecipients = 0;
                    LoadRecipientTempFile(lib, c, &dms(t));
                    if (c->nRecipients != 1 || std::u16string(c->szRecipientFaxNumber[0]) != number)
                        faults[t] += "list " + std::to_string(dms(t).PhoneListId) + " lost after save " +
                                     std::to_string(save) + "; ";
                }
            });
        for (std::thread& t : threads)
            t.join();
        const std::set<DWORD> ring = RingIds();
        for (int t = 0; t < kThreads; ++t) {
            EXPECT_EQ(faults[t], "") << "thread " << t;
            EXPECT_TRUE(ring.count(DWORD{dms(t).PhoneListId}))
                << "thread " << t << "'s list is not in the ring";
            DestroyUiContext(&contexts[t]);
        }
        EXPECT_EQ(ring.size(), size_t(kThreads));
        EXPECT_EQ(ListFiles(), ring) << "list files outside the ring";
        std::vector<std::u16string> others;
        HKEY key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kRingKey.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
            for (DWORD i = 0;; ++i) {
                WCHAR name[64];
                DWORD chars = 64;
                if (RegEnumValueW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                    break;
                if (name[0] == u'W') others.push_back(name);
            }
            RegCloseKey(key);
        }
        EXPECT_EQ(others, std::vector<std::u16string>{}) << "records of lists being written";
    }
}

// Everything of the person's lists: the ring's values and each list file's
// bytes by id.
struct Lists {
    std::map<std::u16string, long long> ring;
    std::map<DWORD, std::vector<BYTE>> files;
    bool operator==(const Lists&) const = default;
};
Lists TakeLists() {
    Lists lists;
    for (const char16_t* name : {u"idx", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10"})
        lists.ring[name] = Ring(name);
    for (DWORD id : ListFiles())
        lists.files[id] = ReadAll(FileOf(id));
    return lists;
}

// A save with registry reads failing (once, or from that read on) or an
// allocation failing, at each point in turn, on a printer whose ring holds
// the DEVMODE's own list, beside the list of the user's stored default and
// a record that a killed save left. Each save ends. One that answers 1 names
// a list holding its recipients, recorded in the ring; one that answers 0
// leaves the lists and the ring as they were (the killed save's leftovers
// aside, which the clean-up may take). The stored default's list never
// changes.
TEST_F(PhoneListTest, ASaveWithReadsOrMemoryFailingEndsAndKeepsEveryListOrSaysSo) {
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &admin, &all));
    const DWORD kept = SaveOne(u"Default");
    alignas(8) DRV_DEVMODE stored = dm;
    PRINTER_INFO_8W info{&stored.dmPublic};
    ASSERT_TRUE(SetPrinterW(admin, 9, reinterpret_cast<LPBYTE>(&info), 0));
    ClosePrinter(admin);
    const DWORD own = SaveOne(u"Own");
    const Lists machine = TakeLists();
    // A save killed before its list was in place: a record and its file.
    constexpr DWORD kKilled = 0x7A11;
    const std::vector<BYTE> killedBytes(18004, 0);
    auto putBack = [&] {
        for (DWORD id : ListFiles())
            if (!machine.files.count(id)) DeleteFileW(FileOf(id).c_str());
        for (const auto& [id, bytes] : machine.files)
            WriteAll(FileOf(id), bytes.data(), bytes.size());
        for (const auto& [name, value] : machine.ring)
            SetRing(name, DWORD(value));
        SetRing(u"Writing 7A11", kKilled);
        WriteAll(FileOf(kKilled), killedBytes.data(), killedBytes.size());
    };
    // The lists but for the killed save's.
    auto lists = [&] {
        Lists now = TakeLists();
        now.files.erase(kKilled);
        return now;
    };

    struct Road {
        const char* what;
        DWORD list; // the DEVMODE's list
        LONG count; // recipients saved
    };
    const Road roads[] = {
        {"its own list rewritten", own, 2},
        {"a new list", 0, 2},
        {"on the stored default's list", kept, 2},
        {"its own list emptied", own, 0},
    };
    struct Fault {
        const char* what;
        w32test::Fault kind;
        bool fromThenOn;
    };
    const Fault faults[] = {{"reads once", w32test::Fault::RegistryRead, false},
                            {"reads from then on", w32test::Fault::RegistryRead, true},
                            {"an allocation", w32test::Fault::Alloc, false}};
    auto save = [&](const Road& road) {
        dm.PhoneListId = road.list;
        context->nRecipients = road.count;
        SetRecipient(0, u"First", u"0311112222", 1, 0, 0);
        SetRecipient(1, u"Second", u"0322223333", 1, 0, 0);
        return SaveRecipientTempFile(context, &dm);
    };
    for (const Road& road : roads) {
        for (const Fault& fault : faults) {
            SCOPED_TRACE(std::string(road.what) + ", " + fault.what);
            putBack();
            const int points = sweep::CountOperations(fault.kind, [&] { ASSERT_EQ(save(road), 1); });
            ASSERT_GT(points, 0);
            for (int n = 1; n <= points; ++n) {
                SCOPED_TRACE("point " + std::to_string(n) + " of " + std::to_string(points));
                putBack();
                const Lists before = lists();
                int saved = 0, made = 0;
                {
                    sweep::FailingNth failing(fault.kind, n, fault.fromThenOn);
                    saved = save(road);
                    made = w32test::CountedOperations(fault.kind);
                }
                EXPECT_LE(made, 2 * points) << "the save went on past its reads";
                const Lists after = lists();
                EXPECT_EQ(after.files.at(kept), machine.files.at(kept)) << "the stored default's list";
                if (saved == 0) {
                    EXPECT_EQ(+dm.PhoneListId, road.list);
                    EXPECT_TRUE(after == before) << "a failed save changed the lists or the ring";
                    continue;
                }
                if (road.count == 0) {
                    EXPECT_EQ(+dm.PhoneListId, 0u);
                    continue;
                }
                const DWORD id = dm.PhoneListId;
                ASSERT_TRUE(after.files.count(id)) << "the saved list is not there";
                EXPECT_EQ(reinterpret_cast<const PHONEBOOK_BLOCK*>(after.files.at(id).data())->count, 2);
                EXPECT_TRUE(RingIds().count(id)) << "the saved list is outside the ring";
            }
        }
    }
    // The clean-up of a killed save alone, its reads failing: it ends, and
    // the killed save's file never stays without its record (a record
    // without its file is taken by the next clean-up).
    for (const bool fromThenOn : {false, true}) {
        SCOPED_TRACE(fromThenOn ? "clean-up, reads from then on" : "clean-up, reads once");
        putBack();
        const int points = sweep::CountOperations(w32test::Fault::RegistryRead,
                                                  [&] { DeleteUnfinishedPhoneLists(printer, kPrinter); });
        ASSERT_GT(points, 0);
        for (int n = 1; n <= points; ++n) {
            putBack();
            {
                sweep::FailingNth failing(w32test::Fault::RegistryRead, n, fromThenOn);
                DeleteUnfinishedPhoneLists(printer, kPrinter);
            }
            EXPECT_TRUE(!Exists(kKilled) || Ring(u"Writing 7A11") == kKilled) << "point " << n;
            EXPECT_TRUE(lists() == machine) << "point " << n;
        }
    }
}

} // namespace
