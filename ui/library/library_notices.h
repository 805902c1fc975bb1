// The settings library's own notices: what the resource library's messages
// do not say (a file in the way of a rename, a set or an index that cannot
// be read whole). Each text is a wsprintf format with one "%s" for the
// detail: a file name, a set's name and the settings it lacks, or a list
// of files. They are shown with the library's captions and a warning icon.
#pragma once

#include <w32/windows.h>

struct SETTINGS_LIBRARY;

// A rename would overwrite a file that is no set of the library: refused.
constexpr WCHAR kNoticeRenameTargetExists[] =
    u"フォルダに同じ名前のファイル \"%s\" があります。\n"
    u"保存設定のファイルではないため、上書きしません。別の名前を指定してください。";
// A rename wrote the new file, but the old one could not be removed.
constexpr WCHAR kNoticeOldFileKept[] = u"名前を変更しましたが、元のファイル \"%s\" を削除できませんでした。";
// A set whose file lacks settings or holds values that cannot be read as
// written: the set's name, a line break, the settings.
constexpr WCHAR kNoticeSetIncomplete[] =
    u"保存設定 \"%s\" のファイルには、書かれたとおりに読めない設定があります。\n"
    u"呼び出すと、これらの設定は読み取れた値か、既定値か現在の値になります。";
// The index was damaged and was made again from what it still held.
constexpr WCHAR kNoticeIndexRepaired[] =
    u"保存設定の一覧が壊れていたため、残っている情報から作り直しました。一覧を確認してください。";
// Files of the index that cannot be read: kept in the index, not listed.
constexpr WCHAR kNoticeEntriesUnreadable[] = u"次の保存設定のファイルを読めません。\n%s\n"
                                             u"ファイルを直すか削除するまで、一覧には表示しません。";

// The index of the library could not be written: it was left as it was
// (the sets it lists stay listed, a set just saved is not). Shown as it
// stands.
constexpr WCHAR kNoticeIndexNotSaved[] =
    u"保存設定の一覧を書き込めませんでした。一覧は変更前のままです。\n"
    u"ディスクやレジストリの空きを確認してから、もう一度操作してください。";

// The library could not be opened (no memory, or its index could not be
// read or made): nothing was saved or changed. Shown as it stands.
constexpr WCHAR kNoticeLibraryNotOpened[] =
    u"保存設定の一覧を開けませんでした。設定は保存も変更もされていません。\n"
    u"メモリやディスクの空きを確認してから、もう一度操作してください。";

// Shows a notice formatted with `detail` and, when `more` is given, a line
// break and `more` appended; the caption is a resource string. The box's
// answer, 0 when the text cannot be built.
int ShowLibraryNotice(SETTINGS_LIBRARY* library, LPCWSTR format, LPCWSTR detail, LPCWSTR more,
                      UINT captionId);
