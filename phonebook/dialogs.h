// The phone book's small dialogs: the person, folder and group dialogs that
// collect what the window stores, and the About box.
#pragma once

#include "phonebook/dialog_base.h"

#include <string>

namespace phonebook {

enum : int {
    IDD_PERSON = 5000,
    IDD_GROUP = 5001,
    IDD_FOLDER = 5005,
    IDD_ABOUT = 100,
    IDC_PERSON_NAME = 5000,
    IDC_PERSON_FAX = 5002,
    IDC_PERSON_COMPANY = 5003,
    IDC_PERSON_DEPARTMENT = 5004,
    IDC_PERSON_ECM = 5005,
    IDC_PERSON_OVERSEAS = 5006,
    IDC_PERSON_V34 = 5007,
    IDC_FOLDER_NAME = 2004,
    IDC_GROUP_NAME = 5007,
    IDC_DIALOG_HELP = 3,
};

// A person: name, FAX number, company, department and the three settings.
// The caller fills the fields, runs the dialog and reads them after OK.
class CPB_PersonDlg : public PbDialog {
  public:
    explicit CPB_PersonDlg(HWND parent = nullptr) : PbDialog(IDD_PERSON, parent) {}

    std::string name, fax, company, department;
    int ecm = 1, overseas = 0, v34_mode = 1;

    // The text without the bytes a FAX number may not hold (0-9 # * - E P T
    // and space stay); message 26 for each byte dropped, or, with dropped
    // given, no message and *dropped set when a byte was dropped.
    static std::string FilterFaxNumber(const std::string& text, HWND owner = nullptr,
                                       bool* dropped = nullptr);

  protected:
    bool DoDataExchange(bool save) override;
    bool PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

  private:
    void OnChangeNameOrFax();
    void OnUpdateFax();
    void OnSetFocusFax();
    void OnV34();
    void EnableOk();
};

// A folder name (dialog 5005) or a broadcast-group name (dialog 5001): the
// two share their set-up and their name handling.
class CPB_FolderDlg : public PbDialog {
  public:
    explicit CPB_FolderDlg(HWND parent = nullptr)
        : CPB_FolderDlg(IDD_FOLDER, IDC_FOLDER_NAME, 50003, parent) {}
    std::string name;

  protected:
    CPB_FolderDlg(UINT templateId, int nameId, DWORD helpTopic, HWND parent)
        : PbDialog(templateId, parent), nameId_(nameId), helpTopic_(helpTopic) {}
    bool DoDataExchange(bool save) override;
    bool PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnChangeName();

  private:
    int nameId_;
    DWORD helpTopic_;
};

class CPB_GroupDlg : public CPB_FolderDlg {
  public:
    explicit CPB_GroupDlg(HWND parent = nullptr) : CPB_FolderDlg(IDD_GROUP, IDC_GROUP_NAME, 50004, parent) {}
};

// The About box: the library's icon, version and notice texts, OK.
class CPB_AboutDlg : public PbDialog {
  public:
    explicit CPB_AboutDlg(HWND parent = nullptr) : PbDialog(IDD_ABOUT, parent) {}
};

} // namespace phonebook
