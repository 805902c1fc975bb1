// The page-list services of the pages' edit boxes: inserting a typed
// character at the selection, the syntax check of a page list, duplicate
// pages and the warnings the edits show.
#include "ui/pages/page_list_edits.h"

#include "settings/page_lists.h"
#include "settings/res_library.h"
#include "ui/pages/dialog_helpers.h"

namespace {

// Checks the page lists typed into a dialog's edit and reports what is wrong with them.
// InsertCharAtSelection builds the text a keystroke would leave, and CheckPageListSyntax turns a
// text into an error code that WarnPageListError and RefusePageList accept. FindDuplicatePages
// yields the numbers that WarnDuplicatePages and RefuseDuplicatePages put into their message.
// Nothing is kept between calls.
bool IsDigit(WCHAR c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

// The result leaves out the terminating zero, so `out` needs room for `maximum` + 1 characters; on
// 0 it is not written. With "1,25", a selection from 2 to 4 and the character 3, the length is 4 -
// 2 + 1 = 3 and the text "1,3".
int InsertCharAtSelection(LPCWSTR text, LPWSTR out, int maximum, DWORD selection, WCHAR character) {
    if (text == nullptr || out == nullptr) return 0;
    const int length = lstrlenW(text);
    int start = LOWORD(selection), end = HIWORD(selection);
    if (start > length) start = length;
    if (end > length) end = length;
    if (end < start) end = start;
    const int result = length - (end - start) + 1;
    if (result > maximum) return 0;
    int n = 0;
    for (int i = 0; i < start; ++i)
        out[n++] = text[i];
    out[n++] = character;
    for (int i = end; i < length; ++i)
        out[n++] = text[i];
    out[n] = 0;
    return result;
}

// Stops at the first error. "1-3-5" gives 4 at the second dash, because an item between commas may
// hold one dash. The end of the text is not judged, so "1," and "1-" give 0.
int CheckPageListSyntax(LPCWSTR text, int length, int maxDigits) {
    if (text == nullptr) return 0;
    int digits = 0;
    bool dashInItem = false;
    WCHAR previous = 0;
    for (int i = 0; i < length && text[i] != 0; ++i) {
        const WCHAR c = text[i];
        if (IsDigit(c)) {
            // Zero is refused just as the first digit of a number: "10" passes, "1-05" gives 3.
            if (digits == 0 && c == u'0') return 3;
            if (++digits > maxDigits) return 1;
        } else if (c == u',') {
            if (i == 0 || previous == u',' || previous == u'-') return 2;
            digits = 0;
            dashInItem = false;
        } else if (c == u'-') {
            if (i == 0 || previous == u',' || previous == u'-' || dashInItem) return 4;
            digits = 0;
            dashInItem = true;
        } else {
            return 1;
        }
        previous = c;
    }
    return 0;
}

// A number is reported at its first occurrence, if it comes again later, so {3, 5, 3, 3} gives a
// single 3.
int FindDuplicatePages(const SHORT* numbers, int count, SHORT* duplicates, int room) {
    if (numbers == nullptr || duplicates == nullptr) return 0;
    int found = 0;
    for (int i = 0; i < count && found < room; ++i) {
        bool seenBefore = false, repeated = false;
        for (int j = 0; j < i; ++j)
            seenBefore = seenBefore || numbers[j] == numbers[i];
        for (int j = i + 1; j < count; ++j)
            repeated = repeated || numbers[j] == numbers[i];
        if (!seenBefore && repeated) duplicates[found++] = numbers[i];
    }
    return found;
}

void WarnDuplicatePages(HWND window, UINT captionId, SHORT* numbers, int count) {
    if (numbers == nullptr || count <= 0) return;
    // This reorders the caller's own array.
    SortPageList(numbers, count);
    WCHAR list[256] = {};
    FormatPageList(numbers, count, list, 255);
    WCHAR text[512] = {};
    AppendFitting(text, 512, GetResString(28502));
    AppendFitting(text, 512, GetResString(28503));
    AppendFitting(text, 512, list);
    MessageBoxW(window, text, GetResString(captionId), MB_ICONWARNING);
}

void WarnPageListError(HWND window, UINT captionId, int error, int fieldKind) {
    WCHAR text[512] = {};
    switch (error) {
    case 1:
        if (fieldKind == 4)
            AppendFitting(text, 512, GetResString(28515));
        else
            wsprintfW(text, GetResString(28514), GetResString(fieldKind == 1 ? 21002 : 21001));
        break;
    case 2:
        AppendFitting(text, 512, GetResString(21003));
        break;
    case 3:
        AppendFitting(text, 512, GetResString(21004));
        break;
    case 4:
        AppendFitting(text, 512, GetResString(21005));
        if (fieldKind >= 2 && fieldKind <= 4) {
            AppendFitting(text, 512, GetResString(28512));
            AppendFitting(text, 512, GetResString(28513));
        }
        break;
    // Codes outside 1 to 4, 0 included, end here.
    default:
        if (fieldKind == 3)
            wsprintfW(text, GetResString(21018), GetResString(21001), GetResString(28597));
        else
            wsprintfW(text, GetResString(21018), GetResString(21002), GetResString(28501));
        break;
    }
    MessageBoxW(window, text, GetResString(captionId), MB_ICONWARNING);
}

void RefusePageList(HWND dialog, HWND field, UINT captionId, int error, int fieldKind) {
    MessageBeep(MB_ICONEXCLAMATION);
    WarnPageListError(dialog, captionId, error, fieldKind);
    // The focus is set after the message box has closed, because the box takes it away.
    FocusAndSelectEdit(dialog, field);
}

void RefuseDuplicatePages(HWND dialog, HWND field, UINT captionId, SHORT* duplicates, int count) {
    MessageBeep(MB_ICONEXCLAMATION);
    WarnDuplicatePages(dialog, captionId, duplicates, count);
    FocusAndSelectEdit(dialog, field);
}
