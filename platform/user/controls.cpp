// The standard controls: button (push button, check box, radio button,
// group box), edit, static, combo box and list box, each answering its
// documented messages and notifying its parent with WM_COMMAND; and what a
// person does to them (w32test).
#include "user/window_internal.h"

#include <w32/kernel.h>
#include <w32/testing/user.h>
#include <w32/text.h>
#include <w32/user_input.h>

#include <algorithm>

namespace w32::user {
namespace {

// The button types are numbers packed into the low style bits, not separate flags, so they must be
// masked out and compared whole. Testing a single bit would mix up types.
DWORD ButtonType(const Window* w) {
    return w->style & BS_TYPEMASK;
}

// Decides for which types the window's check field means anything. Push buttons and group boxes
// fall to the default, and ButtonProc then reports them as unchecked and ignores attempts to check
// them.
bool IsCheckable(const Window* w) {
    switch (ButtonType(w)) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_AUTORADIOBUTTON:
        return true;
    default:
        return false;
    }
}

// The siblings of a radio button's group: from the nearest WS_GROUP sibling
// at or before it to the next WS_GROUP sibling after it.
std::vector<HWND> RadioGroup(Window* w) {
    // With children A (WS_GROUP), B, C and D (WS_GROUP), asking for C steps back to A and collects
    // A, B and C. The result may hold controls of other classes, so the caller has to filter it.
    // It is a copy of the handles, which stays valid if the parent's child list changes while the
    // caller sends messages.
    std::vector<HWND> group;
    Window* parent = Find(w->parent);
    if (!parent) return {w->handle};
    const auto& c = parent->children;
    auto self = std::find(c.begin(), c.end(), w->handle);
    auto first = self;
    // Without any WS_GROUP sibling before the button, the walk stops at the parent's first child,
    // which then opens the group.
    while (first != c.begin() && !(Find(*first)->style & WS_GROUP))
        --first;
    for (auto it = first; it != c.end(); ++it) {
        // The first member normally carries WS_GROUP itself, so only a later one may end the
        // group.
        if (it != first && (Find(*it)->style & WS_GROUP)) break;
        group.push_back(*it);
    }
    return group;
}

// Without strings lParam is the caller's own value, not a pointer, and must not be read as text.
// ListMessage keeps it as the item's data instead.
std::u16string ItemText(LPARAM lParam, bool hasStrings) {
    if (!hasStrings || !lParam) return u"";
    return reinterpret_cast<LPCWSTR>(lParam);
}

int CompareNoCase(const std::u16string& a, const std::u16string& b) {
    return lstrcmpiW(a.c_str(), b.c_str());
}

// Shared list logic of combo boxes and list boxes. Returns the result of the
// message, or `unhandled` when the message is not a list message.
struct ListCodes {
    // The combo box and list box procedures fill these by position. All are plain UINTs, so the
    // compiler does not notice two swapped codes: the order here and in both initialisers must
    // stay the same.
    UINT add, insert, del, reset, count, getSel, setSel, getText, getTextLen, getData, setData, findExact,
        find, selectString;
    // These follow from the window's style. Without hasStrings an item has only its data value and
    // its text stays empty.
    bool sorted, hasStrings;
};

// A marker apart from -1, because -1 is a real answer of the list messages (an error, or no
// selection) and must not send the message on to DefWindowProcW.
constexpr LRESULT kUnhandled = LRESULT(0x7FFFFFF0);

// Finds the first item at or after start + 1 (wrapping) whose text equals
// (exact) or begins with the text, without case.
int FindItem(const Window* w, int start, const std::u16string& text, bool exact) {
    int n = int(w->items.size());
    if (n == 0) return -1;
    // A start outside the list counts as -1, so the search begins at item 0.
    if (start < -1 || start >= n) start = -1;
    // Counting k from 1 to n tries each item once and the start item last. With 3 items and start
    // 2 the order is 0, 1, 2; with start 1 it is 2, 0, 1.
    for (int k = 1; k <= n; ++k) {
        int i = (start + k) % n;
        const std::u16string& t = w->items[size_t(i)].text;
        // The length test comes first so that an item shorter than the text is never taken as
        // beginning with it. An empty text therefore matches the first item tried.
        if (exact ? CompareNoCase(t, text) == 0
                  : t.size() >= text.size() && CompareNoCase(t.substr(0, text.size()), text) == 0)
            return i;
    }
    return -1;
}

// Works for both classes by comparing msg with the codes in k rather than with fixed constants. It
// changes only the items and the selection and notifies nobody; the callers handle edit text and
// notifications. The selection is kept as an index, so each insertion or deletion has to correct
// it.
LRESULT ListMessage(Window* w, const ListCodes& k, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& items = w->items;
    const int n = int(items.size());
    // An index of -1 arrives as a huge unsigned WPARAM; the cast to int makes it negative again,
    // so that it is refused.
    const auto valid = [&](WPARAM i) { return int(i) >= 0 && int(i) < n; };
    if (msg == k.add || msg == k.insert) {
        ListItem item{ItemText(lParam, k.hasStrings), k.hasStrings ? 0 : lParam};
        int at;
        if (msg == k.add && k.sorted && k.hasStrings) {
            at = 0;
            // Going past equal items keeps them in the order they were added: "Pear" added to
            // "apple", "pear" lands at 2.
            while (at < n && CompareNoCase(items[size_t(at)].text, item.text) <= 0)
                ++at;
        } else if (msg == k.add || int(wParam) == -1) {
            // Insertion at -1 appends, as does adding to an unsorted list. An explicit insertion
            // never sorts, even where the style asks for sorting.
            at = n;
        } else {
            // An index equal to the count is allowed and appends.
            if (int(wParam) < 0 || int(wParam) > n) return -1;
            at = int(wParam);
        }
        items.insert(items.begin() + at, item);
        // Keeps the same item selected: with item 1 selected, an insertion at 1 moves the
        // selection to 2. No selection (-1) is below every position and stays as it is.
        if (w->curSel >= at) ++w->curSel;
        return at;
    }
    if (msg == k.del) {
        if (!valid(wParam)) return -1;
        items.erase(items.begin() + int(wParam));
        // Deleting the selected item leaves none selected, and deleting an earlier one moves the
        // selection down: with 3 selected, deleting 1 gives 2.
        if (w->curSel == int(wParam))
            w->curSel = -1;
        else if (w->curSel > int(wParam))
            --w->curSel;
        return LRESULT(items.size());
    }
    if (msg == k.reset) {
        items.clear();
        w->curSel = -1;
        return 0;
    }
    if (msg == k.count) return n;
    if (msg == k.getSel) return w->curSel;
    if (msg == k.setSel) {
        // -1 clears the selection and reports an error although it is none.
        if (!valid(wParam)) {
            w->curSel = -1;
            return -1;
        }
        w->curSel = int(wParam);
        return w->curSel;
    }
    if (msg == k.getTextLen) return valid(wParam) ? LRESULT(items[wParam].text.size()) : -1;
    if (msg == k.getText) {
        if (!valid(wParam) || !lParam) return -1;
        if (!k.hasStrings) {
            *reinterpret_cast<LPARAM*>(lParam) = items[wParam].data;
            return sizeof(LPARAM);
        }
        // No buffer size comes with the message. The caller must provide room for the text and its
        // terminator, one more character than the text length message reports.
        const std::u16string& t = items[wParam].text;
        auto* out = reinterpret_cast<LPWSTR>(lParam);
        std::copy(t.begin(), t.end(), out);
        out[t.size()] = 0;
        return LRESULT(t.size());
    }
    if (msg == k.getData) return valid(wParam) ? items[wParam].data : -1;
    if (msg == k.setData) {
        if (!valid(wParam)) return -1;
        items[wParam].data = lParam;
        return TRUE;
    }
    if (msg == k.findExact || msg == k.find || msg == k.selectString) {
        if (!lParam) return -1;
        // Here lParam is the value looked for, not a pointer, so it is compared with the items'
        // data and never read as text.
        if (!k.hasStrings) {
            for (int i = 0; i < n; ++i)
                if (items[size_t(i)].data == lParam) return i;
            return -1;
        }
        int found = FindItem(w, int(wParam), reinterpret_cast<LPCWSTR>(lParam), msg == k.findExact);
        // A failed search leaves the old selection alone.
        if (msg == k.selectString && found >= 0) w->curSel = found;
        return found;
    }
    return kUnhandled;
}

LRESULT TextMessage(Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(w->handle, msg, wParam, lParam);
}

// Typing, backspace and EM_REPLACESEL all edit through here. The selection is ordered and cut to
// the text's length first, since the text may have become shorter since it was set. With "hello"
// and the selection 1 to 4, replacing by "a" gives "hao" and the caret at 2. The text limit is
// left to the caller to check.
void ReplaceSelection(Window* w, const std::u16string& with) {
    DWORD a = std::min({w->selStart, w->selEnd, DWORD(w->text.size())});
    DWORD b = std::min(std::max(w->selStart, w->selEnd), DWORD(w->text.size()));
    w->text.replace(a, b - a, with);
    w->selStart = w->selEnd = a + DWORD(with.size());
}

// The item height of a combo or list box: 16 pixels (the 13-pixel cell of
// the dialog font and its spacing) until one is set.
constexpr int kDefaultItemHeight = 16;

// Zero is refused as a height because a stored zero means that none was set, which reads back as
// the default. Heights from 1 to 255 are accepted.
LRESULT ItemHeight(Window* w, bool set, LPARAM lParam) {
    if (set) {
        if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255) return -1;
        w->itemHeight = LOWORD(lParam);
        return 0;
    }
    return w->itemHeight ? w->itemHeight : kDefaultItemHeight;
}

} // namespace

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    switch (msg) {
    case BM_GETCHECK:
        return IsCheckable(w) ? w->check : BST_UNCHECKED;
    case BM_SETCHECK:
        if (IsCheckable(w)) {
            DWORD type = ButtonType(w);
            bool three = type == BS_3STATE || type == BS_AUTO3STATE;
            // Only the three-state types can be indeterminate; on the others that request becomes
            // checked. This message neither notifies the parent nor clears the other radio buttons
            // of a group, which only a click does.
            w->check = (wParam == BST_INDETERMINATE && !three) ? BST_CHECKED : int(wParam & 3);
            if (wParam == BST_CHECKED && (type == BS_AUTORADIOBUTTON)) w->style |= WS_TABSTOP;
        }
        return 0;
    case BM_GETSTATE:
        return IsCheckable(w) ? w->check : 0;
    case BM_CLICK: {
        // The new state is stored before the parent hears BN_CLICKED, so its handler can already
        // read it. Types without automatic behaviour notify too but keep their state: the parent
        // must set it with BM_SETCHECK.
        if (!w->enabled || !w->visible) return 0;
        switch (ButtonType(w)) {
        case BS_AUTOCHECKBOX:
            w->check = w->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
            break;
        case BS_AUTO3STATE:
            // Cycles unchecked (0), checked (1), indeterminate (2) and back to 0.
            w->check = (w->check + 1) % 3;
            break;
        case BS_AUTORADIOBUTTON:
            for (HWND other : RadioGroup(w)) {
                Window* o = Find(other);
                // The handle is looked up again and may yield null, since the messages sent in
                // this loop run other code. The class is compared before the type, because the
                // same style bits mean something else in another class.
                if (o && o != w && o->className == w->className && ButtonType(o) == BS_AUTORADIOBUTTON)
                    SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
            }
            w->check = BST_CHECKED;
            break;
        case BS_GROUPBOX:
            return 0;
        default:
            break;
        }
        NotifyParent(w, BN_CLICKED);
        return 0;
    }
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    switch (msg) {
    case WM_SETTEXT:
        // Null text empties the field. The limit is not applied here or in EM_REPLACESEL; it
        // restrains typing only.
        w->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
        w->selStart = w->selEnd = 0;
        // Setting the text of a single-line edit notifies like a change by hand.
        if (!(w->style & ES_MULTILINE)) NotifyParent(w, EN_CHANGE);
        return TRUE;
    case EM_GETSEL:
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = w->selStart;
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = w->selEnd;
        // The pointers receive the full positions, while the return value has 16 bits for each:
        // position 70000 is returned as 65535.
        return MAKELONG(std::min<DWORD>(w->selStart, 0xFFFF), std::min<DWORD>(w->selEnd, 0xFFFF));
    case EM_SETSEL: {
        // Start -1: no selection; end -1: to the end of the text.
        const DWORD len = DWORD(w->text.size());
        LONG a = LONG(wParam), b = LONG(lParam);
        if (a == -1) {
            // Collapses the selection to a caret at its old end.
            w->selStart = w->selEnd = std::min(w->selEnd, len);
            return 0;
        }
        // In a text of 5 characters, 0 and -1 select 0 to 5, and 4 and 2 are stored as 2 to 4.
        // Keeping the start at or below the end is what lets backspace move only the start.
        if (b < 0 || DWORD(b) > len) b = LONG(len);
        if (a < 0 || DWORD(a) > len) a = LONG(len);
        w->selStart = DWORD(std::min(a, b));
        w->selEnd = DWORD(std::max(a, b));
        return 0;
    }
    case EM_LIMITTEXT:
        // Zero asks for the largest limit, not for a field that takes nothing.
        w->limit = wParam ? DWORD(wParam) : 0x7FFFFFFEUL;
        return 0;
    case EM_GETLIMITTEXT:
        return LRESULT(w->limit);
    case EM_SETREADONLY:
        if (wParam)
            w->style |= ES_READONLY;
        else
            w->style &= ~DWORD(ES_READONLY);
        return TRUE;
    case EM_REPLACESEL: {
        std::u16string with = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
        ReplaceSelection(w, with);
        NotifyParent(w, EN_CHANGE);
        return 0;
    }
    case WM_CHAR: {
        if (w->style & ES_READONLY) return 0;
        const WCHAR c = WCHAR(wParam);
        if (c == 8) { // backspace
            if (w->selStart == w->selEnd) {
                if (w->selStart == 0) return 0;
                // With no selection, stretching it back by one makes the shared replacement delete
                // the character before the caret.
                --w->selStart;
            }
            ReplaceSelection(w, u"");
            NotifyParent(w, EN_CHANGE);
            return 0;
        }
        // Drops the remaining control characters, Tab and Enter among them. Backspace had to be
        // handled before this test.
        if (c < 0x20) return 0;
        if ((w->style & ES_NUMBER) && (c < u'0' || c > u'9')) return 0;
        const DWORD selected = std::max(w->selStart, w->selEnd) - std::min(w->selStart, w->selEnd);
        // The selected characters are about to go, so they do not count. With a limit of 5 and a
        // full field, typing over 2 selected characters gives 5 - 2 + 1 = 4 and passes; with none
        // selected it gives 6, and the parent gets EN_MAXTEXT instead of a change.
        if (w->text.size() - selected + 1 > w->limit) {
            NotifyParent(w, EN_MAXTEXT);
            return 0;
        }
        ReplaceSelection(w, std::u16string(1, c));
        NotifyParent(w, EN_UPDATE);
        NotifyParent(w, EN_CHANGE);
        return 0;
    }
    case WM_SETFOCUS:
        NotifyParent(w, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        NotifyParent(w, EN_KILLFOCUS);
        return 0;
    default:
        return TextMessage(w, msg, wParam, lParam);
    }
}

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    const bool ownerDraw = (w->style & (CBS_OWNERDRAWFIXED | 0x0020L)) != 0;
    // Built anew for each message, so a changed style takes effect at once. An owner-drawn box
    // holds strings only if its style says so.
    const ListCodes codes{CB_ADDSTRING,
                          CB_INSERTSTRING,
                          CB_DELETESTRING,
                          CB_RESETCONTENT,
                          CB_GETCOUNT,
                          CB_GETCURSEL,
                          CB_SETCURSEL,
                          CB_GETLBTEXT,
                          CB_GETLBTEXTLEN,
                          CB_GETITEMDATA,
                          CB_SETITEMDATA,
                          CB_FINDSTRINGEXACT,
                          CB_FINDSTRING,
                          CB_SELECTSTRING,
                          (w->style & CBS_SORT) != 0,
                          !ownerDraw || (w->style & CBS_HASSTRINGS) != 0};
    // The drop-down list type sets both low bits, so testing one bit would also match the other
    // types. It has no edit field, and the edit messages below refuse it.
    const bool list = (w->style & 3) == CBS_DROPDOWNLIST;
    switch (msg) {
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        // A drop-down list shows the selected item; the others their edit text.
        if (list) w->text = w->curSel >= 0 ? w->items[size_t(w->curSel)].text : u"";
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_SETTEXT:
        if (list) return CB_ERR;
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_SETFOCUS:
        NotifyParent(w, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        NotifyParent(w, CBN_KILLFOCUS);
        return 0;
    case CB_LIMITTEXT:
        w->limit = wParam ? DWORD(wParam) : 0x7FFFFFFEUL;
        return TRUE;
    case CB_GETITEMHEIGHT:
    case CB_SETITEMHEIGHT:
        return ItemHeight(w, msg == CB_SETITEMHEIGHT, lParam);
    case CB_GETEDITSEL:
        if (list) return CB_ERR;
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = w->selStart;
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = w->selEnd;
        return MAKELONG(std::min<DWORD>(w->selStart, 0xFFFF), std::min<DWORD>(w->selEnd, 0xFFFF));
    case CB_SETEDITSEL: {
        if (list) return CB_ERR;
        const DWORD len = DWORD(w->text.size());
        const SHORT a = SHORT(LOWORD(lParam)), b = SHORT(HIWORD(lParam));
        // Both positions come as signed 16-bit halves of lParam, and a negative one means the end
        // of the text: 0 and -1 in a text of 4 characters select 0 to 4.
        w->selStart = a < 0 ? len : std::min<DWORD>(DWORD(a), len);
        w->selEnd = b < 0 ? len : std::min<DWORD>(DWORD(b), len);
        if (w->selStart > w->selEnd) std::swap(w->selStart, w->selEnd);
        return TRUE;
    }
    case WM_CHAR: {
        // The edit field of a drop-down combo box takes typed characters.
        if (list) return 0;
        const WCHAR c = WCHAR(wParam);
        if (c == 8) {
            if (w->selStart == w->selEnd) {
                if (w->selStart == 0) return 0;
                --w->selStart;
            }
            ReplaceSelection(w, u"");
        } else {
            if (c < 0x20) return 0;
            const DWORD selected = std::max(w->selStart, w->selEnd) - std::min(w->selStart, w->selEnd);
            // Unlike the edit control, a full field drops the character without telling the
            // parent.
            if (w->text.size() - selected + 1 > w->limit) return 0;
            ReplaceSelection(w, std::u16string(1, c));
        }
        // Typed text no longer stands for a list item, so the selection is dropped before the
        // parent is told.
        w->curSel = -1;
        NotifyParent(w, CBN_EDITUPDATE);
        NotifyParent(w, CBN_EDITCHANGE);
        return 0;
    }
    case CB_SHOWDROPDOWN:
        return TRUE;
    default: {
        LRESULT r = ListMessage(w, codes, msg, wParam, lParam);
        if (r == kUnhandled) return DefWindowProcW(hwnd, msg, wParam, lParam);
        // The edit field keeps its own text and has to be brought in line with the new selection.
        // A drop-down list needs no copy here, as it derives its text when asked. The parent is
        // not notified of a selection made by message.
        if ((msg == CB_SETCURSEL || msg == CB_SELECTSTRING) && !list)
            w->text = w->curSel >= 0 ? w->items[size_t(w->curSel)].text : u"";
        return r;
    }
    }
}

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    const bool ownerDraw = (w->style & 0x0030L) != 0; // LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE
    const ListCodes codes{LB_ADDSTRING,
                          LB_INSERTSTRING,
                          LB_DELETESTRING,
                          LB_RESETCONTENT,
                          LB_GETCOUNT,
                          LB_GETCURSEL,
                          LB_SETCURSEL,
                          LB_GETTEXT,
                          LB_GETTEXTLEN,
                          LB_GETITEMDATA,
                          LB_SETITEMDATA,
                          LB_FINDSTRINGEXACT,
                          LB_FINDSTRING,
                          LB_SELECTSTRING,
                          (w->style & LBS_SORT) != 0,
                          !ownerDraw || (w->style & LBS_HASSTRINGS) != 0};
    switch (msg) {
    case WM_SETFOCUS:
        // A list box notifies its parent only if LBS_NOTIFY is set; the combo box and edit control
        // do so regardless.
        if (w->style & LBS_NOTIFY) NotifyParent(w, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        if (w->style & LBS_NOTIFY) NotifyParent(w, LBN_KILLFOCUS);
        return 0;
    case LB_SETTABSTOPS:
        // A list box without a painted face has nothing to align: the stops
        // are accepted where the style asks for them.
        return (w->style & LBS_USETABSTOPS) != 0 && (wParam == 0 || lParam != 0);
    case LB_GETITEMHEIGHT:
    case LB_SETITEMHEIGHT:
        return ItemHeight(w, msg == LB_SETITEMHEIGHT, lParam);
    default: {
        LRESULT r = ListMessage(w, codes, msg, wParam, lParam);
        return r == kUnhandled ? DefWindowProcW(hwnd, msg, wParam, lParam) : r;
    }
    }
}

} // namespace w32::user

