// The Fax page's destinations: the list view and its rows, typing and adding
// a destination, deleting and sorting, and the exchange with the phone-book
// library (its rows are texts of the system's code page).
#include "ui/fax/fax_page.h"

#include <w32/comctl_views.h>

#include <cstring>
#include <initializer_list>

#include "render/pdl/tgcmn/job_state.h"
#include "settings/driver_services.h"
#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "ui/dialogs/edit_filters.h"
#include "ui/pages/dialog_helpers.h"

namespace faxpage {
namespace {

// Keeps the destinations in step in three places: the rows of the page's block, the list view and
// the recipient arrays of the context. Adding and the phone-book exchange change the rows first
// and then rebuild the list from them. Deleting and sorting change the list first, and
// FollowListOrder then brings the rows into its order. Both ways rely on each list item's
// parameter being the index of its row, and both end with StoreDestinations copying the rows into
// the context.
bool IsFaxNumberCharacter(WCHAR c) {
    if (c >= u'0' && c <= u'9') return true;
    // Only capital E, P and T pass; the same letters in lower case are refused.
    for (WCHAR allowed : {u'#', u'*', u' ', u'-', u'E', u'P', u'T'})
        if (c == allowed) return true;
    return false;
}

// A wide text into a 44-byte field of the system's code page: as many whole
// characters as fit in 43 bytes, then the terminator.
void ToAnsiField(LPCWSTR text, CHAR* field) {
    // Clearing the whole field first leaves it terminated and padded with zeros, even when the
    // text is empty or nothing can be converted.
    std::memset(field, 0, kFaxDestinationChars);
    int chars = lstrlenW(text);
    // A character takes at least one byte, so more than 43 of them can never fit.
    if (chars > kMaxTextChars) chars = kMaxTextChars;
    // Shortens the text one character at a time until its converted form fits, so no multi-byte
    // character is cut in half. Thirty characters of two bytes make 60 bytes, and the loop stops
    // at 21 characters, or 42 bytes. A result too long for the buffer makes the conversion return
    // 0, which also leads to a shorter try.
    while (chars > 0) {
        CHAR buffer[2 * kFaxDestinationChars + 2] = {};
        const int bytes =
            WideCharToMultiByte(CP_ACP, 0, text, chars, buffer, sizeof buffer, nullptr, nullptr);
        if (bytes > 0 && bytes <= kMaxTextChars) {
            std::memcpy(field, buffer, size_t(bytes));
            return;
        }
        --chars;
    }
}

void FromAnsiField(const CHAR* field, LPWSTR text) {
    int bytes = 0;
    // Stops at the end of the field as well as at a zero, since a field filled to the last byte
    // has no terminator.
    while (bytes < kFaxDestinationChars && field[bytes] != 0)
        ++bytes;
    const int chars =
        bytes > 0 ? MultiByteToWideChar(CP_ACP, 0, field, bytes, text, kFaxDestinationChars - 1) : 0;
    // An empty field or a failed conversion yields an empty text.
    text[chars > 0 ? chars : 0] = 0;
}

struct SORT_INFO {
    const FAX_PAGE_BLOCK* block;
    int column;
    bool ascending;
};

int CALLBACK CompareDestinations(LPARAM first, LPARAM second, LPARAM info) {
    const auto* sort = reinterpret_cast<const SORT_INFO*>(info);
    // The parameters are row indexes, so the rows must stay in place while the list sorts. An
    // index past the rows compares as equal instead of being read.
    if (DWORD(first) >= sort->block->count || DWORD(second) >= sort->block->count) return 0;
    // Compares the displayed texts, so numbers sort as text, with 10 before 9, and the flag
    // columns sort by their on and off words.
    const int result = lstrcmpW(CellText(sort->block->rows[first], sort->column),
                                CellText(sort->block->rows[second], sort->column));
    return sort->ascending ? result : -result;
}

} // namespace

LPCWSTR CellText(const FAX_DESTINATION& row, int column) {
    switch (column) {
    case 0:
        return row.name;
    case 1:
        return row.faxNumber;
    case 2:
        return row.company;
    case 3:
        return row.department;
    case 4:
        // Only the value 1 counts as on; any other value shows as off.
        return GetResString(row.ecm == 1 ? kFlagOn : kFlagOff);
    case 5:
        return GetResString(row.overseas == 1 ? kFlagOn : kFlagOff);
    default:
        return GetResString(row.v34 == 1 ? kFlagOn : kFlagOff);
    }
}

void ShowCount(HWND page, DWORD count) {
    WCHAR text[16] = {};
    wsprintfW(text, u"%d/100", int(count));
    SetDlgItemTextW(page, kCountLabel, text);
}

// Discards all items and builds them again from the rows, so the selection is lost.
void FillList(HWND page, FAX_PAGE_BLOCK* b) {
    HWND list = GetDlgItem(page, kDestinationList);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    for (DWORD i = 0; i < b->count; ++i) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = int(i);
        item.pszText = const_cast<LPWSTR>(CellText(b->rows[i], 0));
        // The row index that CompareDestinations and FollowListOrder read back. It has to be
        // renewed whenever rows move.
        item.lParam = LPARAM(i);
        const int at = int(SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&item)));
        // Column 0 is the item's own text, set by the insertion; the remaining columns are
        // subitems and need a message each.
        for (int column = 1; column < kColumns; ++column) {
            LVITEMW cell{};
            cell.iSubItem = column;
            cell.pszText = const_cast<LPWSTR>(CellText(b->rows[i], column));
            SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(at), LPARAM(&cell));
        }
    }
    ShowCount(page, b->count);
}

