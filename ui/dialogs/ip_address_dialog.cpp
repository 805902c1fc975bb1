// The network address dialog 1810: an IPv4 address in four octet edits. The
// caller's buffer of 16 characters holds the dotted address; only OK writes
// it. Typing keeps an octet at most 255 and moves on after its third digit.
#include "ui/dialogs/detail_dialogs.h"
#include "ui/pages/dialog_helpers.h"

namespace {

constexpr WORD kFirstOctet = 1812;
constexpr int kOctets = 4;
constexpr int kBufferChars = 16;

struct ADDRESS_BLOCK {
    LPWSTR buffer;
    WNDPROC octetProcs[kOctets];
};

ADDRESS_BLOCK* Block(HWND dialog) {
    return static_cast<ADDRESS_BLOCK*>(GetDialogBlock(dialog));
}

// 1 when a third digit keeps the octet of the two digits at most 255.
bool ThirdDigitAllowed(const WCHAR* two, WCHAR digit) {
    const int first = (two[0] - u'0') * 10 + (two[1] - u'0');
    return first < 25 || (first == 25 && digit <= u'5');
}

LRESULT CALLBACK OctetProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND dialog = GetParent(edit);
    ADDRESS_BLOCK* block = Block(dialog);
    const int octet = GetDlgCtrlID(edit) - kFirstOctet;
    if (block == nullptr || octet < 0 || octet >= kOctets)
        return DefWindowProcW(edit, message, wParam, lParam);
    WNDPROC previous = block->octetProcs[octet];
    if (message != WM_CHAR) return CallWindowProcW(previous, edit, message, wParam, lParam);
    const WCHAR key = WCHAR(wParam);
    if (IsEditControlKey(key)) return CallWindowProcW(previous, edit, message, wParam, lParam);
    if (key < u'0' || key > u'9') return RefuseKey();
    WCHAR text[8] = {};
    GetWindowTextW(edit, text, 8);
    if (lstrlenW(text) != 2) return CallWindowProcW(previous, edit, message, wParam, lParam);
    const bool digits = text[0] >= u'0' && text[0] <= u'9' && text[1] >= u'0' && text[1] <= u'9';
    if (!digits || !ThirdDigitAllowed(text, key)) return RefuseKey();
    const LRESULT result = CallWindowProcW(previous, edit, message, wParam, lParam);
    SetFocus(GetDlgItem(dialog, octet + 1 < kOctets ? kFirstOctet + octet + 1 : IDOK));
    return result;
}

void InitAddressDialog(HWND dialog, LPWSTR buffer) {
    auto* block = static_cast<ADDRESS_BLOCK*>(AllocDialogBlock(dialog, sizeof(ADDRESS_BLOCK)));
    if (block == nullptr) {
        EndDialogWithoutMemory(dialog);
        return;
    }
    block->buffer = buffer;
    if (buffer != nullptr && buffer[0] != 0) {
        const WCHAR* p = buffer;
        for (int octet = 0; octet < kOctets && p != nullptr; ++octet) {
            WCHAR piece[kBufferChars] = {};
            int n = 0;
            while (*p != 0 && *p != u'.' && n < kBufferChars - 1)
                piece[n++] = *p++;
            while (*p != 0 && *p != u'.')
                ++p;
            SetDlgItemTextW(dialog, kFirstOctet + octet, piece);
            p = *p == u'.' ? p + 1 : nullptr;
        }
    }
    for (int octet = 0; octet < kOctets; ++octet) {
        HWND edit = GetDlgItem(dialog, kFirstOctet + octet);
        SendMessageW(edit, EM_LIMITTEXT, 3, 0);
        block->octetProcs[octet] = SubclassEdit(dialog, WORD(kFirstOctet + octet), &OctetProc);
    }
}

void CloseAddressDialog(HWND dialog, ADDRESS_BLOCK* block, int result) {
    for (int octet = 0; octet < kOctets; ++octet)
        RestoreEditProc(dialog, WORD(kFirstOctet + octet), block->octetProcs[octet]);
    EndBlockDialog(dialog, result);
}

// An octet as OK takes it: one to three digits of a value up to 255. The
// paste code passes the key filter, so text of any kind can arrive here.
bool IsOctet(const WCHAR* piece) {
    int value = 0, digits = 0;
    for (; piece[digits] != 0; ++digits) {
        if (piece[digits] < u'0' || piece[digits] > u'9') return false;
        value = value * 10 + (piece[digits] - u'0');
    }
    return digits >= 1 && digits <= 3 && value <= 255;
}

void AcceptAddress(HWND dialog, ADDRESS_BLOCK* block) {
    WCHAR address[kBufferChars] = {};
    for (int octet = 0; octet < kOctets; ++octet) {
        WCHAR piece[8] = {};
        GetDlgItemTextW(dialog, kFirstOctet + octet, piece, 8);
        if (!IsOctet(piece)) {
            // The first octet that is empty or no number up to 255 keeps the
            // dialog open, with its text selected for the correction.
            HWND edit = GetDlgItem(dialog, kFirstOctet + octet);
            SetFocus(edit);
            SendMessageW(edit, EM_SETSEL, 0, -1);
            return;
        }
        if (octet > 0) lstrcatW(address, u".");
        lstrcatW(address, piece);
    }
    if (block->buffer != nullptr) lstrcpynW(block->buffer, address, kBufferChars);
    CloseAddressDialog(dialog, block, IDOK);
}

} // namespace

INT_PTR IpAddressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        UseDetailDialogTemplates();
        InitAddressDialog(dialog, reinterpret_cast<LPWSTR>(lParam));
        return 1;
    case WM_COMMAND: {
        const WORD control = LOWORD(wParam);
        if (control != IDOK && control != IDCANCEL) return 0;
        ADDRESS_BLOCK* block = Block(dialog);
        if (block == nullptr) {
            EndDialog(dialog, IDCANCEL); // no address was taken
            return 1;
        }
        if (control == IDOK)
            AcceptAddress(dialog, block);
        else
            CloseAddressDialog(dialog, block, IDCANCEL);
        return 1;
    }
    default:
        return 0;
    }
}
