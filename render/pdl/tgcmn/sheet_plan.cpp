// The sheet plan: built once from the inserted-sheet table, asked by the
// page set-up, the page eject, the page origin and the PJL options.
#include "render/pdl/tgcmn/sheet_plan.h"

#include <cstddef>
#include <cstring>

#include "render/customnt/tvddigfx/pdev.h"
#include "render/pdl/tgcmn/page_links.h"
#include "render/pdl/tgcmn/pjl_options.h"
#include "settings/feature_switches.h"
#include "settings/page_lists.h"

namespace {

// One side of the plan while rows are repacked: the page and the row its
// sheet takes its attributes from.
struct SIDE {
    SHORT page;
    SHEET_PLAN_ENTRY attributes;
};

// Working rows of a build, from the PDEV's pool for its duration.
struct SCRATCH {
    SIDE sides[2 * SHEET_PLAN_ROWS];
    SHEET_PLAN_ENTRY fresh[SHEET_PLAN_ROWS];
    SHORT pages[SHEET_LIST_MAX_PAGES];
};

// The plan of a PDEV while it is built or asked.
struct Plan {
    JOB_STATE* job;
    SHEET_PLAN_ENTRY* rows;
    SCRATCH* scratch = nullptr; // only while it is built

    // The counts live in the packed job state, which need not be aligned:
    // they are read and written through a byte copy.
    struct Count {
        BYTE* at;
        operator SHORT() const {
            SHORT value;
            std::memcpy(&value, at, sizeof value);
            return value;
        }
        Count& operator=(SHORT value) {
            std::memcpy(at, &value, sizeof value);
            return *this;
        }
        Count& operator++() { return *this = static_cast<SHORT>(*this + 1); }
    };
    Count count(int i) {
        return {reinterpret_cast<BYTE*>(job) + offsetof(JOB_STATE, sheetPlan.counts) + i * sizeof(SHORT)};
    }
    Count pageCount() { return count(0); }
    Count rowCount() { return count(1); }
    Count sideCount() { return count(2); }
    Count rowShift() { return count(3); }
    SHEET_PLAN_ENTRY& row(int i) { return rows[i]; }
    int last() { return rowCount(); }

    // The first row, from row 1, that holds the page; 0 when none. Only
    // document pages (above 0) are looked for.
    int RowOf(int page) {
        if (page < 1) return 0;
        for (int i = 1; i <= last(); ++i)
            if (rows[i].front == page || rows[i].back == page) return i;
        return 0;
    }

    // The last row of the two-sided run that row r belongs to, from r on.
    int RunEnd(int r) {
        int e = r;
        while (!rows[e].endOfRun && e < last() && rows[e + 1].sides == 2)
            ++e;
        return e;
    }

    // Replaces rows first..lastOld by `count` new rows; the rows after them
    // move. False, with nothing changed, when the plan would outgrow its rows.
    bool Replace(int first, int lastOld, const SHEET_PLAN_ENTRY* fresh, int count) {
        const int removed = lastOld - first + 1;
        const int after = last() - lastOld;
        const int newLast = last() - removed + count;
        if (newLast >= SHEET_PLAN_ROWS) return false;
        rowShift() = static_cast<SHORT>(count - removed);
        memmove(&rows[first + count], &rows[lastOld + 1], after * sizeof(SHEET_PLAN_ENTRY));
        memcpy(&rows[first], fresh, count * sizeof(SHEET_PLAN_ENTRY));
        if (newLast < last()) memset(&rows[newLast + 1], 0, (last() - newLast) * sizeof(SHEET_PLAN_ENTRY));
        rowCount() = static_cast<SHORT>(newLast);
        Tidy();
        return true;
    }

    // After a shift: a two-sided last row whose front is the page count gets
    // the next page on its back and the count grows; a one-sided last row
    // whose front is the page count gets no back.
    void Tidy() {
        SHEET_PLAN_ENTRY& tail = rows[last()];
        if (tail.front != pageCount()) return;
        if (tail.sides == 2) {
            tail.back = static_cast<SHORT>(pageCount() + 1);
            ++pageCount();
        } else {
            tail.back = 0;
        }
    }