using namespace w32::user;

namespace w32test {

namespace {
// A person can reach only an enabled control that is visible along with its parents, which
// IsWindowVisible checks. A null window is refused, so the functions below do nothing for an
// unknown handle.
bool Usable(Window* w) {
    return w && w->enabled && IsWindowVisible(w->handle);
}
} // namespace

void Click(HWND control) {
    Window* w = Find(control);
    if (!Usable(w)) return;
    SendMessageW(control, BM_CLICK, 0, 0);
    DrainQueue();
}

void ClickItem(HWND dialog, int id) {
    // An id that the dialog does not have is passed over without an error.
    if (HWND c = GetDlgItem(dialog, id)) Click(c);
}

void SelectItem(HWND control, int index) {
    Window* w = Find(control);
    if (!Usable(w)) return;
    // The window procedure tells the two classes apart. Setting the selection by message notifies
    // nobody, so what a person's choice would report is sent here by hand, after the selection has
    // changed.
    if (w->classProc == ComboBoxProc) {
        if (SendMessageW(control, CB_SETCURSEL, WPARAM(index), 0) == CB_ERR) return;
        NotifyParent(w, CBN_SELCHANGE);
        NotifyParent(w, CBN_SELENDOK);
    } else if (w->classProc == ListBoxProc) {
        if (SendMessageW(control, LB_SETCURSEL, WPARAM(index), 0) == LB_ERR) return;
        if (w->style & LBS_NOTIFY) NotifyParent(w, LBN_SELCHANGE);
    }
    DrainQueue();
}

void TypeText(HWND edit, const std::u16string& text) {
    Window* w = Find(edit);
    if (!Usable(w)) return;
    SetFocus(edit);
    // Selects the whole text, so that the first character replaces it and the rest follow at the
    // caret: typing "ab" over "old" gives "a", then "ab". An empty text types nothing and leaves
    // the old one in place.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    for (char16_t c : text)
        SendMessageW(edit, WM_CHAR, WPARAM(c), 1);
    DrainQueue();
}

} // namespace w32test
