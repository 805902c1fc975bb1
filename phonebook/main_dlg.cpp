// The phone-book window: the tree of the book and its broadcast groups, the
// person list of the selected item, the destination list that goes back to
// the caller, the file commands, and new persons and folders.
#include "phonebook/phonebook.h"

#include "phonebook/dialogs.h"

#include <w32/kernel.h>
#include <w32/module.h>

#include <cstring>

namespace phonebook {
namespace {

// Stands for a book that has no file of its own yet. ReadRememberedBook falls back to this name,
// and OnOK, OnFileSave and OnFileSaveAs compare the book's name with it to send the save through
// the dialog, so a book opened under this very name is treated the same way.
constexpr const char* kDefaultBook = "IniBook.csv";
constexpr const char* kProposedBook = "PhoneBook1.csv";
constexpr const char* kMarkerFile = "TV586PB0.ini";
constexpr const char* kV3Directory = "spool\\drivers\\w32x86\\3\\";
constexpr const char* kV2Directory = "spool\\drivers\\w32x86\\2\\";
// Pairs of description and pattern, each ended by a NUL. The terminator of the literal itself
// supplies the second NUL that closes the list, so a new pair must keep its own trailing \0.
constexpr const char16_t kFileFilter[] = u"CSV(*.csv)\0*.csv\0TEXT(*.txt)\0*.txt\0";

// The open and save dialogs of a book: the owner, the CSV and text filters,
// the file and its title in the caller's buffers of MAX_PATH characters,
// ".csv" added to a name without an extension.
OPENFILENAMEW BookFileDialog(HWND owner, LPWSTR file, LPWSTR title) {
    // The structure keeps the caller's two buffers by pointer, so they must outlive the dialog
    // call. What stands in the file buffer on entry is the name the dialog proposes, so it has to
    // be NUL-terminated beforehand.
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = kFileFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = MAX_PATH;
    ofn.lpstrDefExt = u"csv";
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER;
    return ofn;
}

// Columns of both lists: string id and width.
struct ColumnDef {
    UINT text;
    int width;
};
// The order is shared with the code that reads and writes rows by column number: 0 to 3 are name,
// fax number, company and department, 4 to 6 are the flags ECM, overseas and V.34. Moving a column
// here means changing WriteRowTexts, StoreDestinationRow and AddDestination too.
constexpr ColumnDef kColumns[7] = {{1, 120}, {2, 100}, {3, 90}, {4, 90}, {5, 60}, {6, 60}, {7, 60}};

const char* OnOff(int value) {
    // These words are data as well as display: the flags are read back from the lists by comparing
    // the text with "OFF". Translating them here alone would turn each flag on when a row is
    // stored.
    return value ? "ON" : "OFF";
}

bool FileExists(const std::string& path) {
    return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A text field of a destination entry: at most 43 bytes, NUL-terminated;
// the bytes after the terminator stay as they were.
void StoreText(CHAR* field, const std::string& text) {
    // The cut falls between whole characters, so it can be shorter than the limit: 22 double-byte
    // characters are 44 bytes and become 21 characters, 42 bytes. With the terminator at most 44
    // bytes are written.
    const std::string cut = LeftBytes(text, 43);
    std::memcpy(field, cut.c_str(), cut.size() + 1);
}

std::string EntryText(const CHAR* field) {
    // The bound lets a field without a terminator be read too: the result then is its first 44
    // bytes.
    return std::string(field, strnlen(field, 44));
}

// A new person or folder goes into the book's folders: with a person (kind
// 1) or the groups (kind -1) selected it is refused with the message of that
// case. True when refused.
bool RefuseNewItem(HWND owner, int kind, UINT onPerson, UINT onGroups) {
    // Kind 0, a folder, the book's root or no selection at all, is accepted; the caller then
    // chooses the parent.
    if (kind != 1 && kind != -1) return false;
    ShowMessage(owner, kind == 1 ? onPerson : onGroups);
    return true;
}

} // namespace

// Settles the directory before the window exists, because ReadRememberedBook later builds the path
// of the default book from it. The directory ends in a backslash in each case, so a file name can
// be appended directly.
CPB_MainDlg::CPB_MainDlg() : PbDialog(IDD_PHONEBOOK, nullptr) {
    LibraryState& st = State();
    // The phone-book directory: a driver directory that holds the marker
    // file, else the system directory.
    WCHAR sys[MAX_PATH] = {};
    GetSystemDirectoryW(sys, MAX_PATH);
    const std::string s = Narrow(sys) + "\\";
    st.directory = s;
    const int osClass = GetOsClass();
    // Class 3 tries the "3" directory first and then the "2" directory; class 2 tries the latter
    // alone. For the other classes, among them the 0 that GetOsClass gives for major version 6 and
    // above, the system directory stands.
    if (osClass == 3 || osClass == 2) {
        bool found = false;
        if (osClass == 3 && FileExists(s + kV3Directory + kMarkerFile)) {
            st.directory = s + kV3Directory;
            found = true;
        }
        if (!found && FileExists(s + kV2Directory + kMarkerFile)) st.directory = s + kV2Directory;
    }
    icon_ = LoadIconW(st.instance, MAKEINTRESOURCEW(IDI_PHONEBOOK));
}

// OnOK and OnCancel have already released the persons and images when the window closed through
// them. The second release does nothing then, as the slots are empty and the image list handle is
// null; it matters when the window never opened fully.
CPB_MainDlg::~CPB_MainDlg() {
    FreeAllPersons();
    if (menu_) DestroyMenu(menu_);
}

// Sorts the system into 1 for the Windows 95 family, 2 for NT up to major version 4, 3 for NT
// major version 5, and 0 for the rest or when no version can be had. Version 5.1 gives 3, version
// 6.0 gives 0.
int CPB_MainDlg::GetOsClass() {
    OSVERSIONINFOEXA ex{};
    ex.dwOSVersionInfoSize = sizeof ex;
    OSVERSIONINFOA v{};
    DWORD platform = 0, major = 0;
    // Systems that do not know the extended structure refuse its size, so the call is repeated
    // below with the plain one before giving up.
    if (GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ex))) {
        platform = ex.dwPlatformId;
        major = ex.dwMajorVersion;
    } else {
        v.dwOSVersionInfoSize = sizeof v;
        if (!GetVersionExA(&v)) return 0;
        platform = v.dwPlatformId;
        major = v.dwMajorVersion;
    }
    if (platform == 1) return 1;
    if (platform == 2) return major <= 4 ? 2 : major == 5 ? 3 : 0;
    return 0;
}

