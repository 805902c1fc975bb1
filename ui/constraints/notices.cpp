// The conflict notices: information boxes that tell what a resolution changed
// beyond the user's own choice, or why the choice was refused, and the two
// questions through which the user accepts or refuses the outcome. Every
// text is a string of the resource library; the change lines name features
// and values through the feature registry.
//
// Each notice takes its text buffers from moveable memory when it is called
// and gives them back before it returns. A notice whose buffers cannot be had
// shows nothing and does what its answer would have done without a box:
// it reverts where it reverts, and lets the report apply otherwise. Lines
// that would overflow a notice's text are dropped; a line longer than the
// notice's line room is cut.
#include "ui/constraints/notices.h"

#include "settings/driver_services.h"
#include "settings/registry_access.h"
#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/gutter_services.h"
#include "ui/constraints/resolution.h"
#include "ui/dialogs/intersheet_dialogs.h"
#include "ui/pages/zoom_geometry.h"

namespace {

constexpr WORD kCopies = 103;
constexpr WORD kMarginMode = 2301;
constexpr SHORT kGutterDialog = 2300;
// The insert-sheet dialog's controls of the entry's settings.
constexpr WORD kInsertSheetType = 2405;
constexpr WORD kInsertSheetTray = 2407;
constexpr WORD kInsertSheetBinding = 2409;
constexpr WORD kInsertSheetTabText = 2411;

// String ids.
constexpr UINT kCaptionControlChange = 22203; // (name)
constexpr UINT kCaptionUserSize = 21008;
constexpr UINT kCaptionBindingMargin = 21019;
constexpr UINT kCaptionRecall = 22101;
constexpr UINT kCaptionUnavailable = 22211;
constexpr UINT kCaptionInsertSheet = 20157;
constexpr UINT kInsertSheetForced = 22226;
constexpr UINT kLineCopies = 22207;       // (name, copies)
constexpr UINT kLineRecallCopies = 22103; // (name, copies)
constexpr UINT kLineChange = 22310;       // (name, value name)
constexpr WCHAR kBlockerLine[] = u"   %s : %s\n";

// Text capacities in characters, terminator included.
struct NOTICE_ROOM {
    int text;
    int line;
};
constexpr NOTICE_ROOM kNotSettledRoom = {512, 0};
constexpr NOTICE_ROOM kForcedRoom = {3072, 256};
constexpr NOTICE_ROOM kUnavailableRoom = {512, 0};
constexpr NOTICE_ROOM kControlRoom = {1024, 64};
constexpr NOTICE_ROOM kLongControlRoom = {3072, 64};
constexpr NOTICE_ROOM kAdjustedRoom = {1024, 0};
constexpr NOTICE_ROOM kInsertSheetRoom = {1024, 64};
constexpr NOTICE_ROOM kReportRoom = {4096, 64};
constexpr int kCaptionChars = 32;
// wsprintfW writes at most 1024 characters and the terminator.
constexpr int kFormatChars = 1025;

// Which change items a notice lists.
enum class LineRule {
    ControlChange, // copies; enabled features and the device options page
    Forced,        // the same without the device-disabled and reset kinds
    Creation,      // enabled or device options, no kept image settings
    Recall,        // all but kept image settings and disabled device lists
};

bool IsKeptImageFeature(WORD feature) {
    return feature == 605 || feature == 606 || feature == 607 || feature == 608 || feature == 701;
}

bool IsDisabledDeviceList(WORD feature) {
    if (GetFeatureKind(feature) != kFeatureList) return false;
    for (const DEVICE_OPTION_RULE* row = g_DeviceOptionRules; row->control != -1; ++row)
        if (row->control != 0 && static_cast<WORD>(row->control) == feature)
            return GetControlEnableState(static_cast<SHORT>(feature)) == 0;
    return false;
}

bool ItemGetsLine(const CHANGE_ITEM& item, LineRule rule) {
    const bool shown =
        IsControlEnabled(item.feature) == 1 || GetFeatureDialog(item.feature) == kOwnerDeviceOptions;
    switch (rule) {
    case LineRule::Forced:
        return item.feature == kCopies || shown;
    case LineRule::ControlChange:
        return item.feature == kCopies || shown || item.kind == kChangeDeviceDisabled ||
               item.kind == kChangeDeviceOptionReset;
    case LineRule::Creation:
        return shown && !IsKeptImageFeature(item.feature);
    case LineRule::Recall:
        return !IsKeptImageFeature(item.feature) && !IsDisabledDeviceList(item.feature);
    }
    return false;
}

LPCWSTR Text(LPCWSTR text) {
    return text != nullptr ? text : u"";
}

// The buffers of one notice: its text, a line and a caption.
class NoticeText {
  public:
    explicit NoticeText(NOTICE_ROOM room) : room_(room) {
        text_ = static_cast<WCHAR*>(AllocLockedBlock(static_cast<DWORD>(room.text * sizeof(WCHAR))));
        format_ = static_cast<WCHAR*>(AllocLockedBlock(kFormatChars * sizeof(WCHAR)));
    }
    ~NoticeText() {
        FreeLockedBlock(text_);
        FreeLockedBlock(format_);
    }
    NoticeText(const NoticeText&) = delete;
    NoticeText& operator=(const NoticeText&) = delete;

