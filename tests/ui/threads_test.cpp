// Threads of one application opening property sheets at once: each thread
// makes its sheet's UI_CONTEXT as sheet creation does, in a process whose
// constraint engine has worked out nothing yet, so the tables the engine
// builds once (table counts, the feature row index, the rule tables' sorted
// orders) are first asked for by several threads together. Every context
// must get what a context made alone gets. Then whole document sheets
// opened at once by several threads, each with its own settings, must each
// come out as the same sheet opened alone.
#include <gtest/gtest.h>
#include <w32/testing.h>
#include <w32/windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "settings/drv_devmode.h"
#include "settings/option_lists.h"
#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "settings/ui_context_lifecycle.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/resolution.h"
#include "ui/constraints/rule_index.h"
#include "ui/entry/entry.h"
#include "ui/entry/sheet_services.h"

namespace {

constexpr char16_t kPrinter[] = u"QR-586 Threads";
constexpr int kThreads = 4;
constexpr WORD kFeatures = 4096;

// What a context's engine tables say, as plain data: the sorted rows and the
// runs of each rule table, and the registry row each feature is found at.
struct EngineView {
    std::vector<std::vector<SHORT>> sorted;
    std::vector<std::vector<SHORT>> runs; // feature, value, first, last of each run
    std::vector<int> featureRows;
    bool operator==(const EngineView&) const = default;
};

// Makes a sheet's context on the printer and reads its tables; an empty view
// when the context cannot be made.
EngineView MakeSheetContext() {
    EngineView view;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(kPrinter, &printer, nullptr)) return view;
    OPTION_LIB lib = OpenOptionLibrary();
    alignas(8) DRV_DEVMODE devmode{};
    UI_CONTEXT* context = nullptr;
    if (lib != nullptr && InitDefaultDevmode(lib, &devmode, nullptr, printer)) {
        LoadResLibrary(); // the pages' use, given back by DestroyUiContext
        if (CreateUiContext(lib, &context, &devmode, nullptr, printer) == 1 &&
            context->pRuleIndex != nullptr) {
            const RULE_INDEX& index = *context->pRuleIndex;
            for (int t = 0; t < kRuleTableCount; ++t) {
                const int rows = GetRuleCount(kFirstRuleTable + t);
                view.sorted.emplace_back(index.sortedRows[t], index.sortedRows[t] + rows);
                std::vector<SHORT> runs;
                for (int r = 0; r < index.runCount[t]; ++r) {
                    const RULE_RUN& run = index.runs[t][r];
                    runs.insert(runs.end(), {SHORT(run.feature), run.value, run.first, run.last});
                }
                view.runs.push_back(runs);
            }
            for (WORD f = 1; f < kFeatures; ++f) {
                const FEATURE_ENTRY* row = FindFeatureEntry(f);
                view.featureRows.push_back(row != nullptr ? int(row - g_FeatureRegistry) : -1);
            }
        }
        DestroyUiContext(&context);
    }
    CloseOptionLibrary(lib);
    ClosePrinter(printer);
    return view;
}

TEST(SheetsFromThreads, ContextsMadeAtOnceOnAFreshEngineAreWhole) {
    w32test::StartMachine();
    ASSERT_TRUE(w32test::InstallQr586Printer(kPrinter));

    std::vector<EngineView> views(kThreads);
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    for (int n = 0; n < kThreads; ++n)
        threads.emplace_back([&, n] {
            // All threads start making their contexts together.
            waiting.fetch_sub(1);
            while (waiting.load() > 0)
                std::this_thread::yield();
            views[size_t(n)] = MakeSheetContext();
        });
    for (std::thread& t : threads)
        t.join();

    const EngineView alone = MakeSheetContext();
    ASSERT_EQ(alone.sorted.size(), size_t(kRuleTableCount));
    ASSERT_FALSE(alone.featureRows.empty());
    for (int n = 0; n < kThreads; ++n)
        EXPECT_TRUE(views[size_t(n)] == alone) << "thread " << n;
}

// ---------------------------------------------------------------------------
// Sheets opened at once: threads of an application each open a document
// sheet with a DEVMODE of their own, as DocumentPropertiesW with a prompt
// does up to the sheet's first paint (the DEVMODE built, the context made,
// its start steps run: the registry bound, the enable rules and option lists
// evaluated, the creation resolution with its snapshot run), then evaluate
// the enable rules once more as a page does. Each sheet must come out as the
// same sheet opened alone.