    // Pairs sides into two-sided rows from a front side; each row takes the
    // attributes of the side on its front. An odd last side gets a blank
    // back, or the next page when the rows end the plan. The last row ends
    // its run when `endOfRun` is set. Returns the rows written.
    int Pair(const SIDE* sides, int count, bool endsPlan, BYTE endOfRun, SHEET_PLAN_ENTRY* out) {
        int n = 0;
        for (int i = 0; i < count; i += 2) {
            SHEET_PLAN_ENTRY row = sides[i].attributes;
            row.front = sides[i].page;
            if (i + 1 < count)
                row.back = sides[i + 1].page;
            else
                row.back = static_cast<SHORT>(endsPlan && row.front > 0 ? row.front + 1 : -1);
            row.sides = 2;
            row.endOfRun = 0;
            out[n++] = row;
        }
        if (n > 0) out[n - 1].endOfRun = endOfRun;
        sideCount() = static_cast<SHORT>(count);
        return n;
    }

    // The sides of rows first..lastRow in order (front before back), without
    // the blank backs that pad the end.
    int Sides(int first, int lastRow, SIDE* out) {
        int n = 0;
        for (int i = first; i <= lastRow; ++i) {
            out[n++] = {rows[i].front, rows[i]};
            if (rows[i].sides == 2) out[n++] = {rows[i].back, rows[i]};
        }
        while (n > 0 && out[n - 1].page == -1)
            --n;
        return n;
    }

    // Makes the page start a sheet, as at a chapter start. On a front side
    // the row before ends its run. On a back side the sheet keeps its front,
    // gets a blank back and ends its run, and the page and the pages after
    // it in the run move one side on. Pages on one-sided rows need nothing.
    void SplitBefore(int page) {
        const int r = RowOf(page);
        if (!r || rows[r].sides != 2) return;
        if (rows[r].front == page) {
            if (r > 1) rows[r - 1].endOfRun = 1;
            return;
        }
        const int e = RunEnd(r);
        SIDE* sides = scratch->sides;
        SHEET_PLAN_ENTRY* fresh = scratch->fresh;
        int n = 0;
        sides[n++] = {rows[r].back, rows[r]};
        n += Sides(r + 1, e, sides + n);
        fresh[0] = rows[r];
        fresh[0].back = -1;
        fresh[0].endOfRun = 1;
        const int count = 1 + Pair(sides, n, e == last(), rows[e].endOfRun, fresh + 1);
        Replace(r, e, fresh, count);
    }

    void SetAttributes(int page, const SHEET_PLAN_ENTRY& a) {
        if (const int r = RowOf(page)) {
            rows[r].binding = a.binding;
            rows[r].tray = a.tray;
            rows[r].recordNumber = a.recordNumber;
        }
    }

    // One run of consecutive pages of a range record.
    void ApplyRange(int first, int count, int mode, const SHEET_PLAN_ENTRY& a) {
        SIDE* sides = scratch->sides;
        SHEET_PLAN_ENTRY* fresh = scratch->fresh;
        while (count > 0) {
            int r = RowOf(first);
            if (!r) return;
            int done = 1;
            if (rows[r].sides == 2 && mode == 2) {
                // Two-sided pages stay paired; the range becomes sheets of its own.
                for (int next; done < count && (next = RowOf(first + done)) != 0 && rows[next].sides == 2;)
                    ++done;
                SplitBefore(first);
                SplitBefore(first + done);
                for (int p = first; p < first + done; ++p)
                    SetAttributes(p, a);
            } else if (rows[r].sides == 2) {
                // Two-sided pages printed one-sided: each gets a sheet of its
                // own; the pages after them start new sheets on a front side.
                SplitBefore(first);
                r = RowOf(first);
                const int e = RunEnd(r);
                const int n = Sides(r, e, sides);
                done = 0;
                while (done < n && done < count && sides[done].page == first + done)
                    ++done;
                if (done == 0) return;
                for (int i = 0; i < done; ++i) {
                    fresh[i] = a;
                    fresh[i].front = static_cast<SHORT>(first + i);
                    fresh[i].back = 0;
                    fresh[i].sides = 1;
                    fresh[i].endOfRun = 0;
                }
                fresh[done - 1].endOfRun = 1;
                const int paired = Pair(sides + done, n - done, e == last(), rows[e].endOfRun, fresh + done);
                Replace(r, e, fresh, done + paired);
            } else if (mode == 2) {
                // One-sided pages printed two-sided: paired into sheets of
                // their own.
                done = 0;
                while (done < count && r + done <= last() && rows[r + done].sides == 1 &&
                       rows[r + done].front == first + done)
                    ++done;
                for (int i = 0; i < done; ++i)
                    sides[i] = {static_cast<SHORT>(first + i), a};
                const int paired = Pair(sides, done, false, 1, fresh);
                if (Replace(r, r + done - 1, fresh, paired) && r > 1) rows[r - 1].endOfRun = 1;
            } else {
                SetAttributes(first, a);
            }
            first += done;
            count -= done;
        }
    }

