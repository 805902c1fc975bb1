// The list view (report view): columns, rows of texts with a value and a
// state (selected, focused), the selection mark, sorting by text at insertion
// (LVS_SORTASCENDING / LVS_SORTDESCENDING) and by a caller's comparison
// (LVM_SORTITEMS). Rows lie 16 pixels apart below a 16-pixel header.
#include "user/window_internal.h"

#include <w32/comctl_views.h>
#include <w32/testing/comctl.h>
#include <w32/text.h>

#include <algorithm>

namespace w32::comctl {
namespace {

using w32::user::Find;
using w32::user::Window;

struct Column {
    std::u16string text;
    int width = 0;
    int fmt = LVCFMT_LEFT;
};

struct Row {
    std::vector<std::u16string> texts; // [0] the item, then the subitems
    LPARAM param = 0;
    UINT state = 0;
};

struct List {
    std::vector<Column> columns;
    std::vector<Row> rows;
    int mark = -1;
    DWORD exStyle = 0;
    COLORREF background = 0xFFFFFF;
    HIMAGELIST images[3] = {};
};

List* StateOf(Window* w) {
    return FamilyStateOf<List>(w);
}

void Notify(HWND list, NMHDR& hdr, UINT code) {
    Window* w = Find(list);
    hdr.hwndFrom = list;
    hdr.idFrom = UINT_PTR(w->id);
    hdr.code = code;
    if (w->parent) SendMessageW(w->parent, WM_NOTIFY, WPARAM(w->id), LPARAM(&hdr));
}

std::u16string& TextSlot(Row& r, int sub) {
    if (r.texts.size() <= size_t(sub)) r.texts.resize(size_t(sub) + 1);
    return r.texts[size_t(sub)];
}

void CopyOut(const std::u16string& s, LPWSTR out, int max) {
    if (!out || max <= 0) return;
    size_t n = std::min(s.size(), size_t(max - 1));
    std::copy_n(s.begin(), n, out);
    out[n] = 0;
}

// Changes a row's state bits under the mask; LVN_ITEMCHANGED when it changed.
void SetState(HWND hwnd, List* l, int row, UINT state, UINT mask) {
    Row& r = l->rows[size_t(row)];
    UINT now = (r.state & ~mask) | (state & mask);
    if (now == r.state) return;
    NMLISTVIEW nm{};
    nm.iItem = row;
    nm.uOldState = r.state;
    nm.uNewState = now;
    nm.uChanged = LVIF_STATE;
    nm.lParam = r.param;
    r.state = now;
    Notify(hwnd, nm.hdr, LVN_ITEMCHANGED);
}

bool SingleSelection(Window* w) {
    return (w->style & LVS_SINGLESEL) != 0;
}

LRESULT SetItemState(HWND hwnd, Window* w, List* l, int row, const LVITEMW* item) {
    if (!item) return FALSE;
    if (row == -1) {
        for (int i = 0; i < int(l->rows.size()); ++i)
            if (Find(hwnd)) SetState(hwnd, l, i, item->state, item->stateMask);
        return TRUE;
    }
    if (row < 0 || row >= int(l->rows.size())) return FALSE;
    // One focused row; in a single-selection list one selected row.
    if ((item->stateMask & LVIS_FOCUSED) && (item->state & LVIS_FOCUSED))
        for (int i = 0; i < int(l->rows.size()); ++i)
            if (i != row) SetState(hwnd, l, i, 0, LVIS_FOCUSED);
    if (SingleSelection(w) && (item->stateMask & LVIS_SELECTED) && (item->state & LVIS_SELECTED))
        for (int i = 0; i < int(l->rows.size()); ++i)
            if (i != row) SetState(hwnd, l, i, 0, LVIS_SELECTED);
    SetState(hwnd, l, row, item->state, item->stateMask);
    return TRUE;
}

int InsertRow(Window* w, List* l, const LVITEMW* item) {
    if (!item || item->iSubItem != 0 || item->iItem < 0) return -1;
    Row r;
    if ((item->mask & LVIF_TEXT) && item->pszText && item->pszText != reinterpret_cast<LPWSTR>(-1))
        TextSlot(r, 0) = item->pszText;
    else
        TextSlot(r, 0);
    if (item->mask & LVIF_PARAM) r.param = item->lParam;
    if (item->mask & LVIF_STATE) r.state = item->state & item->stateMask;
    size_t pos = std::min(size_t(item->iItem), l->rows.size());
    if (w->style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
        const bool up = (w->style & LVS_SORTASCENDING) != 0;
        pos = 0;
        while (pos < l->rows.size()) {
            int c = lstrcmpW(r.texts[0].c_str(), l->rows[pos].texts[0].c_str());
            if (up ? c < 0 : c > 0) break;
            ++pos;
        }
    }
    l->rows.insert(l->rows.begin() + std::ptrdiff_t(pos), std::move(r));
    if (l->mark >= int(pos)) ++l->mark;
    return int(pos);
}

} // namespace

LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    List* l = StateOf(w);
    const int count = int(l->rows.size());
    auto* item = reinterpret_cast<LVITEMW*>(lParam);
    switch (msg) {
    case LVM_INSERTCOLUMNW: {
        auto* c = reinterpret_cast<const LVCOLUMNW*>(lParam);
        if (!c) return -1;
        Column col;
        if ((c->mask & LVCF_TEXT) && c->pszText) col.text = c->pszText;
        if (c->mask & LVCF_WIDTH) col.width = c->cx;
        if (c->mask & LVCF_FMT) col.fmt = c->fmt;
        size_t pos = std::min(size_t(wParam), l->columns.size());
        l->columns.insert(l->columns.begin() + std::ptrdiff_t(pos), col);
        return LRESULT(pos);
    }
    case LVM_GETCOLUMNW: {
        auto* c = reinterpret_cast<LVCOLUMNW*>(lParam);
        if (!c || wParam >= l->columns.size()) return FALSE;
        const Column& col = l->columns[wParam];
        if (c->mask & LVCF_TEXT) CopyOut(col.text, c->pszText, c->cchTextMax);
        if (c->mask & LVCF_WIDTH) c->cx = col.width;
        if (c->mask & LVCF_FMT) c->fmt = col.fmt;
        if (c->mask & LVCF_SUBITEM) c->iSubItem = int(wParam);
        return TRUE;
    }
    case LVM_GETCOLUMNWIDTH:
        return wParam < l->columns.size() ? l->columns[wParam].width : 0;
    case LVM_DELETECOLUMN:
        if (wParam >= l->columns.size()) return FALSE;
        l->columns.erase(l->columns.begin() + std::ptrdiff_t(wParam));
        return TRUE;
    case LVM_INSERTITEMW:
        return InsertRow(w, l, item);
    case LVM_SETITEMTEXTW:
        if (!item || int(wParam) < 0 || int(wParam) >= count || item->iSubItem < 0) return FALSE;
        TextSlot(l->rows[wParam], item->iSubItem) = item->pszText ? item->pszText : u"";
        return TRUE;
    case LVM_GETITEMTEXTW: {
        if (!item || int(wParam) < 0 || int(wParam) >= count || item->iSubItem < 0) return 0;
        std::u16string& s = TextSlot(l->rows[wParam], item->iSubItem);
        CopyOut(s, item->pszText, item->cchTextMax);
        return item->pszText && item->cchTextMax > 0
                   ? LRESULT(std::min(s.size(), size_t(item->cchTextMax - 1)))
                   : 0;
    }
    case LVM_SETITEMW:
    case LVM_GETITEMW: {
        if (!item || item->iItem < 0 || item->iItem >= count || item->iSubItem < 0) return FALSE;
        Row& r = l->rows[size_t(item->iItem)];
        if (msg == LVM_SETITEMW) {
            if ((item->mask & LVIF_TEXT) && item->pszText) TextSlot(r, item->iSubItem) = item->pszText;
            if (item->mask & LVIF_PARAM) r.param = item->lParam;
            if (item->mask & LVIF_STATE) SetItemState(hwnd, w, l, item->iItem, item);
            return TRUE;
        }
        if (item->mask & LVIF_TEXT) CopyOut(TextSlot(r, item->iSubItem), item->pszText, item->cchTextMax);
        if (item->mask & LVIF_PARAM) item->lParam = r.param;
        if (item->mask & LVIF_STATE) item->state = r.state & item->stateMask;
        return TRUE;
    }
    case LVM_GETITEMCOUNT:
        return count;
    case LVM_DELETEITEM: {
        int row = int(wParam);
        if (row < 0 || row >= count) return FALSE;
        NMLISTVIEW nm{};
        nm.iItem = row;
        nm.lParam = l->rows[size_t(row)].param;
        Notify(hwnd, nm.hdr, LVN_DELETEITEM);
        l->rows.erase(l->rows.begin() + row);
        if (l->mark == row)
            l->mark = -1;
        else if (l->mark > row)
            --l->mark;
        return TRUE;
    }
    case LVM_DELETEALLITEMS: {
        NMLISTVIEW nm{};
        nm.iItem = -1;
        Notify(hwnd, nm.hdr, LVN_DELETEALLITEMS);
        l->rows.clear();
        l->mark = -1;
        return TRUE;
    }
    case LVM_GETNEXTITEM: {
        const UINT flags = UINT(lParam) & (LVNI_SELECTED | LVNI_FOCUSED);
        for (int i = int(wParam) + 1; i < count; ++i) {
            if (i < 0) continue;
            if ((l->rows[size_t(i)].state & flags) == flags) return i;
        }
        return -1;
    }
    case LVM_SETITEMSTATE:
        return SetItemState(hwnd, w, l, int(wParam), item);
    case LVM_GETITEMSTATE:
        return int(wParam) >= 0 && int(wParam) < count ? LRESULT(l->rows[wParam].state & UINT(lParam)) : 0;
    case LVM_GETSELECTEDCOUNT:
        return std::count_if(l->rows.begin(), l->rows.end(),
                             [](const Row& r) { return r.state & LVIS_SELECTED; });
    case LVM_GETSELECTIONMARK:
        return l->mark;
    case LVM_SETSELECTIONMARK: {
        int old = l->mark;
        l->mark = int(lParam) >= -1 && int(lParam) < count ? int(lParam) : old;
        return old;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD old = l->exStyle;
        DWORD mask = wParam ? DWORD(wParam) : ~DWORD(0);
        l->exStyle = (l->exStyle & ~mask) | (DWORD(lParam) & mask);
        return LRESULT(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return LRESULT(l->exStyle);
    case LVM_SORTITEMS: {
        auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
        if (!compare) return FALSE;
        const Row* marked = l->mark >= 0 && l->mark < count ? &l->rows[size_t(l->mark)] : nullptr;
        const LPARAM markedParam = marked ? marked->param : 0;
        const UINT markedState = marked ? marked->state : 0;
        std::stable_sort(l->rows.begin(), l->rows.end(), [&](const Row& a, const Row& b) {
            return compare(a.param, b.param, LPARAM(wParam)) < 0;
        });
        if (marked) {
            for (int i = 0; i < count; ++i)
                if (l->rows[size_t(i)].param == markedParam && l->rows[size_t(i)].state == markedState) {
                    l->mark = i;
                    break;
                }
        }
        return TRUE;
    }
    case LVM_FINDITEMW: {
        auto* find = reinterpret_cast<const LVFINDINFOW*>(lParam);
        if (!find) return -1;
        for (int i = int(wParam) + 1; i < count; ++i) {
            if (i < 0) continue;
            const Row& r = l->rows[size_t(i)];
            if ((find->flags & LVFI_PARAM) && r.param == find->lParam) return i;
            if ((find->flags & LVFI_STRING) && find->psz && lstrcmpiW(r.texts[0].c_str(), find->psz) == 0)
                return i;
        }
        return -1;
    }
    case LVM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r || int(wParam) < 0 || int(wParam) >= count) return FALSE;
        const LONG top = 16 + LONG(wParam) * 16;
        *r = {0, top, w->rect.right - w->rect.left, top + 16};
        return TRUE;
    }
    case LVM_ENSUREVISIBLE:
        return int(wParam) >= 0 && int(wParam) < count;
    case LVM_SETBKCOLOR:
        l->background = COLORREF(lParam);
        return TRUE;
    case LVM_SETIMAGELIST: {
        if (wParam > 2) return 0;
        HIMAGELIST old = l->images[wParam];
        l->images[wParam] = reinterpret_cast<HIMAGELIST>(lParam);
        return LRESULT(old);
    }
    case WM_KEYDOWN: {
        NMLVKEYDOWN nm{};
        nm.wVKey = WORD(wParam);
        Notify(hwnd, nm.hdr, LVN_KEYDOWN);
        return 0;
    }
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

} // namespace w32::comctl

namespace w32test {

void ClickListRow(HWND list, int row, bool extend) {
    using namespace w32::comctl;
    Window* w = Find(list);
    if (!w || !w->enabled || !IsWindowVisible(list)) return;
    List* l = StateOf(w);
    if (row < 0 || row >= int(l->rows.size())) return;
    RECT r{};
    SendMessageW(list, LVM_GETITEMRECT, WPARAM(row), LPARAM(&r));
    POINT p{r.left + 4, r.top + 8};
    ClientToScreen(list, &p);
    SetCursorPos(p.x, p.y);
    const bool keepOthers = extend && !SingleSelection(w);
    for (int i = 0; i < int(l->rows.size()) && Find(list); ++i)
        if (i != row) SetState(list, l, i, 0, keepOthers ? LVIS_FOCUSED : LVIS_SELECTED | LVIS_FOCUSED);
    if (!Find(list)) return;
    const UINT selected =
        keepOthers ? (l->rows[size_t(row)].state & LVIS_SELECTED) ^ LVIS_SELECTED : LVIS_SELECTED;
    SetState(list, l, row, selected | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    l->mark = row;
    NMLISTVIEW nm{};
    nm.iItem = row;
    nm.ptAction = {r.left + 4, r.top + 8};
    Notify(list, nm.hdr, NM_CLICK);
    w32::user::DrainQueue();
}

void ClickListColumn(HWND list, int column) {
    using namespace w32::comctl;
    Window* w = Find(list);
    if (!w || !w->enabled || !IsWindowVisible(list)) return;
    if (column < 0 || column >= int(StateOf(w)->columns.size())) return;
    POINT p{4, 8};
    ClientToScreen(list, &p);
    SetCursorPos(p.x, p.y);
    // The header tells the list's parent first (idFrom 0), then the list.
    NMHEADERW header{};
    header.hdr.hwndFrom = list;
    header.hdr.idFrom = 0;
    header.hdr.code = HDN_ITEMCLICKW;
    header.iItem = column;
    if (HWND parent = GetParent(list)) SendMessageW(parent, WM_NOTIFY, 0, LPARAM(&header));
    if (!Find(list)) return;
    NMLISTVIEW nm{};
    nm.iItem = -1;
    nm.iSubItem = column;
    Notify(list, nm.hdr, LVN_COLUMNCLICK);
    w32::user::DrainQueue();
}

} // namespace w32test
