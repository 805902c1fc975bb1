// Process-wide parts of the stand-in called from several threads at once, as
// Windows allows for its own calls: two documents printing on two threads
// show their message boxes and open and close a library at the same moment.
// Every call must take effect whole: no record lost, no answer taken twice,
// no library's entry point called after it was unmapped.
#include <w32/testing.h>
#include <w32/comctl_views.h>
#include <w32/keyboard.h>
#include <w32/testing/timers.h>
#include <w32/testing/user.h>
#include <w32/timers.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kThreads = 2;

// Starts the threads together: each waits until all have arrived.
class StartTogether {
  public:
    explicit StartTogether(int threads) : waiting_(threads) {}
    void Arrive() {
        waiting_.fetch_sub(1);
        while (waiting_.load() > 0)
            std::this_thread::yield();
    }

  private:
    std::atomic<int> waiting_;
};

// Runs body(n) on threads n = 0 .. threads-1, started together.
template <class Body> void OnThreads(int threads, Body body) {
    StartTogether start(threads);
    std::vector<std::thread> running;
    for (int n = 0; n < threads; ++n)
        running.emplace_back([&, n] {
            start.Arrive();
            body(n);
        });
    for (std::thread& t : running)
        t.join();
}

std::u16string Number(int n) {
    std::u16string s;
    do {
        s.insert(s.begin(), char16_t(u'0' + n % 10));
        n /= 10;
    } while (n > 0);
    return s;
}

// The probe library placed at C:\probe\MODPROBE.DLL (a link to the built
// file); its entry point writes "probe <reason> <path>" to the debug output.
std::u16string InstallProbe() {
    const fs::path resLink = w32test::HostPath(w32test::DriverDirectory() + u"V586QBT3.DLL");
    const fs::path built =
        fs::read_symlink(resLink).parent_path().parent_path() / "tests/fixtures/MODPROBE.DLL";
    const std::u16string path = u"C:\\probe\\MODPROBE.DLL";
    const fs::path target = w32test::HostPath(path);
    fs::create_directories(target.parent_path());
    fs::create_symlink(built, target);
    return path;
}

// Message boxes shown on several threads, each answered by a queued answer:
// every box is recorded once with the answer its caller got, and every queued
// answer is taken by exactly one box.
TEST(StandInFromThreads, MessageBoxesOfSeveralThreadsKeepEveryRecordAndAnswer) {
    w32test::StartMachine();
    constexpr int kBoxes = 300;
    for (const int threads : {2, 4}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        w32test::ClearMessageBoxes();
        const int total = threads * kBoxes;
        for (int a = 0; a < total; ++a)
            w32test::PushMessageBoxAnswer(1000 + a);
        std::vector<std::vector<int>> got(static_cast<size_t>(threads));
        OnThreads(threads, [&](int n) {
            for (int i = 0; i < kBoxes; ++i) {
                const std::u16string text = u"box " + Number(n) + u"." + Number(i);
                got[size_t(n)].push_back(MessageBoxW(nullptr, text.c_str(), u"Fax", MB_OKCANCEL));
            }
        });
        const std::vector<w32test::MessageBoxRecord> boxes = w32test::MessageBoxes();
        ASSERT_EQ(boxes.size(), size_t(total));
        std::set<int> answers;
        std::vector<int> next(static_cast<size_t>(threads), 0);
        for (const w32test::MessageBoxRecord& box : boxes) {
            answers.insert(box.answer);
            EXPECT_EQ(box.caption, u"Fax");
            // Each thread's boxes are recorded in its order, with its answers.
            const size_t dot = box.text.find(u'.');
            ASSERT_NE(dot, std::u16string::npos);
            const int n = box.text[4] - u'0';
            ASSERT_TRUE(n >= 0 && n < threads);
            const int i = next[size_t(n)]++;
            EXPECT_EQ(box.text, u"box " + Number(n) + u"." + Number(i));
            EXPECT_EQ(box.answer, got[size_t(n)][size_t(i)]) << "box " << n << "." << i;
        }
        EXPECT_EQ(answers.size(), size_t(total)) << "an answer was taken twice";
        EXPECT_EQ(*answers.begin(), 1000);
        EXPECT_EQ(*answers.rbegin(), 1000 + total - 1);
        // With the queue used up, boxes answer their default button again.
        EXPECT_EQ(MessageBoxW(nullptr, u"last", nullptr, MB_YESNO | MB_DEFBUTTON2), IDNO);
    }
}

