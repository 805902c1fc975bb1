// The person, folder and group dialogs.
#include "phonebook/dialogs.h"
#include "phonebook/phonebook.h"

namespace phonebook {
namespace {

// Runs the dialogs that edit one person and one folder or group name. Edits arrive in OnCommand,
// whose handlers pull the controls into the members through UpdateData and then set the state of
// OK from those members, so the order is read first, decide second. The person dialog also filters
// the FAX text byte by byte as it is typed and ties the ECM box to V.34. PreTranslateMessage sees
// keys before the controls do and takes Escape, F1 and, for a person, the Alt shortcuts.
bool AllowedFaxByte(char c) {
    return (c >= '0' && c <= '9') || c == '#' || c == '*' || c == '-' || c == 'E' || c == 'P' || c == 'T' ||
           c == ' ';
}

bool IsKeyDown(const MSG* msg, UINT vk) {
    return msg->message == WM_KEYDOWN && msg->wParam == vk;
}

} // namespace

// Keeps the allowed bytes in order: "12a-3" becomes "12-3". With dropped given, the flag is set to
// true and never cleared, so the caller initialises it; with null, each refused byte brings up its
// own message box.
std::string CPB_PersonDlg::FilterFaxNumber(const std::string& text, HWND owner, bool* dropped) {
    std::string out;
    for (char c : text) {
        if (AllowedFaxByte(c))
            out += c;
        else if (dropped)
            *dropped = true;
        else
            ShowMessage(owner, 26, MB_OK, std::string(1, c));
    }
    return out;
}

// The && chain stops at the first exchange that returns false, leaving the fields after it
// untouched.
bool CPB_PersonDlg::DoDataExchange(bool save) {
    return ExchangeText(save, IDC_PERSON_NAME, name, kTextBytes) &&
           ExchangeText(save, IDC_PERSON_FAX, fax, kFaxBytes) &&
           ExchangeText(save, IDC_PERSON_COMPANY, company, kTextBytes) &&
           ExchangeText(save, IDC_PERSON_DEPARTMENT, department, kTextBytes) &&
           ExchangeCheck(save, IDC_PERSON_ECM, ecm) && ExchangeCheck(save, IDC_PERSON_OVERSEAS, overseas) &&
           ExchangeCheck(save, IDC_PERSON_V34, v34_mode);
}

BOOL CPB_PersonDlg::OnInitDialog() {
    PbDialog::OnInitDialog();
    EnableOk();
    if (v34_mode) {
        SendMessageW(Item(IDC_PERSON_ECM), BM_SETCHECK, BST_CHECKED, 0);
        EnableWindow(Item(IDC_PERSON_ECM), FALSE);
    } else {
        EnableWindow(Item(IDC_PERSON_ECM), TRUE);
    }
    return TRUE;
}

// Judges the members, not the controls, so they must be current before the call. A single blank
// counts as text.
void CPB_PersonDlg::EnableOk() {
    EnableWindow(Item(IDOK), !name.empty() && !fax.empty());
}

bool CPB_PersonDlg::OnCommand(int id, int code) {
    if ((id == IDC_PERSON_NAME || id == IDC_PERSON_FAX) && code == EN_CHANGE) {
        OnChangeNameOrFax();
        return true;
    }
    if (id == IDC_PERSON_FAX && code == EN_UPDATE) {
        OnUpdateFax();
        return true;
    }
    if (id == IDC_PERSON_FAX && code == EN_SETFOCUS) {
        OnSetFocusFax();
        return true;
    }
    if (id == IDC_PERSON_V34 && code == BN_CLICKED) {
        OnV34();
        return true;
    }
    if (id == IDC_DIALOG_HELP && code == BN_CLICKED) {
        ShowHelpTopic(50002);
        return true;
    }
    return false;
}

void CPB_PersonDlg::OnChangeNameOrFax() {
    if (!UpdateData(true)) return;
    EnableOk();
}

void CPB_PersonDlg::OnUpdateFax() {
    if (!UpdateData(true)) return;
    const std::string filtered = FilterFaxNumber(fax, hwnd_);
    // Ends the handler for text that is already filtered; if the write-back below raises EN_UPDATE
    // again, that pass stops here.
    if (filtered == fax) return;
    fax = filtered;
    UpdateData(false);
    // The caret goes after the kept text, where the next key is typed.
    SendMessageW(Item(IDC_PERSON_FAX), EM_SETSEL, GetWindowTextLengthW(Item(IDC_PERSON_FAX)), -1);
    // Dropping bytes can empty the number: a lone "a" leaves nothing, and OK must go grey.
    EnableOk();
}

void CPB_PersonDlg::OnSetFocusFax() {
    // The FAX edit takes direct keyboard input only.
    ImmAssociateContext(Item(IDC_PERSON_FAX), nullptr);
}

void CPB_PersonDlg::OnV34() {
    if (!UpdateData(true)) return;
    if (v34_mode) {
        SendMessageW(Item(IDC_PERSON_ECM), BM_SETCHECK, BST_CHECKED, 0);
        // UpdateData read the box before it was checked here, so the member is set to match.
        ecm = 1;
        EnableWindow(Item(IDC_PERSON_ECM), FALSE);
    } else {
        // Leaving V.34 unlocks ECM but keeps it checked.
        EnableWindow(Item(IDC_PERSON_ECM), TRUE);
    }
}

bool CPB_PersonDlg::PreTranslateMessage(MSG* msg) {
    // Escape is reported as handled with nothing done, so it does not dismiss the dialog.
    if (IsKeyDown(msg, VK_ESCAPE)) return true;
    if (IsKeyDown(msg, VK_F1)) {
        ShowHelpTopic(50002);
        return true;
    }
    // The wParam of a key message is a virtual key code, so the capital letters match with or
    // without Shift. Other Alt combinations leave target at 0 and go on to normal handling.
    if (msg->message == WM_SYSKEYDOWN && (GetKeyState(VK_MENU) & 0x8000)) {
        int target = 0;
        switch (msg->wParam) {
        case 'N':
            target = IDC_PERSON_NAME;
            break;
        case 'X':
            target = IDC_PERSON_FAX;
            break;
        case 'C':
            target = IDC_PERSON_COMPANY;
            break;
        case 'D':
            target = IDC_PERSON_DEPARTMENT;
            break;
        default:
            break;
        }
        if (target) {
            SetFocus(Item(target));
            return true;
        }
    }
    return false;
}

void CPB_PersonDlg::OnOK() {
    PbDialog::OnOK();
}

// The edit's id comes from nameId_ and the help topic from helpTopic_, so the same code can serve
// dialogs with different controls.
bool CPB_FolderDlg::DoDataExchange(bool save) {
    return ExchangeText(save, nameId_, name, kTextBytes);
}

BOOL CPB_FolderDlg::OnInitDialog() {
    PbDialog::OnInitDialog();
    EnableWindow(Item(IDOK), !name.empty());
    return TRUE;
}

bool CPB_FolderDlg::OnCommand(int id, int code) {
    if (id == nameId_ && code == EN_CHANGE) {
        OnChangeName();
        return true;
    }
    if (id == IDC_DIALOG_HELP && code == BN_CLICKED) {
        ShowHelpTopic(helpTopic_);
        return true;
    }
    return false;
}

void CPB_FolderDlg::OnChangeName() {
    // A failed read leaves OK as it was.
    if (!UpdateData(true)) return;
    EnableWindow(Item(IDOK), !name.empty());
}

bool CPB_FolderDlg::PreTranslateMessage(MSG* msg) {
    if (IsKeyDown(msg, VK_ESCAPE)) return true;
    if (IsKeyDown(msg, VK_F1)) {
        ShowHelpTopic(helpTopic_);
        return true;
    }
    return false;
}

} // namespace phonebook