    bool ok() const { return text_ != nullptr && format_ != nullptr; }
    LPCWSTR text() const { return text_; }
    LPCWSTR caption() const { return caption_; }
    int length() const { return length_; }

    // The caption: a resource text, optionally a format with one name.
    void SetCaption(UINT id, LPCWSTR name = nullptr) {
        if (name != nullptr)
            wsprintfW(format_, GetResString(id), Text(name));
        else
            lstrcpynW(format_, GetResString(id), kFormatChars);
        lstrcpynW(caption_, format_, kCaptionChars);
    }
    // The model caption: the model name, a blank and the page-language name.
    void SetModelCaption() {
        wsprintfW(format_, u"%s %s", Text(GetModelName()), Text(GetPdlName()));
        lstrcpynW(caption_, format_, kCaptionChars);
    }

    // A text piece; `line` cuts it to the notice's line room.
    void AddText(LPCWSTR piece, bool line = false) {
        int length = lstrlenW(piece);
        if (line && room_.line > 0 && length > room_.line - 1) length = room_.line - 1;
        if (length_ + length + 1 > room_.text) return; // dropped: the text is full
        for (int i = 0; i < length; ++i)
            text_[length_ + i] = piece[i];
        length_ += length;
        text_[length_] = 0;
    }
    void AddId(UINT id) { AddText(GetResString(id)); }
    void AddIdWithName(UINT id, LPCWSTR name) {
        wsprintfW(format_, GetResString(id), Text(name));
        AddText(format_);
    }

    // The lines of the change items the rule lists, in list order.
    int AddChangeLines(const CHANGE_LIST* list, LineRule rule, UINT copiesId = kLineCopies) {
        int lines = 0;
        if (list == nullptr || list->items == nullptr) return 0;
        for (WORD i = 0; i < list->count; ++i) {
            const CHANGE_ITEM& item = list->items[i];
            if (!ItemGetsLine(item, rule)) continue;
            if (item.feature == kCopies)
                wsprintfW(format_, GetResString(copiesId), Text(GetFeatureName(item.feature)),
                          int(item.value));
            else
                wsprintfW(format_, GetResString(kLineChange), Text(GetFeatureName(item.feature)),
                          Text(GetValueName(item.feature, item.value)));
            AddText(format_, true);
            ++lines;
        }
        return lines;
    }
    // One line "name value" of a feature and one of its values.
    void AddValueLine(WORD feature, SHORT value) {
        wsprintfW(format_, GetResString(kLineChange), Text(GetFeatureName(feature)),
                  Text(GetValueName(feature, value)));
        AddText(format_, true);
    }
    void AddBlockerLines(const CHANGE_LIST* list) {
        if (list == nullptr || list->blockers == nullptr) return;
        for (WORD i = 0; i < list->blockerCount; ++i) {
            const BLOCKER_ITEM& blocker = list->blockers[i];
            wsprintfW(format_, kBlockerLine, Text(GetFeatureName(blocker.feature)),
                      Text(GetValueName(blocker.feature, blocker.value)));
            AddText(format_, true);
        }
    }