bool CPB_MainDlg::OnCommand(int id, int code) {
    if (code != BN_CLICKED) return false; // menu items arrive with code 0 as well
    // The group commands have consecutive ids, and the distance from the first is the index in
    // groupNodes: ID_GROUP_FIRST + 2 adds to groupNodes[2]. The range must stay clear of the ids
    // in the switch, which it precedes.
    if (id >= ID_GROUP_FIRST && id < ID_GROUP_FIRST + kGroupCount) {
        AddToGroup(State().groupNodes[size_t(id - ID_GROUP_FIRST)]);
        return true;
    }
    switch (id) {
    case IDOK:
        OnOK();
        break;
    case IDCANCEL:
    case ID_APP_EXIT:
        OnCancel();
        break;
    case IDC_NEW_PERSON:
        OnNewPerson();
        break;
    case IDC_NEW_FOLDER:
        OnNewFolder();
        break;
    case IDC_REMOVE_DESTINATION:
        OnRemoveDestination();
        break;
    case IDC_ADD_DESTINATION:
        OnAddToDestinations();
        break;
    case IDC_EDIT:
        OnEdit();
        break;
    case IDC_DELETE:
        OnDelete();
        break;
    case IDC_LOAD:
    case ID_FILE_OPEN:
        OnFileOpen();
        break;
    case IDC_SAVE_AS:
    case ID_FILE_SAVE_AS:
        OnFileSaveAs();
        break;
    case IDC_APPLY:
    case ID_FILE_SAVE:
        OnFileSave();
        break;
    case ID_FILE_NEW:
        OnFileNew();
        break;
    case IDC_HELP_BUTTON:
        ShowHelpTopic(50001);
        break;
    case ID_HELP_FILE:
        ShowHelpTopic(50000);
        break;
    case ID_APP_ABOUT:
        OnAppAbout();
        break;
    case ID_TREE_EDIT_PERSON:
    case ID_TREE_EDIT_MEMBER:
        EditPersonFromTree(SelectedItem());
        break;
    case ID_LIST_EDIT:
    case ID_LIST_EDIT_MEMBER:
        // The mark is -1 when the list has none, and the command then does nothing but still
        // counts as handled.
        if (ListMark() >= 0) EditPersonFromList(ListMark());
        break;
    case ID_TREE_EDIT_FOLDER:
        EditFolderName(SelectedItem());
        break;
    case ID_TREE_EDIT_GROUP:
        EditGroupName(SelectedItem());
        break;
    case ID_TREE_DELETE_PERSON:
        DeletePerson(SelectedItem(), true, true, true);
        // The selection is asked for again, because the item passed to the delete may no longer
        // exist; the list and buttons must follow whatever is selected now.
        ShowItem(SelectedItem());
        break;
    case ID_TREE_DELETE_FOLDER:
        DeleteFolder(SelectedItem());
        ShowItem(SelectedItem());
        break;
    case ID_LIST_DELETE:
        if (ListMark() >= 0) DeletePersonFromList(ListMark());
        break;
    case ID_TREE_REMOVE_MEMBER:
        RemoveMemberItem(SelectedItem());
        break;
    case ID_LIST_REMOVE_MEMBERS:
        OnRemoveListMembers();
        break;
    case ID_TREE_ADD_PERSON:
    case ID_TREE_ADD_MEMBER:
    case ID_TREE_ADD_GROUP:
        AddAllRowsToDestinations();
        break;
    case ID_LIST_ADD:
    case ID_LIST_ADD_MEMBERS:
        if (ListMark() >= 0) AddSelectedRowsToDestinations(ListMark());
        break;
    case ID_CUT:
        OnCut();
        break;
    case ID_COPY:
        OnCopy();
        break;
    case ID_PASTE:
        OnPaste();
        break;
    default:
        return false;
    }
    return true;
}