    // An inserted sheet before the target page.
    void Insert(int target, const SHEET_PLAN_ENTRY& a) {
        int r = RowOf(target);
        if (!r) return;
        if (rows[r].sides == 2) {
            SplitBefore(target);
            r = RowOf(target);
        }
        SHEET_PLAN_ENTRY fresh = a;
        fresh.front = -1;
        fresh.back = 0;
        fresh.sides = 1;
        fresh.endOfRun = 1;
        // Rows r.. move down one place; row r becomes the inserted sheet.
        SHEET_PLAN_ENTRY both[2] = {fresh, rows[r]};
        if (Replace(r, r, both, 2) && r > 1) rows[r - 1].endOfRun = 1;
    }
};

Plan PlanOf(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    return {job, job ? static_cast<SHEET_PLAN_ENTRY*>(job->sheetPlan.plan) : nullptr};
}

// The plan is in use and built.
bool HasPlan(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    return job && job->sheetPlan.plan && IsSheetPlanInUse(pdev);
}

// The pages of a record's list (at most 999); a list that holds more, or
// does not read, has none. The text is taken only up to its 129th character.
int RecordPages(const INTERSHEET_ENTRY* entry, SHORT* pages) {
    WCHAR text[130];
    memcpy(text, entry->pageList, sizeof entry->pageList);
    text[129] = 0;
    const int n = ParsePageRange(text, pages, SHEET_LIST_MAX_PAGES);
    return n < 0 ? 0 : n;
}

// The attributes a record gives its sheets.
SHEET_PLAN_ENTRY RecordAttributes(PDEV* pdev, const INTERSHEET_ENTRY* entry, int index) {
    SHEET_PLAN_ENTRY a = {};
    // Values, not references: both records are packed.
    const SHORT tray = entry->tray;
    a.tray = tray == INTERSHEET_JOB_TRAY ? SHORT{pdev->devmode.MediaSource} : tray;
    a.binding =
        static_cast<BYTE>(entry->binding == INTERSHEET_JOB_BINDING ? GetDuplexBinding(pdev) : entry->binding);
    a.recordNumber = static_cast<SHORT>(entry->hasTabText == 1 ? index + 1 : 0);
    return a;
}

bool IsEnabled(const INTERSHEET_ENTRY* entry) {
    return reinterpret_cast<const BYTE*>(entry)[offsetof(INTERSHEET_ENTRY, enabled)] == 1;
}

bool IsTwoSidedOn(const DRV_DEVMODE& dm) {
    return (dm.Layout_Check2 == 1 && dm.Duplex_Check == 1) ||
           (dm.POD_Check == 1 && dm.POD_Duplex_Check == 1) ||
           (dm.Layout_Check2 == 1 && dm.Booklet_Check == 1);
}

} // namespace

// ---------------------------------------------------------------------------
// The inserted-sheet table.

