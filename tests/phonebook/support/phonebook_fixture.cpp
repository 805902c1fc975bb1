/*
 * Builds the phone-book test machine and gives the tests their means to act on it and look at it.
 * Window tests queue a user script first, then call the DLL's procedure through Run, and the
 * script works the controls while that call is in progress. The tree and list helpers read the
 * live controls by window message, so they belong inside such scripts. Expected file contents are
 * built as code page 932 bytes to compare with what the DLL writes. TearDown checks that no script
 * or window is left over.
 */
#include "phonebook/support/phonebook_fixture.h"

#include <w32/kernel.h>
#include <w32/registry.h>
#include <w32/testing/input.h>
#include <w32/testing/menu.h>
#include <w32/text.h>

#include <cstring>

namespace pbtest {

const std::u16string PhoneBook::kBookDir = u"C:\\Books\\";

// The first call only measures and the second fills the buffer. Passing an explicit length keeps a
// terminator out of the count, so 佐藤 gives exactly four bytes. Empty text returns early because
// the API treats a zero length as an error.
std::string Ansi(const std::u16string& text) {
    if (text.empty()) return {};
    int n = WideCharToMultiByte(932, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(932, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::u16string Wide(const std::string& text) {
    if (text.empty()) return {};
    int n = MultiByteToWideChar(932, 0, text.data(), int(text.size()), nullptr, 0);
    std::u16string out(size_t(n), u'\0');
    MultiByteToWideChar(932, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

void PlaceBook(const std::u16string& path, const std::string& bytes) {
    PutMachineFile(path, bytes);
    // The name is what follows the last backslash; a path without one gives npos + 1, which is 0,
    // so the whole path is used.
    Remember(path, path.substr(path.rfind(u'\\') + 1));
}

std::u16string Remembered(const char16_t* value) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, phonebookprofile::Key(u"PHONEBOOK\\JPN").c_str(), 0, KEY_READ,
                      &key) != ERROR_SUCCESS)
        return u"<none>";
    WCHAR buf[512] = {};
    DWORD size = sizeof buf - 2, type = 0;
    LSTATUS s = RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    return s == ERROR_SUCCESS ? std::u16string(buf) : u"<none>";
}

std::string CsvCell(const std::string& text) {
    // A quote forces quoting only at the front: A"B stays as it is, while A,"B" becomes "A,""B""".
    // Comparing single bytes works because trail bytes in code page 932 start at 0x40, above the
    // comma, quote and #.
    if (text.find(',') == std::string::npos && (text.empty() || (text[0] != '#' && text[0] != '"')))
        return text;
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::vector<std::u16string> DefaultGroups() {
    std::vector<std::u16string> g;
    for (int i = 1; i <= 10; ++i) {
        std::u16string n = u"同報グループ";
        for (char c : std::to_string(i))
            n += char16_t(c);
        g.push_back(n);
    }
    return g;
}

std::string BookHeader(const std::vector<std::u16string>& groups) {
    const std::u16string rule(85, u'#');
    std::u16string h;
    h += rule + u"\r\n";
    h += u"# 「FILE = DIR」は電話帳のデータを意味し、有効な行に記述されていなければなりません。\r\n";
    h += u"# 「FILE = DIR」以降にある最初の有効な行は項目の見出し行で、同報グループ1-10の項目名\r\n";
    h += u"# は、実際の同報グループ名になります。\r\n";
    h += u"# カンマ(，)の数は合わせてください。省略されている項目はデータ無しと解釈します。\r\n";
    h += u"# 行の先頭にシャープ(#)がある場合、その行をコメント行と解釈します。\r\n";
    h += u"# ファイルの終わりにはEOFが必要です。\r\n";
    h += rule + u"\r\n";
    h += u"\r\n";
    h += rule + u"\r\n";
    h += u"# 電話帳(FILE=DIR)\r\n";
    h += u"#\r\n";
    h += u"# 名前         : 最大全角20文字まで入力可(必須)\r\n";
    h += u"# FAX番号      : 使用可能文字(0～9､#､*､-､E､P､T､(スペース))で最大38桁まで入力可(必須)\r\n";
    h += u"# 会社名       : 最大全角20文字まで入力可(省略可)\r\n";
    h += u"# 部署名       : 最大全角20文字まで入力可(省略可)\r\n";
    h += u"# ECM設定      : '1' で設定ON、それ以外(省略時含む)は設定OFF\r\n";
    h += u"# 海外通信     : '1' で設定ON、それ以外(省略時含む)は設定OFF\r\n";
    h += u"# V.34設定     : '1' で設定ON、それ以外(省略時含む)は設定OFF\r\n";
    h += u"# フォルダ1    : 最大全角20文字まで入力可(省略可)\r\n";
    h += u"# フォルダ2    : 最大全角20文字まで入力可(省略可)\r\n";
    h += u"# フォルダ3    : 最大全角20文字まで入力可(省略可)\r\n";
    std::string out = Ansi(h);
    for (size_t i = 0; i < groups.size(); ++i) {
        std::string name = Ansi(groups[i]);
        // Padding counts bytes after conversion, to line up with the fixed labels above. 同報グループ1
        // is already 13 bytes and gets none; a two-byte name gets eleven spaces.
        if (name.size() < 13) name.append(13 - name.size(), ' ');
        // The number comes from the position in the list, not from the name, so a renamed group
        // keeps its number.
        out += "# " + name + Ansi(u": '1' で同報") + std::to_string(i + 1) +
               Ansi(u"グループに登録、それ以外(省略時含む)は未登録\r\n");
    }
    out += Ansi(rule + u"\r\nFILE = DIR\r\n\r\n");
    out += Ansi(u"名前,FAX番号,会社名,部署名,ECM設定,海外通信,V.34設定,フォルダ1,フォルダ2,フォルダ3");
    for (const auto& g : groups)
        out += "," + CsvCell(Ansi(g));
    return out + "\r\n";
}

std::u16string ItemText(HWND tree, HTREEITEM item) {
    WCHAR buf[256] = {};
    TVITEMW it{};
    it.mask = TVIF_TEXT | TVIF_HANDLE;
    it.hItem = item;
    it.pszText = buf;
    it.cchTextMax = 256;
    SendMessageW(tree, TVM_GETITEMW, 0, LPARAM(&it));
    return buf;
}

LPARAM ItemData(HWND tree, HTREEITEM item) {
    TVITEMW it{};
    it.mask = TVIF_PARAM | TVIF_HANDLE;
    it.hItem = item;
    SendMessageW(tree, TVM_GETITEMW, 0, LPARAM(&it));
    return it.lParam;
}

// Looks at direct children only and returns the first match in tree order, or null. A null parent
// searches the top level, so a failed lookup passed in as parent does not give an empty result.
HTREEITEM Child(HWND tree, HTREEITEM parent, const std::u16string& text) {
    HTREEITEM c = reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT, LPARAM(parent)));
    for (; c; c = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(c))))
        if (ItemText(tree, c) == text) return c;
    return nullptr;
}