bool CPB_MainDlg::OnNotify(const NMHDR* hdr, LRESULT& result) {
    result = 0;
    if (!hdr) return false;
    // Tested by code before the sender's id: the header is a child window of the list view, so its
    // clicks do not carry the list's own id. The handler receives the column number alone.
    if (hdr->code == HDN_ITEMCLICKW) {
        OnHeaderClick(reinterpret_cast<const NMHEADERW*>(hdr)->iItem);
        return true;
    }
    if (hdr->idFrom == UINT_PTR(IDC_TREE)) {
        switch (hdr->code) {
        case NM_CLICK:
            OnClickTree();
            return true;
        case NM_RCLICK:
            result = OnTreeRightClick();
            return true;
        case TVN_KEYDOWN:
            OnTreeKeyDown(reinterpret_cast<const NMTVKEYDOWN*>(hdr));
            return true;
        default:
            return false;
        }
    }
    if (hdr->idFrom == UINT_PTR(IDC_PERSON_LIST)) {
        switch (hdr->code) {
        case NM_RCLICK: {
            POINT p{};
            GetCursorPos(&p);
            ShowPersonListMenu(p.x, p.y);
            return true;
        }
        case LVN_KEYDOWN:
            OnPersonListKeyDown(reinterpret_cast<const NMLVKEYDOWN*>(hdr));
            return true;
        default:
            return false;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Tree and list helpers

LPARAM CPB_MainDlg::ItemData(HTREEITEM item) {
    // The answer is -1 both for nodes that are no person (InsertTreeItem stores -1 in roots,
    // folders and groups) and for an item that cannot be read, such as null. Callers therefore
    // need one test to tell a person from the rest.
    TVITEMW it{};
    it.mask = TVIF_PARAM | TVIF_HANDLE;
    it.hItem = item;
    if (!SendMessageW(Item(IDC_TREE), TVM_GETITEMW, 0, LPARAM(&it))) return -1;
    return it.lParam;
}

std::string CPB_MainDlg::ItemText(HTREEITEM item) {
    // Holds 255 characters and the terminator; a longer text comes back cut, and a failed query
    // gives an empty string.
    WCHAR buf[256] = {};
    TVITEMW it{};
    it.mask = TVIF_TEXT | TVIF_HANDLE;
    it.hItem = item;
    it.pszText = buf;
    it.cchTextMax = 256;
    SendMessageW(Item(IDC_TREE), TVM_GETITEMW, 0, LPARAM(&it));
    return Narrow(buf);
}

HTREEITEM CPB_MainDlg::NextItem(HTREEITEM item, UINT code) {
    // With a null item and TVGN_CARET this returns the selected item, which is how the commands
    // for new persons and folders find their parent.
    return reinterpret_cast<HTREEITEM>(SendMessageW(Item(IDC_TREE), TVM_GETNEXTITEM, code, LPARAM(item)));
}

void CPB_MainDlg::SetItemText(HTREEITEM item, const std::string& text) {
    const std::u16string wide = Wide(text);
    TVITEMW it{};
    it.mask = TVIF_TEXT | TVIF_HANDLE;
    it.hItem = item;
    // The message takes the same structure for reading and writing, hence the cast; when setting,
    // the tree just reads the text.
    it.pszText = const_cast<LPWSTR>(wide.c_str());
    SendMessageW(Item(IDC_TREE), TVM_SETITEMW, 0, LPARAM(&it));
}

void CPB_MainDlg::SelectItem(HTREEITEM item) {
    SendMessageW(Item(IDC_TREE), TVM_SELECTITEM, TVGN_CARET, LPARAM(item));
}

void CPB_MainDlg::SortChildren(HTREEITEM parent) {
    if (parent) SendMessageW(Item(IDC_TREE), TVM_SORTCHILDREN, 0, LPARAM(parent));
}

void CPB_MainDlg::DeleteItem(HTREEITEM item) {
    // The test is needed: the tree view takes a null item in this message as the order to delete
    // its whole contents.
    if (item) SendMessageW(Item(IDC_TREE), TVM_DELETEITEM, 0, LPARAM(item));
}

// Searches the slots in order and writes the slot number only on a hit. The returned pointer is
// still owned by the slot and dies when that slot is emptied, so it must not be kept across a
// reload.
CPB_Person* CPB_MainDlg::FindPerson(int id, int* slot) {
    auto& persons = State().persons;
    for (int i = 0; i < kPersonSlots; ++i)
        if (persons[size_t(i)] && persons[size_t(i)]->id == id) {
            if (slot) *slot = i;
            return persons[size_t(i)].get();
        }
    return nullptr;
}

// Looks at direct children only. The id has to be that of a person: -1 would match the first
// folder or group found.
HTREEITEM CPB_MainDlg::FindMember(HTREEITEM node, int id) {
    for (HTREEITEM c = NextItem(node, TVGN_CHILD); c; c = NextItem(c, TVGN_NEXT))
        if (ItemData(c) == LPARAM(id)) return c;
    return nullptr;
}

// The selection mark is the row a multiple selection starts from, not proof that the row is
// selected. It is -1 when there is none.
int CPB_MainDlg::ListMark() {
    return int(SendMessageW(Item(IDC_PERSON_LIST), LVM_GETSELECTIONMARK, 0, 0));
}

// Null stands for both roots as well as for no selection, so callers that need a real branch have
// a single case to refuse.
HTREEITEM CPB_MainDlg::SelectedBranchItem() {
    const LibraryState& st = State();
    HTREEITEM item = SelectedItem();
    return item == st.bookRoot || item == st.groupsRoot ? nullptr : item;
}

std::vector<int> CPB_MainDlg::SelectedListRows() {
    HWND list = Item(IDC_PERSON_LIST);
    std::vector<int> rows;
    // Starting from -1 includes row 0, and each search begins after the row just found, so the
    // rows come out in ascending order. An empty selection gives an empty vector.
    for (int row = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)); row >= 0;
         row = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(row), LVNI_SELECTED)))
        rows.push_back(row);
    return rows;
}

// On failure the caller's id is left as it was, so the result must be checked before the id is
// used.
bool CPB_MainDlg::ListPerson(int row, int* id) {
    LVITEMW it{};
    it.mask = LVIF_PARAM;
    it.iItem = row;
    if (!SendMessageW(Item(IDC_PERSON_LIST), LVM_GETITEMW, 0, LPARAM(&it))) return false;
    *id = int(it.lParam);
    return true;
}

std::string CPB_MainDlg::ListText(int list, int row, int column) {
    WCHAR buf[256] = {};
    LVITEMW it{};
    it.iSubItem = column;
    it.pszText = buf;
    it.cchTextMax = 256;
    // The first parameter of the method is a control id, not a window handle; both lists share the
    // column order, so one reader serves them. The text is cut at 255 characters.
    SendMessageW(Item(list), LVM_GETITEMTEXTW, WPARAM(row), LPARAM(&it));
    return Narrow(buf);
}

// The row must exist already with its name set: column 0 is the item's own text, so texts[0] is
// not used here. Columns 1 to 3 take texts of the same number and columns 4 to 6 take flags[c -
// 4], so column 5 shows flags[1], the overseas flag.
void CPB_MainDlg::WriteRowTexts(HWND list, int row, const std::string texts[4], const int flags[3]) {
    for (int c = 1; c < 7; ++c) {
        const std::u16string text = Wide(c < 4 ? texts[c] : OnOff(flags[c - 4]));
        LVITEMW sub{};
        sub.iSubItem = c;
        sub.pszText = const_cast<LPWSTR>(text.c_str());
        SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(row), LPARAM(&sub));
    }
    // Every row insertion also sets full-row selection on that list.
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
}

void CPB_MainDlg::InsertColumns(HWND list) {
    for (int i = 0; i < 7; ++i) {
        const std::u16string text = Wide(LoadText(kColumns[i].text));
        LVCOLUMNW col{};
        col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        col.fmt = LVCFMT_LEFT;
        col.cx = kColumns[i].width;
        col.pszText = const_cast<LPWSTR>(text.c_str());
        col.iSubItem = i;
        SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(i), LPARAM(&col));
    }
}

// Gives 1 for a person, be it in a folder or in a group, -1 for the groups' root and the group
// nodes, and 0 for folders, the book's root and no selection. The person test comes first, so a
// group member counts as a person, not as part of the groups.
int CPB_MainDlg::GetItemKind(HTREEITEM item) {
    const LibraryState& st = State();
    if (ItemData(item) != -1) return 1;
    // The test for null keeps an absent item from matching groupsRoot while that is itself null,
    // as it is during a rebuild of the tree.
    if (item && (item == st.groupsRoot || NextItem(item, TVGN_PARENT) == st.groupsRoot)) return -1;
    return 0;
}

// Counts the steps up to the book's root, which has depth 0, as has null. With check set, a parent
// at depth 2 is accepted and its new folder lies at depth 3; a parent at depth 3 is refused with a
// message and -1.
int CPB_MainDlg::GetFolderDepth(HTREEITEM item, bool check) {
    int depth = 0;
    for (HTREEITEM p = item; p && p != State().bookRoot; p = NextItem(p, TVGN_PARENT))
        ++depth;
    if (check && depth >= 3) {
        ShowMessage(hwnd_, 18);
        return -1;
    }
    return depth;
}

