// The fax phone book TVPBK0: its application object, the state of one call
// of TV_PhoneBookProc, the phone-book window and the book-file rows.
// Texts of the book are multibyte in the system's ANSI code page (std::string);
// the window's controls take wide text.
#pragma once

#include "phonebook/dialog_base.h"
#include "settings/phonebook_block.h"

#include <w32/comctl_views.h>
#include <w32/windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace phonebook {

constexpr int kPersonSlots = 1001;
// The header row and a row for every person the window can hold.
constexpr int kRowSlots = kPersonSlots + 1;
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
    IDM_TREE = 2015,
    IDM_PERSON_LIST = 2016,
    IDM_WINDOW = 2018,
    // The context menus' commands.
    ID_PASTE = 32780,
    ID_TREE_DELETE_PERSON = 32781,
    ID_TREE_EDIT_PERSON = 32782,
    ID_TREE_ADD_PERSON = 32783,
    ID_TREE_DELETE_FOLDER = 32788,
    ID_TREE_EDIT_FOLDER = 32789,
    ID_TREE_REMOVE_MEMBER = 32790,
    ID_TREE_EDIT_MEMBER = 32791,
    ID_TREE_ADD_MEMBER = 32792,
    ID_TREE_EDIT_GROUP = 32793,
    ID_TREE_ADD_GROUP = 32795,
    ID_LIST_DELETE = 32798,
    ID_LIST_EDIT = 32799,
    ID_LIST_ADD = 32800,
    ID_LIST_REMOVE_MEMBERS = 32802,
    ID_LIST_EDIT_MEMBER = 32803,
    ID_LIST_ADD_MEMBERS = 32804,
    ID_ADD_TO_GROUP = 32812,
    ID_CUT = 32813,
    ID_COPY = 32814,
    ID_GROUP_FIRST = 33001, // 33001 to 33010: add to group 1 to 10
};

// Messages of the book file and the clipboard (string table ids).
enum : UINT {
    IDS_BOOK_DAMAGED = 80,    // the book file held bytes or cells that could not be read as written
    IDS_BOOK_UNREADABLE = 81, // the book file exists but could not be read
    IDS_SAVE_FAILED = 82,     // writing or replacing the book file failed; the old file is kept
    IDS_BOOK_ENCODING = 83,   // a Unicode book held characters the ANSI code page lacks
    IDS_CLIPBOARD_FAILED = 84,
    IDS_FAX_FILTERED = 85,        // bytes a FAX number may not hold were dropped while a book was read
    IDS_NOT_A_BOOK = 86,          // a file with text but without the marker line
    IDS_BREAKS_IN_CELLS = 87,     // line breaks inside quoted cells were read as blanks
    IDS_CHANGED_ON_DISK = 88,     // Save would replace a book file another program wrote since it was read
    IDS_BOOK_NOT_REMEMBERED = 89, // the book to open next time could not be recorded; the old one stays
    IDS_REMEMBERED_UNREAD = 90,   // the record of the book to open could not be read: the window closes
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

// Copies the seven values of a person (name, FAX, company, department, ECM,
// overseas, V.34) between a record, a dialog and a parsed row.
template <class From, class To> void CopyPersonFields(const From& from, To& to) {
    to.name = from.name;
    to.fax = from.fax;
    to.company = from.company;
    to.department = from.department;
    to.ecm = from.ecm;
    to.overseas = from.overseas;
    to.v34_mode = from.v34_mode;
}

// What a book file held when the window last read or wrote it (its bytes as
// far as the reader reads them), to tell whether another program has
// written it since.
struct BookStamp {
    bool present = false;
    size_t size = 0;
    uint64_t hash = 0;
    bool operator==(const BookStamp&) const = default;
};

class CPB_MainDlg;
class CPB_FolderDlg;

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
    // The open book's file exists but could not be read: a save goes through
    // Save As, so that it never lands on that file unasked.
    bool saveAsOnly = false;
};
LibraryState& State();

// A new person with the given values in a slot of the person table, with the
// next person id.
template <class From> CPB_Person& StoreNewPerson(const From& values, int slot) {
    LibraryState& st = State();
    auto person = std::make_unique<CPB_Person>();
    CopyPersonFields(values, *person);
    person->id = st.nextPersonId++;
    CPB_Person& stored = *person;
    st.persons[size_t(slot)] = std::move(person);
    return stored;
}