std::vector<std::u16string> Children(HWND tree, HTREEITEM parent) {
    std::vector<std::u16string> out;
    HTREEITEM c = reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT, LPARAM(parent)));
    for (; c; c = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(c))))
        out.push_back(ItemText(tree, c));
    return out;
}

int Rows(HWND list) {
    return int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
}

std::u16string Text(HWND dialog, int id) {
    WCHAR buf[256] = {};
    GetDlgItemTextW(dialog, id, buf, 256);
    return buf;
}

HTREEITEM Root(HWND tree) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
}

// The groups root is found by position, as the top-level item right after the book root.
HTREEITEM GroupsRoot(HWND tree) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(Root(tree))));
}

HTREEITEM Group(HWND tree, int i) {
    HTREEITEM g = reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, LPARAM(GroupsRoot(tree))));
    // Counting starts at 1: for i = 3 the loop steps twice from the first child. Running past the
    // last group ends with null.
    for (int k = 1; k < i && g; ++k)
        g = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(g)));
    return g;
}

std::vector<std::u16string> MessageTexts() {
    std::vector<std::u16string> texts;
    for (const auto& m : w32test::MessageBoxes())
        texts.push_back(m.text);
    return texts;
}

// The commas leave the folder and group cells empty, so head must already hold every cell up to
// the V.34 setting, without a trailing comma.
std::string PersonRow(const std::string& head) {
    return head + ",,,,,,,,,,,,,\r\n";
}