// Compares folders only, so a person of the same name does not count. The comparison is exact,
// which makes names that differ in case two different folders.
HTREEITEM CPB_MainDlg::FindFolderChild(HTREEITEM parent, const std::string& name) {
    for (HTREEITEM c = NextItem(parent, TVGN_CHILD); c; c = NextItem(c, TVGN_NEXT))
        if (ItemData(c) == -1 && ItemText(c) == name) return c;
    return nullptr;
}

// The parent decides first: without one the node is a top node, whatever folderKind says. Then
// folderKind separates folders and groups from persons, and personId is used for persons alone.
// The image numbers come in pairs, normal and selected, and index the list that OnInitDialog
// fills.
HTREEITEM CPB_MainDlg::InsertTreeItem(HTREEITEM parent, const std::string& text, bool folderKind,
                                      int personId) {
    const std::u16string wide = Wide(text);
    TVINSERTSTRUCTW ins{};
    ins.hParent = parent ? parent : TVI_ROOT;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    ins.item.pszText = const_cast<LPWSTR>(wide.c_str());
    if (!parent) {
        ins.hInsertAfter = TVI_LAST;
        ins.item.iImage = 4;
        ins.item.iSelectedImage = 5;
        ins.item.lParam = -1;
    } else if (folderKind) {
        // Groups are appended in the order they are created, so the tree shows them by number;
        // folders are sorted by name.
        ins.hInsertAfter = parent == State().groupsRoot ? TVI_LAST : TVI_SORT;
        ins.item.iImage = 0;
        ins.item.iSelectedImage = 1;
        ins.item.lParam = -1;
    } else {
        ins.hInsertAfter = TVI_SORT;
        ins.item.iImage = 2;
        ins.item.iSelectedImage = 3;
        ins.item.lParam = personId;
    }
    return reinterpret_cast<HTREEITEM>(SendMessageW(Item(IDC_TREE), TVM_INSERTITEMW, 0, LPARAM(&ins)));
}

// Returns the lowest free slot and also keeps it in freeSlot_, from where OnNewPerson takes it
// after its dialog. When the book is full, the user is told, the result is -1 and freeSlot_ keeps
// its old value.
int CPB_MainDlg::FindFreePersonSlot() {
    auto& persons = State().persons;
    for (int i = 0; i < kPersonSlots; ++i)
        if (!persons[size_t(i)]) return freeSlot_ = i;
    ShowMessage(hwnd_, 19);
    return -1;
}

// Returns false for a node that is no person and for an id that no slot holds. ShowItem uses that
// answer to tell a single person from an empty folder or group.
bool CPB_MainDlg::ShowPersonRowByItem(HTREEITEM item, int row) {
    const LPARAM id = ItemData(item);
    if (id == -1) return false;
    for (const auto& p : State().persons)
        if (p && p->id == int(id)) {
            AddPersonRow(*p, row);
            return true;
        }
    return false;
}

void CPB_MainDlg::AddPersonRow(const CPB_Person& person, int row) {
    HWND list = Item(IDC_PERSON_LIST);
    const std::u16string name = Wide(person.name);
    LVITEMW it{};
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.iItem = row;
    it.pszText = const_cast<LPWSTR>(name.c_str());
    it.lParam = person.id;
    // The texts must go to the row the list reports, not the one asked for. ShowItem counts
    // folders among the children too: after two folders the first person asks for row 2 of an
    // empty list, and the list places it at row 0.
    const int at = int(SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&it)));
    if (at < 0) return;
    const std::string texts[4] = {person.name, person.fax, person.company, person.department};
    const int flags[3] = {person.ecm, person.overseas, person.v34_mode};
    WriteRowTexts(list, at, texts, flags);
}

// Fills the person list with the persons directly below the item, or with the item itself when it
// is a person without children, and sets the three buttons to match. Persons in deeper folders are
// not shown.
void CPB_MainDlg::ShowItem(HTREEITEM item) {
    HWND list = Item(IDC_PERSON_LIST);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    HTREEITEM decide = item;
    if (NextItem(item, TVGN_CHILD)) {
        int k = 0;
        for (HTREEITEM c = NextItem(item, TVGN_CHILD); c; c = NextItem(c, TVGN_NEXT))
            ShowPersonRowByItem(c, k++);
    } else if (ShowPersonRowByItem(item, 0)) {
        // For a single person the parent decides about the buttons, so that a group member is
        // treated like its group: it can be edited but not deleted here.
        decide = NextItem(item, TVGN_PARENT);
    }
    const LibraryState& st = State();
    const bool rows = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) > 0;
    // The last condition keeps a top node, whose parent is null, from passing as a group when
    // there is no groups' root.
    const bool groupNode = decide && NextItem(decide, TVGN_PARENT) == st.groupsRoot && st.groupsRoot;
    const bool topItem = decide == st.bookRoot || decide == st.groupsRoot;
    bool add = false, edit = false, del = false;
    if (rows) {
        add = edit = true;
        del = !groupNode;
    } else if (topItem) {
    } else {
        edit = true;
        del = !groupNode;
    }
    // With rows shown, adding and editing are on, and deleting is on outside the groups. Without
    // rows, an empty folder can be edited and deleted, an empty group just edited, and the two
    // roots offer nothing.
    EnableWindow(Item(IDC_ADD_DESTINATION), add);
    EnableWindow(Item(IDC_EDIT), edit);
    EnableWindow(Item(IDC_DELETE), del);
}

// ---------------------------------------------------------------------------
// Opening and the book

