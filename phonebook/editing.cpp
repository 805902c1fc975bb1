// Changing what the book holds: editing persons, folder and group names,
// deleting persons, folders and group members, adding persons to broadcast
// groups, cutting, copying and pasting a person through the clipboard, and
// the person list's context menu.
#include "phonebook/dialogs.h"
#include "phonebook/phonebook.h"

#include <w32/kernel.h>

#include <cstring>

namespace phonebook {
namespace {

constexpr size_t kClipboardBytes = 511;
constexpr int kMaxGroupMembers = 100;

} // namespace

// ---------------------------------------------------------------------------
// Editing

void CPB_MainDlg::OnEdit() {
    // A marked row in the list goes before the selection in the tree; only without one is the tree
    // item edited.
    if (const int mark = ListMark(); mark >= 0) return EditPersonFromList(mark);
    const LibraryState& st = State();
    HTREEITEM item = SelectedBranchItem();
    if (!item) return;
    // Item data is a person's id, or -1 for an item that is no person. Among the latter, a direct
    // child of groupsRoot is a group and the rest are treated as folders.
    if (ItemData(item) != -1)
        EditPersonFromTree(item);
    else if (NextItem(item, TVGN_PARENT) == st.groupsRoot)
        EditGroupName(item);
    else
        EditFolderName(item);
}

void CPB_MainDlg::EditPersonFromTree(HTREEITEM item) {
    if (!item) return;
    const LPARAM id = ItemData(item);
    // Only a lookup that succeeds opens the dialog, so a stale id ends here without a message.
    CPB_Person* person = id == -1 ? nullptr : FindPerson(int(id));
    if (!person) return;
    CPB_PersonDlg dialog;
    CopyPersonFields(*person, dialog);
    if (dialog.DoModal() != IDOK) return;
    // The dialog ran modally: look the record up again by its id.
    person = FindPerson(int(id));
    if (!person) return;
    CopyPersonFields(dialog, *person);
    RenamePersonItems(person->name, person->id);
    // The list is emptied and refilled with just the edited person, so it matches the tree item
    // whatever it showed before.
    SendMessageW(Item(IDC_PERSON_LIST), LVM_DELETEALLITEMS, 0, 0);
    AddPersonRow(*person, 0);
}

void CPB_MainDlg::EditPersonFromList(int row) {
    CPB_PersonDlg dialog;
    dialog.name = ListText(IDC_PERSON_LIST, row, 0);
    dialog.fax = ListText(IDC_PERSON_LIST, row, 1);
    dialog.company = ListText(IDC_PERSON_LIST, row, 2);
    dialog.department = ListText(IDC_PERSON_LIST, row, 3);
    // Anything other than OFF counts as on, an empty cell included; the comparison stores 1 or 0.
    dialog.ecm = ListText(IDC_PERSON_LIST, row, 4) != "OFF";
    dialog.overseas = ListText(IDC_PERSON_LIST, row, 5) != "OFF";
    dialog.v34_mode = ListText(IDC_PERSON_LIST, row, 6) != "OFF";
    if (dialog.DoModal() != IDOK) return;
    HWND list = Item(IDC_PERSON_LIST);
    int id = 0;
    // The record is looked up only after the modal dialog, so no pointer to it is held while other
    // messages run. A row or person that is gone by then drops the edit.
    if (!ListPerson(row, &id)) return;
    CPB_Person* person = FindPerson(id);
    if (!person) return;
    CopyPersonFields(dialog, *person);
    RenamePersonItems(person->name, person->id);
    // Has to outlive the message below, as pszText points into it. The cast only satisfies the
    // non-const member; the list does not write through it when setting a text.
    const std::u16string name = Wide(person->name);
    LVITEMW first{};
    first.iSubItem = 0;
    first.pszText = const_cast<LPWSTR>(name.c_str());
    SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(row), LPARAM(&first));
    const std::string texts[4] = {person->name, person->fax, person->company, person->department};
    const int flags[3] = {person->ecm, person->overseas, person->v34_mode};
    WriteRowTexts(list, row, texts, flags);
}