// The profile of the application key HKCU\Software\Tessaly\TVPBK. A text
// read: false when the read failed for another reason than a missing key or
// value (text is then empty, and is no missing value); a value that is
// missing, not text or too long reads as empty text.
bool GetProfileText(const std::string& section, const char* value, std::string& text);
bool WriteProfileText(const std::string& section, const char* value, const std::string& text);
// Records the book the next start opens: its path and its name, as one
// change. False when a write failed; the book recorded before (both values,
// or none) then stays.
bool RememberBook(const std::string& path, const std::string& name);
// The same change around the writing of the book's file: the whole record
// of the book (path and name in one value) is written beside the two values
// when made, before the file is put in place; Commit writes the two values
// (false when one failed, the book recorded before then standing) and the
// record goes when the change ends, so that a program that ends between
// them leaves the next start the record to finish (FinishRemembering). The
// record's key stays open meanwhile: its removal needs no read.
class RememberedBookChange {
  public:
    RememberedBookChange(const std::string& path, const std::string& name);
    ~RememberedBookChange();
    RememberedBookChange(const RememberedBookChange&) = delete;
    RememberedBookChange& operator=(const RememberedBookChange&) = delete;
    bool Commit();

  private:
    bool WriteValues();
    HKEY key_ = nullptr;
    bool recorded_ = false;
    std::u16string path_, name_;
};
// Finishes a remembering a program that ended left under way: when the
// record's book is in place, the values written from the record; the record
// removed. A record that cannot be read now, or whose values could not be
// written, stays for a later start.
void FinishRemembering(const std::string& section);
std::string ProfileSection(); // "PHONEBOOK\JPN"

// A save's staging file in the book's folder, recorded before it is made (a
// record in the temporary folder that the save holds): a save that dies
// leaves it to the next window, which removes it (RemoveDeadStagingFiles).
class StagingFile {
  public:
    StagingFile() = default;
    StagingFile(const StagingFile&) = delete;
    StagingFile& operator=(const StagingFile&) = delete;
    // Lets the record go: deleted, unless the staging file is still there.
    ~StagingFile();
    // Records a new file's name in the folder (ending in "\"), then makes
    // the file for writing; INVALID_HANDLE_VALUE when the record or the
    // file cannot be made (nothing is left then).
    HANDLE Create(const std::u16string& folder);
    const std::u16string& Path() const { return path_; }
    // After a Create that failed: whether the folder took no new file (else
    // the record could not be written).
    bool FolderRefused() const { return folderRefused_; }
    void Close();

  private:
    HANDLE record_ = INVALID_HANDLE_VALUE;
    std::u16string recordPath_;
    std::u16string path_;
    bool folderRefused_ = false;
};
// Removes the staging files that saves which died recorded, and their
// records; a record its save still holds, or one that names no staging
// file, stays.
void RemoveDeadStagingFiles();

// The library's application object: its name is the caption of every
// message box, and with the registry key it names the profile's key
// HKEY_CURRENT_USER\Software\Tessaly\TVPBK.
class CPB_App {
  public:
    CPB_App();
    ~CPB_App();
    void SetRegistryKey(const char16_t* key) { registryKey_ = key; }
    const char16_t* AppName() const { return appName_; }
    const char16_t* RegistryKey() const { return registryKey_; }

  private:
    const char16_t* appName_ = nullptr;
    const char16_t* registryKey_ = nullptr;
};
CPB_App& App();

class CPB_MainDlg : public PbDialog {
  public:
    CPB_MainDlg();
    ~CPB_MainDlg() override;

    static int GetOsClass();

    // The book file.
    bool SaveBookCsv(const std::string& path, const std::string& name);
    bool LoadBookCsv(const std::string& path, const std::string& name);
    std::string FormatCsvRow(const std::string& f1, const std::string& f2, const std::string& f3, int id);
    static std::string QuoteCsvField(const std::string& text, bool addComma);
    bool IsGroupMember(HTREEITEM node, int id);
    CPB_CsvRow ParseCsvRow(const std::string& line, int filter);
    // malformed (when given) is set when the field is not well-formed CSV: a
    // quote without its end, or text after a field's closing quote.
    static bool NextCsvField(const std::string& line, size_t& pos, std::string& field,
                             bool* malformed = nullptr);
    void EnsureFolderPath(const std::string& f1, const std::string& f2, const std::string& f3);
    void AddToGroupsFromRow(const CPB_CsvRow& row, int id);

    // Column comparisons of the two lists (LVM_SORTITEMS callbacks; the value
    // is the column).
    static int CALLBACK ComparePersonsAsc(LPARAM a, LPARAM b, LPARAM column);
    static int CALLBACK ComparePersonsDesc(LPARAM a, LPARAM b, LPARAM column);
    static int CALLBACK CompareDestinationsAsc(LPARAM a, LPARAM b, LPARAM column);
    static int CALLBACK CompareDestinationsDesc(LPARAM a, LPARAM b, LPARAM column);

  protected:
    bool PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    bool OnNotify(const NMHDR* hdr, LRESULT& result) override;
    void OnOK() override;
    void OnCancel() override;

