// The phone book as the user-interface library uses it: TVPBK0 loaded from
// the driver directory, TV_PhoneBookProc called with a PHONEBOOK_BLOCK, the
// window driven by user scripts. Book files are written and read back as the
// bytes of the ANSI code page.
#pragma once

#include "render/pdl/tgcmn/job_state.h"
#include "support/list_view.h"
#include "support/machine_file.h"
#include "support/phone_book_profile.h"

#include <gtest/gtest.h>
#include <w32/comctl_views.h>
#include <w32/menu_more.h>
#include <w32/testing.h>
#include <w32/testing/comctl.h>
#include <w32/windows.h>

#include <functional>
#include <string>
#include <vector>

namespace pbtest {

// Text of the ANSI code page (932) from wide text, and back.
std::string Ansi(const std::u16string& text);
std::u16string Wide(const std::string& text);

// Files of the machine by Windows path.
using machine::PutMachineFile;
using machine::ReadMachineFile;

// The book remembered in the profile section PHONEBOOK\JPN (or another one).
using phonebookprofile::Remember;
std::u16string Remembered(const char16_t* value);
// Writes the book file at path with bytes and remembers it (under its file
// name) as the book the window opens.
void PlaceBook(const std::u16string& path, const std::string& bytes);

// The comment header of a book file written with these group names, up to
// and including the header row (lines 1 to 36).
std::string BookHeader(const std::vector<std::u16string>& groups);
std::vector<std::u16string> DefaultGroups();
// A cell as the writer puts it: quoted, inner quotes doubled, when it holds a
// comma or a quote or begins with "#".
std::string CsvCell(const std::string& text);

// The window's controls and items.
std::u16string ItemText(HWND tree, HTREEITEM item);
LPARAM ItemData(HWND tree, HTREEITEM item);
HTREEITEM Child(HWND tree, HTREEITEM parent, const std::u16string& text);
std::vector<std::u16string> Children(HWND tree, HTREEITEM parent);
using listview::CellText;
int Rows(HWND list);
std::u16string Text(HWND dialog, int id);

// The window's control ids.
constexpr int kTree = 1024, kPersons = 1026, kDestinations = 1015;
constexpr int kAdd = 1028, kEdit = 1022, kDelete = 1012, kRemove = 1013, kCounter = 2003, kApply = 2001;
constexpr int kNewPerson = 1006, kNewFolder = 1010;
// The book root, the groups root and group node i (1 to 10).
HTREEITEM Root(HWND tree);
HTREEITEM GroupsRoot(HWND tree);
HTREEITEM Group(HWND tree, int i);
// The texts of the message boxes shown so far.
std::vector<std::u16string> MessageTexts();
// A person row of the book format with empty folders and no groups.
std::string PersonRow(const std::string& head);
// Pushes a script for the next popup menu: chooses the command (0 dismisses).
void ChooseFromMenu(UINT id);
// Whether the act opens no popup menu.
bool NoMenuOpens(const std::function<void()>& act);
// The CF_TEXT text on the clipboard, and a text put there.
std::string ClipboardText();
void PutOnClipboard(const std::string& text);

class PhoneBook : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Runs TV_PhoneBookProc on the block; the scripts pushed before run the
    // window and its file dialogs.
    void Run(PHONEBOOK_BLOCK& block);
    // Pushes a script for the next common file dialog: types the name and
    // presses OK (an empty name presses Cancel).
    static void FileDialog(const std::u16string& name);
    // A script that saves the open book under another name through Save As.
    static void SaveAs(HWND window, const std::u16string& path);

    static const std::u16string kBookDir; // C:\Books\ (created)
    HMODULE library_ = nullptr;
    void(WINAPI* proc_)(PHONEBOOK_BLOCK*) = nullptr;
};

} // namespace pbtest
