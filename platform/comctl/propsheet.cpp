// Property sheets: pages made from their templates, the sheet window with
// its OK, Cancel, Apply and Help buttons, the page notifications, and the
// common property-sheet library's host for a printer-interface library's
// sheet function.
#include "user/window_internal.h"

#include "kernel/kernel_internal.h"

#include <w32/comctl.h>
#include <w32/kernel.h>
#include <w32/printui.h>
#include <w32/testing/user.h>

#include <algorithm>
#include <mutex>
#include <set>

using w32::kernel::Fail;

namespace w32::user {
namespace {

struct Page {
    PROPSHEETPAGEW psp{};
    std::vector<BYTE> raw; // the caller's record, as long as it said (dwSize)
    HWND hwnd = nullptr;
    bool owned = false; // taken by a sheet, destroyed with it
};

// The pages made and not yet destroyed, on any thread: the set is taken under
// its lock, the pages' callbacks are called outside it.
struct PageSet {
    std::mutex lock;
    std::set<Page*> pages;
};

PageSet& Pages() {
    static PageSet pages;
    return pages;
}

Page* FindPage(HPROPSHEETPAGE h) {
    auto* p = reinterpret_cast<Page*>(h);
    PageSet& set = Pages();
    std::lock_guard<std::mutex> lock(set.lock);
    return set.pages.count(p) ? p : nullptr;
}

// Takes a page out of the set: false when it is not a page (destroyed
// already, perhaps by another thread), or when a sheet owns it and only
// `owned` may take it.
bool TakePage(Page* p, bool owned) {
    PageSet& set = Pages();
    std::lock_guard<std::mutex> lock(set.lock);
    auto it = set.pages.find(p);
    if (it == set.pages.end() || p->owned != owned) return false;
    set.pages.erase(it);
    return true;
}

void DeletePage(Page* p) {
    if (p->psp.dwFlags & PSP_USECALLBACK && p->psp.pfnCallback)
        p->psp.pfnCallback(nullptr, PSPCB_RELEASE, reinterpret_cast<PROPSHEETPAGEW*>(p->raw.data()));
    delete p;
}

void ReleasePage(Page* p) {
    if (TakePage(p, p->owned)) DeletePage(p);
}

struct Sheet {
    std::vector<Page*> pages;
    int current = -1;
    std::set<HWND> changed;
    bool applied = false;
    bool ended = false;
    INT_PTR result = 0;
};

Sheet* SheetOf(HWND hwnd) {
    Window* w = Find(hwnd);
    return w ? static_cast<Sheet*>(w->familyState.get()) : nullptr;
}

constexpr int kApplyButton = ID_APPLY_NOW;

LRESULT Notify(HWND page, UINT code, LPARAM lParam) {
    PSHNOTIFY n{{GetParent(page), UINT_PTR(GetDlgCtrlID(page)), code}, lParam};
    return SendMessageW(page, WM_NOTIFY, WPARAM(n.hdr.idFrom), LPARAM(&n));
}

bool CreatePageWindow(HWND sheet, Page* p) {
    if (p->hwnd) return true;
    if ((p->psp.dwFlags & PSP_USECALLBACK) && p->psp.pfnCallback &&
        !p->psp.pfnCallback(nullptr, PSPCB_CREATE, reinterpret_cast<PROPSHEETPAGEW*>(p->raw.data())))
        return false;
    const W32_DIALOG_TEMPLATE* t = (p->psp.dwFlags & PSP_DLGINDIRECT)
                                       ? reinterpret_cast<const W32_DIALOG_TEMPLATE*>(p->psp.pszTemplate)
                                       : FindDialogTemplate(p->psp.hInstance, p->psp.pszTemplate);
    if (!t) return false;
    W32_DIALOG_TEMPLATE child = *t;
    child.style = (child.style | WS_CHILD) & ~DWORD(WS_VISIBLE | WS_POPUP | WS_CAPTION);
    p->hwnd = CreateDialogFromTemplate(&child, p->psp.hInstance, sheet, p->psp.pfnDlgProc,
                                       reinterpret_cast<LPARAM>(p->raw.data()));
    return p->hwnd != nullptr;
}

void UpdateButtons(HWND sheet, Sheet* s) {
    EnableWindow(GetDlgItem(sheet, kApplyButton), !s->changed.empty());
    HWND help = GetDlgItem(sheet, IDHELP);
    bool hasHelp = s->current >= 0 && (s->pages[size_t(s->current)]->psp.dwFlags & PSP_HASHELP);
    EnableWindow(help, hasHelp);
}

bool SelectPage(HWND sheet, Sheet* s, int index) {
    if (index < 0 || index >= int(s->pages.size())) return false;
    if (index == s->current) return true;
    if (s->current >= 0) {
        HWND old = s->pages[size_t(s->current)]->hwnd;
        if (Notify(old, PSN_KILLACTIVE, 0)) return false; // the page keeps the focus
    }
    Page* p = s->pages[size_t(index)];
    if (!CreatePageWindow(sheet, p)) return false;
    if (s->current >= 0) ShowWindow(s->pages[size_t(s->current)]->hwnd, SW_HIDE);
    s->current = index;
    Notify(p->hwnd, PSN_SETACTIVE, 0);
    ShowWindow(p->hwnd, SW_SHOW);
    UpdateButtons(sheet, s);
    return true;
}

// Apply: the current page is left (PSN_KILLACTIVE), then every created page
// applies (PSN_APPLY); a page that refuses becomes the current page and the
// sheet stays open.
bool Apply(HWND sheet, Sheet* s, bool closing) {
    if (s->current >= 0 && Notify(s->pages[size_t(s->current)]->hwnd, PSN_KILLACTIVE, 0)) return false;
    for (size_t i = 0; i < s->pages.size(); ++i) {
        Page* p = s->pages[i];
        if (!p->hwnd) continue;
        LRESULT r = Notify(p->hwnd, PSN_APPLY, closing ? TRUE : FALSE);
        if (r == PSNRET_INVALID || r == PSNRET_INVALID_NOCHANGEPAGE) {
            if (r == PSNRET_INVALID) {
                int keep = s->current;
                s->current = -1;
                if (!SelectPage(sheet, s, int(i))) s->current = keep;
            }
            return false;
        }
    }
    s->applied = true;
    s->changed.clear();
    UpdateButtons(sheet, s);
    return true;
}

void Cancel(HWND sheet, Sheet* s) {
    if (s->current >= 0 && Notify(s->pages[size_t(s->current)]->hwnd, PSN_QUERYCANCEL, 0)) return;
    for (Page* p : s->pages)
        if (p->hwnd) Notify(p->hwnd, PSN_RESET, TRUE);
    s->ended = true;
    s->result = s->applied ? 1 : 0;
    (void)sheet;
}

void Press(HWND sheet, Sheet* s, int button) {
    switch (button) {
    case PSBTN_OK:
        if (Apply(sheet, s, true)) {
            s->ended = true;
            s->result = 1;
        }
        break;
    case PSBTN_APPLYNOW:
        if (!s->changed.empty()) Apply(sheet, s, false);
        break;
    case PSBTN_CANCEL:
        Cancel(sheet, s);
        break;
    case PSBTN_HELP:
        if (s->current >= 0) Notify(s->pages[size_t(s->current)]->hwnd, PSN_HELP, 0);
        break;
    default:
        break;
    }
}

INT_PTR CALLBACK SheetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Sheet* s = SheetOf(hwnd);
    if (!s) return FALSE;
    LRESULT result = 0;
    switch (msg) {
    case PSM_CHANGED:
        s->changed.insert(reinterpret_cast<HWND>(wParam));
        UpdateButtons(hwnd, s);
        break;
    case PSM_UNCHANGED:
        s->changed.erase(reinterpret_cast<HWND>(wParam));
        UpdateButtons(hwnd, s);
        break;
    case PSM_PRESSBUTTON:
        Press(hwnd, s, int(wParam));
        break;
    case PSM_APPLY:
        result = Apply(hwnd, s, false);
        break;
    case PSM_SETCURSEL: {
        int index = int(wParam);
        if (lParam)
            for (size_t i = 0; i < s->pages.size(); ++i)
                if (s->pages[i] == reinterpret_cast<Page*>(lParam)) index = int(i);
        result = SelectPage(hwnd, s, index);
        break;
    }
    case PSM_GETCURRENTPAGEHWND:
        result = s->current >= 0 ? LRESULT(s->pages[size_t(s->current)]->hwnd) : 0;
        break;
    case PSM_INDEXTOHWND:
        result = wParam < s->pages.size() ? LRESULT(s->pages[wParam]->hwnd) : 0;
        break;
    case PSM_HWNDTOINDEX:
        result = -1;
        for (size_t i = 0; i < s->pages.size(); ++i)
            if (s->pages[i]->hwnd && s->pages[i]->hwnd == reinterpret_cast<HWND>(wParam)) result = LRESULT(i);
        break;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            Press(hwnd, s, PSBTN_OK);
            break;
        case IDCANCEL:
            Press(hwnd, s, PSBTN_CANCEL);
            break;
        case kApplyButton:
            Press(hwnd, s, PSBTN_APPLYNOW);
            break;
        case IDHELP:
            Press(hwnd, s, PSBTN_HELP);
            break;
        default:
            return FALSE;
        }
        break;
    default:
        return FALSE;
    }
    SetWindowLongW(hwnd, DWL_MSGRESULT, LONG(result));
    return TRUE;
}

} // namespace
} // namespace w32::user

