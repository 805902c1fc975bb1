// Threads of one application opening property sheets at once: each thread
// makes its sheet's UI_CONTEXT as sheet creation does, in a process whose
// constraint engine has worked out nothing yet, so the tables the engine
// builds once (table counts, the feature row index, the rule tables' sorted
// orders) are first asked for by several threads together. Every context
// must get what a context made alone gets.
#include <gtest/gtest.h>
#include <w32/testing.h>
#include <w32/windows.h>

#include <atomic>
#include <thread>
#include <vector>

#include "settings/drv_devmode.h"
#include "settings/option_lists.h"
#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "settings/ui_context_lifecycle.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/rule_index.h"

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
    DRV_DEVMODE devmode{};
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

} // namespace