// Returns the person's item in the book, never a group membership, because the search starts at
// bookRoot. The id must not be -1, which would match the first folder met.
HTREEITEM CPB_MainDlg::FindBookItem(int id) {
    // The book part, folders entered depth first, whether expanded or not.
    std::vector<HTREEITEM> pending{State().bookRoot};
    while (!pending.empty()) {
        HTREEITEM parent = pending.front();
        pending.erase(pending.begin());
        std::vector<HTREEITEM> folders;
        for (HTREEITEM c = NextItem(parent, TVGN_CHILD); c; c = NextItem(c, TVGN_NEXT)) {
            const LPARAM data = ItemData(c);
            if (data == LPARAM(id)) return c;
            if (data == -1) folders.push_back(c);
        }
        // Subfolders go to the front, which makes the search depth first. With folders A and B at
        // the root and A1 inside A, pending goes from A, B to A1, B and then to B.
        pending.insert(pending.begin(), folders.begin(), folders.end());
    }
    return nullptr;
}

void CPB_MainDlg::RenamePersonItems(const std::string& name, int id) {
    LibraryState& st = State();
    if (HTREEITEM item = FindBookItem(id)) {
        SetItemText(item, name);
        // The new name may belong elsewhere among its siblings, so the folder is sorted again; the
        // groups follow below for the same reason.
        SortChildren(NextItem(item, TVGN_PARENT));
    }
    for (HTREEITEM node : st.groupNodes)
        if (HTREEITEM member = FindMember(node, id)) SetItemText(member, name);
    for (HTREEITEM node : st.groupNodes)
        SortChildren(node);
    // Set even if no item was found, because the callers have already changed the record, perhaps
    // in a field the tree does not show.
    st.modified = true;
}

// The item's name edited in its name dialog (a folder's or a group's): on OK
// the item takes the new name and the book is modified. False when the
// dialog was cancelled.
bool CPB_MainDlg::RenameThroughDialog(HTREEITEM item, CPB_FolderDlg& dialog) {
    dialog.name = ItemText(item);
    if (dialog.DoModal() != IDOK) return false;
    SetItemText(item, dialog.name);
    State().modified = true;
    return true;
}

void CPB_MainDlg::EditFolderName(HTREEITEM item) {
    if (!item) return;
    CPB_FolderDlg dialog;
    if (RenameThroughDialog(item, dialog)) SortChildren(NextItem(item, TVGN_PARENT));
}

void CPB_MainDlg::EditGroupName(HTREEITEM item) {
    if (!item) return;
    CPB_GroupDlg dialog;
    // The result is not needed: unlike folders, groups are not sorted after a rename and keep
    // their place.
    RenameThroughDialog(item, dialog);
}

// ---------------------------------------------------------------------------
// Deleting

void CPB_MainDlg::OnDelete() {
    if (const int mark = ListMark(); mark >= 0) return DeletePersonFromList(mark);
    LibraryState& st = State();
    HTREEITEM item = SelectedBranchItem();
    if (!item) return;
    HTREEITEM parent = NextItem(item, TVGN_PARENT);
    if (parent == st.groupsRoot) return; // a group node
    const LPARAM data = ItemData(item);
    if (data == -1) {
        DeleteFolder(item);
    } else if (parent && NextItem(parent, TVGN_PARENT) == st.groupsRoot) {
        // Below a group the item is only a membership. It goes without a question, and the
        // person's record and book item stay.
        DeleteItem(item);
        st.modified = true;
    } else {
        DeletePerson(item, true, true, true);
    }
    // Deleting may have moved the tree's selection, so the list is shown afresh for whatever is
    // selected now.
    ShowItem(SelectedItem());
}

// The caller has to pass a membership. Its place in the tree is not checked, and the person's
// record is left as it is.
void CPB_MainDlg::RemoveMemberItem(HTREEITEM item) {
    if (!item || ItemData(item) == -1) return;
    DeleteItem(item);
    ShowItem(SelectedItem());
    State().modified = true;
}

