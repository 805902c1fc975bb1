// The phone-book window's keys, the tree's key notifications, the column
// sorting of both lists, and the New and About commands.
#include "phonebook/dialogs.h"
#include "phonebook/phonebook.h"

#include <cstring>

namespace phonebook {
namespace {

// Texts compare as unsigned bytes (no locale rules); the flags as numbers.
int CompareBytes(const std::string& a, const std::string& b) {
    const int r = std::strcmp(a.c_str(), b.c_str());
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int CompareNumbers(int a, int b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

const CPB_Person* PersonById(LPARAM id) {
    for (const auto& p : State().persons)
        if (p && p->id == int(id)) return p.get();
    return nullptr;
}

int ComparePersons(LPARAM a, LPARAM b, LPARAM column) {
    const CPB_Person* x = PersonById(a);
    const CPB_Person* y = PersonById(b);
    if (!x || !y) return 0;
    switch (column) {
    case 0:
        return CompareBytes(x->name, y->name);
    case 1:
        return CompareBytes(x->fax, y->fax);
    case 2:
        return CompareBytes(x->company, y->company);
    case 3:
        return CompareBytes(x->department, y->department);
    case 4:
        return CompareNumbers(x->ecm, y->ecm);
    case 5:
        return CompareNumbers(x->overseas, y->overseas);
    case 6:
        return CompareNumbers(x->v34_mode, y->v34_mode);
    default:
        return 0;
    }
}

std::string Field(const CHAR* text) {
    return std::string(text, strnlen(text, 44));
}

int CompareDestinations(LPARAM a, LPARAM b, LPARAM column) {
    const LibraryState& st = State();
    if (a < 0 || b < 0 || a >= st.destinationCount || b >= st.destinationCount) return 0;
    const PHONEBOOK_ENTRY& x = st.destinations[size_t(a)];
    const PHONEBOOK_ENTRY& y = st.destinations[size_t(b)];
    switch (column) {
    case 0:
        return CompareBytes(Field(x.name), Field(y.name));
    case 1:
        return CompareBytes(Field(x.faxNumber), Field(y.faxNumber));
    case 2:
        return CompareBytes(Field(x.company), Field(y.company));
    case 3:
        return CompareBytes(Field(x.department), Field(y.department));
    case 4:
        return CompareNumbers(x.ecm, y.ecm);
    case 5:
        return CompareNumbers(x.overseas, y.overseas);
    case 6:
        return CompareNumbers(x.v34, y.v34);
    default:
        return 0;
    }
}

} // namespace

int CALLBACK CPB_MainDlg::ComparePersonsAsc(LPARAM a, LPARAM b, LPARAM column) {
    return ComparePersons(a, b, column);
}

int CALLBACK CPB_MainDlg::ComparePersonsDesc(LPARAM a, LPARAM b, LPARAM column) {
    return ComparePersons(b, a, column);
}

int CALLBACK CPB_MainDlg::CompareDestinationsAsc(LPARAM a, LPARAM b, LPARAM column) {
    return CompareDestinations(a, b, column);
}

int CALLBACK CPB_MainDlg::CompareDestinationsDesc(LPARAM a, LPARAM b, LPARAM column) {
    return CompareDestinations(b, a, column);
}

// A header click sorts the list whose header lies at the cursor: the person
// list above the add button, the destination list below it.
void CPB_MainDlg::OnHeaderClick(int column) {
    if (column < 0 || column >= 7) return;
    POINT cursor{};
    GetCursorPos(&cursor);
    RECT add{};
    GetWindowRect(Item(IDC_ADD_DESTINATION), &add);
    const bool persons = cursor.y < add.top;
    bool& descending = (persons ? personSort_ : destinationSort_)[column];
    PFNLVCOMPARE compare = persons ? (descending ? ComparePersonsDesc : ComparePersonsAsc)
                                   : (descending ? CompareDestinationsDesc : CompareDestinationsAsc);
    SendMessageW(Item(persons ? IDC_PERSON_LIST : IDC_DESTINATION_LIST), LVM_SORTITEMS, WPARAM(column),
                 LPARAM(compare));
    if (!persons) FollowDestinationList();
    descending = !descending;
}

bool CPB_MainDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message != WM_KEYDOWN) return false;
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    switch (msg->wParam) {
    case 'A':
        if (ctrl)
            OnFileSaveAs();
        else if (IsWindowEnabled(Item(IDC_ADD_DESTINATION)))
            OnAddToDestinations();
        return true;
    case VK_ESCAPE:
        return true;
    case 'D':
        if (IsWindowEnabled(Item(IDC_DELETE))) OnDelete();
        return true;
    case 'E':
        if (IsWindowEnabled(Item(IDC_EDIT))) OnEdit();
        return true;
    case 'F':
        OnNewFolder();
        return true;
    case 'P':
        OnNewPerson();
        return true;
    case 'N':
    case 'O':
    case 'S':
    case 'X':
        if (!ctrl) return false;
        if (msg->wParam == 'N') OnFileNew();
        if (msg->wParam == 'O') OnFileOpen();
        if (msg->wParam == 'S') OnFileSave();
        if (msg->wParam == 'X') OnCancel();
        return true;
    case VK_F1:
        if (ctrl)
            OnAppAbout();
        else
            ShowHelpTopic(50000);
        return true;
    default:
        return false;
    }
}

void CPB_MainDlg::OnTreeKeyDown(const NMTVKEYDOWN* key) {
    HTREEITEM selected = SelectedItem();
    if (!selected) return;
    switch (key->wVKey) {
    case VK_UP:
    case VK_DOWN:
        if (HTREEITEM to = NextItem(selected, key->wVKey == VK_UP ? TVGN_PREVIOUSVISIBLE : TVGN_NEXTVISIBLE))
            ShowItem(to);
        break;
    case VK_APPS: {
        RECT r{};
        std::memcpy(&r, &selected, sizeof selected);
        HWND tree = Item(IDC_TREE);
        if (!SendMessageW(tree, TVM_GETITEMRECT, TRUE, LPARAM(&r))) return;
        POINT p{r.left + 8, r.top + 8};
        ClientToScreen(tree, &p);
        ShowTreeMenu(p.x, p.y);
        break;
    }
    default:
        break;
    }
}

void CPB_MainDlg::OnPersonListKeyDown(const NMLVKEYDOWN* key) {
    if (key->wVKey != VK_APPS) return;
    const int mark = ListMark();
    if (mark < 0) return;
    HWND list = Item(IDC_PERSON_LIST);
    RECT r{};
    SendMessageW(list, LVM_GETITEMRECT, WPARAM(mark), LPARAM(&r));
    POINT p{r.left + 8, r.top + 8};
    ClientToScreen(list, &p);
    ShowPersonListMenu(p.x, p.y);
}

void CPB_MainDlg::OnFileNew() {
    LibraryState& st = State();
    if (NextItem(st.bookRoot, TVGN_CHILD) && !QuerySave()) return;
    SendMessageW(Item(IDC_PERSON_LIST), LVM_DELETEALLITEMS, 0, 0);
    SendMessageW(Item(IDC_DESTINATION_LIST), LVM_DELETEALLITEMS, 0, 0);
    st.destinationCount = 0;
    UpdateDestinationCount(0);
    st.bookPath = st.directory + "IniBook.csv";
    st.bookName = "IniBook.csv";
    EnableWindow(Item(IDC_APPLY), FALSE);
    ReloadBook(true);
}

void CPB_MainDlg::OnAppAbout() {
    CPB_AboutDlg about;
    about.DoModal();
}

} // namespace phonebook