    LPWSTR buffer() { return text_; }

  private:
    NOTICE_ROOM room_;
    WCHAR* text_ = nullptr;
    WCHAR* format_ = nullptr;
    WCHAR caption_[kCaptionChars] = {};
    int length_ = 0;
};

int Show(HWND window, const NoticeText& notice, UINT type) {
    return MessageBoxW(window, notice.text(), notice.caption(), type | MB_ICONINFORMATION);
}

LPCWSTR ControlName(SHORT control) {
    return GetFeatureName(static_cast<WORD>(control));
}

// A notice of a control's change: the caption and the text `id`, both with
// the control's name.
void StartControlChangeNotice(NoticeText& notice, UINT id, SHORT control) {
    notice.SetCaption(kCaptionControlChange, ControlName(control));
    notice.AddIdWithName(id, ControlName(control));
}

// The answer to a notice that asks whether the changes apply: No reverts the
// result (0), any other answer lets the report apply it (1).
LONG ApplyUnlessRefused(HWND window, UI_CONTEXT* context, const CHANGE_REQUEST* request, int answer) {
    if (answer != IDNO) return 1;
    RevertResolution(window, context, request);
    return 0;
}

} // namespace

void ShowResolutionNotSettled(HWND window, UI_CONTEXT* context, CHANGE_REQUEST* request, CHANGE_LIST* list) {
    {
        NoticeText notice(kNotSettledRoom);
        if (notice.ok()) {
            notice.SetModelCaption();
            notice.AddId(list != nullptr && list->resultKind == kResultNotSettledControl ? 22201 : 22202);
            Show(window, notice, MB_OK);
        }
    }
    RevertResolution(window, context, request);
}

void ShowForcedChangeNotice(HWND window, UI_CONTEXT* context, SHORT control, CHANGE_REQUEST* request,
                            CHANGE_LIST* list) {
    NoticeText notice(kForcedRoom);
    if (list->resultKind == kResultGraphicsModeRule) {
        if (!notice.ok()) {
            RevertResolution(window, context, request);
            return;
        }
        if (context->wDialogSnapshotId == kGutterDialog && context->nDialogSnapshot > 0) {
            // The binding-margin dialog's margins force the graphics mode:
            // the result stands and the margins shift in parallel.
            notice.SetCaption(kCaptionBindingMargin);
            notice.AddId(22204);
            WriteBackResolution(window, context, request, list, kWriteBackAccepted);
            BindFeatureRegistry(context);
            SetFeatureValue(kMarginMode, 1);
            UpdateAutoZoomAfterChange(window, context, kMarginMode);
            ApplyEnableStateAfterResolution(window, context, request, list, kWriteBackAccepted);
            InvalidatePreviews(window, context, request, list);
            MarkChangedControls(window, context, request, list, kWriteBackAccepted, 1);
            RefreshListsAfterResolution(window, context, control, request, list);
        } else {
            StartControlChangeNotice(notice, 22205, control);
            RevertResolution(window, context, request);
        }
        Show(window, notice, MB_OK);
        return;
    }
    // A request for the graphics mode itself: told, then applied by the
    // report.
    if (!notice.ok()) return;
    notice.SetCaption(kCaptionControlChange, ControlName(control));
    const bool reportable = CountReportableChanges(context, list) > 0;
    if (reportable) notice.AddId(22206);
    notice.AddChangeLines(list, LineRule::Forced);
    notice.AddId(reportable ? 22208 : 22209);
    notice.AddId(22200);
    Show(window, notice, MB_OK);
}