void CPB_MainDlg::DeleteFolder(HTREEITEM item) {
    if (!item || ItemData(item) != -1) return;
    // One question covers the whole folder; the persons below are then deleted without asking
    // again.
    if (ShowMessage(hwnd_, 21, MB_YESNO, ItemText(item)) != IDYES) return;
    // Every person below, at any depth, leaves the book and its groups.
    std::vector<HTREEITEM> pending{item};
    while (!pending.empty()) {
        HTREEITEM parent = pending.back();
        pending.pop_back();
        // DeletePerson is told to keep the item, because the loop still needs c to reach its next
        // sibling. The items go together with the folder at the end.
        for (HTREEITEM c = NextItem(parent, TVGN_CHILD); c; c = NextItem(c, TVGN_NEXT)) {
            if (ItemData(c) == -1)
                pending.push_back(c);
            else
                DeletePerson(c, false, false, true);
        }
    }
    DeleteItem(item);
    State().modified = true;
}

// Removes the record and, as the flags say, the item and the group memberships. A refusal comes
// before any change. The modified mark is set only when the item is removed here, so a caller that
// keeps the item has to set it, as DeleteFolder does.
void CPB_MainDlg::DeletePerson(HTREEITEM item, bool ask, bool removeItem, bool removeMemberships) {
    if (!item) return;
    const LPARAM data = ItemData(item);
    if (data == -1) return;
    const int id = int(data);
    int slot = -1;
    FindPerson(id, &slot);
    if (ask && ShowMessage(hwnd_, 22, MB_YESNO, ItemText(item)) != IDYES) return;
    // Only the slot is emptied; the other persons keep their indexes. Pointers to this record are
    // invalid from here on.
    if (slot >= 0) State().persons[size_t(slot)].reset();
    if (removeMemberships)
        for (HTREEITEM node : State().groupNodes)
            if (HTREEITEM member = FindMember(node, id)) DeleteItem(member);
    if (removeItem) {
        DeleteItem(item);
        State().modified = true;
    }
}

void CPB_MainDlg::DeletePersonFromList(int row) {
    HWND list = Item(IDC_PERSON_LIST);
    int id = 0;
    // The id is fetched while the row still exists; after the row is deleted, its number would
    // mean the next row.
    if (!ListPerson(row, &id)) return;
    if (ShowMessage(hwnd_, 22, MB_YESNO, ListText(IDC_PERSON_LIST, row, 0)) != IDYES) return;
    // The person of the row leaves the book with its own item, whatever the
    // tree shows now (the list may have been filled for another item).
    SendMessageW(list, LVM_DELETEITEM, WPARAM(row), 0);
    DeleteItem(FindBookItem(id));
    int slot = -1;
    if (FindPerson(id, &slot)) State().persons[size_t(slot)].reset();
    for (HTREEITEM node : State().groupNodes)
        if (HTREEITEM member = FindMember(node, id)) DeleteItem(member);
    // With no row left there is nothing for the three buttons to act on.
    if (SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == 0)
        for (int button : {IDC_ADD_DESTINATION, IDC_EDIT, IDC_DELETE})
            EnableWindow(Item(button), FALSE);
    State().modified = true;
}

// Takes a person out of a group from the list's side; the record stays in the book. With a group
// selected, id 7 leads to that group's member 7; with the member itself selected, that item is
// deleted.
void CPB_MainDlg::RemoveListRow(int row, int id) {
    HWND list = Item(IDC_PERSON_LIST);
    SendMessageW(list, LVM_DELETEITEM, WPARAM(row), 0);
    // The member of the selected group that carries the id, or the selected
    // member itself when it is that person.
    HTREEITEM selected = SelectedItem();
    const LPARAM data = ItemData(selected);
    if (selected && data == -1)
        DeleteItem(FindMember(selected, id));
    else if (data == LPARAM(id))
        DeleteItem(selected);
    if (SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == 0)
        for (int button : {IDC_ADD_DESTINATION, IDC_EDIT, IDC_DELETE})
            EnableWindow(Item(button), FALSE);
    State().modified = true;
}

