// Popup menus: menu objects with their items, TrackPopupMenu's modal loop
// over a popup window of the menu class, owner-drawn items measured and
// drawn by the owner, and WindowFromPoint.
#include <w32/comctl_views.h>
#include <w32/windows.h>
#include <w32/menu.h>
#include <w32/menu_more.h>
#include <w32/module.h>
#include <w32/testing/menu.h>

#include "kernel/kernel_internal.h"
#include "machine/machine.h"
#include "user/window_internal.h"

#include <algorithm>
#include <map>
#include <memory>

using w32::kernel::Fail;

#ifndef ERROR_INVALID_MENU_HANDLE
// Holds menus in a table keyed by handle and runs an open popup through a user script.
// TrackPopupMenu measures the items, creates the popup window, registers a Tracking record under
// it and starts the script; HoverMenuItem, ChooseMenuItem and DismissMenu find that record by
// window and write to it. The choice is then returned or posted to the owner. A popup item keeps
// its submenu's handle in its id, which searching, destroying and GetSubMenu rely on.
// WindowFromPoint stands apart and walks the window tree.
#define ERROR_INVALID_MENU_HANDLE 1401L
#endif

namespace {

using w32::user::Find;
using w32::user::Window;

struct Menu {
    std::vector<w32test::MenuItem> items;
    // Says that the owner-drawn sizes are known. AppendMenuW and ModifyMenuW clear it, so the
    // owner is asked again after a change.
    bool measured = false;
};

// The loop of an open menu, kept with its window.
struct Tracking {
    HMENU menu = nullptr;
    HWND owner = nullptr;
    UINT flags = 0;
    int x = 0, y = 0;
    bool closed = false;
    // Zero stands for no choice, so an item whose id is 0 cannot be told from a dismissal.
    UINT chosen = 0;
    int hover = -1;
};

struct State {
    std::map<HMENU, std::unique_ptr<Menu>> menus;
    // Points at records on the stack of a running TrackPopupMenu, which must erase its entry
    // before it returns.
    std::map<HWND, Tracking*> open;
    ULONG_PTR nextHandle = 0x30010;
};

const w32::machine::PartState<State> S{"user-menus"};

constexpr WCHAR kMenuClass[] = u"#32768";
// A string item's size: the built-in font's cell is 6 by 13 pixels.
constexpr UINT kStringItemHeight = 18;
constexpr UINT kSeparatorHeight = 8;

// The pointer holds until the menu is destroyed; adding other menus does not move it, since the
// table owns each menu through a unique_ptr.
Menu* FindMenu(HMENU menu) {
    auto it = S().menus.find(menu);
    return it == S().menus.end() ? nullptr : it->second.get();
}

LRESULT CALLBACK MenuWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool IsSeparator(const w32test::MenuItem& item) {
    return (item.flags & MF_SEPARATOR) != 0;
}

// Measures the owner-drawn items (once per menu) and lays the items out
// from the top, each as wide as the widest.
void Measure(Menu* menu, HWND owner) {
    if (!menu->measured) {
        for (w32test::MenuItem& item : menu->items) {
            if ((item.flags & MF_OWNERDRAW) == 0) continue;
            MEASUREITEMSTRUCT mis{ODT_MENU, 0, item.id, 0, 0, item.data};
            SendMessageW(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
            item.width = mis.itemWidth;
            item.height = mis.itemHeight;
        }
        menu->measured = true;
    }
    // The width is recomputed on each call. A string of 5 characters needs 5 * 6 + 24 = 54 pixels,
    // and a plain separator adds nothing.
    LONG width = 0;
    for (const w32test::MenuItem& item : menu->items) {
        LONG w = 0;
        if ((item.flags & MF_OWNERDRAW) != 0)
            w = LONG(item.width);
        else if (!IsSeparator(item))
            w = LONG(item.text.size()) * 6 + 24;
        if (w > width) width = w;
    }
    LONG top = 0;
    for (w32test::MenuItem& item : menu->items) {
        // The separator test comes first, so an owner-drawn separator is 8 high whatever its owner
        // measured. String, separator, string start at 0, 18 and 26 and end at 44.
        LONG height = IsSeparator(item)                  ? kSeparatorHeight
                      : (item.flags & MF_OWNERDRAW) != 0 ? LONG(item.height)
                                                         : kStringItemHeight;
        item.rect = RECT{0, top, width, top + height};
        top += height;
    }
}

void DrawItem(HWND window, Tracking* t, int index) {
    Menu* menu = FindMenu(t->menu);
    // An index of -1, meaning no item was hovered before, comes here from HoverMenuItem and draws
    // nothing.
    if (!menu || index < 0 || index >= int(menu->items.size())) return;
    const w32test::MenuItem& item = menu->items[size_t(index)];
    HDC dc = GetDC(window);
    if (!dc) return;
    UINT state = 0;
    if (index == t->hover) state |= ODS_SELECTED;
    if ((item.flags & MF_GRAYED) != 0) state |= ODS_GRAYED;
    if ((item.flags & MF_DISABLED) != 0) state |= ODS_DISABLED;
    if ((item.flags & MF_OWNERDRAW) != 0) {
        // For a menu the window field of the structure carries the menu handle, as owner-draw
        // handlers expect.
        DRAWITEMSTRUCT dis{
            ODT_MENU, 0,         item.id,  ODA_DRAWENTIRE, state, reinterpret_cast<HWND>(t->menu),
            dc,       item.rect, item.data};
        SendMessageW(t->owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    } else if (!IsSeparator(item)) {
        const bool selected = (state & ODS_SELECTED) != 0;
        FillRect(dc, &item.rect, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
        TextOutW(dc, item.rect.left + 12, item.rect.top + 2, item.text.c_str(), int(item.text.size()));
    }
    ReleaseDC(window, dc);
}

Tracking* TrackingOf(HWND window) {
    auto it = S().open.find(window);
    return it == S().open.end() ? nullptr : it->second;
}

// Looks only at this menu's own items, not inside its popups, unlike FindItem by command.
// Separators are skipped because their stored id of 0 is no command.
int IndexOf(const Menu* menu, UINT id) {
    for (size_t i = 0; i < menu->items.size(); ++i)
        if (!IsSeparator(menu->items[i]) && menu->items[i].id == id) return int(i);
    return -1;
}

// The item by position, or by command searched through the popup items too;
// holder gets the menu that holds it.
w32test::MenuItem* FindItem(HMENU handle, UINT where, UINT flags, Menu** holder = nullptr) {
    Menu* menu = FindMenu(handle);
    if (!menu) return nullptr;
    if ((flags & MF_BYPOSITION) != 0) {
        if (where >= menu->items.size()) return nullptr;
        if (holder) *holder = menu;
        return &menu->items[where];
    }
    for (w32test::MenuItem& item : menu->items) {
        if (IsSeparator(item)) continue;
        // The id here is a submenu handle, so it is not compared with the command; the submenu is
        // searched in its place. The search is depth first in item order, the first match wins,
        // and a popup item itself can be found only by position.
        if ((item.flags & MF_POPUP) != 0) {
            if (w32test::MenuItem* inner =
                    FindItem(reinterpret_cast<HMENU>(ULONG_PTR(item.id)), where, flags, holder))
                return inner;
            continue;
        }
        if (item.id == where) {
            if (holder) *holder = menu;
            return &item;
        }
    }
    return nullptr;
}

HMENU BuildMenu(const W32_MENU_ITEM* items, UINT count) {
    HMENU handle = CreatePopupMenu();
    for (UINT i = 0; i < count; ++i) {
        const W32_MENU_ITEM& src = items[i];
        // The popup test must come before the text test, which takes a null text for a separator.
        // The submenu is built first, because its handle becomes the item's id.
        if (src.popup)
            AppendMenuW(handle, MF_POPUP | (src.flags & (MF_GRAYED | MF_DISABLED)),
                        UINT_PTR(BuildMenu(src.popup, src.popupCount)), src.text);
        else if (!src.text)
            AppendMenuW(handle, MF_SEPARATOR, 0, nullptr);
        else
            AppendMenuW(handle, src.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED), src.id, src.text);
    }
    return handle;
}

} // namespace

W32API HMENU WINAPI CreatePopupMenu(void) {
    HMENU handle = reinterpret_cast<HMENU>(S().nextHandle);
    // Handles run 0x30010, 0x30014 and so on and are not reused, so a destroyed menu's handle
    // stays invalid.
    S().nextHandle += 4;
    S().menus[handle] = std::make_unique<Menu>();
    return handle;
}

W32API BOOL WINAPI AppendMenuW(HMENU hMenu, UINT flags, UINT_PTR id, LPCWSTR item) {
    Menu* menu = FindMenu(hMenu);
    if (!menu) return Fail(ERROR_INVALID_MENU_HANDLE);
    w32test::MenuItem entry;
    entry.flags = flags;
    // A submenu handle is narrowed to UINT here and widened again on use, which works because the
    // handles are small counted numbers.
    entry.id = (flags & MF_SEPARATOR) != 0 ? 0 : UINT(id);
    // For an owner-drawn item the pointer is the owner's data and is kept as a number, not read as
    // a string.
    if ((flags & MF_OWNERDRAW) != 0)
        entry.data = reinterpret_cast<ULONG_PTR>(item);
    else if ((flags & (MF_SEPARATOR | MF_BITMAP)) == 0 && item)
        entry.text = item;
    menu->items.push_back(entry);
    menu->measured = false;
    return TRUE;
}

W32API BOOL WINAPI DestroyMenu(HMENU hMenu) {
    Menu* menu = FindMenu(hMenu);
    if (!menu) return Fail(ERROR_INVALID_MENU_HANDLE);
    // The popup menus of its items go with it.
    std::vector<HMENU> popups;
    // Collected before the erase, which frees the menu and its items. Erasing before the recursion
    // also ends a cycle: a menu reached again is no longer in the table, so that call just fails.
    for (const w32test::MenuItem& item : menu->items)
        if ((item.flags & MF_POPUP) != 0) popups.push_back(reinterpret_cast<HMENU>(ULONG_PTR(item.id)));
    S().menus.erase(hMenu);
    for (HMENU popup : popups)
        DestroyMenu(popup);
    return TRUE;
}

W32API BOOL WINAPI IsMenu(HMENU hMenu) {
    return FindMenu(hMenu) ? TRUE : FALSE;
}

W32API int WINAPI GetMenuItemCount(HMENU hMenu) {
    Menu* menu = FindMenu(hMenu);
    if (!menu) return Fail(ERROR_INVALID_MENU_HANDLE, -1);
    return int(menu->items.size());
}

W32API UINT WINAPI GetMenuItemID(HMENU hMenu, int pos) {
    Menu* menu = FindMenu(hMenu);
    if (!menu || pos < 0 || pos >= int(menu->items.size()) || IsSeparator(menu->items[size_t(pos)]))
        return UINT(-1);
    return menu->items[size_t(pos)].id;
}

W32API UINT WINAPI GetMenuState(HMENU hMenu, UINT id, UINT flags) {
    Menu* menu = FindMenu(hMenu);
    if (!menu) return UINT(-1);
    // By position a separator can be queried; by command it is skipped.
    int index = (flags & MF_BYPOSITION) != 0 ? (id < menu->items.size() ? int(id) : -1) : IndexOf(menu, id);
    if (index < 0) return UINT(-1);
    return menu->items[size_t(index)].flags & ~UINT(MF_OWNERDRAW);
}

W32API BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    Menu* menu = FindMenu(hMenu);
    if (!menu) return Fail(ERROR_INVALID_MENU_HANDLE);
    if (!Find(owner)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    Measure(menu, owner);
    // Measure gives every item the same right edge and stacks them from 0, so the first item holds
    // the menu's width and the last one its height.
    LONG width = menu->items.empty() ? 0 : menu->items.front().rect.right;
    LONG height = menu->items.empty() ? 0 : menu->items.back().rect.bottom;
    // By default x is the left edge. For a width of 54 and x of 100, centring gives 73 and right
    // alignment 46.
    LONG left = x;
    if ((flags & TPM_CENTERALIGN) != 0)
        left = x - width / 2;
    else if ((flags & TPM_RIGHTALIGN) != 0)
        left = x - width;

    WNDCLASSW wc{};
    wc.lpfnWndProc = MenuWindowProc;
    wc.lpszClassName = kMenuClass;
    RegisterClassW(&wc); // already registered: kept
    // An empty menu still gets a window of 1 by 1, so the script has something to dismiss.
    HWND window = CreateWindowExW(0, kMenuClass, u"", WS_POPUP | WS_VISIBLE, left, y, width > 0 ? width : 1,
                                  height > 0 ? height : 1, nullptr, nullptr, nullptr, nullptr);
    if (!window) return FALSE;
    Tracking tracking{hMenu, owner, flags, x, y};
    S().open[window] = &tracking;
    for (int i = 0; i < int(menu->items.size()); ++i)
        DrawItem(window, &tracking, i);
    // A choice counts only if the script ran and closed the menu; otherwise the menu is treated as
    // dismissed.
    if (!w32::user::RunUserScript(window) || !tracking.closed) tracking.chosen = 0;
    // The table points at the local record, so the entry must go before this function returns.
    S().open.erase(window);
    DestroyWindow(window);

    // With TPM_RETURNCMD the id is the result and nothing is posted. Otherwise the command is
    // posted, so the owner handles it from its queue and not inside this call.
    if ((flags & TPM_RETURNCMD) != 0) return BOOL(tracking.chosen);
    if (tracking.chosen != 0 && (flags & TPM_NONOTIFY) == 0)
        PostMessageW(owner, WM_COMMAND, MAKELONG(tracking.chosen, 0), 0);
    return TRUE;
}

W32API HWND WINAPI WindowFromPoint(POINT point) {
    const std::vector<HWND> tops = w32::user::TopLevelWindows();
    // Searched from the back of the list, so where windows overlap the later one wins. Right and
    // bottom edges lie outside a window.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        RECT r{};
        if (!IsWindowVisible(*it) || !GetWindowRect(*it, &r)) continue;
        if (point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom) continue;
        HWND found = *it;
        // Each pass goes down one level, to the last visible child containing the point, and the
        // walk ends when no child qualifies.
        for (bool deeper = true; deeper;) {
            deeper = false;
            const Window* w = Find(found);
            for (auto child = w->children.rbegin(); child != w->children.rend(); ++child) {
                RECT c{};
                if (!IsWindowVisible(*child) || !GetWindowRect(*child, &c)) continue;
                if (point.x < c.left || point.x >= c.right || point.y < c.top || point.y >= c.bottom)
                    continue;
                // A disabled child gives the point to its parent; siblings beneath it are not
                // tried.
                if (!IsWindowEnabled(*child)) break;
                found = *child;
                deeper = true;
                break;
            }
        }
        return found;
    }
    return nullptr;
}

W32API HMENU WINAPI CreateMenu(void) {
    return CreatePopupMenu();
}

W32API HMENU WINAPI LoadMenuW(HINSTANCE hInstance, LPCWSTR lpMenuName) {
    HRSRC res = FindResourceW(hInstance, lpMenuName, RT_MENU);
    auto* t =
        res ? static_cast<const W32_MENU_TEMPLATE*>(LockResource(LoadResource(hInstance, res))) : nullptr;
    if (!t) return Fail(ERROR_RESOURCE_NAME_NOT_FOUND, nullptr);
    return BuildMenu(t->items, t->itemCount);
}

W32API BOOL WINAPI ModifyMenuW(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem,
                               LPCWSTR lpNewItem) {
    Menu* holder = nullptr;
    w32test::MenuItem* item = FindItem(hMnu, uPosition, uFlags, &holder);
    // A new submenu handle is checked before anything changes, so a failed call leaves the item as
    // it was.
    if (!item || ((uFlags & MF_POPUP) != 0 && !FindMenu(reinterpret_cast<HMENU>(uIDNewItem))))
        return Fail(ERROR_INVALID_MENU_HANDLE);
    const HMENU oldPopup =
        (item->flags & MF_POPUP) != 0 ? reinterpret_cast<HMENU>(ULONG_PTR(item->id)) : nullptr;
    w32test::MenuItem entry;
    // MF_BYPOSITION only says how to find the item and is not part of its state.
    entry.flags = uFlags & ~UINT(MF_BYPOSITION);
    entry.id = (uFlags & MF_SEPARATOR) != 0 ? 0 : UINT(uIDNewItem);
    if ((uFlags & MF_OWNERDRAW) != 0)
        entry.data = reinterpret_cast<ULONG_PTR>(lpNewItem);
    else if ((uFlags & (MF_SEPARATOR | MF_BITMAP)) == 0 && lpNewItem)
        entry.text = lpNewItem;
    *item = entry;
    // The item may sit in a submenu, so the menu that holds it is the one to measure again, not
    // necessarily the one passed in.
    holder->measured = false;
    // The replaced submenu has no item here any more and is destroyed, unless the same handle was
    // passed back in.
    if (oldPopup && oldPopup != reinterpret_cast<HMENU>(uIDNewItem)) DestroyMenu(oldPopup);
    return TRUE;
}

W32API DWORD WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
    // The one flags argument says both how to find the item and which state to set.
    w32test::MenuItem* item = FindItem(hMenu, uIDEnableItem, uEnable);
    if (!item) return DWORD(-1);
    const DWORD old = item->flags & (MF_GRAYED | MF_DISABLED);
    // Both bits are cleared before the new ones go in, so passing neither enables the item.
    item->flags = (item->flags & ~UINT(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
    return old;
}

W32API HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos) {
    // A negative position is refused before the cast, which would turn it into a huge index.
    w32test::MenuItem* item = nPos < 0 ? nullptr : FindItem(hMenu, UINT(nPos), MF_BYPOSITION);
    if (!item || (item->flags & MF_POPUP) == 0) return nullptr;
    return reinterpret_cast<HMENU>(ULONG_PTR(item->id));
}

W32API int WINAPI GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags) {
    w32test::MenuItem* item = FindItem(hMenu, uIDItem, flags);
    if (!item) return 0;
    // Without a buffer the full length is returned, not counting the terminator.
    if (!lpString || cchMax <= 0) return int(item->text.size());
    // One place is kept for the terminator: 10 characters into a buffer of 5 copy 4 and return 4.
    const size_t n = std::min(item->text.size(), size_t(cchMax - 1));
    item->text.copy(lpString, n);
    lpString[n] = 0;
    return int(n);
}

