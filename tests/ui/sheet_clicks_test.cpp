// The document sheet under any order of clicks: a person's acts across the
// Setup, Cover, Form, Watermark, Image and Font pages, with Apply between
// them, never bring the sheet down; the page on screen shows what its
// settings are; and the sheet reopened on the DEVMODE it returned shows
// every page as the person left it.
#include "ui/support/sheet_of_pages.h"
#include "ui/support/ui_fixture.h"

#include "ui/constraints/feature_registry.h"
#include "ui/pages/pages.h"

#include <w32/comctl.h>

#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace uitest {
namespace {

// The pages of the document sheet driven here, by their index in the sheet.
enum Page { kSetup, kCover, kForm, kWatermark, kImage, kFont, kPageCount };

// What a person can do on a page: buttons to click, lists to pick from, and
// the controls whose look is compared besides (the preview view radios
// 163/164 are no setting of the job and stay out). The Form page's create and
// print modes want a form file and leave the page only with one; the form
// tests take those roads.
struct PageControls {
    std::vector<int> clicks;
    std::vector<int> lists;
    std::vector<int> shown;
};
const PageControls kControls[kPageCount] = {
    {{106, 107, 124, 132, 159, 134, 130, 155, 142, 143, 157, 151},
     {111, 114, 120, 122, 125, 127, 129, 133, 160, 135, 131, 156, 139},
     {103, 116, 144}},
    {{201, 202, 203, 205, 206, 207, 237}, {210}, {}},
    {{401, 404, 405}, {}, {402, 403}},
    {{501, 504, 505, 506}, {502}, {}},
    {{602, 637, 638, 639, 603, 604, 606, 607, 640, 611, 612, 615}, {}, {608, 616}},
    {{701, 711}, {705, 709}, {}},
};

// The Font page's pair list and printer font list: the row picked is where
// the person looks, no setting; their rows are compared.
bool RowsOnly(int id) {
    return id == 705 || id == 709;
}

// Choices that the returned DEVMODE does not carry while their switch is off,
// compared by their enabled and shown state only: a cover's blank or printed
// side (one byte holds off, blank and printed) and the two-sided direction
// (the DEVMODE keeps it, but its validation sets it to one-sided).
struct Unstored {
    int page;
    int onOff;
    std::vector<int> ids;
};
const Unstored kUnstored[] = {
    {kCover, 201, {202, 203}},
    {kCover, 205, {206, 207}},
    {kSetup, 132, {133}},
};

// One control as a person sees it: enabled, visible, its check, and the
// selection and rows of a list, the text of an edit, a trackbar's position.
std::u16string Look(HWND page, int id, bool withValue = true) {
    HWND control = GetDlgItem(page, id);
    if (control == nullptr) return u"-";
    WCHAR className[32] = {};
    GetClassNameW(control, className, 32);
    const std::u16string kind = className;
    std::u16string look = IsWindowEnabled(control) ? u"on " : u"off ";
    look += IsWindowVisible(control) ? u"shown " : u"hidden ";
    if (!withValue) return look;
    WCHAR text[256] = {};
    if (kind == WC_BUTTONW) {
        look += u"check " + std::u16string(1, char16_t(u'0' + SendMessageW(control, BM_GETCHECK, 0, 0)));
    } else if (kind == WC_COMBOBOXW || kind == WC_LISTBOXW) {
        const bool combo = kind == WC_COMBOBOXW;
        const LRESULT count = SendMessageW(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
        const LRESULT selected = SendMessageW(control, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
        for (LRESULT row = 0; row < count; ++row) {
            text[0] = 0;
            SendMessageW(control, combo ? CB_GETLBTEXT : LB_GETTEXT, WPARAM(row),
                         reinterpret_cast<LPARAM>(text));
            look += (row == selected && !RowsOnly(id) ? u"[*" : u"[") + std::u16string(text) + u"]";
        }
    } else if (kind == TRACKBAR_CLASSW) {
        look += u"at " + std::u16string(1, char16_t(u'2' + SendMessageW(control, TBM_GETPOS, 0, 0)));
    } else {
        GetWindowTextW(control, text, 256);
        look += u"text " + std::u16string(text);
    }
    return look;
}

using PageLook = std::map<int, std::u16string>;

PageLook LookOf(HWND page, int index) {
    const PageControls& controls = kControls[index];
    PageLook look;
    for (const std::vector<int>* ids : {&controls.clicks, &controls.lists, &controls.shown})
        for (int id : *ids)
            look[id] = Look(page, id);
    for (const Unstored& unstored : kUnstored)
        if (unstored.page == index && IsDlgButtonChecked(page, unstored.onOff) != BST_CHECKED)
            for (int id : unstored.ids)
                look[id] = Look(page, id, false);
    return look;
}

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

// The controls whose look differs, one line each.
std::string Differences(const PageLook& was, const PageLook& is) {
    std::ostringstream out;
    for (const auto& [id, look] : was) {
        const auto other = is.find(id);
        if (other == is.end() || other->second != look)
            out << "  " << id << ": " << Narrow(look) << " | "
                << Narrow(other == is.end() ? u"?" : other->second) << "\n";
    }
    return out.str();
}

struct Act {
    enum Kind { kClick, kPick, kApply, kTrackbar } kind;
    int page;
    int control;
    int arg;
};

class SheetClicks : public UiLibraryTest {
  protected:
    // Shows the page, unless the page shown refuses to be left.
    static HWND Show(HWND sheet, int page) {
        HWND current = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        if (current != w32test::SheetPage(sheet, page)) w32test::SelectSheetPage(sheet, page);
        current = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        return current == w32test::SheetPage(sheet, page) ? current : nullptr;
    }

    static void Do(HWND sheet, const Act& act) {
        if (act.kind == Act::kApply) {
            w32test::PressSheetButton(sheet, PSBTN_APPLYNOW);
            return;
        }
        HWND page = Show(sheet, act.page);
        if (page == nullptr) return;
        HWND control = GetDlgItem(page, act.control);
        switch (act.kind) {
        case Act::kClick:
            w32test::ClickItem(page, act.control);
            break;
        case Act::kPick: {
            WCHAR className[32] = {};
            GetClassNameW(control, className, 32);
            const bool combo = std::u16string(className) == WC_COMBOBOXW;
            const LRESULT count = SendMessageW(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
            if (count > 0) w32test::SelectItem(control, int(act.arg % count));
            break;
        }
        case Act::kTrackbar:
            w32test::DragTrackbar(control, act.arg);
            break;
        default:
            break;
        }
    }

    // What every page shows: the page on screen as it stands, then each other
    // page as it shows when a person turns to it.
    static std::vector<PageLook> LookAtPages(HWND sheet) {
        std::vector<PageLook> looks(kPageCount);
        HWND current = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        int shown = -1;
        for (int p = 0; p < kPageCount; ++p)
            if (w32test::SheetPage(sheet, p) == current) shown = p;
        if (shown >= 0) looks[size_t(shown)] = LookOf(current, shown);
        for (int p = 0; p < kPageCount; ++p) {
            if (p == shown) continue;
            HWND page = Show(sheet, p);
            if (page != nullptr) looks[size_t(p)] = LookOf(page, p);
        }
        return looks;
    }

    // Runs the acts in a sheet on `in` and presses OK; the returned DEVMODE
    // comes back, and the pages' looks before OK.
    DRV_DEVMODE RunActs(const DRV_DEVMODE* in, const std::vector<Act>& acts, std::vector<PageLook>* looks) {
        w32test::PushUserScript([&](HWND sheet) {
            for (const Act& act : acts)
                Do(sheet, act);
            *looks = LookAtPages(sheet);
            w32test::PressSheetButton(sheet, PSBTN_OK);
        });
        alignas(8) DRV_DEVMODE out{};
        const DWORD mode = DM_IN_PROMPT | DM_OUT_BUFFER | (in != nullptr ? DM_IN_BUFFER : 0);
        EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, kPrinter, &out.dmPublic,
                                      in != nullptr ? const_cast<DEVMODEW*>(&in->dmPublic) : nullptr, mode),
                  IDOK);
        return out;
    }

    // The sheet's acts, OK, the sheet reopened on what it returned: every
    // page shows the same, and the pages showed what the DEVMODE holds.
    void CheckRoundTrip(const std::vector<Act>& acts) {
        std::vector<PageLook> before, after;
        alignas(8) const DRV_DEVMODE out = RunActs(nullptr, acts, &before);
        if (HasFailure()) return;
        RunActs(&out, {}, &after);
        for (int p = 0; p < kPageCount; ++p)
            EXPECT_EQ(Differences(before[size_t(p)], after[size_t(p)]), "")
                << "page " << p << " (was | reopened)";
        // Controls checked exactly when the DEVMODE says so, while they are
        // enabled (in raster mode the Font page shows 701 unticked, whatever
        // the setting).
        const struct {
            int page, control;
            bool on;
        } fields[] = {
            {kSetup, 106, out.dmPublic.dmOrientation == DMORIENT_PORTRAIT},
            {kSetup, 107, out.dmPublic.dmOrientation == DMORIENT_LANDSCAPE},
            {kSetup, 142, out.Sort_Check == 1},
            {kCover, 201, out.lpFrontCover != 1},
            {kCover, 205, out.lpBackCover != 1},
            {kWatermark, 501, out.Watermark_Use == 1},
            {kImage, 602, out.SaveToner == 1},
            {kImage, 637, out.PrintCAD_Check == 1},
            {kImage, 612, out.lpGraphicsMode == 1},
            {kFont, 701, out.FontUseFlg == 1},
        };
        for (const auto& field : fields) {
            const std::u16string& look = before[size_t(field.page)][field.control];
            if (look.rfind(u"on ", 0) != 0) continue;
            EXPECT_NE(look.find(field.on ? u"check 1" : u"check 0"), std::u16string::npos)
                << "page " << field.page << " control " << field.control << ": " << Narrow(look);
        }
    }
};

// The Image page's dither tab takes the focus to its hidden method list; the
// Cover page's restore defaults then takes the focus from it, and the Cover
// page's resolution goes on as the Cover page's.
TEST_F(SheetClicks, CoverRestoreAfterImageDitherStaysOnTheCoverPage) {
    CheckRoundTrip({
        {Act::kClick, kCover, 201, 0},
        {Act::kClick, kImage, 603, 0},
        {Act::kClick, kCover, 237, 0},
    });
}

// Restore defaults and Apply on the Setup page after a long road: the page
// shows the defaults it restored, which OK returns.
TEST_F(SheetClicks, SetupRestoreAndApplyShowWhatOkReturns) {
    CheckRoundTrip({
        {Act::kClick, kImage, 637, 0}, {Act::kClick, kCover, 205, 0}, {Act::kApply, 0, 0, 0},
        {Act::kClick, kSetup, 130, 0}, {Act::kClick, kFont, 701, 0},  {Act::kPick, kSetup, 131, 2},
        {Act::kClick, kCover, 237, 0}, {Act::kClick, kImage, 615, 0}, {Act::kApply, 0, 0, 0},
        {Act::kClick, kSetup, 157, 0}, {Act::kApply, 0, 0, 0},        {Act::kClick, kSetup, 107, 0},
        {Act::kClick, kSetup, 155, 0}, {Act::kClick, kSetup, 155, 0}, {Act::kClick, kForm, 403, 0},
        {Act::kApply, 0, 0, 0},        {Act::kApply, 0, 0, 0},        {Act::kClick, kForm, 401, 0},
        {Act::kClick, kCover, 237, 0}, {Act::kClick, kImage, 603, 0}, {Act::kClick, kSetup, 130, 0},
        {Act::kApply, 0, 0, 0},        {Act::kClick, kSetup, 151, 0}, {Act::kApply, 0, 0, 0},
    });
}

// A cover's printed side, chosen and then switched off, comes back when the
// cover is switched on again in the same sheet, Apply between or not. (The
// DEVMODE holds one byte per cover, 1 off, 2 blank, 3 printed: a cover that
// is off when the sheet closes comes back as blank.)
TEST_F(SheetClicks, CoverSideComesBackWhenTheCoverIsOnAgain) {
    for (const int cover : {201, 205}) {
        SCOPED_TRACE(cover);
        std::vector<PageLook> looks;
        RunActs(nullptr,
                {{Act::kClick, kCover, cover, 0},
                 {Act::kClick, kCover, cover + 2, 0},
                 {Act::kClick, kCover, cover, 0},
                 {Act::kApply, 0, 0, 0},
                 {Act::kClick, kCover, cover, 0}},
                &looks);
        EXPECT_NE(looks[kCover][cover + 2].find(u"on shown check 1"), std::u16string::npos)
            << Narrow(looks[kCover][cover + 2]);
    }
}

// Seeded random acts across the pages.
std::vector<Act> RandomActs(uint32_t seed, int count) {
    std::mt19937 random(seed);
    std::vector<Act> acts;
    for (int i = 0; i < count; ++i) {
        const int page = int(random() % kPageCount);
        const PageControls& controls = kControls[page];
        const uint32_t roll = random() % 20;
        if (roll == 0) {
            acts.push_back({Act::kApply, 0, 0, 0});
        } else if (page == kImage && roll == 1) {
            acts.push_back({Act::kTrackbar, page, 608, int(random() % 5) - 2});
        } else if (!controls.lists.empty() && roll < 7) {
            acts.push_back(
                {Act::kPick, page, controls.lists[random() % controls.lists.size()], int(random() % 64)});
        } else {
            acts.push_back({Act::kClick, page, controls.clicks[random() % controls.clicks.size()], 0});
        }
    }
    return acts;
}

class SheetRandomClicks : public SheetClicks, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(SheetRandomClicks, ReopenedSheetShowsWhatTheSheetShowed) {
    CheckRoundTrip(RandomActs(GetParam(), 300));
}

INSTANTIATE_TEST_SUITE_P(Seeds, SheetRandomClicks, ::testing::Range(1u, 17u));

// The constraint engine hands a page's mark routine the window that acts;
// handed the window of another page, the routine leaves it alone (its block
// has another layout) and marks nothing. (The Setup page's template comes
// with the built library only; its routine takes its block the same way.)
class PageMarks : public SheetOfPagesTest {};

TEST_F(PageMarks, EachMarkRoutineActsOnlyOnItsOwnPage) {
    struct Row {
        int index;
        LONG (*mark)(HWND, WORD, SHORT);
        WORD control;
    };
    const Row rows[] = {
        {0, CoverPageMarkChanged, 203},
        {1, FormPageMarkChanged, 404},
        {2, WatermarkPageMarkChanged, 506},
        {3, ImagePageMarkChanged, 625},
    };
    bool ran = false;
    RunSheet({{kCoverPageTemplate, CoverPageProc},
              {kFormPageTemplate, FormPageProc},
              {kWatermarkPageTemplate, WatermarkPageProc},
              {kImagePageTemplate, ImagePageProc}},
             0, [&](HWND sheet) {
                 for (const Row& row : rows)
                     w32test::SelectSheetPage(sheet, row.index);
                 for (const Row& mark : rows)
                     for (const Row& page : rows)
                         EXPECT_EQ(mark.mark(w32test::SheetPage(sheet, page.index), mark.control, 0),
                                   page.index == mark.index ? 1 : 0)
                             << "mark routine of page " << mark.index << " on page " << page.index;
                 w32test::PressSheetButton(sheet, PSBTN_CANCEL);
                 ran = true;
             });
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace uitest
