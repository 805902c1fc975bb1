// The fax phone book TVPBK0: its application object, the state of one call
// of TV_PhoneBookProc, the phone-book window and the book-file rows.
// Texts of the book are multibyte in the system's ANSI code page (std::string);
// the window's controls take wide text.
#pragma once

#include "render/pdl/tgcmn/job_state.h"

#include <w32/comctl_views.h>
#include <w32/windows.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace phonebook {

constexpr int kPersonSlots = 1001;
constexpr int kRowSlots = 1001;
constexpr int kMaxDestinations = 100;
constexpr int kGroupCount = 10;
constexpr size_t kTextBytes = 40; // names, companies, departments, folders
constexpr size_t kFaxBytes = 38;

// Control, template and resource ids of the window.
enum : int {
    IDD_PHONEBOOK = 141,
    IDC_TREE = 1024,
    IDC_NEW_PERSON = 1006,
    IDC_NEW_FOLDER = 1010,
    IDC_PERSON_LIST = 1026,
    IDC_ADD_DESTINATION = 1028,
    IDC_EDIT = 1022,
    IDC_DELETE = 1012,
    IDC_DESTINATION_LIST = 1015,
    IDC_REMOVE_DESTINATION = 1013,
    IDC_COUNTER = 2003,
    IDC_APPLY = 2001,
    IDC_HELP_BUTTON = 2002,
    IDC_LOAD = 1003,
    IDC_SAVE_AS = 1002,
    IDC_FILE_FRAME = 2004,
    ID_FILE_NEW = 32815,
    ID_FILE_OPEN = 32816,
    ID_FILE_SAVE = 32817,
    ID_FILE_SAVE_AS = 32818,
    ID_APP_EXIT = 32819,
    ID_HELP_FILE = 32820,
    ID_APP_ABOUT = 32821,
    IDI_PHONEBOOK = 2000,
    IDB_FIRST_TREE_IMAGE = 2001, // 2001 to 2006
};

// The library's texts from its string table, as multibyte text.
std::string LoadText(UINT id);
// Multibyte text of the ANSI code page to and from wide text.
std::u16string Wide(const std::string& text);
std::string Narrow(const std::u16string& text);
// The first max bytes of the text, never ending inside a double-byte character.
std::string LeftBytes(const std::string& text, size_t max);
// A message box of the library: text id (with "%s", "%c" or "%d" replaced by
// arg), caption "TVPBK"; an exclamation icon when the type asks for none.
int ShowMessage(HWND owner, UINT id, UINT type = MB_OK, const std::string& arg = {});
int ShowMessageNumber(HWND owner, UINT id, int number);

// Context help, topics 50000 to 50004.
void ShowHelpTopic(DWORD contextId);
bool IsNt6OrLater();

// One person of the book.
class CPB_Person {
  public:
    int id = 0;
    std::string name, fax, company, department;
    int ecm = 0, overseas = 0, v34_mode = 0;
};

// One parsed row of a book file.
struct CPB_CsvRow {
    std::string name, fax, company, department;
    int ecm = 1, overseas = 0, v34_mode = 1;
    std::array<std::string, 3> folder;
    std::array<std::string, kGroupCount> group;
};

// What the person and folder dialogs hand back.
struct PersonFields {
    std::string name, fax, company, department;
    int ecm = 1, overseas = 0, v34_mode = 1;
};
// The person and folder dialogs: true on OK, with the fields filled.
bool RunPersonDialog(HWND owner, PersonFields& fields);
bool RunFolderDialog(HWND owner, std::string& name);

class CPB_MainDlg;