void ShowBlockedChangeNotice(HWND window, UI_CONTEXT* context, SHORT control, CHANGE_REQUEST* request,
                             CHANGE_LIST* list) {
    {
        NoticeText notice(kControlRoom);
        if (notice.ok()) {
            StartControlChangeNotice(notice, 22213, control);
            notice.AddBlockerLines(list);
            Show(window, notice, MB_OK);
        }
    }
    RevertResolution(window, context, request);
}

namespace {

void ShowUnavailableBox(HWND window, SHORT control) {
    NoticeText notice(kUnavailableRoom);
    if (!notice.ok()) return;
    notice.AddIdWithName(22210, ControlName(control));
    MessageBoxW(window, notice.text(), GetResString(kCaptionUnavailable), MB_OK | MB_ICONINFORMATION);
}

} // namespace

void ShowFeatureUnavailableAndClear(HWND window, UI_CONTEXT* context, SHORT control, CHANGE_REQUEST*,
                                    CHANGE_LIST*) {
    ShowUnavailableBox(window, control);
    BindFeatureRegistry(context);
    SetFeatureValue(static_cast<WORD>(control), 0);
    EvaluateAndApplyEnableRules(window, context);
    InvalidatePreviews(window, context, nullptr, nullptr);
    if (GetFeatureDialog(static_cast<WORD>(control)) == static_cast<WORD>(context->wSubDialogId))
        MarkControlChanged(window, static_cast<WORD>(control), 0);
}

void ShowFeatureUnavailable(HWND window, UI_CONTEXT* context, SHORT control, CHANGE_REQUEST* request,
                            CHANGE_LIST*) {
    ShowUnavailableBox(window, control);
    RevertResolution(window, context, request);
}

LONG ShowRadioChangeNotice(HWND window, UI_CONTEXT*, SHORT control, CHANGE_REQUEST*, CHANGE_LIST* list) {
    NoticeText notice(kControlRoom);
    if (!notice.ok()) return 1;
    StartControlChangeNotice(notice, 22212, control);
    notice.AddChangeLines(list, LineRule::ControlChange);
    Show(window, notice, MB_OK);
    return 1;
}

LONG AskApplyChanges(HWND window, UI_CONTEXT* context, SHORT control, CHANGE_REQUEST* request,
                     CHANGE_LIST* list) {
    int answer = IDYES;
    {
        NoticeText notice(kControlRoom);
        if (!notice.ok()) return 1;
        StartControlChangeNotice(notice, 22212, control);
        notice.AddChangeLines(list, LineRule::ControlChange);
        notice.AddId(22214);
        answer = Show(window, notice, MB_YESNO);
    }
    return ApplyUnlessRefused(window, context, request, answer);
}

LONG AskApplyUserSizeChanges(HWND window, UI_CONTEXT* context, SHORT control, CHANGE_REQUEST* request,
                             CHANGE_LIST* list) {
    int answer = IDYES;
    {
        NoticeText notice(kLongControlRoom);
        if (!notice.ok()) return 1;
        notice.SetCaption(kCaptionUserSize);
        if (list != nullptr && list->count > 0) {
            notice.AddIdWithName(22217, ControlName(control));
            notice.AddChangeLines(list, LineRule::ControlChange);
        } else {
            // Nothing else changed: ask only when the size itself did.
            if (request != nullptr && request->count > 0 &&
                request->items[0].requested == request->items[0].before)
                return 1;
            notice.AddIdWithName(22215, ControlName(control));
        }
        answer = Show(window, notice, MB_YESNO);
    }
    return ApplyUnlessRefused(window, context, request, answer);
}