void ChooseFromMenu(UINT id) {
    // The id is captured by value because the script runs after this function has returned.
    w32test::PushUserScript([id](HWND m) {
        if (id) {
            EXPECT_TRUE(w32test::ChooseMenuItem(m, id)) << "menu item " << id;
        }
    });
}

bool NoMenuOpens(const std::function<void()>& act) {
    bool opened = false;
    // The script refers to the local flag, so it must be used up before this function returns;
    // left pending, it would also fail the check in TearDown.
    w32test::PushUserScript([&](HWND) { opened = true; });
    act();
    if (!opened) {
        // The script is still waiting: a menu of the test's own takes it.
        HWND owner = CreateWindowExW(0, u"Static", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        HMENU menu = CreatePopupMenu();
        TrackPopupMenu(menu, 0, 0, 0, 0, owner, nullptr);
        DestroyMenu(menu);
        DestroyWindow(owner);
        // The test's own menu ran the script and set the flag, so it is cleared again to report
        // only what act did.
        opened = false;
    }
    return !opened;
}

std::string ClipboardText() {
    std::string text;
    if (!OpenClipboard(nullptr)) return "<busy>";
    if (HANDLE mem = GetClipboardData(CF_TEXT)) {
        // The handle stays the clipboard's property, so the text is copied before closing and the
        // memory is not freed.
        text = static_cast<const char*>(GlobalLock(mem));
        GlobalUnlock(mem);
    }
    CloseClipboard();
    return text;
}

void PutOnClipboard(const std::string& text) {
    // The extra zeroed byte is the terminator CF_TEXT needs, as memcpy copies only the characters.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
    std::memcpy(GlobalLock(mem), text.data(), text.size());
    GlobalUnlock(mem);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, mem);
    CloseClipboard();
}

void PhoneBook::SetUp() {
    w32test::StartMachine();
    w32test::ClearMessageBoxes();
    CreateDirectoryW(kBookDir.c_str(), nullptr);
    library_ = LoadLibraryW((w32test::DriverDirectory() + u"TVPBK0.DLL").c_str());
    ASSERT_NE(library_, nullptr);
    proc_ = reinterpret_cast<void(WINAPI*)(PHONEBOOK_BLOCK*)>(GetProcAddress(library_, "TV_PhoneBookProc"));
    ASSERT_NE(proc_, nullptr);
}

void PhoneBook::TearDown() {
    // A fatal failure in SetUp still leads here, so the library may be null.
    if (library_) FreeLibrary(library_);
    EXPECT_EQ(w32test::PendingUserScripts(), 0);
    EXPECT_EQ(w32test::LiveWindows(), 0);
}

void PhoneBook::Run(PHONEBOOK_BLOCK& block) {
    proc_(&block);
}

void PhoneBook::FileDialog(const std::u16string& name) {
    w32test::PushUserScript([name](HWND dlg) {
        if (name.empty()) {
            w32test::ClickItem(dlg, IDCANCEL);
            return;
        }
        w32test::TypeText(GetDlgItem(dlg, OPENFILENAME_FILE_EDIT), name);
        w32test::ClickItem(dlg, IDOK);
    });
}

void PhoneBook::SaveAs(HWND window, const std::u16string& path) {
    // The script has to be queued first, since SendMessageW returns only after the command, dialog
    // included, has been handled.
    FileDialog(path);
    SendMessageW(window, WM_COMMAND, MAKELONG(32818, BN_CLICKED), 0);
}

} // namespace pbtest
