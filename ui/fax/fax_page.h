// The Fax page inside the fax code: its controls, its block and what its
// procedure shares with the destination list.
#pragma once

#include <w32/windows.h>

#include "ui/fax/fax_types.h"
#include "ui/pages/dialog_helpers.h"

struct UI_CONTEXT;

namespace faxpage {

enum : WORD {
    kGroupBox = 901,
    kFaxRadio = 902,
    kPrinterRadio = 903,
    kResolutionCombo = 906,
    kDetailsButton = 907,
    kCoverCheck = 909,
    kCoverButton = 910,
    kNameEdit = 914,
    kNumberEdit = 916,
    kEcmCheck = 917,
    kOverseasCheck = 918,
    kAddButton = 919,
    kPhoneBookButton = 921,
    kDestinationList = 923,
    kDeleteButton = 924,
    kPhoneBookPicture = 925,
    kCountLabel = 927,
    kV34Check = 928,
    kCoverPicture = 933,
    kDeferredButton = 934,
    kOutputPicture = 2370,
    kOutputPicture2 = 2371,
    kUntitledGroup = 0xFFFF,
};

// The page's refresh bits.
constexpr DWORD kOutputChanged = 0x01;
constexpr DWORD kCoverChanged = 0x02;
constexpr DWORD kActivated = 0x08;
constexpr DWORD kCreated = 0x10;
constexpr DWORD kResolutionList = 0x20;

constexpr SHORT kOutputFax = 1;
constexpr SHORT kOutputPrinter = 2;
constexpr SHORT kSameAsDocument = 257;
constexpr int kColumns = 7;
constexpr int kMaxTextChars = kFaxDestinationChars - 1; // 43
constexpr int kAllowedChars = 30;
constexpr int kNoticeBytes = 1024;
constexpr int kNoticeChars = kNoticeBytes / int(sizeof(WCHAR));

// Pictures: phone book; cover sheet on and off; the output pictures.
enum : int {
    kPhoneBookBox = 0,
    kCoverOnBox,
    kCoverOffBox,
    kOutputFaxBox,
    kOutputPrinterBox,
    kOutput2PrinterBox,
    kOutput2FaxBox,
    kPictureCount,
};
struct PICTURE_ROW {
    WORD anchor;
    UINT image;
    UINT mask;
};
constexpr PICTURE_ROW kPictures[kPictureCount] = {
    {kPhoneBookPicture, 11600, 11601}, {kCoverPicture, 11610, 11611},  {kCoverPicture, 11612, 11613},
    {kOutputPicture, 15860, 15864},    {kOutputPicture, 15861, 15864}, {kOutputPicture2, 15862, 15865},
    {kOutputPicture2, 15863, 15865},
};

struct COLUMN_ROW {
    int width;
    UINT header;
};
constexpr COLUMN_ROW kColumnRows[kColumns] = {
    {103, 21127}, {103, 21128}, {70, 21125}, {61, 21126}, {38, 31501}, {38, 31503}, {38, 31502},
};
constexpr UINT kFlagOn = 21203;
constexpr UINT kFlagOff = 21204;

struct FAX_PAGE_BLOCK {
    WNDPROC nameProc;
    WNDPROC numberProc;
    HGLOBAL pictures[kPictureCount];
    WCHAR allowed[kAllowedChars + 1];
    DWORD count;
    FAX_DESTINATION rows[kMaxFaxDestinations];
    UI_CONTEXT* context;
    BYTE ascending[kColumns];
    int sortColumn;
};

inline FAX_PAGE_BLOCK* BlockOf(HWND page) {
    return static_cast<FAX_PAGE_BLOCK*>(GetDialogBlock(page));
}

// A row is a destination when it has a fax number; a row without one is
// never shown, counted or handed on.
inline bool Occupied(const FAX_DESTINATION& row) {
    return row.faxNumber[0] != 0;
}

inline bool Checked(HWND page, WORD id) {
    return IsDlgButtonChecked(page, id) == BST_CHECKED;
}

// Appends to a notice text of kNoticeChars characters, cut when full.
inline void Append(LPWSTR text, LPCWSTR more) {
    const int used = lstrlenW(text);
    if (more == nullptr || used >= kNoticeChars - 1) return;
    lstrcpynW(text + used, more, kNoticeChars - used);
}

// The destination list: cell texts, filling, the count label and the columns.
LPCWSTR CellText(const FAX_DESTINATION& row, int column);
void ShowCount(HWND page, DWORD count);
void FillList(HWND page, FAX_PAGE_BLOCK* b);
void InsertColumns(HWND page);
int ListCount(HWND page);

// The filters of the name and fax-number edits.
LRESULT CALLBACK NumberEditFilter(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK NameEditFilter(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);

// The buttons and the column clicks of the destination list.
void AddDestination(HWND page, FAX_PAGE_BLOCK* b);
void DeleteDestination(HWND page, FAX_PAGE_BLOCK* b);
// Sorts the list on the column; whether the destinations' order changed.
bool SortDestinations(HWND page, FAX_PAGE_BLOCK* b, int column);
void ExchangeWithPhoneBook(HWND page, FAX_PAGE_BLOCK* b);
// The context's recipients and both its counts := the page's destinations
// in list order. Every change of the list stores them at once: the pages
// apply one after the other, and the sheet's result that a page applied
// before this one writes must carry the destinations this page shows.
void StoreDestinations(FAX_PAGE_BLOCK* b);

} // namespace faxpage