void CPB_MainDlg::OnRemoveListMembers() {
    std::vector<std::pair<int, int>> rows;
    for (int row : SelectedListRows()) {
        int id = 0;
        ListPerson(row, &id);
        rows.emplace_back(row, id);
    }
    // Going backwards keeps the remaining row numbers right, given ascending rows. For rows 1 and
    // 3, removing 3 first leaves 1 in place, whereas removing 1 first would turn 3 into 2.
    for (auto r = rows.rbegin(); r != rows.rend(); ++r)
        RemoveListRow(r->first, r->second);
}

// ---------------------------------------------------------------------------
// Broadcast groups

void CPB_MainDlg::BuildGroupSubmenu(HMENU menu) {
    HMENU groups = CreatePopupMenu();
    if (!groups) return;
    for (int i = 0; i < kGroupCount; ++i) {
        const std::u16string text = Wide(ItemText(State().groupNodes[size_t(i)]));
        // The command id carries the index into groupNodes: the third group, i = 2, gets
        // ID_GROUP_FIRST + 2.
        AppendMenuW(groups, MF_STRING, UINT_PTR(ID_GROUP_FIRST + i), text.c_str());
    }
    WCHAR label[128] = {};
    // Read before the change, since ModifyMenuW replaces the whole entry, its text included.
    GetMenuStringW(menu, ID_ADD_TO_GROUP, label, 128, MF_BYCOMMAND);
    // Once attached, the submenu belongs to the menu and is destroyed with it. Only after a
    // failure is it still ours to destroy.
    if (!ModifyMenuW(menu, ID_ADD_TO_GROUP, MF_BYCOMMAND | MF_POPUP, UINT_PTR(groups), label))
        DestroyMenu(groups);
}

void CPB_MainDlg::AddToGroup(HTREEITEM node) {
    const int mark = ListMark();
    if (mark < 0) {
        HTREEITEM item = SelectedItem();
        if (!item) return;
        AddPersonToGroup(node, int(ItemData(item)));
        return;
    }
    for (int row : SelectedListRows()) {
        int id = 0;
        ListPerson(row, &id);
        // The first refusal ends the run. With rows A, B and C and B already in the group, A is
        // added, B brings message 25 and C is not tried.
        if (!AddPersonToGroup(node, id)) return;
    }
}

bool CPB_MainDlg::AddPersonToGroup(HTREEITEM node, int id) {
    // Checked before the count, so a person already in a full group brings message 25 and not 63.
    if (FindMember(node, id)) {
        ShowMessage(hwnd_, 25, MB_OK, ItemText(node));
        return false;
    }
    int members = 0;
    for (HTREEITEM c = NextItem(node, TVGN_CHILD); c; c = NextItem(c, TVGN_NEXT))
        ++members;
    // The count is taken before inserting: with 99 members the hundredth is accepted, with 100 the
    // next is refused.
    if (members >= kMaxGroupMembers) {
        ShowMessage(hwnd_, 63, MB_OK, ItemText(node));
        return false;
    }
    const CPB_Person* person = FindPerson(id);
    if (!person) return false;
    InsertTreeItem(node, person->name, false, id);
    State().modified = true;
    return true;
}

// ---------------------------------------------------------------------------
// Clipboard

bool CPB_MainDlg::CopyItemToClipboard(HTREEITEM item) {
    // A null item or one that is no person is turned down without a message; only real clipboard
    // failures are reported.
    const LPARAM id = item ? ItemData(item) : -1;
    if (id == -1) return false;
    const std::string row = FormatCsvRow("", "", "", int(id));
    // The clipboard requires movable memory, and the extra zeroed byte is the NUL that ends
    // CF_TEXT.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, row.size() + 1);
    void* p = mem ? GlobalLock(mem) : nullptr;
    if (!p) {
        if (mem) GlobalFree(mem);
        ShowMessage(hwnd_, IDS_CLIPBOARD_FAILED);
        return false;
    }
    std::memcpy(p, row.data(), row.size());
    GlobalUnlock(mem);
    bool placed = false;
    if (OpenClipboard(hwnd_)) {
        // EmptyClipboard has to succeed first, as it makes this window the owner. After a
        // successful SetClipboardData the system owns the memory, so it is freed below only when
        // it was not placed.
        placed = EmptyClipboard() && SetClipboardData(CF_TEXT, mem);
        CloseClipboard();
    }
    if (!placed) {
        GlobalFree(mem);
        ShowMessage(hwnd_, IDS_CLIPBOARD_FAILED);
    }
    return placed;
}