int GetInterSheetCount(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job) return 0;
    const LONG n = job->insertedSheetCount;
    return n >= 1 && n <= INTERSHEET_TABLE_ENTRIES ? n : 0;
}

const INTERSHEET_ENTRY* GetInterSheetEntry(PDEV* pdev, int index) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job || !job->insertedSheets || index < 0 || index >= INTERSHEET_TABLE_ENTRIES) return nullptr;
    return reinterpret_cast<const INTERSHEET_ENTRY*>(job->insertedSheets + index * sizeof(INTERSHEET_ENTRY));
}

TAB_SETTING_DATA GetInterSheetListValues(PDEV* pdev) {
    TAB_SETTING_DATA values = {};
    if (JOB_STATE* job = GetJobState(pdev)) memcpy(&values, job->insertedSheetListValues, sizeof values);
    return values;
}

LONG GetInterSheetMode(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    return job ? job->insertedSheetMode : 0;
}

// ---------------------------------------------------------------------------
// Building the plan.

int IsSheetPlanInUse(PDEV* pdev) {
    return pdev && pdev->devmode.InterSheet_Check == 1 && IsFeatureEnabled(kFeatureInterSheet) ? 1 : 0;
}

void FreeSheetPlan(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job) return;
    PoolFree(pdev->pool, job->sheetPlan.plan);
    job->sheetPlan = SHEET_PLAN_STATE{};
}

int BuildSheetPlan(PDEV* pdev) {
    if (!IsSheetPlanInUse(pdev)) return 0;
    JOB_STATE* job = GetJobState(pdev);
    if (job->sheetPlan.plan) FreeSheetPlan(pdev);
    auto* rows =
        static_cast<SHEET_PLAN_ENTRY*>(PoolAlloc(pdev->pool, SHEET_PLAN_ROWS * sizeof(SHEET_PLAN_ENTRY)));
    auto* scratch = static_cast<SCRATCH*>(PoolAlloc(pdev->pool, sizeof(SCRATCH)));
    if (!rows || !scratch) {
        PoolFree(pdev->pool, rows);
        PoolFree(pdev->pool, scratch);
        return 0;
    }
    SHORT* pages = scratch->pages;
    const int records = GetInterSheetCount(pdev);
    int pageCount = 0;
    for (int i = 0; i < records; ++i) {
        const INTERSHEET_ENTRY* entry = GetInterSheetEntry(pdev, i);
        if (!entry || !IsEnabled(entry)) continue;
        const int n = RecordPages(entry, pages);
        int largest = 0;
        for (int k = 0; k < n; ++k)
            if (pages[k] > largest) largest = pages[k];
        if (largest + 1 > pageCount) pageCount = largest + 1;
    }
    if (pageCount < 1 || pageCount > SHEET_PLAN_MAX_PAGES) {
        PoolFree(pdev->pool, rows);
        PoolFree(pdev->pool, scratch);
        return 0;
    }

    job->sheetPlan.plan = rows;
    Plan plan{job, rows, scratch};
    plan.pageCount() = static_cast<SHORT>(pageCount);
    const int jobSides = GetDuplexSides(pdev);
    const int rowCount = jobSides == 2 ? (pageCount + 1) / 2 : pageCount;
    plan.rowCount() = static_cast<SHORT>(rowCount);
    for (int i = 1; i <= rowCount; ++i) {
        SHEET_PLAN_ENTRY& row = rows[i];
        row.front = static_cast<SHORT>(jobSides == 2 ? 2 * i - 1 : i);
        row.back = static_cast<SHORT>(jobSides == 2 ? 2 * i : 0);
        row.sides = static_cast<BYTE>(jobSides);
        row.binding = static_cast<BYTE>(GetDuplexBinding(pdev));
        row.tray = pdev->devmode.MediaSource;
    }

    // Range records, then chapter starts, then inserted sheets, each group
    // in table order.
    for (int group = 0; group < 3; ++group) {
        for (int i = 0; i < records; ++i) {
            const INTERSHEET_ENTRY* entry = GetInterSheetEntry(pdev, i);
            if (!entry || !IsEnabled(entry)) continue;
            const SHORT type = entry->type;
            const bool range =
                type == INTERSHEET_ONE_SIDED || type == INTERSHEET_TWO_SIDED || type == INTERSHEET_JOB_SIDES;
            const bool chapter = type == INTERSHEET_CHAPTER;
            const bool insert = type == INTERSHEET_INSERT_AFTER || type == INTERSHEET_INSERT_BEFORE;
            if ((group == 0 && !range) || (group == 1 && !chapter) || (group == 2 && !insert)) continue;
            const SHEET_PLAN_ENTRY a = RecordAttributes(pdev, entry, i);
            const int n = RecordPages(entry, pages);
            if (range) {
                const int mode = type == INTERSHEET_ONE_SIDED   ? 1
                                 : type == INTERSHEET_TWO_SIDED ? 2
                                                                : jobSides;
                // Runs of consecutive pages in list order.
                for (int k = 0; k < n;) {
                    int c = 1;
                    while (k + c < n && pages[k + c] == pages[k + c - 1] + 1)
                        ++c;
                    if (pages[k] >= 1) plan.ApplyRange(pages[k], c, mode, a);
                    k += c;
                }
            } else {
                for (int k = 0; k < n; ++k) {
                    if (chapter)
                        plan.SplitBefore(pages[k]);
                    else
                        plan.Insert(type == INTERSHEET_INSERT_AFTER ? pages[k] + 1 : pages[k], a);
                }
            }
        }
    }
    if (GetInterSheetMode(pdev) == 0 && jobSides == 2) {
        for (int i = 1; i <= plan.last(); ++i) {
            if (rows[i].front != -1) continue;
            rows[i].back = -1;
            rows[i].sides = 2;
        }
    }
    plan.sideCount() = 0;
    plan.rowShift() = 0;
    PoolFree(pdev->pool, scratch);
    return 1;
}