BOOL CPB_MainDlg::OnInitDialog() {
    LibraryState& st = State();
    constexpr UINT kSetIcon = 0x0080; // WM_SETICON
    SendMessageW(hwnd_, kSetIcon, 1, LPARAM(icon_));
    SendMessageW(hwnd_, kSetIcon, 0, LPARAM(icon_));
    menu_ = LoadMenuW(st.instance, MAKEINTRESOURCEW(IDM_WINDOW));
    if (menu_) SetMenu(hwnd_, menu_);
    for (int id : {IDC_LOAD, IDC_SAVE_AS, IDC_FILE_FRAME})
        ShowWindow(Item(id), SW_HIDE);
    // What saves that died left in books' folders goes first.
    RemoveDeadStagingFiles();
    // Without the record of the book to open, any book shown would be a
    // guess that a save would then record: the window does not open, and
    // the caller's destinations come back as they were.
    if (!ReadRememberedBook()) {
        ShowMessage(hwnd_, IDS_REMEMBERED_UNREAD);
        // Nothing but the menu has been created at this point, and the exchange structure has not
        // been written.
        EndDialog(IDCANCEL);
        return TRUE;
    }

    st.destinationCount = 0;
    InsertColumns(Item(IDC_PERSON_LIST));
    InsertColumns(Item(IDC_DESTINATION_LIST));
    // The caller's count is 0 to 100; anything else is held to that range.
    LONG count = st.exchange.count;
    count = count < 0 ? 0 : count > kMaxDestinations ? kMaxDestinations : count;
    // The entries are copied into the library's own table, and the work of the window is done
    // there. The caller's entries are written again in OnOK, so a cancelled window leaves them
    // unchanged.
    for (LONG i = 0; i < count; ++i)
        std::memcpy(&st.destinations[size_t(i)], &st.exchange.entries[i], sizeof(PHONEBOOK_ENTRY));
    st.destinationCount = int(count);
    FillDestinationList();

    images_ = ImageList_Create(16, 16, ILC_MASK, 4, 2);
    for (int i = 0; i < 6; ++i) {
        HBITMAP bm = LoadBitmapW(st.instance, MAKEINTRESOURCEW(IDB_FIRST_TREE_IMAGE + i));
        // White becomes transparent. The image list copies the picture, so the bitmap can be
        // deleted at once; the order of the six bitmaps fixes the image numbers that
        // InsertTreeItem uses.
        ImageList_AddMasked(images_, bm, 0xFFFFFF);
        DeleteObject(bm);
    }
    HWND tree = Item(IDC_TREE);
    SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, LPARAM(images_));
    SendMessageW(tree, TVM_SETBKCOLOR, 0, 0xFFFFFF);
    const LONG style = GetWindowLongW(tree, GWL_STYLE);
    // The bit is cleared and then set again, so the tree receives a change of style even if it
    // already had lines. Both calls start from the style read above, so the other bits stay as
    // they were.
    SetWindowLongW(tree, GWL_STYLE, style & ~LONG(TVS_HASLINES));
    SetWindowLongW(tree, GWL_STYLE, style | TVS_HASLINES);

    // Comes last because it needs the path and name from ReadRememberedBook and fills the tree and
    // list prepared above.
    ReloadBook(false);
    return TRUE;
}

// Chooses the book in three steps: the values of the current section, then those of the plain
// PHONEBOOK section, then the default book. A missing value is an empty text and leads to the next
// step; false means that a read failed.
bool CPB_MainDlg::ReadRememberedBook() {
    LibraryState& st = State();
    const std::string section = ProfileSection();
    // Has to precede the reads: a record left by a program that ended part-way is completed here,
    // so that the path and the name read next belong to the same book.
    FinishRemembering(section);
    if (!GetProfileText(section, "PhoneBook_FullPath", st.bookPath) ||
        !GetProfileText(section, "PhoneBook_Name", st.bookName))
        return false;
    // An empty path decides, even if a name was found; the name is then read again from the older
    // section together with its path.
    if (st.bookPath.empty() && (!GetProfileText("PHONEBOOK", "PhoneBook_FullPath", st.bookPath) ||
                                !GetProfileText("PHONEBOOK", "PhoneBook_Name", st.bookName)))
        return false;
    if (st.bookPath.empty()) {
        st.bookPath = st.directory + kDefaultBook;
        // The default book has no file to save to yet, so the button stays off until a book is
        // opened or saved under a name.
        EnableWindow(Item(IDC_APPLY), FALSE);
    } else {
        EnableWindow(Item(IDC_APPLY), TRUE);
    }
    // A path without a name gets the default name, with the effect that its save goes through the
    // dialog.
    if (st.bookName.empty()) st.bookName = kDefaultBook;
    return true;
}

void CPB_MainDlg::DeleteAllPersons() {
    for (auto& p : State().persons)
        p.reset();
}

// Rebuilds the tree with its two roots and the default group names. The person slots are not
// touched, so callers empty them first; otherwise persons would remain that no node refers to.
void CPB_MainDlg::BuildEmptyBook() {
    LibraryState& st = State();
    HWND tree = Item(IDC_TREE);
    // Deleting the whole tree makes the node handles in the state worthless. The book's root, the
    // groups' root and the group nodes are set again below, before anything looks them up.
    SendMessageW(tree, TVM_DELETEITEM, 0, LPARAM(TVI_ROOT));
    st.groupsRoot = nullptr;
    st.bookRoot = InsertTreeItem(nullptr, st.bookName, true, -1);
    CreateGroupNodes(nullptr);
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(st.bookRoot));
    // Follows the creation of the group nodes, because an item without children cannot be
    // expanded.
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(st.groupsRoot));
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(st.bookRoot));
    ShowItem(st.bookRoot);
    UpdateWindow(hwnd_);
}

// Drops the current persons before reading, unlike OnFileOpen, which first waits for a readable
// book. When the read fails, an empty book appears under the same name. If the file was merely
// missing it can be saved there; otherwise the user is told and a save must go through the dialog.
void CPB_MainDlg::ReloadBook(bool discard) {
    LibraryState& st = State();
    // The slots own their records: emptying a slot deletes its person.
    (void)discard;
    DeleteAllPersons();
    st.modified = false;
    freeSlot_ = 0;
    // Ids begin again from 0, which is possible because no person or tree node of the old book is
    // used after this.
    st.nextPersonId = 0;
    if (LoadBookCsv(st.bookPath, st.bookName)) return;
    BuildEmptyBook();
    // A file that is there but could not be read as a book is never saved
    // over unasked.
    st.saveAsOnly = lastRead_ != BookRead::Missing;
    if (st.saveAsOnly) ShowUnreadBook();
}

void CPB_MainDlg::ShowUnreadBook() {
    ShowMessage(hwnd_, lastRead_ == BookRead::NotABook ? IDS_NOT_A_BOOK : IDS_BOOK_UNREADABLE, MB_OK,
                State().bookName);
}

// Creates the groups' root and its nodes. Without a header row the names come from the string
// table; with one, an empty name still takes the default, so an empty group[2] shows string 11.
// The index in groupNodes is the group's number, which the group commands rely on.
void CPB_MainDlg::CreateGroupNodes(const CPB_CsvRow* header) {
    static constexpr UINT kDefaultNames[kGroupCount] = {9, 10, 11, 12, 13, 53, 54, 55, 56, 57};
    LibraryState& st = State();
    std::array<std::string, kGroupCount> names;
    for (int i = 0; i < kGroupCount; ++i) {
        names[size_t(i)] = LoadText(kDefaultNames[i]);
        if (header && !header->group[size_t(i)].empty()) names[size_t(i)] = header->group[size_t(i)];
    }
    st.groupsRootText = LoadText(8);
    st.groupsRoot = InsertTreeItem(nullptr, st.groupsRootText, true, -1);
    for (int i = 0; i < kGroupCount; ++i)
        st.groupNodes[size_t(i)] = InsertTreeItem(st.groupsRoot, names[size_t(i)], true, -1);
}

