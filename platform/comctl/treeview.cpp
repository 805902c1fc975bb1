// The tree view: items with text, images, a value and children, kept in the
// order they were inserted (or sorted by text), expanded or collapsed, one of
// them selected (the caret). The visible items are laid out in rows of
// 16 pixels, each level indented by 19 pixels.
#include "user/window_internal.h"

#include <w32/comctl_views.h>
#include <w32/testing/comctl.h>
#include <w32/text.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace w32::comctl {
namespace {

using w32::user::Find;
using w32::user::Window;

// Keeps a tree of items behind opaque handles and answers the TVM_ messages from it. One map owns
// the nodes, while the root list, child lists and caret are plain pointers to them. Select asks
// the parent before it moves the caret and tells it afterwards; these notifications run parent
// code, which may change the tree or destroy the window, so several callers look the window up
// again. Rows are not stored: rectangles, hit tests and keyboard moves work them out from the
// expanded flags through Visible.
constexpr LONG kRowHeight = 16;
constexpr LONG kIndent = 19;

// A null parent marks a top-level item. The pointers to parent and children do not own anything,
// and expanded may be set on an item that has no children.
struct Node {
    HTREEITEM handle = nullptr;
    Node* parent = nullptr;
    std::vector<Node*> children;
    std::u16string text;
    int image = 0;
    int selectedImage = 0;
    // The caller's own claim about children, reported by TVM_GETITEMW only while the item has no
    // real ones.
    int childrenFlag = 0;
    LPARAM param = 0;
    bool expanded = false;
};

struct Tree {
    // Sole owner of the nodes: erasing an entry frees the node, and pointers to it elsewhere
    // become invalid.
    std::map<HTREEITEM, std::unique_ptr<Node>> nodes;
    std::vector<Node*> roots;
    Node* caret = nullptr;
    HIMAGELIST images = nullptr;
    HIMAGELIST stateImages = nullptr;
    COLORREF background = COLORREF(-1);
    // Handles are plain numbers, 0x100, 0x104 and so on, not addresses. The counter only moves
    // forward, so the handle of a deleted item finds nothing instead of a newer item.
    ULONG_PTR next = 0x100;
};

Tree* StateOf(Window* w) {
    return FamilyStateOf<Tree>(w);
}

// These values are requests for a place in the tree and never name an item.
bool IsSpecial(HTREEITEM h) {
    return h == TVI_ROOT || h == TVI_FIRST || h == TVI_LAST || h == TVI_SORT;
}

// Gives null alike for a null, special or unknown handle. Callers that accept the root must
// therefore look at the handle itself to tell it from a failed lookup.
Node* NodeOf(Tree* t, HTREEITEM h) {
    if (!h || IsSpecial(h)) return nullptr;
    auto it = t->nodes.find(h);
    return it == t->nodes.end() ? nullptr : it->second.get();
}

// Returns the live list, not a copy, so edits through it change the tree.
std::vector<Node*>& SiblingsOf(Tree* t, Node* parent) {
    return parent ? parent->children : t->roots;
}

// Text order of TVI_SORT and TVM_SORTCHILDREN (case-insensitive).
bool TextBefore(const Node* a, const Node* b) {
    return lstrcmpiW(a->text.c_str(), b->text.c_str()) < 0;
}

// Each item comes before its children, and a collapsed item hides its whole subtree even if items
// inside are expanded. Visible thus means that all ancestors are expanded, not that the row fits
// in the window.
void VisibleRows(const std::vector<Node*>& level, std::vector<Node*>& out) {
    for (Node* n : level) {
        out.push_back(n);
        if (n->expanded) VisibleRows(n->children, out);
    }
}

std::vector<Node*> Visible(Tree* t) {
    std::vector<Node*> rows;
    VisibleRows(t->roots, rows);
    return rows;
}

int Depth(const Node* n) {
    int d = 0;
    for (const Node* p = n->parent; p; p = p->parent)
        ++d;
    return d;
}

// A null node stands for no selection and gives a null handle and a zero value. The mask announces
// just these two fields, so text and images are not supplied.
void FillItem(const Node* n, TVITEMW& item) {
    item.hItem = n ? n->handle : nullptr;
    item.lParam = n ? n->param : 0;
    item.mask = TVIF_HANDLE | TVIF_PARAM;
}

// The header is the first member of the larger notification structures, so the parent can cast the
// pointer to the type that the code implies. Without a parent the result is 0, which Select reads
// as consent.
LRESULT Notify(HWND tree, NMHDR& hdr, UINT code) {
    Window* w = Find(tree);
    hdr.hwndFrom = tree;
    hdr.idFrom = UINT_PTR(w->id);
    hdr.code = code;
    return w->parent ? SendMessageW(w->parent, WM_NOTIFY, WPARAM(w->id), LPARAM(&hdr)) : 0;
}

// Returns true if n is the caret afterwards, false if the parent refused or the window is gone. A
// null n clears the selection.
bool Select(HWND tree, Tree* t, Node* n, UINT action) {
    // Selecting the current caret again sends no notification.
    if (n == t->caret) return true;
    NMTREEVIEWW nm{};
    nm.action = action;
    FillItem(t->caret, nm.itemOld);
    FillItem(n, nm.itemNew);
    if (Notify(tree, nm.hdr, TVN_SELCHANGINGW)) return false;
    // The parent may have destroyed the tree while answering, so the window is looked up again
    // before t is written.
    if (!Find(tree)) return false;
    t->caret = n;
    // Expands the ancestors so that the new caret has a row; n itself stays as it was.
    for (Node* p = n ? n->parent : nullptr; p; p = p->parent)
        p->expanded = true;
    Notify(tree, nm.hdr, TVN_SELCHANGEDW);
    return true;
}

// Puts children before their parent: for A holding B, which holds C, the order is C, B, A.
void Collect(Node* n, std::vector<Node*>& out) {
    for (Node* c : n->children)
        Collect(c, out);
    out.push_back(n);
}

// Deletes the item and its subtree (children first), each with
// TVN_DELETEITEMW; a selected item passes the selection on to its next
// sibling, else its previous sibling, else its parent.
void Delete(HWND tree, Tree* t, Node* n) {
    bool caretInside = false;
    // The caret lies in the subtree exactly when n is met on the way up from it.
    for (Node* c = t->caret; c; c = c->parent)
        if (c == n) caretInside = true;
    // The caret leaves the subtree before anything is freed, even if the parent refuses the
    // change. A lone top-level item has no successor, so the caret becomes null.
    if (caretInside) {
        auto& sib = SiblingsOf(t, n->parent);
        auto it = std::find(sib.begin(), sib.end(), n);
        Node* next = it + 1 != sib.end() ? *(it + 1) : it != sib.begin() ? *(it - 1) : n->parent;
        if (!Select(tree, t, next, TVC_UNKNOWN)) t->caret = next;
    }
    std::vector<Node*> doomed;
    Collect(n, doomed);
    auto& sib = SiblingsOf(t, n->parent);
    // Unlinked before the notifications, so that row lists built by a handler no longer contain
    // the subtree. Its nodes can still be found by handle until each is erased below.
    sib.erase(std::remove(sib.begin(), sib.end(), n), sib.end());
    for (Node* d : doomed) {
        NMTREEVIEWW nm{};
        FillItem(d, nm.itemOld);
        Notify(tree, nm.hdr, TVN_DELETEITEMW);
        // A handler may have selected this item again during the notification, and the caret must
        // not outlive the node.
        if (t->caret == d) t->caret = nullptr;
        t->nodes.erase(d->handle);
    }
}

HTREEITEM Insert(Tree* t, const TVINSERTSTRUCTW* ins) {
    Node* parent = nullptr;
    // A null or TVI_ROOT parent means the top level; an unknown parent fails before anything is
    // changed.
    if (ins->hParent && ins->hParent != TVI_ROOT) {
        parent = NodeOf(t, ins->hParent);
        if (!parent) return nullptr;
    }
    auto node = std::make_unique<Node>();
    Node* n = node.get();
    n->handle = reinterpret_cast<HTREEITEM>(t->next);
    t->next += 4;
    n->parent = parent;
    const TVITEMW& item = ins->item;
    // A text pointer of -1 is the marker for text supplied by callback, not an address, so it is
    // not read and the text stays empty.
    if ((item.mask & TVIF_TEXT) && item.pszText && item.pszText != reinterpret_cast<LPWSTR>(-1))
        n->text = item.pszText;
    if (item.mask & TVIF_IMAGE) n->image = item.iImage;
    if (item.mask & TVIF_SELECTEDIMAGE) n->selectedImage = item.iSelectedImage;
    if (item.mask & TVIF_PARAM) n->param = item.lParam;
    if (item.mask & TVIF_CHILDREN) n->childrenFlag = item.cChildren;
    if ((item.mask & TVIF_STATE) && (item.stateMask & TVIS_EXPANDED))
        n->expanded = item.state & TVIS_EXPANDED;
    auto& sib = SiblingsOf(t, parent);
    // The end is also the fallback for a null or unknown hInsertAfter, and for an item that has a
    // different parent.
    auto pos = sib.end();
    if (ins->hInsertAfter == TVI_FIRST) {
        pos = sib.begin();
    } else if (ins->hInsertAfter == TVI_SORT) {
        // Goes before the first sibling that sorts after it, so equal texts keep their order of
        // insertion. The level is not sorted as a whole: b added to c, a lands in front of c.
        pos = std::find_if(sib.begin(), sib.end(), [&](Node* s) { return TextBefore(n, s); });
    } else if (Node* after = NodeOf(t, ins->hInsertAfter)) {
        auto it = std::find(sib.begin(), sib.end(), after);
        if (it != sib.end()) pos = it + 1;
    }
    sib.insert(pos, n);
    // Moving the unique_ptr leaves the node at the same address, so n and the pointer in the
    // sibling list stay valid.
    t->nodes[n->handle] = std::move(node);
    return n->handle;
}

// The codes in the first switch need no item and ignore n; the rest give null without one.
HTREEITEM Next(Tree* t, UINT code, Node* n) {
    switch (code) {
    case TVGN_ROOT:
        return t->roots.empty() ? nullptr : t->roots.front()->handle;
    case TVGN_CARET:
        return t->caret ? t->caret->handle : nullptr;
    case TVGN_FIRSTVISIBLE: {
        auto rows = Visible(t);
        return rows.empty() ? nullptr : rows.front()->handle;
    }
    default:
        break;
    }
    if (!n) return nullptr;
    auto& sib = SiblingsOf(t, n->parent);
    auto it = std::find(sib.begin(), sib.end(), n);
    switch (code) {
    case TVGN_NEXT:
        return it + 1 != sib.end() ? (*(it + 1))->handle : nullptr;
    case TVGN_PREVIOUS:
        return it != sib.begin() ? (*(it - 1))->handle : nullptr;
    case TVGN_PARENT:
        return n->parent ? n->parent->handle : nullptr;
    case TVGN_CHILD:
        return n->children.empty() ? nullptr : n->children.front()->handle;
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
        auto rows = Visible(t);
        auto r = std::find(rows.begin(), rows.end(), n);
        // An item under a collapsed ancestor has no row and hence no visible neighbours.
        if (r == rows.end()) return nullptr;
        // Follows rows, not siblings: after an expanded item with children comes its first child,
        // where TVGN_NEXT would give its next sibling.
        if (code == TVGN_NEXTVISIBLE) return r + 1 != rows.end() ? (*(r + 1))->handle : nullptr;
        return r != rows.begin() ? (*(r - 1))->handle : nullptr;
    }
    default:
        return nullptr;
    }
}