// What an application asks for in its DEVMODE.
struct AskedSheet {
    const char* name;
    SHORT copies;
    SHORT paper;
    BYTE output; // 1 fax, 2 printer
    BYTE nup;
    BYTE layout;
    BYTE staple;
    BYTE duplex;
    BYTE booklet;    // EngBooklet_Check, with booklet mode 1
    BYTE frontCover; // 1 none, 2 blank, 3 printed
    SHORT coverTray;
    BYTE password;
};

constexpr AskedSheet kAskedSheets[] = {
    {"fax on A3", 3, 8, 1, 0, 8, 0, 0, 0, 1, 7, 0},
    {"pages per sheet, stapled, printed front cover", 12, 9, 2, 1, 5, 1, 0, 0, 3, 2, 0},
    {"booklet on B4, duplex, confidential", 25, 12, 2, 0, 8, 0, 1, 1, 1, 7, 1},
};

// A sheet's start state as its pages would find it: the value of every
// registered feature, every row state of its option lists, and the kept
// creation result.
struct OpenedSheet {
    std::vector<SHORT> values;
    std::vector<WORD> listStates;
    std::vector<SHORT> deferred; // result kind, then feature, value and kind of each change, then blockers
    bool operator==(const OpenedSheet&) const = default;
};

// The three state columns of the enable rules after an evaluation.
struct EnableStates {
    std::vector<LONG> rules, deviceOptions, faxMode;
    bool operator==(const EnableStates&) const = default;
};

EnableStates ReadEnableStates() {
    EnableStates states;
    for (const ENABLE_RULE* row = g_EnableRules; row->control != -1; ++row)
        states.rules.push_back(row->state);
    for (const DEVICE_OPTION_RULE* row = g_DeviceOptionRules; row->control != -1; ++row)
        states.deviceOptions.push_back(row->state);
    for (const FAX_MODE_RULE* row = g_FaxModeRules; row->control != -1; ++row)
        states.faxMode.push_back(row->state);
    return states;
}

// One document sheet of an application: its printer, request and context.
struct AppSheet {
    HANDLE printer = nullptr;
    // Aligned as the blocks an application and the sheet allocate (the
    // record's own size is odd).
    alignas(8) DRV_DEVMODE input{};
    alignas(8) DRV_DEVMODE buffer{};
    DEVMODE_REQUEST request{};
    UI_CONTEXT* context = nullptr;

    // The DEVMODE the application hands over: the printer's own, then its
    // asks.
    bool Ask(const AskedSheet& asked) {
        std::u16string name = kPrinter;
        if (!OpenPrinterW(name.data(), &printer, nullptr)) return false;
        if (DocumentPropertiesW(nullptr, printer, name.data(), &input.dmPublic, nullptr, DM_OUT_BUFFER) !=
            IDOK)
            return false;
        input.dmPublic.dmFields |= DM_COPIES | DM_PAPERSIZE;
        input.dmPublic.dmCopies = asked.copies;
        input.dmPublic.dmPaperSize = asked.paper;
        input.lpOutput = asked.output;
        input.Nup_Check = asked.nup;
        input.lpLayout = asked.layout;
        input.Staple_Check = asked.staple;
        input.Duplex_Check = asked.duplex;
        input.EngBooklet_Check = asked.booklet;
        input.lpBookletMode = asked.booklet != 0 ? 1 : input.lpBookletMode;
        input.lpFrontCover = asked.frontCover;
        input.lpCoverSource = asked.coverTray;
        input.Password_Check = asked.password;
        return true;
    }
    // The document sheet's opening steps up to its first paint.
    bool Open() {
        request.hPrinter = printer;
        request.pPrinterName = const_cast<LPWSTR>(kPrinter);
        request.pdmIn = &input.dmPublic;
        request.fMode = DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER;
        request.pBuffer = &buffer;
        request.pResult = &buffer;
        if (!BuildDocumentDevmode(&request)) return false;
        LoadResLibrary(); // the pages' use, given back by DestroyUiContext
        if (CreateUiContext(request.optionLib, &context, &buffer, nullptr, printer) != 1) return false;
        context->bDocumentSheet = 1;
        StartSheetContext(context, FALSE);
        return true;
    }
    // A page's evaluation of the enable rules, read at once.
    EnableStates Evaluate() {
        EvaluateControlEnableRules(nullptr, context);
        return ReadEnableStates();
    }
    // Read through the registry on the calling thread.
    OpenedSheet Read() const {
        OpenedSheet sheet;
        BindFeatureRegistry(context);
        for (const FEATURE_ENTRY* row = g_FeatureRegistry; row->feature != 0; ++row) {
            sheet.values.push_back(SHORT(GetFeatureValue(row->feature)));
            if (row->kind != kFeatureList || row->storage == nullptr) continue;
            const auto* list = static_cast<const OPTION_LIST*>(row->storage);
            for (int i = 0; i < list->count; ++i)
                sheet.listStates.push_back(list->items[i].state);
        }
        const DEFERRED_RESOLUTION* kept = context->pDeferredResolution;
        if (kept != nullptr && kept->list != nullptr) {
            const CHANGE_LIST& list = *kept->list;
            sheet.deferred.push_back(list.resultKind);
            for (WORD i = 0; i < list.count; ++i)
                sheet.deferred.insert(sheet.deferred.end(), {SHORT(list.items[i].feature),
                                                             list.items[i].value, list.items[i].kind});
            for (WORD i = 0; i < list.blockerCount; ++i)
                sheet.deferred.insert(sheet.deferred.end(),
                                      {SHORT(list.blockers[i].feature), list.blockers[i].value});
        }
        return sheet;
    }
    ~AppSheet() {
        if (context != nullptr) DestroyUiContext(&context);
        CloseOptionLibrary(request.optionLib);
        if (printer != nullptr) ClosePrinter(printer);
    }
};

