// The book file: comma-separated text in the ANSI code page, lines ending in
// CR LF, a comment header, the marker line "FILE = DIR", a header row naming
// the broadcast groups, one row per person and per empty folder, and the end
// byte 0x1A.
#include "phonebook/phonebook.h"

#include "phonebook/dialogs.h"

#include <w32/kernel.h>
#include <w32/text.h>

#include <cstdlib>

namespace phonebook {
namespace {

constexpr char kEndOfFile = 0x1A;
constexpr const char* kCrLf = "\r\n";

// The header comment lines 23 to 32: one per group, in this order.
constexpr UINT kGroupLines[kGroupCount] = {45, 46, 47, 48, 49, 58, 59, 60, 61, 62};

size_t CharLength(const std::string& s, size_t i) {
    return IsDBCSLeadByteEx(CP_ACP, BYTE(s[i])) && i + 1 < s.size() ? 2 : 1;
}

// The position of the first whole character c at or after from, or npos.
size_t FindChar(const std::string& s, char c, size_t from) {
    for (size_t i = from; i < s.size(); i += CharLength(s, i))
        if (s[i] == c) return i;
    return std::string::npos;
}

// The value of an optional sign and decimal digits after leading white space.
int LeadingInteger(const std::string& cell) {
    size_t i = 0;
    while (i < cell.size() && (cell[i] == ' ' || (cell[i] >= '\t' && cell[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < cell.size() && (cell[i] == '+' || cell[i] == '-')) negative = cell[i++] == '-';
    long long v = 0;
    while (i < cell.size() && cell[i] >= '0' && cell[i] <= '9') {
        if (v < 0x80000000LL) v = v * 10 + (cell[i] - '0');
        ++i;
    }
    if (negative) v = -v;
    if (v > 0x7FFFFFFFLL) v = 0x7FFFFFFFLL;
    if (v < -0x80000000LL) v = -0x80000000LL;
    return int(v);
}

// "%-13s": the text left-justified, padded with spaces to 13 bytes.
std::string GroupLine(UINT id, const std::string& name) {
    std::string format = LoadText(id);
    std::string padded = name;
    if (padded.size() < 13) padded.append(13 - padded.size(), ' ');
    size_t at = format.find("%-13s");
    return at == std::string::npos ? format : format.substr(0, at) + padded + format.substr(at + 5);
}

} // namespace

bool CPB_MainDlg::NextCsvField(const std::string& line, size_t& pos, std::string& field) {
    const size_t n = line.size();
    field.clear();
    if (pos >= n) return false;
    if (line[pos] == '"') {
        const size_t close = FindChar(line, '"', pos + 1);
        if (close == std::string::npos) {
            field = line.substr(pos + 1);
            pos = n;
            return true;
        }
        field = line.substr(pos + 1, close - pos - 1);
        const size_t comma = FindChar(line, ',', close + 1);
        pos = comma == std::string::npos ? n : comma + 1;
        return true;
    }
    const size_t comma = FindChar(line, ',', pos);
    if (comma == std::string::npos) {
        field = line.substr(pos);
        pos = n;
    } else {
        field = line.substr(pos, comma - pos);
        pos = comma + 1;
    }
    return true;
}

CPB_CsvRow CPB_MainDlg::ParseCsvRow(const std::string& line, int filter) {
    CPB_CsvRow row;
    size_t pos = 0;
    std::string f;
    if (!NextCsvField(line, pos, f)) return row;
    row.name = LeftBytes(f, kTextBytes);
    if (!NextCsvField(line, pos, f)) return row;
    const std::string fax = LeftBytes(f, kFaxBytes);
    row.fax = filter > 0 ? CPB_PersonDlg::FilterFaxNumber(fax, hwnd_) : fax;
    for (std::string* text : {&row.company, &row.department}) {
        if (!NextCsvField(line, pos, f)) return row;
        *text = LeftBytes(f, kTextBytes);
    }
    if (!NextCsvField(line, pos, f)) return row;
    row.ecm = LeadingInteger(f);
    if (!NextCsvField(line, pos, f)) return row;
    row.overseas = LeadingInteger(f);
    if (!NextCsvField(line, pos, f)) return row;
    row.v34_mode = LeadingInteger(f);
    if (row.v34_mode != 0) row.ecm = 1;
    for (std::string& folder : row.folder) {
        if (!NextCsvField(line, pos, f)) return row;
        folder = LeftBytes(f, kTextBytes);
    }
    for (std::string& group : row.group) {
        if (!NextCsvField(line, pos, f)) return row;
        group = LeftBytes(f, kTextBytes);
    }
    return row;
}

std::string CPB_MainDlg::QuoteCsvField(const std::string& text, bool addComma) {
    std::string out = FindChar(text, ',', 0) != std::string::npos ? "\"" + text + "\"" : text;
    if (addComma) out += ',';
    return out;
}

bool CPB_MainDlg::IsGroupMember(HTREEITEM node, int id) {
    for (HTREEITEM c = NextItem(node, TVGN_CHILD); c; c = NextItem(c, TVGN_NEXT))
        if (ItemData(c) == LPARAM(id)) return true;
    return false;
}

std::string CPB_MainDlg::FormatCsvRow(const std::string& f1, const std::string& f2, const std::string& f3,
                                      int id) {
    if (id == -1)
        return ",,,,,,," + QuoteCsvField(f1, true) + QuoteCsvField(f2, true) + QuoteCsvField(f3, false) +
               kCrLf;
    for (const auto& p : State().persons) {
        if (!p || p->id != id) continue;
        std::string row = QuoteCsvField(p->name, true) + QuoteCsvField(p->fax, true) +
                          QuoteCsvField(p->company, true) + QuoteCsvField(p->department, true);
        row += std::to_string(p->ecm) + "," + std::to_string(p->overseas) + "," +
               std::to_string(p->v34_mode) + ",";
        row += QuoteCsvField(f1, true) + QuoteCsvField(f2, true) + QuoteCsvField(f3, false);
        for (HTREEITEM node : State().groupNodes)
            row += IsGroupMember(node, id) ? ",1" : ",";
        return row + kCrLf;
    }
    return kCrLf;
}

void CPB_MainDlg::EnsureFolderPath(const std::string& f1, const std::string& f2, const std::string& f3) {
    HTREEITEM parent = State().bookRoot;
    for (const std::string* name : {&f1, &f2, &f3}) {
        if (name->empty()) return;
        HTREEITEM folder = FindFolderChild(parent, *name);
        parent = folder ? folder : InsertTreeItem(parent, *name, true, -1);
    }
}

void CPB_MainDlg::AddToGroupsFromRow(const CPB_CsvRow& row, int id) {
    for (int i = 0; i < kGroupCount; ++i)
        if (LeadingInteger(row.group[size_t(i)]) == 1)
            InsertTreeItem(State().groupNodes[size_t(i)], row.name, false, id);
}

// ---------------------------------------------------------------------------
// Reading

bool CPB_MainDlg::LoadBookCsv(const std::string& path, const std::string& name) {
    LibraryState& st = State();
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::string bytes;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(file, buf, sizeof buf, &got, nullptr) && got > 0)
        bytes.append(buf, got);
    CloseHandle(file);
    // Text mode: the first 0x1A ends the file, CR LF ends a line.
    const size_t eof = bytes.find(kEndOfFile);
    if (eof != std::string::npos) bytes.resize(eof);

    HWND tree = Item(IDC_TREE);
    SendMessageW(tree, TVM_DELETEITEM, 0, LPARAM(TVI_ROOT));
    st.groupsRoot = nullptr;
    st.groupNodes.fill(nullptr);
    st.bookRoot = InsertTreeItem(nullptr, name, true, -1);

    st.rows.assign(kRowSlots, CPB_CsvRow{});
    int e = 0;
    bool started = false, groupsMade = false;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t nl = bytes.find('\n', at);
        std::string line = bytes.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        at = nl == std::string::npos ? bytes.size() : nl + 1;
        if (nl != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const size_t fileAt = line.find("FILE");
        if (fileAt != std::string::npos) {
            if (line.find("DIR", fileAt + 5) != std::string::npos) started = true;
            continue;
        }
        if (!started) continue;
        if (e == kRowSlots) {
            ShowMessage(hwnd_, 20);
            break;
        }
        CPB_CsvRow& row = st.rows[size_t(e)];
        row = ParseCsvRow(line, e > 0 ? 1 : 0);
        if (!groupsMade) {
            CreateGroupNodes(&row);
            groupsMade = true;
        }
        if (!row.name.empty() && !row.fax.empty()) {
            ++e;
        } else {
            EnsureFolderPath(row.folder[0], row.folder[1], row.folder[2]);
        }
    }
    // Without a data row the book still gets its groups, with their default names.
    if (!groupsMade) CreateGroupNodes(nullptr);

    freeSlot_ = 0;
    st.nextPersonId = 0;
    for (int i = 1; i < e; ++i) {
        const CPB_CsvRow& row = st.rows[size_t(i)];
        HTREEITEM parent = st.bookRoot;
        for (const std::string& folder : row.folder) {
            if (folder.empty()) break;
            HTREEITEM child = FindFolderChild(parent, folder);
            parent = child ? child : InsertTreeItem(parent, folder, true, -1);
        }
        const int id = StoreNewPerson(row, freeSlot_++).id;
        InsertTreeItem(parent, row.name, false, id);
        AddToGroupsFromRow(row, id);
    }

    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(st.bookRoot));
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(st.groupsRoot));
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(st.bookRoot));
    ShowItem(st.bookRoot);
    UpdateWindow(hwnd_);
    return true;
}