// Fails and leaves r untouched if the item has no row. The third row at depth 1 gives left 19, top
// 32, bottom 48, and the right edge is the full width.
bool ItemRect(Tree* t, Node* n, RECT* r, LONG width) {
    auto rows = Visible(t);
    auto it = std::find(rows.begin(), rows.end(), n);
    if (it == rows.end()) return false;
    const LONG top = LONG(it - rows.begin()) * kRowHeight;
    *r = {Depth(n) * kIndent, top, width, top + kRowHeight};
    return true;
}

} // namespace

LRESULT CALLBACK TreeViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    Tree* t = StateOf(w);
    switch (msg) {
    case TVM_INSERTITEMW:
        return lParam ? LRESULT(Insert(t, reinterpret_cast<const TVINSERTSTRUCTW*>(lParam))) : 0;
    case TVM_DELETEITEM: {
        HTREEITEM h = reinterpret_cast<HTREEITEM>(lParam);
        if (!h || h == TVI_ROOT) {
            // A copy, because Delete removes entries from t->roots during the loop.
            std::vector<Node*> roots = t->roots;
            // Clearing the caret first avoids passing the selection from one doomed item to the
            // next, with notifications each time.
            if (t->caret) Select(hwnd, t, nullptr, TVC_UNKNOWN);
            for (Node* r : roots)
                if (Find(hwnd)) Delete(hwnd, t, r);
            return TRUE;
        }
        Node* n = NodeOf(t, h);
        if (!n) return FALSE;
        Delete(hwnd, t, n);
        return TRUE;
    }
    case TVM_EXPAND: {
        Node* n = NodeOf(t, reinterpret_cast<HTREEITEM>(lParam));
        if (!n) return FALSE;
        // The low two bits hold the action and any higher flags are ignored. The parent is not
        // notified of the change.
        switch (wParam & 0x3) {
        case TVE_COLLAPSE:
            n->expanded = false;
            break;
        case TVE_EXPAND:
            n->expanded = true;
            break;
        case TVE_TOGGLE:
            n->expanded = !n->expanded;
            break;
        default:
            return FALSE;
        }
        return TRUE;
    }
    case TVM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r) return FALSE;
        HTREEITEM h;
        // The caller passes the item's handle in the first bytes of the rectangle that receives
        // the answer, so it is copied out before ItemRect overwrites it.
        std::memcpy(&h, r, sizeof h);
        Node* n = NodeOf(t, h);
        return n && ItemRect(t, n, r, w->rect.right - w->rect.left);
    }
    case TVM_GETCOUNT:
        return LRESULT(t->nodes.size());
    case TVM_GETIMAGELIST:
        return LRESULT(wParam == TVSIL_STATE ? t->stateImages : t->images);
    case TVM_SETIMAGELIST: {
        HIMAGELIST& slot = wParam == TVSIL_STATE ? t->stateImages : t->images;
        HIMAGELIST old = slot;
        slot = reinterpret_cast<HIMAGELIST>(lParam);
        return LRESULT(old);
    }
    case TVM_GETNEXTITEM:
        return LRESULT(Next(t, UINT(wParam), NodeOf(t, reinterpret_cast<HTREEITEM>(lParam))));
    case TVM_SELECTITEM: {
        Node* n = NodeOf(t, reinterpret_cast<HTREEITEM>(lParam));
        // A zero handle clears the selection, whereas an unknown one fails.
        if (lParam && !n) return FALSE;
        // Other codes succeed without doing anything. FALSE here means that the selection did not
        // change.
        if (wParam == TVGN_CARET) return Select(hwnd, t, n, TVC_UNKNOWN);
        return TRUE;
    }
    case TVM_HITTEST: {
        auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
        if (!info) return 0;
        info->hItem = nullptr;
        info->flags = TVHT_NOWHERE;
        auto rows = Visible(t);
        // The test for negative values matters because division rounds towards zero: y of -5 would
        // otherwise hit row 0. The upper bound keeps the index within rows; y of 40 gives row 2.
        if (info->pt.y >= 0 && info->pt.x >= 0 && info->pt.y < LONG(rows.size()) * kRowHeight) {
            Node* n = rows[size_t(info->pt.y / kRowHeight)];
            // A point in the indent to the left of an item counts as nowhere.
            if (info->pt.x >= Depth(n) * kIndent) {
                info->hItem = n->handle;
                info->flags = TVHT_ONITEMLABEL;
            }
        }
        return LRESULT(info->hItem);
    }
    case TVM_SORTCHILDREN: {
        HTREEITEM h = reinterpret_cast<HTREEITEM>(lParam);
        Node* n = NodeOf(t, h);
        if (h && h != TVI_ROOT && !n) return FALSE;
        // A std::function lets the lambda call itself for deeper levels, which happens if wParam
        // is nonzero. The stable sort keeps items with equal texts in their present order.
        std::function<void(std::vector<Node*>&)> sortLevel = [&](std::vector<Node*>& level) {
            std::stable_sort(level.begin(), level.end(), TextBefore);
            if (wParam)
                for (Node* c : level)
                    sortLevel(c->children);
        };
        sortLevel(SiblingsOf(t, n));
        return TRUE;
    }
    case TVM_ENSUREVISIBLE: {
        Node* n = NodeOf(t, reinterpret_cast<HTREEITEM>(lParam));
        if (!n) return FALSE;
        // Expanding the ancestors is all that is needed, as rows have no scroll offset.
        for (Node* p = n->parent; p; p = p->parent)
            p->expanded = true;
        return TRUE;
    }
    case TVM_SETBKCOLOR: {
        COLORREF old = t->background;
        t->background = COLORREF(lParam);
        return LRESULT(old);
    }
    case TVM_GETBKCOLOR:
        return LRESULT(t->background);
    case TVM_GETITEMW:
    case TVM_SETITEMW: {
        auto* item = reinterpret_cast<TVITEMW*>(lParam);
        Node* n = item ? NodeOf(t, item->hItem) : nullptr;
        if (!n) return FALSE;
        if (msg == TVM_SETITEMW) {
            if ((item->mask & TVIF_TEXT) && item->pszText) n->text = item->pszText;
            if (item->mask & TVIF_IMAGE) n->image = item->iImage;
            if (item->mask & TVIF_SELECTEDIMAGE) n->selectedImage = item->iSelectedImage;
            if (item->mask & TVIF_PARAM) n->param = item->lParam;
            if (item->mask & TVIF_CHILDREN) n->childrenFlag = item->cChildren;
            if ((item->mask & TVIF_STATE) && (item->stateMask & TVIS_EXPANDED))
                n->expanded = item->state & TVIS_EXPANDED;
            return TRUE;
        }
        if ((item->mask & TVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
            // One place is kept for the terminator: with cchTextMax 4, "hello" is returned as
            // "hel".
            size_t len = std::min(n->text.size(), size_t(item->cchTextMax - 1));
            std::copy_n(n->text.begin(), len, item->pszText);
            item->pszText[len] = 0;
        }
        if (item->mask & TVIF_IMAGE) item->iImage = n->image;
        if (item->mask & TVIF_SELECTEDIMAGE) item->iSelectedImage = n->selectedImage;
        if (item->mask & TVIF_PARAM) item->lParam = n->param;
        // Real children override the stored flag, so an item that has some reports 1 even if the
        // flag says 0.
        if (item->mask & TVIF_CHILDREN) item->cChildren = n->children.empty() ? n->childrenFlag : 1;
        // A zero stateMask asks for all state bits; otherwise just the masked ones are returned.
        if (item->mask & TVIF_STATE)
            item->state = ((n->expanded ? TVIS_EXPANDED : 0) | (n == t->caret ? TVIS_SELECTED : 0)) &
                          (item->stateMask ? item->stateMask : ~0u);
        return TRUE;
    }
    case WM_KEYDOWN: {
        // The parent hears of the key first; then Up, Down, Home and End move
        // the caret over the visible items.
        NMTVKEYDOWN nm{};
        nm.wVKey = WORD(wParam);
        Notify(hwnd, nm.hdr, TVN_KEYDOWN);
        if (!Find(hwnd)) return 0;
        // Built after the notification, since the parent may have changed the tree in its handler.
        auto rows = Visible(t);
        if (rows.empty()) return 0;
        // With no caret, or one hidden under a collapsed item, this is the end, and Up and Down
        // then both start at the first row. At the top or bottom row they yield null and the caret
        // stays.
        auto at = std::find(rows.begin(), rows.end(), t->caret);
        Node* to = nullptr;
        switch (wParam) {
        case 0x26: // VK_UP
            to = at == rows.end() ? rows.front() : at != rows.begin() ? *(at - 1) : nullptr;
            break;
        case 0x28: // VK_DOWN
            to = at == rows.end() ? rows.front() : at + 1 != rows.end() ? *(at + 1) : nullptr;
            break;
        case 0x24: // VK_HOME
            to = rows.front();
            break;
        case 0x23: // VK_END
            to = rows.back();
            break;
        default:
            break;
        }
        if (to && to != t->caret) Select(hwnd, t, to, TVC_BYKEYBOARD);
        return 0;
    }
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

} // namespace w32::comctl