using namespace w32::user;

W32API HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW psp) {
    if (!psp || psp->dwSize < 40) return Fail(ERROR_INVALID_PARAMETER, nullptr);
    auto* p = new Page;
    std::copy_n(reinterpret_cast<const BYTE*>(psp), std::min<size_t>(psp->dwSize, sizeof(PROPSHEETPAGEW)),
                reinterpret_cast<BYTE*>(&p->psp));
    p->raw.assign(reinterpret_cast<const BYTE*>(psp), reinterpret_cast<const BYTE*>(psp) + psp->dwSize);
    {
        PageSet& set = Pages();
        std::lock_guard<std::mutex> lock(set.lock);
        set.pages.insert(p);
    }
    if ((p->psp.dwFlags & PSP_USECALLBACK) && p->psp.pfnCallback)
        p->psp.pfnCallback(nullptr, PSPCB_ADDREF, reinterpret_cast<PROPSHEETPAGEW*>(p->raw.data()));
    return reinterpret_cast<HPROPSHEETPAGE>(p);
}

W32API BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE h) {
    Page* p = reinterpret_cast<Page*>(h);
    if (!TakePage(p, false)) return FALSE;
    DeletePage(p);
    return TRUE;
}

W32API INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW h) {
    if (!h || h->dwSize < 40 || (h->dwFlags & PSH_MODELESS)) return -1;
    auto state = std::make_shared<Sheet>();
    for (UINT i = 0; i < h->nPages; ++i) {
        Page* p = nullptr;
        if (h->dwFlags & PSH_PROPSHEETPAGE) {
            const auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(reinterpret_cast<const BYTE*>(h->ppsp) +
                                                                      size_t(i) * h->ppsp->dwSize);
            p = FindPage(CreatePropertySheetPageW(psp));
        } else {
            p = FindPage(h->phpage[i]);
        }
        if (p) {
            p->owned = true;
            state->pages.push_back(p);
        }
    }
    auto releaseAll = [&] {
        for (Page* p : state->pages)
            ReleasePage(p);
    };
    if (state->pages.empty()) return -1;
    HWND sheet = CreateWindowExW(0, WC_DIALOG, h->pszCaption ? h->pszCaption : u"", WS_POPUP | WS_CAPTION, 0,
                                 0, 540, 480, nullptr, nullptr, h->hInstance, nullptr);
    if (!sheet) {
        releaseAll();
        return -1;
    }
    Window* sw = Find(sheet);
    sw->familyState = state;
    sw->dlgProc = SheetProc;
    struct ButtonDef {
        int id;
        LPCWSTR text;
        DWORD style;
    };
    const ButtonDef buttons[] = {{IDOK, u"OK", BS_DEFPUSHBUTTON},
                                 {IDCANCEL, u"キャンセル", BS_PUSHBUTTON},
                                 {kApplyButton, u"適用(&A)", BS_PUSHBUTTON | WS_DISABLED},
                                 {IDHELP, u"ヘルプ", BS_PUSHBUTTON}};
    int x = 200;
    for (const ButtonDef& b : buttons) {
        CreateWindowExW(0, WC_BUTTONW, b.text, b.style | WS_CHILD | WS_VISIBLE | WS_TABSTOP, x, 440, 75, 23,
                        sheet, reinterpret_cast<HMENU>(ULONG_PTR(b.id)), h->hInstance, nullptr);
        x += 82;
    }
    if (h->dwFlags & PSH_NOAPPLYNOW) ShowWindow(GetDlgItem(sheet, kApplyButton), SW_HIDE);
    ShowWindow(sheet, SW_SHOW);
    UINT start = h->nStartPage < state->pages.size() ? h->nStartPage : 0;
    INT_PTR result = -1;
    if (SelectPage(sheet, state.get(), int(start))) {
        RunUserScript(sheet);
        DrainQueue();
        if (!state->ended) Cancel(sheet, state.get());
        // A page that refuses even the Cancel is closed as cancelled.
        result = state->ended ? state->result : (state->applied ? 1 : 0);
    }
    for (Page* p : state->pages)
        if (p->hwnd && IsWindow(p->hwnd)) DestroyWindow(p->hwnd);
    DestroyWindow(sheet);
    releaseAll();
    return result;
}