// ---------------------------------------------------------------------------
// Destinations

void CPB_MainDlg::StoreDestinationRow(PHONEBOOK_ENTRY* entry, int row) {
    StoreText(entry->name, ListText(IDC_DESTINATION_LIST, row, 0));
    StoreText(entry->faxNumber, ListText(IDC_DESTINATION_LIST, row, 1));
    StoreText(entry->company, ListText(IDC_DESTINATION_LIST, row, 2));
    StoreText(entry->department, ListText(IDC_DESTINATION_LIST, row, 3));
    // Whatever is not "OFF" counts as on, an empty text included.
    entry->ecm = ListText(IDC_DESTINATION_LIST, row, 4) == "OFF" ? 0 : 1;
    entry->overseas = ListText(IDC_DESTINATION_LIST, row, 5) == "OFF" ? 0 : 1;
    entry->v34 = ListText(IDC_DESTINATION_LIST, row, 6) == "OFF" ? 0 : 1;
}

void CPB_MainDlg::FillDestinationList() {
    const LibraryState& st = State();
    HWND list = Item(IDC_DESTINATION_LIST);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    for (int i = 0; i < st.destinationCount; ++i) {
        const PHONEBOOK_ENTRY& e = st.destinations[size_t(i)];
        const std::string texts[4] = {EntryText(e.name), EntryText(e.faxNumber), EntryText(e.company),
                                      EntryText(e.department)};
        const int flags[3] = {e.ecm, e.overseas, e.v34};
        const std::u16string name = Wide(texts[0]);
        LVITEMW it{};
        it.mask = LVIF_TEXT | LVIF_PARAM;
        it.iItem = i;
        it.pszText = const_cast<LPWSTR>(name.c_str());
        // The row's item data is its index in the destination table. FollowDestinationList depends
        // on it to find the entry again once the rows have moved.
        it.lParam = i;
        const int at = int(SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&it)));
        if (at >= 0) WriteRowTexts(list, at, texts, flags);
    }
    UpdateDestinationCount(st.destinationCount);
}

void CPB_MainDlg::UpdateDestinationCount(int count) {
    const std::u16string text = Wide(std::to_string(count) + "/" + std::to_string(kMaxDestinations));
    SetDlgItemTextW(hwnd_, IDC_COUNTER, text.c_str());
    EnableWindow(Item(IDC_REMOVE_DESTINATION), count > 0);
}

void CPB_MainDlg::OnRemoveDestination() {
    LibraryState& st = State();
    HWND list = Item(IDC_DESTINATION_LIST);
    const int mark = int(SendMessageW(list, LVM_GETSELECTIONMARK, 0, 0));
    if (mark < 0) return;
    // The row goes first, since the table is then rebuilt from the rows that remain. Only the
    // marked row is removed, even if several are selected.
    SendMessageW(list, LVM_DELETEITEM, WPARAM(mark), 0);
    FollowDestinationList();
    UpdateDestinationCount(st.destinationCount);
}

// The destination table follows the list after a sort or a remove: entry i
// becomes the entry that row i names by its item data, and each row names its
// own entry again. The rows keep their selection.
void CPB_MainDlg::FollowDestinationList() {
    LibraryState& st = State();
    HWND list = Item(IDC_DESTINATION_LIST);
    const int rows = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    // A separate table is needed: writing into the old one could overwrite an entry that a later
    // row still names. The places past the new count end up zeroed.
    std::array<PHONEBOOK_ENTRY, kMaxDestinations> ordered{};
    int count = 0;
    for (int i = 0; i < rows && count < kMaxDestinations; ++i) {
        LVITEMW it{};
        it.mask = LVIF_PARAM;
        it.iItem = i;
        SendMessageW(list, LVM_GETITEMW, 0, LPARAM(&it));
        // A row that names no valid entry is passed over. If row 1 of four was removed, the rest
        // name 0, 2 and 3; these entries move to 0, 1 and 2, and the rows are renumbered to match.
        if (it.lParam < 0 || it.lParam >= st.destinationCount) continue;
        ordered[size_t(count)] = st.destinations[size_t(it.lParam)];
        it.lParam = count++;
        SendMessageW(list, LVM_SETITEMW, 0, LPARAM(&it));
    }
    st.destinations = ordered;
    st.destinationCount = count;
}

void CPB_MainDlg::OnAddToDestinations() {
    // A marked row in the person list takes precedence over the tree's selection, which counts
    // only when no row is marked.
    if (const int mark = ListMark(); mark >= 0) return AddSelectedRowsToDestinations(mark);
    const LibraryState& st = State();
    HTREEITEM item = SelectedBranchItem();
    if (!item) return;
    // A folder adds nothing; a group node, a person or a group member adds
    // every row of the person list.
    if (ItemData(item) == -1 && NextItem(item, TVGN_PARENT) != st.groupsRoot) return;
    AddAllRowsToDestinations();
}

void CPB_MainDlg::AddAllRowsToDestinations() {
    const int n = int(SendMessageW(Item(IDC_PERSON_LIST), LVM_GETITEMCOUNT, 0, 0));
    // Checked for the whole batch, so one that is too large adds nothing: with 98 of 100 places
    // taken, three rows are refused although two would fit.
    if (State().destinationCount + n > kMaxDestinations) {
        ShowMessageNumber(hwnd_, 64, kMaxDestinations);
        return;
    }
    // Stops at the first refusal, for instance a fax number already listed; the rows added before
    // it stay.
    for (int row = 0; row < n; ++row)
        if (!AddDestination(row)) return;
}

void CPB_MainDlg::AddSelectedRowsToDestinations(int mark) {
    HWND list = Item(IDC_PERSON_LIST);
    const int k = int(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0));
    // With at most one row selected the mark decides, so the marked row is added even if the
    // selection is empty.
    if (k <= 1) {
        AddDestination(mark);
        return;
    }
    if (State().destinationCount + k > kMaxDestinations) {
        ShowMessageNumber(hwnd_, 64, kMaxDestinations);
        return;
    }
    // Adding changes the destination list and not the person list, so the row numbers collected
    // here stay valid through the loop.
    for (int row : SelectedListRows())
        if (!AddDestination(row)) return;
}