namespace w32test {

void ClickTreeItem(HWND tree, HTREEITEM item) {
    using namespace w32::comctl;
    Window* w = Find(tree);
    if (!w || !w->enabled || !IsWindowVisible(tree)) return;
    // Comes first because an item under a collapsed ancestor has no rectangle. An unknown handle
    // fails at the next message and ends the click.
    SendMessageW(tree, TVM_ENSUREVISIBLE, 0, LPARAM(item));
    RECT r{};
    std::memcpy(&r, &item, sizeof item);
    if (!SendMessageW(tree, TVM_GETITEMRECT, TRUE, LPARAM(&r))) return;
    // A point inside the row and right of the indent, so that TVM_HITTEST finds the item there:
    // the second top-level row gives x 2, y 26.
    POINT p{r.left + 2, r.top + kRowHeight / 2 + 2};
    ClientToScreen(tree, &p);
    // The cursor is placed before NM_CLICK because that notification carries no position; a
    // handler can learn the item from the cursor and a hit test.
    SetCursorPos(p.x, p.y);
    NMHDR hdr{};
    Notify(tree, hdr, NM_CLICK);
    // The window, its state and the item are looked up afresh, as the NM_CLICK handler may have
    // destroyed or changed the tree.
    if (Find(tree)) Select(tree, StateOf(Find(tree)), NodeOf(StateOf(Find(tree)), item), TVC_BYMOUSE);
    w32::user::DrainQueue();
}

} // namespace w32test