// Everything one call of TV_PhoneBookProc keeps: empty at each load.
struct LibraryState {
    HINSTANCE instance = nullptr;
    PHONEBOOK_BLOCK exchange{};
    std::array<PHONEBOOK_ENTRY, kMaxDestinations> destinations{};
    int destinationCount = 0;
    std::array<std::unique_ptr<CPB_Person>, kPersonSlots> persons;
    int nextPersonId = 0;
    bool modified = false;
    std::vector<CPB_CsvRow> rows; // kRowSlots while a book is read
    std::string directory;        // ends in "\"
    std::string bookPath, bookName;
    HTREEITEM bookRoot = nullptr, groupsRoot = nullptr;
    std::array<HTREEITEM, kGroupCount> groupNodes{};
    std::string groupsRootText;
};
LibraryState& State();

// The profile of the application key HKCU\Software\Tessaly\TVPBK.
std::string GetProfileText(const std::string& section, const char* value);
bool WriteProfileText(const std::string& section, const char* value, const std::string& text);
std::string ProfileSection(); // "PHONEBOOK\JPN"

class CPB_MainDlg {
  public:
    CPB_MainDlg();
    ~CPB_MainDlg();
    // Runs the window modally; IDOK, IDCANCEL or -1.
    INT_PTR DoModal();

    static int GetOsClass();

    // The book file.
    bool SaveBookCsv(const std::string& path, const std::string& name);
    bool LoadBookCsv(const std::string& path, const std::string& name);
    std::string FormatCsvRow(const std::string& f1, const std::string& f2, const std::string& f3, int id);
    static std::string QuoteCsvField(const std::string& text, bool addComma);
    bool IsGroupMember(HTREEITEM node, int id);
    CPB_CsvRow ParseCsvRow(const std::string& line, int filter);
    static bool NextCsvField(const std::string& line, size_t& pos, std::string& field);
    void EnsureFolderPath(const std::string& f1, const std::string& f2, const std::string& f3);
    void AddToGroupsFromRow(const CPB_CsvRow& row, int id);

  private:
    static INT_PTR CALLBACK DialogProc(HWND, UINT, WPARAM, LPARAM);
    BOOL OnInitDialog();
    void OnCommand(int id);
    LRESULT OnNotify(const NMHDR* hdr);
    void OnOK();
    void OnCancel();

    void ReloadBook(bool discard);
    void CreateGroupNodes(const CPB_CsvRow* header);
    int GetItemKind(HTREEITEM item);
    int GetFolderDepth(HTREEITEM item, bool check);
    HTREEITEM FindFolderChild(HTREEITEM parent, const std::string& name);
    HTREEITEM InsertTreeItem(HTREEITEM parent, const std::string& text, bool folderKind, int personId);
    int FindFreePersonSlot();
    void ShowItem(HTREEITEM item);
    bool ShowPersonRowByItem(HTREEITEM item, int row);
    void AddPersonRow(const CPB_Person& person, int row);
    void FillDestinationList();
    void StoreDestinationRow(PHONEBOOK_ENTRY* entry, int row);
    void UpdateDestinationCount(int count);
    void OnRemoveDestination();
    void OnNewPerson();
    void OnNewFolder();
    void FreeAllPersons();
    void DeleteAllPersons();
    void OnFileOpen();
    bool OnFileSaveAs();
    bool OnFileSave();
    bool QuerySave();
    void OnClickTree();
    void OnAddToDestinations();
    void AddAllRowsToDestinations();
    void AddSelectedRowsToDestinations(int mark);
    bool AddDestination(int row);
    void BuildEmptyBook();
    void ReadRememberedBook();

    // Tree and list helpers.
    HWND Item(int id) const { return GetDlgItem(hwnd_, id); }
    LPARAM ItemData(HTREEITEM item);
    std::string ItemText(HTREEITEM item);
    HTREEITEM NextItem(HTREEITEM item, UINT code);
    std::string ListText(int list, int row, int column);
    void WriteRowTexts(HWND list, int row, const std::string texts[4], const int flags[3]);
    void InsertColumns(HWND list);
    void WalkForSave(HTREEITEM item, std::vector<std::string>& folders, std::string& out);

    HWND hwnd_ = nullptr;
    HICON icon_ = nullptr;
    HIMAGELIST images_ = nullptr;
    int freeSlot_ = 0;
};

} // namespace phonebook
