// Menus beyond the popup menus of menu.h: menu bars and a window's menu, menu
// resources of a module with popup items, and items changed in place
// (enabled, grayed, turned into a popup). A popup item holds its menu in
// place of a command id, and the menu that holds it destroys it.
#pragma once

#include <w32/menu.h>

// A menu resource: items in order; a popup item carries its own items.
typedef struct W32_MENU_ITEM {
    UINT id;      // command id; 0 for a separator or a popup
    LPCWSTR text; // null for a separator
    UINT flags;   // MF_GRAYED, MF_DISABLED, MF_CHECKED; MF_POPUP with popup
    const struct W32_MENU_ITEM* popup;
    UINT popupCount;
} W32_MENU_ITEM;

typedef struct W32_MENU_TEMPLATE {
    const W32_MENU_ITEM* items;
    UINT itemCount;
} W32_MENU_TEMPLATE;

// An empty menu bar.
W32API HMENU WINAPI CreateMenu(void);
// A menu resource of the module (an RT_MENU item pointing at a
// W32_MENU_TEMPLATE); null with ERROR_RESOURCE_NAME_NOT_FOUND.
W32API HMENU WINAPI LoadMenuW(HINSTANCE hInstance, LPCWSTR lpMenuName);
// Replaces an item (by command, searched through the popups, or by position);
// with MF_POPUP uIDNewItem is the popup menu, which the menu then owns.
W32API BOOL WINAPI ModifyMenuW(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem,
                               LPCWSTR lpNewItem);
// The previous MF_GRAYED | MF_DISABLED state, or -1 (as DWORD) without such an item.
W32API DWORD WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
// The popup menu of the item at a position; null for any other item.
W32API HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos);
// The item's text (characters copied, without the terminator); 0 without such an item.
W32API int WINAPI GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags);
W32API BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu);
W32API HMENU WINAPI GetMenu(HWND hWnd);