W32API BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu) {
    if (!Find(hWnd) || (hMenu && !FindMenu(hMenu))) return Fail(ERROR_INVALID_MENU_HANDLE);
    // A null menu detaches the current one. The menu replaced is not destroyed.
    Find(hWnd)->menu = hMenu;
    return TRUE;
}

W32API HMENU WINAPI GetMenu(HWND hWnd) {
    const Window* w = Find(hWnd);
    return w ? w->menu : nullptr;
}

namespace w32test {

// Gives a snapshot with copied items, or a default OpenMenu when the window has no open menu.
OpenMenu MenuOf(HWND menuWindow) {
    OpenMenu out;
    Tracking* t = TrackingOf(menuWindow);
    Menu* menu = t ? FindMenu(t->menu) : nullptr;
    if (!menu) return out;
    out.menu = t->menu;
    out.owner = t->owner;
    out.flags = t->flags;
    out.x = t->x;
    out.y = t->y;
    out.items = menu->items;
    return out;
}

bool HoverMenuItem(HWND menuWindow, UINT id) {
    Tracking* t = TrackingOf(menuWindow);
    Menu* menu = t ? FindMenu(t->menu) : nullptr;
    if (!menu) return false;
    int index = IndexOf(menu, id);
    if (index < 0) return false;
    int previous = t->hover;
    // Set before both draws, because DrawItem takes the highlight from it: the old item is redrawn
    // plain, the new one selected.
    t->hover = index;
    DrawItem(menuWindow, t, previous);
    DrawItem(menuWindow, t, index);
    return true;
}

bool ChooseMenuItem(HWND menuWindow, UINT id) {
    Tracking* t = TrackingOf(menuWindow);
    Menu* menu = t ? FindMenu(t->menu) : nullptr;
    // The first choice closes the menu, and later ones are refused until it is gone.
    if (!menu || t->closed) return false;
    // An item of a popup item is reached through it.
    const w32test::MenuItem* item = FindItem(t->menu, id, MF_BYCOMMAND);
    if (!item || (item->flags & (MF_GRAYED | MF_DISABLED | MF_POPUP)) != 0) return false;
    t->chosen = id;
    t->closed = true;
    return true;
}

void DismissMenu(HWND menuWindow) {
    if (Tracking* t = TrackingOf(menuWindow)) {
        // Also withdraws a choice already made, as long as the script is still running.
        t->chosen = 0;
        t->closed = true;
    }
}

void DismissMenuByClickOn(HWND menuWindow, HWND window) {
    RECT r{};
    // The cursor goes to the middle of the window, so code that asks for its position after the
    // dismissal finds it there; the window gets no mouse message from here.
    if (GetWindowRect(window, &r)) SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    DismissMenu(menuWindow);
}

} // namespace w32test