// ---------------------------------------------------------------------------
// Writing

void CPB_MainDlg::WalkForSave(HTREEITEM item, std::vector<std::string>& folders, std::string& out) {
    for (HTREEITEM c = NextItem(item, TVGN_CHILD); c; c = NextItem(c, TVGN_NEXT)) {
        const LPARAM id = ItemData(c);
        if (id != -1) {
            std::string f[3];
            for (size_t i = 0; i < folders.size() && i < 3; ++i)
                f[i] = folders[i];
            out += FormatCsvRow(f[0], f[1], f[2], int(id));
            continue;
        }
        folders.push_back(ItemText(c));
        if (NextItem(c, TVGN_CHILD)) {
            WalkForSave(c, folders, out);
        } else {
            std::string f[3];
            for (size_t i = 0; i < folders.size() && i < 3; ++i)
                f[i] = folders[i];
            out += FormatCsvRow(f[0], f[1], f[2], -1);
        }
        folders.pop_back();
    }
}

bool CPB_MainDlg::SaveBookCsv(const std::string& path, const std::string& name) {
    LibraryState& st = State();
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ShowMessage(hwnd_, 65);
        return false;
    }
    std::array<std::string, kGroupCount> groups;
    for (int i = 0; i < kGroupCount; ++i)
        groups[size_t(i)] = ItemText(st.groupNodes[size_t(i)]);

    std::string out;
    const std::string rule = LoadText(27);
    for (UINT id = 27; id <= 33; ++id)
        out += LoadText(id);
    out += rule;
    out += kCrLf;
    out += rule;
    out += LoadText(34);
    out += "#";
    out += kCrLf;
    for (UINT id = 35; id <= 44; ++id)
        out += LoadText(id);
    for (int i = 0; i < kGroupCount; ++i)
        out += GroupLine(kGroupLines[i], groups[size_t(i)]);
    out += rule;
    out += "FILE = DIR";
    out += kCrLf;
    out += kCrLf;
    out += LoadText(50);
    for (const std::string& g : groups)
        out += "," + g;
    out += kCrLf;

    SendMessageW(Item(IDC_TREE), TVM_EXPAND, TVE_EXPAND, LPARAM(st.bookRoot));
    std::vector<std::string> folders;
    WalkForSave(st.bookRoot, folders, out);
    out += kEndOfFile;

    DWORD written = 0;
    const bool ok =
        WriteFile(file, out.data(), DWORD(out.size()), &written, nullptr) && written == out.size();
    CloseHandle(file);
    if (!ok) {
        // A book that did not reach the disk whole is not saved.
        ShowMessage(hwnd_, 65);
        return false;
    }
    st.modified = false;
    WriteProfileText(ProfileSection(), "PhoneBook_FullPath", path);
    WriteProfileText(ProfileSection(), "PhoneBook_Name", name);
    return true;
}

} // namespace phonebook