// ---------------------------------------------------------------------------
// The common property-sheet library.

namespace {

struct Host {
    PFNPROPSHEETUI fn = nullptr;
    PROPSHEETUI_INFO info{};
    LPARAM lParam = 0;
    std::vector<HPROPSHEETPAGE> pages;
    LONG result = CPSUI_CANCEL;
};

// The host of the innermost CommonPropertySheetUIW of the calling thread:
// threads building their sheets at once each have their own.
Host*& CurrentHost() {
    static thread_local Host* host = nullptr;
    return host;
}

LONG_PTR WINAPI HostCallback(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2) {
    auto* host = static_cast<Host*>(hComPropSheet);
    if (!host || host != CurrentHost()) return 0;
    switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE: {
        auto page = reinterpret_cast<HPROPSHEETPAGE>(lParam1);
        if (!FindPage(page)) return 0;
        host->pages.push_back(page);
        // The page's handle in the host: its position, counted from 1.
        return LONG_PTR(host->pages.size());
    }
    case CPSFUNC_GET_PAGECOUNT:
        return LONG_PTR(host->pages.size());
    case CPSFUNC_SET_RESULT: {
        SETRESULT_INFO sr{sizeof(SETRESULT_INFO), 0, reinterpret_cast<HANDLE>(lParam1), lParam2};
        host->result = LONG(lParam2);
        PROPSHEETUI_INFO& info = host->info;
        info.Reason = PROPSHEETUI_REASON_SET_RESULT;
        host->fn(&info, reinterpret_cast<LPARAM>(&sr));
        return 1;
    }
    default:
        return 0;
    }
}

} // namespace

