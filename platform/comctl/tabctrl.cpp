// The tab control: tabs with text, image index and value, one selected.
#include "user/window_internal.h"

#include <w32/comctl_views.h>
#include <w32/tabctrl.h>
#include <w32/testing/tabctrl.h>
#include <w32/text.h>

#include <memory>

namespace w32::comctl {
namespace {

using w32::user::Find;
using w32::user::Window;

// Answers the TCM_ messages from a tab list and a selected index kept per window, and lets a test
// helper play a person's click on top of them. The messages change the selection silently; the
// parent is notified only by ClickTab, which asks with TCN_SELCHANGING, sends TCM_SETCURSEL and
// then reports TCN_SELCHANGE. Because the selection is an index, inserting and deleting shift it
// so that it stays on the same tab.
struct Tab {
    std::u16string text;
    int image = -1;
    LPARAM param = 0;
};

// The selected index is -1 for none, else a valid index into tabs, so code that changes the vector
// must adjust it in the same step.
struct Tabs {
    std::vector<Tab> tabs;
    int selected = -1;
};

Tabs* TabsOf(Window* w) {
    return FamilyStateOf<Tabs>(w);
}

// The header lives on the stack, which suffices because SendMessageW returns only after the parent
// has handled it. Without a parent the result is 0, which ClickTab takes as consent.
LRESULT Notify(Window* w, UINT code) {
    NMHDR header{w->handle, UINT_PTR(w->id), code};
    return w->parent ? SendMessageW(w->parent, WM_NOTIFY, WPARAM(w->id), reinterpret_cast<LPARAM>(&header))
                     : 0;
}

} // namespace

LRESULT CALLBACK TabControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    Tabs* t = TabsOf(w);
    const int count = int(t->tabs.size());
    switch (msg) {
    case TCM_GETITEMCOUNT:
        return count;
    case TCM_INSERTITEMW: {
        const auto* item = reinterpret_cast<const TCITEMW*>(lParam);
        if (!item) return -1;
        int index = int(wParam);
        if (index < 0) return -1;
        // An index past the end appends: with 3 tabs, 10 becomes 3.
        if (index > count) index = count;
        Tab tab;
        if ((item->mask & TCIF_TEXT) && item->pszText) tab.text = item->pszText;
        if (item->mask & TCIF_IMAGE) tab.image = item->iImage;
        if (item->mask & TCIF_PARAM) tab.param = item->lParam;
        t->tabs.insert(t->tabs.begin() + index, tab);
        // With nothing selected, tab 0 becomes the selection wherever the new tab went. Otherwise
        // an insertion at or before the selected tab moves it along: selected 1, insert at 1,
        // selected 2.
        if (t->selected < 0)
            t->selected = 0;
        else if (index <= t->selected)
            ++t->selected;
        return index;
    }
    case TCM_GETITEMW: {
        auto* item = reinterpret_cast<TCITEMW*>(lParam);
        const int index = int(wParam);
        if (!item || index < 0 || index >= count) return FALSE;
        const Tab& tab = t->tabs[size_t(index)];
        if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0)
            lstrcpynW(item->pszText, tab.text.c_str(), item->cchTextMax);
        if (item->mask & TCIF_IMAGE) item->iImage = tab.image;
        if (item->mask & TCIF_PARAM) item->lParam = tab.param;
        return TRUE;
    }
    case TCM_DELETEITEM: {
        const int index = int(wParam);
        if (index < 0 || index >= count) return FALSE;
        t->tabs.erase(t->tabs.begin() + index);
        // Deleting the selected tab leaves none selected. With tab 2 selected, deleting tab 0
        // makes it 1.
        if (t->selected == index)
            t->selected = -1;
        else if (t->selected > index)
            --t->selected;
        return TRUE;
    }
    case TCM_DELETEALLITEMS:
        t->tabs.clear();
        t->selected = -1;
        return TRUE;
    case TCM_GETCURSEL:
        return t->selected;
    case TCM_SETCURSEL: {
        const int previous = t->selected;
        const int index = int(wParam);
        // A refused index leaves the selection alone, so -1 means either refusal or that nothing
        // was selected before.
        if (index < 0 || index >= count) return -1;
        t->selected = index;
        return previous;
    }
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

} // namespace w32::comctl

namespace w32test {

bool ClickTab(HWND tab, int index) {
    w32::user::Window* w = w32::user::Find(tab);
    if (!w || !IsWindowEnabled(tab) || !IsWindowVisible(tab)) return false;
    if (index < 0 || index >= int(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0))) return false;
    // Asked before the change, so the parent still reads the old tab with TCM_GETCURSEL; a nonzero
    // answer cancels the click.
    if (w32::comctl::Notify(w, TCN_SELCHANGING) != 0) return false;
    SendMessageW(tab, TCM_SETCURSEL, WPARAM(index), 0);
    w32::comctl::Notify(w, TCN_SELCHANGE);
    return true;
}

} // namespace w32test