// Threads that wait for each other at each step.
class StepTogether {
  public:
    explicit StepTogether(int threads) : threads_(threads) {}
    void Arrive() {
        const int round = round_.load();
        if (arrived_.fetch_add(1) + 1 == threads_) {
            arrived_.store(0);
            round_.fetch_add(1);
            return;
        }
        while (round_.load() == round)
            std::this_thread::yield();
    }

  private:
    const int threads_;
    std::atomic<int> arrived_{0};
    std::atomic<int> round_{0};
};

TEST(SheetsFromThreads, SheetsOpenedAtOnceComeOutAsEachAlone) {
    w32test::StartMachine();
    ASSERT_TRUE(w32test::InstallQr586Printer(kPrinter));
    constexpr int kRounds = 50;

    // Each sheet opened alone, on this thread.
    std::vector<OpenedSheet> alone;
    std::vector<EnableStates> aloneStates;
    for (const AskedSheet& asked : kAskedSheets) {
        AppSheet sheet;
        ASSERT_TRUE(sheet.Ask(asked) && sheet.Open()) << asked.name;
        aloneStates.push_back(sheet.Evaluate());
        alone.push_back(sheet.Read());
    }
    // The sheets differ where a crossing would show.
    for (size_t a = 0; a < alone.size(); ++a)
        for (size_t b = a + 1; b < alone.size(); ++b) {
            EXPECT_NE(alone[a].values, alone[b].values);
            EXPECT_NE(alone[a].deferred, alone[b].deferred);
            EXPECT_NE(aloneStates[a], aloneStates[b]);
        }

    for (const int threads : {2, 3}) {
        int wrongSheets = 0, wrongStates = 0, failed = 0;
        for (int round = 0; round < kRounds; ++round) {
            std::vector<AppSheet> sheets(static_cast<size_t>(threads));
            std::vector<EnableStates> states(static_cast<size_t>(threads));
            std::vector<int> opened(static_cast<size_t>(threads), 0);
            StepTogether together(threads);
            std::vector<std::thread> running;
            for (int n = 0; n < threads; ++n)
                running.emplace_back([&, n] {
                    AppSheet& sheet = sheets[size_t(n)];
                    const bool asked = sheet.Ask(kAskedSheets[n]);
                    together.Arrive();
                    opened[size_t(n)] = asked && sheet.Open();
                    together.Arrive();
                    if (opened[size_t(n)]) states[size_t(n)] = sheet.Evaluate();
                });
            for (std::thread& t : running)
                t.join();
            for (size_t n = 0; n < size_t(threads); ++n) {
                if (!opened[n]) {
                    ++failed;
                    continue;
                }
                if (!(sheets[n].Read() == alone[n])) ++wrongSheets;
                if (!(states[n] == aloneStates[n])) ++wrongStates;
            }
        }
        const int total = kRounds * threads;
        EXPECT_EQ(failed, 0) << threads << " threads";
        EXPECT_EQ(wrongSheets, 0) << threads << " threads: " << wrongSheets << " of " << total
                                  << " sheets opened wrong";
        EXPECT_EQ(wrongStates, 0) << threads << " threads: " << wrongStates << " of " << total
                                  << " enable evaluations read another sheet's states";
    }
}

} // namespace