// Two threads load one library, call it and free it over and over while a
// message box is shown between, as a document's printing thread opens its
// resource library around a confirmation. Each load gets the library with its
// entry point attached, each free of a handle its thread loaded succeeds, and
// the entry point hears attach and detach in turn, never of a library
// unmapped or attached twice.
TEST(StandInFromThreads, ALibraryLoadedAndFreedOnTwoThreadsStaysWhole) {
    w32test::StartMachine();
    const std::u16string path = InstallProbe();
    w32test::ClearDebugOutput();
    w32test::ClearMessageBoxes();
    constexpr int kRounds = 200;
    std::atomic<int> failedLoads{0}, wrongAnswers{0}, failedFrees{0};
    OnThreads(kThreads, [&](int n) {
        for (int i = 0; i < kRounds; ++i) {
            HMODULE h = LoadLibraryW(path.c_str());
            if (!h) {
                ++failedLoads;
                continue;
            }
            auto answer = reinterpret_cast<int (*)()>(GetProcAddress(h, "ProbeAnswer"));
            if (!answer || answer() != 42) ++wrongAnswers;
            if (i % 8 == n) MessageBoxW(nullptr, u"confirm", u"Fax", MB_OKCANCEL);
            if (!FreeLibrary(h)) ++failedFrees;
        }
    });
    EXPECT_EQ(failedLoads.load(), 0);
    EXPECT_EQ(wrongAnswers.load(), 0);
    EXPECT_EQ(failedFrees.load(), 0);
    EXPECT_EQ(w32test::MessageBoxes().size(), size_t(kThreads * kRounds / 8));

    // The library is gone once every use ended.
    EXPECT_EQ(GetModuleHandleW(u"MODPROBE.DLL"), nullptr);
    // Attach and detach alternate, beginning with an attach and ending with
    // a detach.
    const std::string attach = "probe 1 C:\\probe\\MODPROBE.DLL", detach = "probe 0 C:\\probe\\MODPROBE.DLL";
    const std::string output = w32test::DebugOutput();
    int lines = 0;
    bool attached = false;
    for (size_t at = 0; at < output.size();) {
        const size_t end = output.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        const std::string line = output.substr(at, end - at);
        at = end + 1;
        ++lines;
        ASSERT_EQ(line, attached ? detach : attach) << "line " << lines;
        attached = !attached;
    }
    EXPECT_FALSE(attached);
    EXPECT_GE(lines, 2);
}

// ---------------------------------------------------------------------------
// The other process-wide parts of the stand-in that any thread may call:
// threads hammer each part at once, and what every call did must show
// afterwards as if the calls had come one after the other.

constexpr int kHammerThreads = 4;
constexpr int kCalls = 150;

// A part hammered by threads: `call(n, i)` is call i of thread n; `check`
// looks at what they left (failures counted by the calls in `wrong`).
struct HammeredPart {
    const char* part;
    std::function<void(int n, int i, std::atomic<int>& wrong)> call;
    std::function<void()> check;
};

// Beeps and window-less timers: every beep recorded, every timer a number of
// its own, every timer killed.
std::set<UINT_PTR> g_timerIds;
std::mutex g_timerIdsLock;

// The clipboard: of the threads that try to open it, one at a time has it.
std::atomic<int> g_clipboardHolders{0};

// Property-sheet pages made and added by sheet functions of several threads.
std::atomic<int> g_pagesReleased{0};

UINT CALLBACK PageCallback(HWND, UINT message, PROPSHEETPAGEW*) {
    if (message == PSPCB_RELEASE) ++g_pagesReleased;
    return 1;
}

constexpr int kPagesPerSheet = 3;

// A library's sheet function that adds its pages and then declines to show
// the sheet (the pages are then destroyed); the positions the host answered
// go to the thread's counter of wrong answers when they are not 1, 2, 3.
LONG CALLBACK SheetFunction(PROPSHEETUI_INFO* info, LPARAM lParam) {
    if (info->Reason != PROPSHEETUI_REASON_INIT) return 1;
    auto& wrong = *reinterpret_cast<std::atomic<int>*>(info->lParamInit);
    for (int k = 0; k < kPagesPerSheet; ++k) {
        PROPSHEETPAGEW psp{};
        psp.dwSize = sizeof psp;
        psp.dwFlags = PSP_USECALLBACK;
        psp.pfnCallback = PageCallback;
        HPROPSHEETPAGE page = CreatePropertySheetPageW(&psp);
        const LONG_PTR position =
            info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, LPARAM(page), 0);
        if (position != k + 1) ++wrong;
        std::this_thread::yield();
    }
    (void)lParam;
    return 0;
}