void InsertColumns(HWND page) {
    HWND list = GetDlgItem(page, kDestinationList);
    for (int i = 0; i < kColumns; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        column.cx = kColumnRows[i].width;
        column.pszText = const_cast<LPWSTR>(GetResString(kColumnRows[i].header));
        column.iSubItem = i;
        SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(i), LPARAM(&column));
    }
}

int ListCount(HWND page) {
    return int(SendDlgItemMessageW(page, kDestinationList, LVM_GETITEMCOUNT, 0, 0));
}

// ---------------------------------------------------------------------------
// Typing into the fax number.

LRESULT CALLBACK NumberEditFilter(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    FAX_PAGE_BLOCK* b = BlockOf(GetParent(edit));
    if (b == nullptr || b->numberProc == nullptr) return DefWindowProcW(edit, message, wParam, lParam);
    // Looks at typed characters only. Pasted text arrives as WM_PASTE and passes through, which is
    // why AddDestination checks the whole number again.
    if (message == WM_CHAR && !IsEditControlKey(wParam)) {
        bool allowed = false;
        for (int i = 0; b->allowed[i] != 0; ++i)
            if (b->allowed[i] == WCHAR(wParam)) allowed = true;
        if (!allowed) return RefuseKey();
    }
    if (message == WM_CUT || message == WM_COPY) {
        // With nothing selected, cutting or copying only beeps and never reaches the edit.
        DWORD start = 0, end = 0;
        SendMessageW(edit, EM_GETSEL, WPARAM(&start), LPARAM(&end));
        if (start == end) {
            MessageBeep(10);
            return 0;
        }
    }
    return CallWindowProcW(b->numberProc, edit, message, wParam, lParam);
}