bool CPB_MainDlg::AddDestination(int row) {
    LibraryState& st = State();
    if (st.destinationCount >= kMaxDestinations) {
        ShowMessageNumber(hwnd_, 64, kMaxDestinations);
        return false;
    }
    const std::string fax = ListText(IDC_PERSON_LIST, row, 1);
    // The fax number identifies a destination: a second row with the same number is refused even
    // if its name differs.
    for (int i = 0; i < st.destinationCount; ++i)
        if (EntryText(st.destinations[size_t(i)].faxNumber) == fax) {
            ShowMessage(hwnd_, 24, MB_OK, fax);
            return false;
        }
    PHONEBOOK_ENTRY& e = st.destinations[size_t(st.destinationCount)];
    StoreText(e.name, ListText(IDC_PERSON_LIST, row, 0));
    StoreText(e.faxNumber, fax);
    StoreText(e.company, ListText(IDC_PERSON_LIST, row, 2));
    StoreText(e.department, ListText(IDC_PERSON_LIST, row, 3));
    e.ecm = ListText(IDC_PERSON_LIST, row, 4) == "OFF" ? 0 : 1;
    e.overseas = ListText(IDC_PERSON_LIST, row, 5) == "OFF" ? 0 : 1;
    e.v34 = ListText(IDC_PERSON_LIST, row, 6) == "OFF" ? 0 : 1;
    ++st.destinationCount;
    // The count is raised first, because the list is rebuilt from the table up to that count.
    FillDestinationList();
    return true;
}

// ---------------------------------------------------------------------------
// New persons and folders

void CPB_MainDlg::OnNewPerson() {
    LibraryState& st = State();
    HWND tree = Item(IDC_TREE);
    HTREEITEM selected = NextItem(nullptr, TVGN_CARET);
    if (RefuseNewItem(hwnd_, GetItemKind(selected), 14, 15)) return;
    // Sought before the dialog opens, so that nobody fills in a person for whom the book has no
    // room. The slot found is passed on through freeSlot_.
    if (FindFreePersonSlot() < 0) return;
    CPB_PersonDlg dialog;
    if (dialog.DoModal() != IDOK) return;
    const CPB_Person& p = StoreNewPerson(dialog, freeSlot_);
    // The refusal above leaves a folder, the book's root or no selection; in the last case the
    // person goes directly below the root.
    HTREEITEM item = InsertTreeItem(selected ? selected : st.bookRoot, p.name, false, p.id);
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(item));
    // Shows the new person alone and switches the buttons on directly, the same result ShowItem
    // gives for a person outside the groups.
    SendMessageW(Item(IDC_PERSON_LIST), LVM_DELETEALLITEMS, 0, 0);
    AddPersonRow(p, 0);
    for (int id : {IDC_ADD_DESTINATION, IDC_EDIT, IDC_DELETE})
        EnableWindow(Item(id), TRUE);
    st.modified = true;
}

void CPB_MainDlg::OnNewFolder() {
    LibraryState& st = State();
    HTREEITEM selected = NextItem(nullptr, TVGN_CARET);
    if (RefuseNewItem(hwnd_, GetItemKind(selected), 16, 17)) return;
    if (GetFolderDepth(selected, true) < 0) return;
    CPB_FolderDlg dialog;
    if (dialog.DoModal() != IDOK) return;
    const std::string name = dialog.name;
    // Can wait until after the depth test, as a null item and the root both have depth 0.
    if (!selected) selected = st.bookRoot;
    // Folder names are unique within one parent; the same name may occur again in another folder.
    if (FindFolderChild(selected, name)) {
        ShowMessage(hwnd_, 51);
        return;
    }
    HTREEITEM item = InsertTreeItem(selected, name, true, -1);
    SendMessageW(Item(IDC_TREE), TVM_SELECTITEM, TVGN_CARET, LPARAM(item));
    ShowItem(item);
    st.modified = true;
}

// The tree's left click: the item under the cursor (two pixels above it)
// fills the person list.
void CPB_MainDlg::OnClickTree() {
    POINT p{};
    GetCursorPos(&p);
    p.y -= 2;
    HWND tree = Item(IDC_TREE);
    ScreenToClient(tree, &p);
    TVHITTESTINFO hit{};
    hit.pt = p;
    SendMessageW(tree, TVM_HITTEST, 0, LPARAM(&hit));
    // The item hit is shown rather than the selected one, because the selection may not have moved
    // yet when the click is reported. A click beside an item leaves the list as it is.
    if (hit.hItem && (hit.flags & TVHT_ONITEM)) ShowItem(hit.hItem);
    UpdateWindow(hwnd_);
}

// ---------------------------------------------------------------------------
// Closing

void CPB_MainDlg::FreeAllPersons() {
    DeleteAllPersons();
    if (images_) ImageList_Destroy(images_);
    // The tree does not free the image list given to it, so this class does. The null makes a
    // further call, from the destructor, harmless.
    images_ = nullptr;
}

void CPB_MainDlg::OnOK() {
    LibraryState& st = State();
    // A book still under the default name goes through the dialog even when nothing was changed,
    // and cancelling that dialog keeps the window open. Saving comes before the exchange is
    // written, so the caller's entries are intact if it fails.
    if (st.bookName == kDefaultBook) {
        if (!OnFileSaveAs()) return;
    } else if (st.modified) {
        // A failed save keeps the window and its edits; the user was told.
        if (!OnFileSave()) return;
    }
    // The result is taken from the rows on screen, so the caller gets the destinations in the
    // order shown, sorted or not.
    HWND list = Item(IDC_DESTINATION_LIST);
    const int count = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    st.exchange.count = count;
    for (int i = 0; i < count && i < kMaxDestinations; ++i) {
        PHONEBOOK_ENTRY entry;
        // The caller's entry is loaded first so that what StoreDestinationRow does not write, such
        // as the bytes behind each terminator, goes back as it came.
        std::memcpy(&entry, &st.exchange.entries[i], sizeof entry);
        StoreDestinationRow(&entry, i);
        std::memcpy(&st.exchange.entries[i], &entry, sizeof entry);
    }
    FreeAllPersons();
    EndDialog(IDOK);
}

// Closes without writing the exchange structure. Unsaved changes to the book are asked about
// first, and an answer of Cancel or a save that fails keeps the window.
void CPB_MainDlg::OnCancel() {
    if (State().modified && !QuerySave()) return;
    FreeAllPersons();
    EndDialog(IDCANCEL);
}

// True means that the caller may go on: the changes were saved or the user gave them up. False
// means Cancel or a save that did not succeed, and the caller must then leave the book alone.
bool CPB_MainDlg::QuerySave() {
    switch (ShowMessage(hwnd_, 52, MB_YESNOCANCEL)) {
    case IDCANCEL:
        return false;
    case IDYES:
        return OnFileSave();
    default:
        return true;
    }
}

// ---------------------------------------------------------------------------
// File commands