  private:
    // How the last LoadBookCsv found the file.
    enum class BookRead { Loaded, Missing, Unreadable, NotABook };

    // Window and book (main_dlg.cpp).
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
    void FollowDestinationList();
    void OnNewPerson();
    void OnNewFolder();
    void FreeAllPersons();
    void DeleteAllPersons();
    void OnFileOpen();
    bool OnFileSaveAs();
    bool OnFileSave();
    bool QuerySave();
    void BuildEmptyBook();
    void ShowUnreadBook(); // why the book file could not be read
    // False when a record could not be read (not when it is missing).
    bool ReadRememberedBook();
    LRESULT OnTreeRightClick();
    void ShowTreeMenu(int x, int y);

    // Editing (editing.cpp).
    void OnEdit();
    void EditPersonFromTree(HTREEITEM item);
    void EditPersonFromList(int row);
    void RenamePersonItems(const std::string& name, int id);
    void EditFolderName(HTREEITEM item);
    void EditGroupName(HTREEITEM item);
    bool RenameThroughDialog(HTREEITEM item, CPB_FolderDlg& dialog);
    void OnDelete();
    void DeleteFolder(HTREEITEM item);
    void DeletePerson(HTREEITEM item, bool ask, bool removeItem, bool removeMemberships);
    void DeletePersonFromList(int row);
    void RemoveListRow(int row, int id);
    void OnRemoveListMembers();
    void OnAddToDestinations();
    void AddAllRowsToDestinations();
    void AddSelectedRowsToDestinations(int mark);
    bool AddDestination(int row);
    void BuildGroupSubmenu(HMENU menu);
    void AddToGroup(HTREEITEM node);
    bool AddPersonToGroup(HTREEITEM node, int id);
    bool CopyItemToClipboard(HTREEITEM item);
    void OnCopy();
    void OnCut();
    void OnPaste();
    std::string GetClipboardText();
    void PasteRow(HTREEITEM target, const std::string& text);
    void ShowPersonListMenu(int x, int y);
    void RemoveMemberItem(HTREEITEM item);

    // Keys, sorting and window commands (window_commands.cpp).
    void OnClickTree();
    void OnTreeKeyDown(const NMTVKEYDOWN* key);
    void OnPersonListKeyDown(const NMLVKEYDOWN* key);
    void OnHeaderClick(int column);
    void OnFileNew();
    void OnAppAbout();

    // Tree and list helpers.
    LPARAM ItemData(HTREEITEM item);
    std::string ItemText(HTREEITEM item);
    void SetItemText(HTREEITEM item, const std::string& text);
    HTREEITEM NextItem(HTREEITEM item, UINT code);
    HTREEITEM SelectedItem() { return NextItem(nullptr, TVGN_CARET); }
    // The tree's selected item below the two roots (a folder, person, group
    // or member); null when nothing or a root is selected.
    HTREEITEM SelectedBranchItem();
    void SelectItem(HTREEITEM item);
    void SortChildren(HTREEITEM parent);
    void DeleteItem(HTREEITEM item);
    CPB_Person* FindPerson(int id, int* slot = nullptr);
    HTREEITEM FindMember(HTREEITEM node, int id);
    int ListMark();
    // The selected rows of the person list, top to bottom.
    std::vector<int> SelectedListRows();
    // The id of the person a row of the person list shows; false when the
    // list has no such row.
    bool ListPerson(int row, int* id);
    std::string ListText(int list, int row, int column);
    void WriteRowTexts(HWND list, int row, const std::string texts[4], const int flags[3]);
    void InsertColumns(HWND list);
    void WalkForSave(HTREEITEM item, std::vector<std::string>& folders, std::vector<std::string>& out);
    HTREEITEM FindBookItem(int id);
    // Whether the file at path holds something else than the window last
    // read from or wrote to its book's file (false when it cannot be read).
    bool ChangedOnDisk(const std::string& path);
    // The rows of the book text from start into the row table; damaged is set
    // for what could not be read, joined for a cell read across line ends.
    int ReadBookRows(const std::string& text, size_t start, bool& damaged, bool& joined);

    HICON icon_ = nullptr;
    HIMAGELIST images_ = nullptr;
    HMENU menu_ = nullptr;
    int freeSlot_ = 0;
    BookRead lastRead_ = BookRead::Loaded;
    BookStamp onDisk_; // the open book's file as last read or written
    // While a book file is read: ParseCsvRow sets rowDamaged_ for a cell it
    // could not take as written, and faxFiltered_ (in place of a message for
    // each byte) when it drops bytes from a FAX number.
    bool readingBook_ = false;
    bool rowDamaged_ = false;
    bool faxFiltered_ = false;
    bool personSort_[7] = {};
    bool destinationSort_[7] = {};
};

} // namespace phonebook