LRESULT CALLBACK NameEditFilter(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    FAX_PAGE_BLOCK* b = BlockOf(GetParent(edit));
    if (b == nullptr || b->nameProc == nullptr) return DefWindowProcW(edit, message, wParam, lParam);
    // Every message goes on unchanged to the procedure that the edit had before.
    return CallWindowProcW(b->nameProc, edit, message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Adding, deleting and sorting destinations.

void AddDestination(HWND page, FAX_PAGE_BLOCK* b) {
    HWND list = GetDlgItem(page, kDestinationList);
    const int items = ListCount(page);
    // Both counts are tested, because the new row is written at rows[b->count] and must stay
    // inside the array.
    if (items >= int(kMaxFaxDestinations) || b->count >= kMaxFaxDestinations) {
        MessageBoxW(page, GetResString(31506), GetResString(31504), MB_ICONWARNING);
        return;
    }
    WCHAR number[kFaxDestinationChars] = {};
    GetDlgItemTextW(page, kNumberEdit, number, kFaxDestinationChars);
    if (number[0] == 0) return;
    // The first character that is not permitted ends the attempt: a notice appears, the field is
    // emptied and focused, and no row is added.
    for (int i = 0; number[i] != 0; ++i) {
        if (IsFaxNumberCharacter(number[i])) continue;
        MessageBeep(MB_ICONEXCLAMATION);
        LPCWSTR field = GetResString(21128);
        WCHAR text[kNoticeChars] = {}, caption[kNoticeChars] = {};
        wsprintfW(text, GetResString(21013), field);
        Append(text, GetResString(31540));
        wsprintfW(caption, GetResString(21012), field);
        MessageBoxW(page, text, caption, MB_ICONWARNING);
        SetDlgItemTextW(page, kNumberEdit, u"");
        SetFocus(GetDlgItem(page, kNumberEdit));
        return;
    }
    // A duplicate is a row with the same number text; names are not compared. The match is on the
    // text as typed, so 12-34 and 1234 are two different numbers. The number stays in the edit,
    // selected for correction.
    for (int i = 0; i < items; ++i) {
        WCHAR cell[kFaxDestinationChars + 1] = {};
        LVITEMW item{};
        item.iSubItem = 1;
        item.pszText = cell;
        item.cchTextMax = kFaxDestinationChars + 1;
        SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(i), LPARAM(&item));
        if (lstrcmpW(cell, number) != 0) continue;
        WCHAR text[kNoticeChars] = {};
        wsprintfW(text, GetResString(31507), number);
        MessageBoxW(page, text, GetResString(31505), MB_ICONWARNING);
        FocusAndSelectEdit(page, GetDlgItem(page, kNumberEdit));
        return;
    }
    FAX_DESTINATION& row = b->rows[b->count];
    // Company and department are not asked for here, so clearing the row leaves them empty.
    std::memset(&row, 0, sizeof row);
    GetDlgItemTextW(page, kNameEdit, row.name, kFaxDestinationChars);
    lstrcpynW(row.faxNumber, number, kFaxDestinationChars);
    row.ecm = Checked(page, kEcmCheck) ? 1 : 0;
    row.overseas = Checked(page, kOverseasCheck) ? 1 : 0;
    row.v34 = Checked(page, kV34Check) ? 1 : 0;
    // Raised only once the row is complete, and before the list and the context are rebuilt from
    // the count.
    ++b->count;
    FillList(page, b);
    StoreDestinations(b);
}

namespace {

// The rows follow the list: row i becomes the row that the list's item i
// names by its parameter, the rows past the list are emptied, and every item
// names its own row again, so that a later sort or delete finds the rows the
// list shows. The items keep their selection. Without memory the list is
// filled again from the rows as they were. Whether a row moved.
bool FollowListOrder(HWND page, FAX_PAGE_BLOCK* b) {
    // The new order is built in a separate copy, because moving rows in place could overwrite one
    // that a later item still names.
    auto* ordered = static_cast<FAX_DESTINATION*>(AllocLockedBlock(sizeof b->rows));
    if (ordered == nullptr) {
        FillList(page, b);
        return false;
    }
    bool moved = false;
    HWND list = GetDlgItem(page, kDestinationList);
    const int items = ListCount(page);
    DWORD count = 0;
    for (int i = 0; i < items && count < kMaxFaxDestinations; ++i) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = i;
        SendMessageW(list, LVM_GETITEMW, 0, LPARAM(&item));
        // An item whose parameter names no existing row is passed over and contributes nothing.
        if (DWORD(item.lParam) >= b->count) continue;
        // With rows A, B and C and B deleted, the remaining items carry 0 and 2. The first matches
        // its position; the second does not, so C goes to row 1, its item is renumbered to 1 and
        // the result is true.
        moved |= DWORD(item.lParam) != count;
        ordered[count] = b->rows[item.lParam];
        item.lParam = LPARAM(count++);
        SendMessageW(list, LVM_SETITEMW, 0, LPARAM(&item));
    }
    std::memcpy(b->rows, ordered, sizeof b->rows);
    FreeLockedBlock(ordered);
    b->count = count;
    return moved;
}

} // namespace

void DeleteDestination(HWND page, FAX_PAGE_BLOCK* b) {
    HWND list = GetDlgItem(page, kDestinationList);
    // Takes the first selected item only; any further selected ones remain in the list.
    const int selected = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    if (selected < 0) return;
    SendMessageW(list, LVM_DELETEITEM, WPARAM(selected), 0);
    // Must follow the deletion, since the rows are rebuilt from the items still in the list.
    FollowListOrder(page, b);
    ShowCount(page, b->count);
    StoreDestinations(b);
    if (b->count == 0) return;
    // Selects the item that took the deleted one's place, or the last one when the end was
    // deleted. With three items, deleting item 0 selects 0 and deleting item 2 selects 1.
    const int next = selected < int(b->count) ? selected : int(b->count) - 1;
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, WPARAM(next), LPARAM(&state));
    SetFocus(list);
}

bool SortDestinations(HWND page, FAX_PAGE_BLOCK* b, int column) {
    // Returns before the direction is flipped, so a click on a short list does not affect the next
    // sort.
    if (ListCount(page) < 2 || column < 0 || column >= kColumns) return false;
    b->sortColumn = column;
    // Each column remembers its own direction, and every sort by it reverses that: a stored 0
    // becomes 1 and sorts ascending, the next one descending.
    b->ascending[column] ^= 1;
    SORT_INFO info{b, column, b->ascending[column] != 0};
    // LVM_SORTITEMS finishes sorting before it returns, so a pointer to the local info is
    // sufficient.
    SendDlgItemMessageW(page, kDestinationList, LVM_SORTITEMS, WPARAM(&info), LPARAM(&CompareDestinations));
    const bool moved = FollowListOrder(page, b);
    StoreDestinations(b);
    return moved;
}