LONG ShowBindingDialogChanges(HWND window, UI_CONTEXT*, SHORT control, CHANGE_REQUEST*, CHANGE_LIST* list) {
    if (list == nullptr || list->count == 0) return 1;
    NoticeText notice(kLongControlRoom);
    if (!notice.ok()) return 1;
    notice.SetCaption(kCaptionBindingMargin);
    notice.AddIdWithName(22218, ControlName(control));
    notice.AddChangeLines(list, LineRule::ControlChange);
    Show(window, notice, MB_OK);
    return 1;
}

void ShowRecallNotice(HWND window, UI_CONTEXT* context, CHANGE_REQUEST*, CHANGE_LIST* list) {
    NoticeText notice(kReportRoom);
    if (!notice.ok()) return;
    notice.SetCaption(kCaptionRecall);
    const bool sizeFits = list->sizeFits != 0;
    if (CountReportableChanges(context, list) > 0) {
        notice.AddId(22102);
        notice.AddChangeLines(list, LineRule::Recall, kLineRecallCopies);
        notice.AddId(22104);
        if (!sizeFits) notice.AddId(22105);
        notice.AddText(u"\n");
    } else if (!sizeFits) {
        notice.AddId(22106);
    } else {
        return;
    }
    Show(window, notice, MB_OK);
}

void ShowCreationResolution(HWND window, UI_CONTEXT* context, CHANGE_REQUEST* request, CHANGE_LIST* list) {
    context->wResolveMode = kResolveCreation;
    {
        NoticeText notice(kReportRoom);
        if (notice.ok()) {
            if (list->resultKind == kResultNotSettled) {
                notice.SetModelCaption();
                notice.AddId(22202);
                Show(window, notice, MB_OK);
                RevertResolution(window, context, request);
            } else if (CountReportableChanges(context, list) > 0) {
                notice.SetModelCaption();
                notice.AddId(22221);
                notice.AddChangeLines(list, LineRule::Creation);
                Show(window, notice, MB_OK);
            }
        }
    }
    context->wResolveMode = kResolveControlChange;
}

void ShowBindingMarginAdjusted(HWND dialog, UI_CONTEXT* context) {
    if (context == nullptr || context->bNoticeShown == 0) return;
    context->bNoticeShown = 0;
    NoticeText notice(kAdjustedRoom);
    if (!notice.ok()) return;
    notice.SetCaption(kCaptionBindingMargin);
    if (BuildGutterAdjustedText(dialog, context, notice.buffer()) == 0) return;
    MessageBoxW(dialog, notice.text(), notice.caption(), MB_OK | MB_ICONINFORMATION);
}

void ShowInsertSheetConflicts(HWND dialog, UI_CONTEXT* context) {
    INTERSHEET_DIALOG_STATE* state = InterSheetDialogState(context);
    if (state == nullptr || state->insertSheetNotice == 0) return;
    state->insertSheetNotice = 0;
    const INTERSHEET_EDIT* edit = InterSheetEdit(context);
    if (edit == nullptr || context->lpInterSheetEntries == nullptr || edit->mode != 2) return;
    if (!edit->printTypeForced && !edit->trayForced && !edit->bindingForced && !edit->tabTextForced) return;
    NoticeText notice(kInsertSheetRoom);
    if (!notice.ok()) return;
    BindFeatureRegistry(context);
    notice.SetCaption(kCaptionInsertSheet);
    notice.AddId(kInsertSheetForced);
    const auto value = [](const OPTION_LIST* list) { return list != nullptr ? list->current : SHORT(0); };
    const SHORT type = value(context->lpInterSheetListPRNType);
    if (edit->printTypeForced) notice.AddValueLine(kInsertSheetType, type);
    if (edit->trayForced) notice.AddValueLine(kInsertSheetTray, value(context->lpInterSheetListTray));
    if (edit->bindingForced && type == 3)
        notice.AddValueLine(kInsertSheetBinding, value(context->lpInterSheetListBinding));
    if (edit->tabTextForced) notice.AddValueLine(kInsertSheetTabText, context->PrnTabIndex.current);
    Show(dialog, notice, MB_OK);
}