std::vector<HammeredPart> HammeredParts() {
    return {
        {"beeps and timers",
         [](int n, int i, std::atomic<int>& wrong) {
             MessageBeep(UINT(n * 1000 + i));
             const UINT_PTR id = SetTimer(nullptr, 0, 100, nullptr);
             {
                 std::lock_guard<std::mutex> lock(g_timerIdsLock);
                 if (!g_timerIds.insert(id).second) ++wrong;
             }
             if (!KillTimer(nullptr, id)) ++wrong;
         },
         [] {
             const std::vector<UINT> beeps = w32test::Beeps();
             EXPECT_EQ(beeps.size(), size_t(kHammerThreads * kCalls));
             EXPECT_EQ(std::set<UINT>(beeps.begin(), beeps.end()).size(), beeps.size());
             EXPECT_TRUE(w32test::Timers().empty());
         }},
        {"the mouse cursor",
         [](int n, int i, std::atomic<int>& wrong) {
             SetCursorPos(n * 1000 + i, n * 1000 + i);
             POINT at{};
             if (!GetCursorPos(&at) || at.x != at.y) ++wrong;
             const HCURSOR mine = reinterpret_cast<HCURSOR>(ULONG_PTR(0x1000 + n));
             const HCURSOR before = SetCursor(mine);
             const ULONG_PTR old = reinterpret_cast<ULONG_PTR>(before);
             if (before && (old < 0x1000 || old >= ULONG_PTR(0x1000 + kHammerThreads))) ++wrong;
         },
         [] {
             POINT at{};
             EXPECT_TRUE(GetCursorPos(&at));
             EXPECT_EQ(at.x, at.y);
         }},
        {"help calls",
         [](int n, int i, std::atomic<int>&) {
             if (i % 2)
                 WinHelpW(nullptr, u"qr586.hlp", HELP_CONTEXT, ULONG_PTR(n * 1000 + i));
             else
                 HtmlHelpW(nullptr, u"qr586.chm", HH_HELP_CONTEXT, DWORD_PTR(n * 1000 + i));
         },
         [] {
             const std::vector<w32test::HelpCall> calls = w32test::HelpCalls();
             EXPECT_EQ(calls.size(), size_t(kHammerThreads * kCalls));
             std::set<ULONG_PTR> data;
             for (const w32test::HelpCall& c : calls)
                 data.insert(c.data);
             EXPECT_EQ(data.size(), calls.size());
         }},
        {"the clipboard",
         [](int n, int i, std::atomic<int>& wrong) {
             while (!OpenClipboard(nullptr))
                 std::this_thread::yield();
             if (g_clipboardHolders.fetch_add(1) != 0) ++wrong;
             EmptyClipboard();
             HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 4);
             *static_cast<int*>(GlobalLock(mem)) = n * 1000 + i;
             GlobalUnlock(mem);
             SetClipboardData(CF_TEXT, mem);
             if (GetClipboardData(CF_TEXT) != mem) ++wrong;
             g_clipboardHolders.fetch_sub(1);
             if (!CloseClipboard()) ++wrong;
         },
         [] {
             ASSERT_TRUE(OpenClipboard(nullptr));
             EXPECT_NE(GetClipboardData(CF_TEXT), nullptr);
             EmptyClipboard();
             CloseClipboard();
         }},
        {"image lists",
         [](int n, int i, std::atomic<int>& wrong) {
             HIMAGELIST list = ImageList_Create(16, 16, 0, 4, 4);
             HBITMAP strip = CreateBitmap(16 * (1 + (n + i) % 3), 16, 1, 1, nullptr);
             if (ImageList_Add(list, strip, nullptr) != 0) ++wrong;
             if (ImageList_GetImageCount(list) != 1 + (n + i) % 3) ++wrong;
             if (!ImageList_Destroy(list)) ++wrong;
             DeleteObject(strip);
         },
         [] {}},
        {"system colour brushes",
         [](int, int i, std::atomic<int>& wrong) {
             // Every thread asks for every colour's brush; the first asks
             // of a process race to make it.
             static HBRUSH seen[32];
             static std::mutex seenLock;
             const int index = i % 32;
             const HBRUSH brush = GetSysColorBrush(index);
             std::lock_guard<std::mutex> lock(seenLock);
             if (!seen[index]) seen[index] = brush;
             if (!brush || brush != seen[index]) ++wrong;
         },
         [] {}},
        {"property-sheet pages",
         [](int, int i, std::atomic<int>& wrong) {
             if (i % 5) return; // a sheet makes several pages
             DWORD result = 0;
             CommonPropertySheetUIW(nullptr, SheetFunction, LPARAM(&wrong), &result);
         },
         [] { EXPECT_EQ(g_pagesReleased.load(), kHammerThreads * (kCalls / 5) * kPagesPerSheet); }},
    };
}

class PartFromThreads : public ::testing::TestWithParam<size_t> {};

TEST_P(PartFromThreads, TakesEveryCallWhole) {
    const HammeredPart part = HammeredParts()[GetParam()];
    SCOPED_TRACE(part.part);
    w32test::StartMachine();
    w32test::ClearBeeps();
    w32test::ClearHelpCalls();
    std::atomic<int> wrong{0};
    OnThreads(kHammerThreads, [&](int n) {
        for (int i = 0; i < kCalls; ++i)
            part.call(n, i, wrong);
    });
    EXPECT_EQ(wrong.load(), 0);
    part.check();
}

INSTANTIATE_TEST_SUITE_P(StandIn, PartFromThreads, ::testing::Range(size_t(0), HammeredParts().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name;
                             for (const char* c = HammeredParts()[info.param].part; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

} // namespace