void CPB_MainDlg::OnCopy() {
    HTREEITEM item = SelectedItem();
    if (item && ItemData(item) != -1) CopyItemToClipboard(item);
}

void CPB_MainDlg::OnCut() {
    HTREEITEM item = SelectedItem();
    if (!item || ItemData(item) == -1) return;
    // A person whose row did not reach the clipboard stays in the book.
    if (!CopyItemToClipboard(item)) return;
    // No question is asked, and the memberships go too. A later paste stores a new record rather
    // than reviving this one.
    DeletePerson(item, false, true, true);
    ShowItem(SelectedItem());
}

std::string CPB_MainDlg::GetClipboardText() {
    std::string text;
    if (!OpenClipboard(hwnd_)) return text;
    // The handle stays the clipboard's property, so it is unlocked but not freed. Each failure
    // yields an empty text, which PasteRow has to cope with.
    if (HANDLE mem = GetClipboardData(CF_TEXT)) {
        const SIZE_T size = GlobalSize(mem);
        if (const char* p = static_cast<const char*>(GlobalLock(mem))) {
            // At most 511 bytes, ending at the first NUL.
            const size_t max = std::min<size_t>(size, kClipboardBytes);
            text.assign(p, strnlen(p, max));
            GlobalUnlock(mem);
        }
    }
    CloseClipboard();
    return text;
}

void CPB_MainDlg::OnPaste() {
    HTREEITEM target = SelectedItem();
    if (!target) return;
    PasteRow(target, GetClipboardText());
    SelectItem(target);
    ShowItem(target);
}

void CPB_MainDlg::PasteRow(HTREEITEM target, const std::string& text) {
    LibraryState& st = State();
    // The row ends at its line end.
    std::string line = text.substr(0, text.find_first_of("\r\n"));
    const CPB_CsvRow row = ParseCsvRow(line, 1);
    // Both a name and a FAX number are required. This and the search for a slot come before
    // anything is stored, so a refused row leaves the book unchanged.
    if (row.name.empty() || row.fax.empty()) return;
    if (FindFreePersonSlot() < 0) return;
    // Uses freeSlot_, so it has to follow the slot search directly. The tree item carries the id
    // of the new record, not one from the pasted row.
    const int id = StoreNewPerson(row, freeSlot_).id;
    InsertTreeItem(target, row.name, false, id);
    AddToGroupsFromRow(row, id);
    st.modified = true;
}

// ---------------------------------------------------------------------------
// The person list's context menu

void CPB_MainDlg::ShowPersonListMenu(int x, int y) {
    const LibraryState& st = State();
    if (ListMark() < 0) return;
    HTREEITEM item = SelectedItem();
    HTREEITEM parent = item ? NextItem(item, TVGN_PARENT) : nullptr;
    // True when the selected item is a group, whose parent is groupsRoot, or a member, whose
    // grandparent is.
    const bool inGroup =
        parent && (parent == st.groupsRoot || NextItem(parent, TVGN_PARENT) == st.groupsRoot);
    HMENU menu = LoadMenuW(st.instance, MAKEINTRESOURCEW(IDM_PERSON_LIST));
    if (!menu) return;
    HMENU popup = GetSubMenu(menu, inGroup ? 1 : 0);
    if (!inGroup) BuildGroupSubmenu(popup);
    TrackPopupMenu(popup, TPM_RIGHTBUTTON, x, y, 0, hwnd_, nullptr);
    // TrackPopupMenu returns only after the menu has closed, so it can be destroyed here, together
    // with its popups and the attached group submenu.
    DestroyMenu(menu);
}

} // namespace phonebook