int GetSheetPlanPageCount(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    return job && job->sheetPlan.plan ? job->sheetPlan.counts[0] : 0;
}

int GetSheetPlanRows(PDEV* pdev, const SHEET_PLAN_ENTRY** rows) {
    JOB_STATE* job = GetJobState(pdev);
    *rows = job ? static_cast<const SHEET_PLAN_ENTRY*>(job->sheetPlan.plan) : nullptr;
    return *rows ? job->sheetPlan.counts[1] : 0;
}

// ---------------------------------------------------------------------------
// Lookups.

void FillSheetItem(SHEET_ITEM* item, PDEV* pdev, const SHEET_PLAN_ENTRY* row) {
    const DRV_DEVMODE& dm = pdev->devmode;
    item->paperCode = dm.lpOutputPaper;
    item->orientation = dm.PublicMirror.dmOrientation;
    item->sides = row->sides;
    item->binding = row->binding;
    item->tray = row->tray;
    item->recordNumber = row->recordNumber;
    if (row->recordNumber == 0) return;
    item->tabSettings = GetInterSheetListValues(pdev);
    item->paperCode = item->tabSettings.paperSize;
    const INTERSHEET_ENTRY* entry = GetInterSheetEntry(pdev, row->recordNumber - 1);
    if (!entry) return;
    TAB_TEXT_BLOCK& tab = item->tabText;
    memcpy(tab.text, entry->tabText, sizeof tab.text);
    tab.tabPosition = entry->tabPosition;
    tab.textDirection = entry->tabTextOrient;
    tab.textAlignment = entry->tabTextAlign;
    memcpy(tab.faceName, entry->tabTextFontName, sizeof tab.faceName);
    tab.style = entry->tabTextFontStyle;
    tab.pointSize = entry->tabTextFontSize;
}

