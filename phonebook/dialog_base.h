// The modal dialogs of the phone book: a dialog object run over one of the
// library's templates, with its keys seen before the dialog manager's
// (PreTranslateMessage), its commands and notifications routed to virtual
// handlers, and its fields exchanged with the controls (DoDataExchange).
#pragma once

#include <w32/comctl_views.h>
#include <w32/menu_more.h>
#include <w32/user_input.h>
#include <w32/windows.h>

#include <string>

namespace phonebook {

class PbDialog {
  public:
    PbDialog(UINT templateId, HWND parent) : templateId_(templateId), parent_(parent) {}
    virtual ~PbDialog() = default;
    PbDialog(const PbDialog&) = delete;
    PbDialog& operator=(const PbDialog&) = delete;

    // Runs the dialog modally: IDOK, IDCANCEL, or -1 when it cannot be shown.
    INT_PTR DoModal();
    HWND Handle() const { return hwnd_; }

  protected:
    // Moves the fields into the controls (save false) or back (save true);
    // false when a field could not be read back.
    virtual bool DoDataExchange(bool save);
    // Every key message aimed at the dialog or one of its controls, before the
    // dialog manager sees it; true when it was taken.
    virtual bool PreTranslateMessage(MSG* msg);
    virtual BOOL OnInitDialog();
    // A command of a control or menu item; true when handled.
    virtual bool OnCommand(int id, int code);
    // A notification; true when handled, with its result.
    virtual bool OnNotify(const NMHDR* hdr, LRESULT& result);
    virtual void OnOK();
    virtual void OnCancel();

    // Writing the fields into the controls notifies like typing would; those
    // notifications are not the person's and are not handled.
    bool UpdateData(bool save);
    void EndDialog(INT_PTR result) { ::EndDialog(hwnd_, result); }
    HWND Item(int id) const { return GetDlgItem(hwnd_, id); }

    // Text exchange of an edit in the ANSI code page, limited to max bytes
    // (message 61716 when a longer text is read back).
    bool ExchangeText(bool save, int id, std::string& value, size_t maxBytes);
    bool ExchangeCheck(bool save, int id, int& value);

    HWND hwnd_ = nullptr;

  private:
    static INT_PTR CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK Filter(int code, WPARAM wParam, LPARAM lParam);

    UINT templateId_;
    HWND parent_;
    bool exchanging_ = false;
};

// Limits an edit to a number of bytes of the ANSI code page: a character that
// would pass the limit is not taken (the edit's own limit counts characters).
void LimitEditBytes(HWND edit, size_t maxBytes);

} // namespace phonebook