void CPB_MainDlg::OnFileOpen() {
    LibraryState& st = State();
    if (st.modified && !QuerySave()) return;
    WCHAR file[MAX_PATH] = u"*.csv";
    WCHAR title[MAX_PATH] = {};
    OPENFILENAMEW ofn = BookFileDialog(hwnd_, file, title);
    if (!GetOpenFileNameW(&ofn)) return;
    // Kept for a file that turns out not to be readable as a book.
    const std::string oldPath = st.bookPath, oldName = st.bookName;
    st.bookPath = Narrow(file);
    // The offset counts the characters before the file name: for C:\books\a.csv it is 9, and the
    // name is a.csv.
    st.bookName = Narrow(file + ofn.nFileOffset);
    // The open book gives way only to a book that could be read.
    if (LoadBookCsv(st.bookPath, st.bookName)) {
        if (!RememberBook(st.bookPath, st.bookName))
            ShowMessage(hwnd_, IDS_BOOK_NOT_REMEMBERED, MB_OK, st.bookName);
        EnableWindow(Item(IDC_APPLY), TRUE);
        st.modified = false;
        return;
    }
    if (lastRead_ != BookRead::Missing) {
        ShowUnreadBook();
        // The old book stays open, so its path and name must return too; otherwise the next save
        // would write the old persons over the file that could not be read.
        st.bookPath = oldPath;
        st.bookName = oldName;
        return;
    }
    // No such file: a new, empty book of that name.
    DeleteAllPersons();
    freeSlot_ = 0;
    st.nextPersonId = 0;
    st.modified = false;
    st.saveAsOnly = false;
    BuildEmptyBook();
}

bool CPB_MainDlg::OnFileSaveAs() {
    LibraryState& st = State();
    // The default name is not proposed, as a book saved under it would be sent to this dialog
    // again at the next save.
    const std::u16string proposed = Wide(st.bookName == kDefaultBook ? kProposedBook : st.bookName);
    WCHAR file[MAX_PATH] = {};
    // One character less than the buffer is copied, so the zero it was initialised with remains as
    // terminator.
    proposed.copy(file, MAX_PATH - 1);
    WCHAR title[MAX_PATH] = {};
    OPENFILENAMEW ofn = BookFileDialog(hwnd_, file, title);
    if (!GetSaveFileNameW(&ofn)) return false;
    const std::string path = Narrow(file), name = Narrow(file + ofn.nFileOffset);
    // A failed save changes nothing: the book keeps its file.
    if (!SaveBookCsv(path, name)) return false;
    st.bookPath = path;
    st.bookName = name;
    // The book now has a file that was written from it, so later saves can go there without the
    // dialog.
    st.saveAsOnly = false;
    SetItemText(st.bookRoot, st.bookName);
    EnableWindow(Item(IDC_APPLY), TRUE);
    return true;
}

bool CPB_MainDlg::OnFileSave() {
    LibraryState& st = State();
    // Stands before the test for changes, so a book without a usable file asks for one even if
    // nothing was edited.
    if (st.bookName == kDefaultBook || st.saveAsOnly) return OnFileSaveAs();
    // Nothing to write counts as success, so callers that wait for a save can continue.
    if (!st.modified) return true;
    // Another program wrote the file since the window read it: its change is
    // replaced only when the person says so.
    if (ChangedOnDisk(st.bookPath) && ShowMessage(hwnd_, IDS_CHANGED_ON_DISK, MB_YESNO, st.bookName) != IDYES)
        return false;
    return SaveBookCsv(st.bookPath, st.bookName);
}

} // namespace phonebook

namespace phonebook {

// A right click on the tree: its context menu at the cursor.
LRESULT CPB_MainDlg::OnTreeRightClick() {
    POINT p{};
    GetCursorPos(&p);
    ShowTreeMenu(p.x, p.y);
    return 0;
}

// The tree's context menu for the item at a screen point.
void CPB_MainDlg::ShowTreeMenu(int x, int y) {
    LibraryState& st = State();
    HWND tree = Item(IDC_TREE);
    TVHITTESTINFO hit{};
    // Uses the same two pixels as the left click, so both buttons hit the same item.
    hit.pt = {x, y - 2};
    ScreenToClient(tree, &hit.pt);
    SendMessageW(tree, TVM_HITTEST, 0, LPARAM(&hit));
    HTREEITEM item = (hit.flags & TVHT_ONITEM) ? hit.hItem : nullptr;
    if (!item || item == st.groupsRoot) return;
    // The menu's commands act later on the selected item, not on the point clicked, so the
    // selection must move before the menu opens.
    SelectItem(item);
    ShowItem(item);

    // The clipboard counts as holding a person only if its text parses to a row with both a name
    // and a fax number; this decides about Paste below.
    const CPB_CsvRow row = ParseCsvRow(GetClipboardText(), 1);
    const bool personOnClipboard = !row.name.empty() && !row.fax.empty();
    // On the root the folder commands are greyed further down, so without a person to paste no
    // menu is shown.
    if (item == st.bookRoot && !personOnClipboard) return;

    int sub = 0;
    const LPARAM data = ItemData(item);
    const HTREEITEM parent = NextItem(item, TVGN_PARENT);
    // True for a group node, whose parent is the groups' root, and for a member, whose grandparent
    // is. The item data then tells the two apart: -1 for the group, an id for the member. A person
    // in a folder matches none of the cases and keeps submenu 0.
    const bool inGroups =
        parent && (parent == st.groupsRoot || NextItem(parent, TVGN_PARENT) == st.groupsRoot);
    if (item == st.bookRoot || (data == -1 && !inGroups))
        sub = 1;
    else if (data == -1)
        sub = 3; // a group node
    else if (inGroups)
        sub = 2; // a group member
    // Loaded afresh for each click, so greyed entries do not carry over to the next item. The
    // popup belongs to this menu and is freed with it.
    HMENU menu = LoadMenuW(st.instance, MAKEINTRESOURCEW(IDM_TREE));
    if (!menu) return;
    HMENU popup = GetSubMenu(menu, sub);
    if (sub == 1) {
        EnableMenuItem(popup, ID_PASTE, MF_BYCOMMAND | (personOnClipboard ? MF_ENABLED : MF_GRAYED));
        if (item == st.bookRoot)
            for (UINT id : {ID_CUT, ID_TREE_DELETE_FOLDER, ID_TREE_EDIT_FOLDER})
                EnableMenuItem(popup, id, MF_BYCOMMAND | MF_GRAYED);
    } else if (sub == 0) {
        BuildGroupSubmenu(popup);
    }
    // The choice reaches the window as an ordinary menu command with code 0, which OnCommand
    // accepts.
    TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, 0, hwnd_, nullptr);
    DestroyMenu(menu);
}

} // namespace phonebook