int CollectSheetItems(PDEV* pdev, LONG page, SHEET_ITEM* items) {
    if (!HasPlan(pdev)) return 0;
    Plan plan = PlanOf(pdev);
    int n = 0;
    auto take = [&](const SHEET_PLAN_ENTRY& row) {
        if (items) FillSheetItem(&items[n], pdev, &row);
        ++n;
    };
    int next = 1; // the first row scanned for inserted sides
    if (page >= 1) {
        const int r = plan.RowOf(page);
        if (!r) return 0;
        const SHEET_PLAN_ENTRY& own = plan.row(r);
        take(own);
        if (own.front == page) {
            if (own.back > 0) return n;
            if (own.back == -1) take(own);
        }
        next = r + 1;
    }
    for (int i = next; i <= plan.last(); ++i) {
        const SHEET_PLAN_ENTRY& row = plan.row(i);
        if (row.front > 0 || row.back > 0) break;
        if (row.front == -1) take(row);
        if (row.sides == 2 && row.back == -1) take(row);
    }
    return n;
}

int GetPlanPaper(PDEV* pdev, SHORT* paper) {
    if (!HasPlan(pdev)) return 0;
    Plan plan = PlanOf(pdev);
    const LONG position = plan.job->sheetPlanPosition;
    if (position > plan.pageCount()) return 0;
    const int r = plan.RowOf(position);
    if (!r || plan.row(r).recordNumber == 0) return 0;
    *paper = GetInterSheetListValues(pdev).paperSize;
    return 1;
}

int GetPlanTray(PDEV* pdev, SHORT* tray) {
    if (!HasPlan(pdev)) return 0;
    Plan plan = PlanOf(pdev);
    const LONG position = plan.job->sheetPlanPosition;
    *tray = pdev->devmode.MediaSource;
    if (position <= plan.pageCount()) {
        for (int i = 1; i <= plan.last(); ++i)
            if (position >= 1 && (plan.row(i).front == position || plan.row(i).back == position))
                *tray = plan.row(i).tray;
    }
    return 1;
}

int GetPlanDuplexOfPage(PDEV* pdev, LONG page, int* sides, int* binding) {
    if (!HasPlan(pdev)) return 0;
    Plan plan = PlanOf(pdev);
    if (page > plan.pageCount()) return 0;
    const int r = plan.RowOf(page);
    if (!r) return 0;
    *sides = plan.row(r).sides;
    *binding = plan.row(r).binding;
    return 1;
}

int GetPlanSideOfPage(PDEV* pdev, int* side, int* binding) {
    if (!HasPlan(pdev)) return 0;
    Plan plan = PlanOf(pdev);
    const LONG q = plan.job->sheetPlanPosition;
    if (q < 1) return 0;
    const DRV_DEVMODE& dm = pdev->devmode;
    if (q > plan.pageCount()) {
        *side = ((q - (plan.pageCount() + 1)) % 2 == 1 && IsTwoSidedOn(dm)) ? 1 : 0;
        *binding = dm.PublicMirror.dmDuplex;
        return 1;
    }
    const int r = plan.RowOf(q);
    if (!r) return 0;
    *side = plan.row(r).front == q ? 0 : 1;
    *binding = plan.row(r).binding;
    return 1;
}

WORD SheetOrdinalOfRecord(PDEV* pdev, SHORT recordNumber) {
    if (!HasPlan(pdev) || recordNumber == 0) return 0;
    Plan plan = PlanOf(pdev);
    WORD count = 0;
    for (int i = 1; i <= plan.last(); ++i) {
        if (plan.row(i).recordNumber == recordNumber) return count;
        if (plan.row(i).recordNumber != 0) ++count;
    }
    return 0;
}

WORD CountInsertedSidesBefore(PDEV* pdev, LONG page) {
    if (!HasPlan(pdev)) return 0;
    Plan plan = PlanOf(pdev);
    const LONG b = page < plan.pageCount() ? page : plan.pageCount();
    if (b < 1 || !plan.RowOf(b)) return 0;
    WORD count = 0;
    for (int i = 1; i <= plan.last(); ++i) {
        const SHEET_PLAN_ENTRY& row = plan.row(i);
        if (row.front == b) return count;
        if (row.front == -1) ++count;
        if (row.back == b) return count;
        if (row.sides == 2 && row.back == -1) ++count;
    }
    return count;
}