// ---------------------------------------------------------------------------
// The phone book.

void ExchangeWithPhoneBook(HWND page, FAX_PAGE_BLOCK* b) {
    UI_CONTEXT* c = b->context;
    HMODULE library = LoadLibraryW(c->szPhoneBookPath);
    using PhoneBookProc = void(WINAPI*)(PHONEBOOK_BLOCK*);
    // A missing library, a missing function or a lack of memory each leave the block null. The
    // exchange is then skipped and the rows stay as they were, but the list and the context are
    // still refreshed from them.
    auto proc =
        library ? reinterpret_cast<PhoneBookProc>(GetProcAddress(library, "TV_PhoneBookProc")) : nullptr;
    auto* block = proc ? static_cast<PHONEBOOK_BLOCK*>(AllocLockedBlock(sizeof(PHONEBOOK_BLOCK))) : nullptr;
    if (block != nullptr) {
        block->count = LONG(b->count);
        for (DWORD i = 0; i < b->count; ++i) {
            const FAX_DESTINATION& row = b->rows[i];
            PHONEBOOK_ENTRY& entry = block->entries[i];
            ToAnsiField(row.name, entry.name);
            ToAnsiField(row.faxNumber, entry.faxNumber);
            ToAnsiField(row.company, entry.company);
            ToAnsiField(row.department, entry.department);
            entry.ecm = row.ecm;
            entry.overseas = row.overseas;
            entry.v34 = row.v34;
            entry.spare = row.spare;
        }
        // The same block carries the answer: the function may change both the entries and the
        // count.
        proc(block);
        // The book keeps at most 100 destinations; a count outside that
        // range from the library is cut to it.
        LONG count = block->count;
        if (count < 0) count = 0;
        if (count > LONG(kMaxFaxDestinations)) count = LONG(kMaxFaxDestinations);
        // An entry without a fax number is no destination: it is left out.
        b->count = 0;
        // The old rows are dropped only after the call has returned, because the entries that come
        // back replace them altogether.
        std::memset(b->rows, 0, sizeof b->rows);
        for (LONG i = 0; i < count; ++i) {
            const PHONEBOOK_ENTRY& entry = block->entries[i];
            // The target is the next free row, not row i. If the second of three entries has no
            // number, the first and third land in rows 0 and 1, and the slot is cleared between
            // them.
            FAX_DESTINATION& row = b->rows[b->count];
            FromAnsiField(entry.name, row.name);
            FromAnsiField(entry.faxNumber, row.faxNumber);
            FromAnsiField(entry.company, row.company);
            FromAnsiField(entry.department, row.department);
            row.ecm = entry.ecm;
            row.overseas = entry.overseas;
            row.v34 = entry.v34;
            row.spare = entry.spare;
            if (Occupied(row))
                ++b->count;
            else
                std::memset(&row, 0, sizeof row);
        }
        FreeLockedBlock(block);
    }
    if (library) FreeLibrary(library);
    FillList(page, b);
    NotifySheetChanged(page);
    StoreDestinations(b);
}

void StoreDestinations(FAX_PAGE_BLOCK* b) {
    UI_CONTEXT* c = b->context;
    LONG n = 0;
    for (DWORD i = 0; i < b->count && i < kMaxFaxDestinations; ++i) {
        const FAX_DESTINATION& row = b->rows[i];
        // The recipient index n advances only for occupied rows, so the context's arrays have no
        // gaps even where the rows do.
        if (!Occupied(row)) continue;
        lstrcpynW(c->szRecipientName[n], row.name, kRecipientTextChars);
        lstrcpynW(c->szRecipientFaxNumber[n], row.faxNumber, kRecipientTextChars);
        lstrcpynW(c->szRecipientCompany[n], row.company, kRecipientTextChars);
        lstrcpynW(c->szRecipientDepartment[n], row.department, kRecipientTextChars);
        // Current and committed values are set alike, so a recipient's flags never differ between
        // the two after a store.
        c->RecipientEcm[n].current = c->RecipientEcm[n].committed = row.ecm;
        c->RecipientOverseas[n].current = c->RecipientOverseas[n].committed = row.overseas;
        c->RecipientV34[n].current = c->RecipientV34[n].committed = row.v34;
        ++n;
    }
    // Entries past n are not cleared here, so readers have to go by this count and not by the
    // texts.
    c->nRecipients = c->nRecipientsLoaded = n;
}

} // namespace faxpage