W32API LONG WINAPI CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI fn, LPARAM lParam, LPDWORD pResult) {
    if (pResult) *pResult = DWORD(CPSUI_CANCEL);
    if (!fn) return ERR_CPSUI_GETLASTERROR;
    Host host;
    host.fn = fn;
    host.lParam = lParam;
    Host* outer = CurrentHost();
    CurrentHost() = &host;
    PROPSHEETUI_INFO& info = host.info;
    info.cbSize = sizeof(PROPSHEETUI_INFO);
    info.Version = 0x0100;
    info.Reason = PROPSHEETUI_REASON_INIT;
    info.hComPropSheet = &host;
    info.pfnComPropSheet = HostCallback;
    info.lParamInit = lParam;
    LONG ret = ERR_CPSUI_GETLASTERROR;
    if (fn(&info, lParam) > 0 && !host.pages.empty()) {
        PROPSHEETUI_INFO_HEADER header{sizeof header, 0, nullptr, owner, nullptr, {nullptr}};
        info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
        fn(&info, reinterpret_cast<LPARAM>(&header));
        std::u16string caption = header.pTitle ? header.pTitle : u"";
        if (header.Flags & PSUIHDRF_PROPTITLE) caption += u" のプロパティ";
        PROPSHEETHEADERW psh{};
        psh.dwSize = sizeof psh;
        psh.hwndParent = owner;
        psh.hInstance = header.hInst;
        psh.pszCaption = caption.c_str();
        psh.nPages = UINT(host.pages.size());
        psh.phpage = host.pages.data();
        INT_PTR shown = PropertySheetW(&psh);
        ret = shown < 0 ? ERR_CPSUI_GETLASTERROR : host.result;
    } else {
        for (HPROPSHEETPAGE p : host.pages)
            DestroyPropertySheetPage(p);
    }
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    fn(&info, 0);
    CurrentHost() = outer;
    if (pResult) *pResult = DWORD(ret < 0 ? CPSUI_CANCEL : ret);
    return ret;
}

// ---------------------------------------------------------------------------

namespace w32test {

void PressSheetButton(HWND sheet, int button) {
    SendMessageW(sheet, PSM_PRESSBUTTON, WPARAM(button), 0);
    DrainQueue();
}

void SelectSheetPage(HWND sheet, int index) {
    SendMessageW(sheet, PSM_SETCURSEL, WPARAM(index), 0);
    DrainQueue();
}

HWND SheetPage(HWND sheet, int index) {
    return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_INDEXTOHWND, WPARAM(index), 0));
}

int SheetPageCount(HWND sheet) {
    Sheet* s = SheetOf(sheet);
    return s ? int(s->pages.size()) : 0;
}

} // namespace w32test
