// The hand-coded finishing rules and filters, and the lookups of their paper
// tables.
#include "ui/constraints/finishing_rules.h"

#include "settings/ui_context.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/resolution.h"
#include "ui/constraints/table_rules.h"

// Corrects finishing and paper settings that clash, and hides list rows that would cause a clash.
// A resolution pass enters through ApplyFinishingRules, whose rules append changes and blockers to
// the pass's list; availability enters through FilterByFinishingRules, which can only mark one row
// excluded. Both faces share the same judges (JudgeStaple, BindingCorrection, GetPaperClass), so
// an edit to one of them alters both. Values are read live through the thread's registry, which
// must already be bound to the context. The counts below stay 0 until CountFinishingTables runs;
// until then the capability and class lookups answer 0 and tray re-selection visits no tray.
WORD g_PaperModeCount;
WORD g_StaplePaperCount;
WORD g_StapleCapabilityCount;
WORD g_PunchCapabilityCount;
WORD g_CentreFinishCapabilityCount;
WORD g_PaperClassCount;
WORD g_TrayFeatureCount;
WORD g_OutputTrayRuleCount;

namespace {

constexpr WORD kDocumentPaper = 111;
constexpr WORD kOutputPaper = 114;
// As an output paper value this names no paper of its own: EffectivePaper and AppendPaperBlockers
// then turn to feature 111.
constexpr SHORT kSameAsDocument = 257;
constexpr WORD kPortraitRadio = 106;
constexpr WORD kLayoutList = 125;
constexpr WORD kStapleCheck = 130;
constexpr WORD kStapleList = 131;
constexpr WORD kBookletCheck = 134;
constexpr WORD kEngBookletCheck = 159;
constexpr WORD kEngBookletList = 160;
constexpr WORD kCentreFinishList = 162;
constexpr WORD kFrontCover = 201;
constexpr WORD kBackCover = 205;
constexpr WORD kDuplexCheck = 132;
constexpr WORD kOutputTray = 139;
constexpr int kEngBookletClass = 7;
constexpr SHORT kPortrait = 1;
constexpr SHORT kLandscape = 2;
// The position RuleStapleByPaper falls back to. It lies outside 4 to 6 and is not above 3, so no
// capability in JudgeStaple can find a conflict with it, and the correction needs no second round.
constexpr SHORT kStapleLeft = 2;

// The registry answers 0xFFFF for a feature without a value, which reads here as -1. That equals
// neither "on" (1) nor an orientation, so such a feature counts as off and Swap leaves it alone.
SHORT Value(WORD feature) {
    return static_cast<SHORT>(GetFeatureValue(feature));
}

// A check box that is ticked but disabled counts as off, so results depend on the enable states
// being up to date as well as on the values.
bool OnAndEnabled(WORD feature) {
    return IsControlEnabled(feature) != 0 && Value(feature) == 1;
}

bool BookletOn() {
    return OnAndEnabled(kBookletCheck) || OnAndEnabled(kEngBookletCheck);
}

// Layouts 5 and 8 exchange portrait and landscape for the rules below, but only while the layout
// list is enabled.
bool LayoutTurnsPage() {
    if (IsControlEnabled(kLayoutList) == 0) return false;
    const SHORT layout = Value(kLayoutList);
    return layout == 5 || layout == 8;
}

SHORT Swap(SHORT orientation) {
    return orientation == kPortrait ? kLandscape : orientation == kLandscape ? kPortrait : orientation;
}

// The paper a rule judges: the output paper size, or the document paper size
// while the output is "same as the document"; a list row may stand in for
// the current value of its own feature.
struct PaperView {
    WORD rowFeature = 0; // 0: no row stands in
    SHORT rowValue = 0;
};

SHORT EffectivePaper(const PaperView& view) {
    SHORT output = Value(kOutputPaper);
    SHORT document = Value(kDocumentPaper);
    if (view.rowFeature == kOutputPaper) output = view.rowValue;
    if (view.rowFeature == kDocumentPaper) document = view.rowValue;
    return NormalizePaperCode(output == kSameAsDocument ? document : output);
}

bool FedRotated(SHORT paper) {
    for (const SHORT* code = g_StaplePapers; *code != 0; ++code)
        if (*code == paper) return true;
    return false;
}

struct StapleVerdict {
    bool never = false;    // the paper cannot be stapled
    bool conflict = false; // the staple position does not fit the paper
};

// Steps 1 to 4 and 6 of the staple rule for the paper and position given.
StapleVerdict JudgeStaple(UI_CONTEXT* context, const PaperView& view, SHORT position) {
    // The order matters: the booklet mapping replaces the paper first, so both the feed direction
    // and the capability are looked up for the sheet that is printed, not for the page size
    // chosen.
    SHORT paper = EffectivePaper(view);
    const bool booklet = BookletOn();
    if (booklet) paper = MapToDoubledSheet(context, paper);
    const bool rotated = FedRotated(paper);
    SHORT orientation = Value(kPortraitRadio);
    // Each of the two conditions turns the page once, so together they cancel out: portrait with
    // layout 5 and a booklet is judged as portrait again.
    if (LayoutTurnsPage()) orientation = Swap(orientation);
    if (booklet) orientation = Swap(orientation);

    int kind = 0;
    // Turns capability and position into a kind of clash: 1 and 2 depend on orientation and feed,
    // 3 is a clash in itself, 4 rules out the paper, and 0 is no clash. Positions 1 to 3 give 0
    // for both kStapleByFeed and kStapleLowOnly.
    switch (LookupCapabilityDefault(context, paper, kCapabilityStaple)) {
    case kStapleByFeed:
        kind = (position == 4 || position == 6) ? 1 : position == 5 ? 2 : 0;
        break;
    case kStapleLowOnly:
        kind = position > 3 ? 3 : 0;
        break;
    case kStapleNever:
        kind = 4;
        break;
    default:
        break;
    }
    StapleVerdict verdict;
    verdict.never = kind == 4;
    // Positions 4 and 6 clash when portrait meets a rotated feed or landscape an unrotated one;
    // position 5 clashes in exactly the other two cases. For a rotated paper in portrait, 4 is a
    // conflict and 5 is not. An unstaplable paper sets only `never`, not `conflict`.
    verdict.conflict =
        kind == 3 ||
        (kind == 1 && ((orientation == kPortrait && rotated) || (orientation == kLandscape && !rotated))) ||
        (kind == 2 && ((orientation == kLandscape && rotated) || (orientation == kPortrait && !rotated)));
    return verdict;
}

// The request asked for the feature itself: its first item, or the first of
// exactly two items on the list that goes with it.
bool RequestedHere(const CHANGE_REQUEST* request, WORD check, WORD list) {
    if (request == nullptr || request->count == 0 || request->items == nullptr) return false;
    if (request->items[0].feature == check) return true;
    return request->builtCount == 2 && request->items[0].feature == list;
}

// The document paper is reported only while the output follows it, since otherwise it has no part
// in the paper being judged. It goes on the list ahead of the output paper.
void AppendPaperBlockers(CHANGE_LIST* list) {
    const SHORT output = Value(kOutputPaper);
    if (output == kSameAsDocument) AppendBlocker(list, kDocumentPaper, Value(kDocumentPaper));
    AppendBlocker(list, kOutputPaper, output);
}

void AppendFinishingChange(CHANGE_LIST* list, WORD feature, SHORT value) {
    AppendChange(list, feature, GetFeatureStorage(feature), value, kChangeFinishing);
}

// The binding a booklet on a doubled sheet must have for the orientation: 1
// when the value is wrong in portrait, 2 in landscape, 0 when it fits.
SHORT BindingCorrection(SHORT binding, SHORT orientation) {
    // Portrait accepts 0 and 1 and rejects only 2; landscape rejects 0 and 1. An orientation other
    // than 1 or 2 gives no correction.
    if (orientation == kPortrait && binding == 2) return 1;
    if (orientation == kLandscape && (binding == 0 || binding == 1)) return 2;
    return 0;
}

// Turns for the layout only. JudgeStaple adds a further turn for the booklet, so the two
// orientations differ while a booklet is on.
SHORT BookletOrientation() {
    SHORT orientation = Value(kPortraitRadio);
    if (LayoutTurnsPage()) orientation = Swap(orientation);
    return orientation;
}

OPTION_LIST* ListOf(WORD feature) {
    // Storage is an untyped pointer whose record depends on the kind of control; the cast below
    // holds only for a list.
    if (GetFeatureKind(feature) != kFeatureList) return nullptr;
    return static_cast<OPTION_LIST*>(GetFeatureStorage(feature));
}

OPTION_ITEM* RowOf(WORD feature, int row) {
    OPTION_LIST* list = ListOf(feature);
    if (list == nullptr || row < 0 || row >= list->count) return nullptr;
    return &list->items[row];
}

// The row a filter of a paper-dependent finishing list judges: a row of the
// document paper, the output paper or the list itself, while the list is
// enabled; null otherwise.
OPTION_ITEM* PaperFilterRow(WORD feature, int row, WORD finishingList) {
    if (feature != kDocumentPaper && feature != kOutputPaper && feature != finishingList) return nullptr;
    if (IsControlEnabled(finishingList) == 0) return nullptr;
    return RowOf(feature, row);
}

// Evaluates the list's rows in order until the row holding the current value
// proves selectable.
bool CurrentRowSelectable(UI_CONTEXT* context, WORD feature, OPTION_LIST* list) {
    for (int i = 0; i < list->count; ++i) {
        // The filters in this file only exclude and do not give a row back, so each row has to
        // start as selectable or an exclusion from an earlier evaluation would stick.
        list->items[i].state = OPTION_STATE_SELECTABLE;
        EvaluateOptionRow(context, feature, i);
        // Success ends the walk early and leaves later rows with their old state. Only after a
        // false result has every row been judged afresh, which is what FirstSelectableRow relies
        // on. An empty list, or a current value that no row holds, also gives false.
        if (list->items[i].value == list->current && list->items[i].state == OPTION_STATE_SELECTABLE)
            return true;
    }
    return false;
}

int FirstSelectableRow(const OPTION_LIST* list) {
    for (int i = 0; i < list->count; ++i)
        if (list->items[i].state == OPTION_STATE_SELECTABLE) return i;
    return -1;
}

// Points every change of the feature at the value, or appends one.
void SetOrAppendChange(CHANGE_LIST* list, WORD feature, void* storage, SHORT value) {
    // A pass may hold several changes of one feature; all are redirected, so none is left carrying
    // the rejected value.
    bool found = false;
    for (WORD i = 0; i < list->count; ++i) {
        if (list->items[i].feature != feature) continue;
        list->items[i].value = value;
        list->items[i].storage = storage;
        found = true;
    }
    if (!found) AppendChange(list, feature, storage, value, kChangeFinishing);
}

// The first applicable row of a conditional table for the code.
template <class RowAt> int FindApplicableRow(int count, SHORT paper, RowAt rowAt) {
    // Holds the last non-zero code, so that rows with code 0 can serve as further alternatives for
    // the same paper. Table order is therefore part of the meaning: moving a row can give it to
    // another paper.
    SHORT code = 0;
    for (int i = 0; i < count; ++i) {
        const PAPER_CAPABILITY_ENTRY row = rowAt(i);
        if (row.code != 0) code = row.code;
        auto met = [](const PAPER_CAPABILITY_ENTRY& r) {
            return r.conditionFeature == 0 ||
                   Value(static_cast<WORD>(r.conditionFeature)) == r.conditionValue;
        };
        // A group is taken as a whole. With marks 1, 0, 2 on rows 3, 4 and 5, `end` runs to 5 and
        // all three conditions must hold. On success row 3 is returned, so the group's first row
        // supplies the code and the result; otherwise the search resumes at row 6.
        if (row.groupMark == 1) {
            bool all = met(row);
            int end = i;
            while (end + 1 < count && rowAt(end).groupMark != 2) {
                ++end;
                all = all && met(rowAt(end));
            }
            if (code == paper && all) return i;
            i = end;
            continue;
        }
        if (code == paper && met(row)) return i;
    }
    return -1;
}

} // namespace

void CountFinishingTables() {
    WORD n = 0;
    while (g_PaperModes[n].mode != 0)
        ++n;
    g_PaperModeCount = n;
    for (n = 0; g_StaplePapers[n] != 0; ++n) {
    }
    g_StaplePaperCount = n;
    // The conditional tables end at -1 because a code of 0 is an ordinary row there, one that
    // carries on the code before it. The plain lists around them end at 0.
    for (n = 0; g_StapleCapabilities[n].code != -1; ++n) {
    }
    g_StapleCapabilityCount = n;
    for (n = 0; g_PunchCapabilities[n].code != -1; ++n) {
    }
    g_PunchCapabilityCount = n;
    for (n = 0; g_CentreFinishCapabilities[n].code != -1; ++n) {
    }
    g_CentreFinishCapabilityCount = n;
    for (n = 0; g_PaperClasses[n].code != -1; ++n) {
    }
    g_PaperClassCount = n;
    for (n = 0; g_TrayFeatures[n] != 0; ++n) {
    }
    g_TrayFeatureCount = n;
    for (n = 0; g_OutputTrayRules[n].value != 0; ++n) {
    }
    g_OutputTrayRuleCount = n;
}

SHORT MapToDoubledSheet(UI_CONTEXT* context, SHORT paper) {
    // Without a context or a one-per-sheet list the rows of mode 1 still apply, so a paper can be
    // mapped even then.
    SHORT mode = 1; // the one-per-sheet default
    if (context != nullptr && context->lpPOD_OnePerSheet != nullptr)
        mode = context->lpPOD_OnePerSheet->current;
    for (const PAPER_MODE_ENTRY* row = g_PaperModes; row->mode != 0; ++row)
        if (row->mode == mode && row->paper == paper) return row->sheet;
    return paper;
}

void RuleStapleByPaper(UI_CONTEXT* context, CHANGE_REQUEST* request, CHANGE_LIST* list) {
    if (IsControlEnabled(kStapleCheck) == 0 || IsControlEnabled(kStapleList) == 0) return;
    const StapleVerdict verdict = JudgeStaple(context, PaperView{}, Value(kStapleList));
    // An unstaplable paper switches stapling off and ends the rule, as the position no longer
    // matters. The papers are reported as blockers only when the user's request was for stapling
    // itself.
    if (verdict.never) {
        if (RequestedHere(request, kStapleCheck, kStapleList)) AppendPaperBlockers(list);
        if (IsControlEnabled(kStapleCheck) != 0) AppendFinishingChange(list, kStapleCheck, 0);
        return;
    }
    if (verdict.conflict && IsControlEnabled(kStapleList) != 0)
        AppendFinishingChange(list, kStapleList, kStapleLeft);
}

void RuleEngineBooklet(UI_CONTEXT* context, CHANGE_REQUEST* request, CHANGE_LIST* list) {
    if (IsControlEnabled(kEngBookletCheck) == 0 || IsControlEnabled(kEngBookletList) == 0) return;
    if (GetPaperClass(context, EffectivePaper(PaperView{}), kEngBookletClass) == 1) {
        if (RequestedHere(request, kEngBookletCheck, kEngBookletList)) AppendPaperBlockers(list);
        if (IsControlEnabled(kEngBookletCheck) != 0) AppendFinishingChange(list, kEngBookletCheck, 0);
    }
    // Reached even when the booklet was just switched off above, so one pass can append both the
    // change of 159 and a corrected binding for 160.
    const SHORT binding = BindingCorrection(Value(kEngBookletList), BookletOrientation());
    if (binding != 0) AppendFinishingChange(list, kEngBookletList, binding);
}

void RuleReselectTrays(HWND window, UI_CONTEXT* context, CHANGE_REQUEST*, CHANGE_LIST* list) {
    constexpr WORD kTrial[] = {kFrontCover, kBackCover, kDuplexCheck};
    // The rule tries the pending changes out on the live settings. These copies bring the settings
    // back at the end, since the pass delivers its results through the change list only.
    SHORT savedTrays[4] = {};
    SHORT savedTrial[3] = {};
    // Limited to the four places in savedTrays; a longer tray table would have its further entries
    // ignored unless that array and this limit grow together.
    const int trays = g_TrayFeatureCount < 4 ? g_TrayFeatureCount : 4;
    for (int t = 0; t < trays; ++t)
        savedTrays[t] = Value(static_cast<WORD>(g_TrayFeatures[t]));
    for (int k = 0; k < 3; ++k)
        savedTrial[k] = Value(kTrial[k]);

    // Writes in list order, so where a feature has several pending changes the last one is the
    // value tried out.
    for (int t = 0; t < trays; ++t)
        for (WORD i = 0; i < list->count; ++i)
            if (list->items[i].feature == static_cast<WORD>(g_TrayFeatures[t]))
                SetFeatureValue(list->items[i].feature, list->items[i].value);
    for (WORD i = 0; i < list->count; ++i)
        for (WORD feature : kTrial)
            if (list->items[i].feature == feature) SetFeatureValue(feature, list->items[i].value);
    // The enable states must follow the trial values before any tray is judged: the loop skips
    // disabled trays, and the filters ask for enable states too.
    EvaluateControlEnableRules(window, context);

    for (int t = 0; t < trays; ++t) {
        // With a blocker on the list, trays are re-selected only in recall mode. This leaves by
        // break, not return, so that the restoring steps below still run.
        if (list->blockerCount > 0 && context->wResolveMode != kResolveRecall) break;
        const WORD tray = static_cast<WORD>(g_TrayFeatures[t]);
        if (IsControlEnabled(tray) == 0) continue;
        OPTION_LIST* rows = ListOf(tray);
        if (rows == nullptr || CurrentRowSelectable(context, tray, rows)) continue;
        const int first = FirstSelectableRow(rows);
        // No row of this tray is left to choose. The pass is marked with kResultNoTray and later
        // trays are not examined; changes already made for earlier trays stay on the list.
        if (first < 0) {
            list->resultKind = kResultNoTray;
            break;
        }
        SetOrAppendChange(list, tray, rows, rows->items[first].value);
        // Makes the new choice current at once, so that the trays after this one are judged
        // together with it.
        SetFeatureValue(tray, rows->items[first].value);
    }

    for (int t = 0; t < trays; ++t)
        SetFeatureValue(static_cast<WORD>(g_TrayFeatures[t]), savedTrays[t]);
    for (int k = 0; k < 3; ++k)
        SetFeatureValue(kTrial[k], savedTrial[k]);
    // The enable states were worked out from the trial values and have to be worked out again from
    // the restored ones.
    EvaluateControlEnableRules(window, context);
}

void RuleOutputTray(HWND window, UI_CONTEXT* context, CHANGE_REQUEST*, CHANGE_LIST* list) {
    const SHORT saved = Value(kOutputTray);
    for (WORD i = 0; i < list->count; ++i)
        if (list->items[i].feature == kOutputTray) SetFeatureValue(kOutputTray, list->items[i].value);
    EvaluateControlEnableRules(window, context);

    // Unlike tray re-selection, this does not look at blockers, and when no row is selectable it
    // leaves both the list and the result kind as they were.
    OPTION_LIST* rows = ListOf(kOutputTray);
    if (rows != nullptr) {
        if (IsControlEnabled(kOutputTray) != 0) {
            if (!CurrentRowSelectable(context, kOutputTray, rows)) {
                const int first = FirstSelectableRow(rows);
                if (first >= 0) SetOrAppendChange(list, kOutputTray, rows, rows->items[first].value);
            }
        } else if (rows->current != rows->defaultValue) {
            // For a disabled control the rows are not judged; the tray simply goes back to its
            // default. `current` holds the trial value here, so a pending change away from the
            // default is noticed as well.
            AppendChange(list, kOutputTray, rows, rows->defaultValue, kChangeFinishing);
        }
    }

    SetFeatureValue(kOutputTray, saved);
    EvaluateControlEnableRules(window, context);
}

void ApplyFinishingRules(HWND window, UI_CONTEXT* context, CHANGE_REQUEST* request, CHANGE_LIST* list) {
    if (context == nullptr || list == nullptr) return;
    // The rules take the context as an argument but read values through the registry, so without
    // this they could work on the settings of another sheet of the same thread.
    BindFeatureRegistry(context);
    RuleStapleByPaper(context, request, list);
    RuleEngineBooklet(context, request, list);
    // Comes after the staple and booklet rules and undoes its trial values before the output tray
    // rule starts, so the rules pass results to each other through the change list alone.
    RuleReselectTrays(window, context, request, list);
    RuleOutputTray(window, context, request, list);
}

void FilterStapleByPaper(UI_CONTEXT* context, WORD feature, int row) {
    OPTION_ITEM* item = PaperFilterRow(feature, row, kStapleList);
    if (item == nullptr) return;
    PaperView view;
    SHORT position = Value(kStapleList);
    if (feature == kStapleList)
        position = item->value;
    else
        view = PaperView{feature, item->value};
    const StapleVerdict verdict = JudgeStaple(context, view, position);
    // A staple row is excluded only for a position clash, a paper row only when it cannot be
    // stapled at all. A paper that merely clashes with the current position stays on offer, and
    // RuleStapleByPaper then moves the position to 2.
    if (feature == kStapleList ? verdict.conflict : verdict.never) item->state = OPTION_STATE_EXCLUDED;
}

void FilterEngineBooklet(UI_CONTEXT* context, WORD feature, int row) {
    OPTION_ITEM* item = PaperFilterRow(feature, row, kEngBookletList);
    if (item == nullptr) return;
    // A row of the list itself is judged by its binding against the orientation, a paper row by
    // class 7 of the paper that would result from choosing it.
    bool excluded;
    if (feature == kEngBookletList)
        excluded = BindingCorrection(item->value, BookletOrientation()) != 0;
    else
        excluded =
            GetPaperClass(context, EffectivePaper(PaperView{feature, item->value}), kEngBookletClass) == 1;
    if (excluded) item->state = OPTION_STATE_EXCLUDED;
}

void FilterOutputTray(UI_CONTEXT*, WORD feature, int row) {
    if (feature != kOutputTray) return;
    OPTION_ITEM* item = RowOf(feature, row);
    if (item == nullptr) return;
    // A rule takes effect only when row value, enable state and feature value all match; a single
    // matching rule is enough. Since 0 ends the table, no rule can be written for a row of value
    // 0.
    for (const OUTPUT_TRAY_RULE* rule = g_OutputTrayRules; rule->value != 0; ++rule)
        if (rule->value == item->value && IsControlEnabled(rule->feature) == rule->enableState &&
            Value(rule->feature) == rule->requiredValue)
            item->state = OPTION_STATE_EXCLUDED;
}

// Each filter ignores features that do not concern it and none resets a row, so the caller must
// set the starting state, as CurrentRowSelectable does.
void FilterByFinishingRules(UI_CONTEXT* context, WORD feature, int row) {
    FilterStapleByPaper(context, feature, row);
    FilterEngineBooklet(context, feature, row);
    FilterOutputTray(context, feature, row);
}

void GetFinishingColumn(UI_CONTEXT* context, WORD feature, int row, FINISHING_COLUMN* column) {
    // Zeros select no column in GetCapabilityRow, so a missing context or list ends in capability
    // 0.
    column->punchHoles = 0;
    column->centreFinish = 0;
    if (context == nullptr) return;
    if (context->lpPunchHoles != nullptr) column->punchHoles = context->lpPunchHoles->current;
    const OPTION_LIST* centre = context->lpCenterFinish;
    if (centre == nullptr) return;
    column->centreFinish = centre->current;
    if (feature == kCentreFinishList && row >= 0 && row < centre->count)
        column->centreFinish = centre->items[row].value;
}

SHORT LookupCapabilityDefault(UI_CONTEXT* context, SHORT paper, int kind) {
    FINISHING_COLUMN column{};
    // Feature 0 with row -1 matches no list row, so the current centre-finish value is used. The
    // staple table has a single capability and needs no column.
    if (kind != kCapabilityStaple) GetFinishingColumn(context, 0, -1, &column);
    return LookupPaperCapability(context, paper, kind, &column);
}

SHORT LookupCapabilityFor(UI_CONTEXT* context, SHORT paper, int kind, WORD feature, int row) {
    FINISHING_COLUMN column{};
    if (kind != kCapabilityStaple) GetFinishingColumn(context, feature, row, &column);
    return LookupPaperCapability(context, paper, kind, &column);
}

WORD GetCapabilityTableCount(int kind) {
    switch (kind) {
    case kCapabilityStaple:
        return g_StapleCapabilityCount;
    case kCapabilityPunch:
        return g_PunchCapabilityCount;
    case kCapabilityCentreFinish:
        return g_CentreFinishCapabilityCount;
    default:
        return 0;
    }
}

BOOL GetCapabilityRow(int kind, const FINISHING_COLUMN* column, int index, PAPER_CAPABILITY_ENTRY* row) {
    if (index < 0 || index >= GetCapabilityTableCount(kind)) return FALSE;
    // Any column outside the table gives capability 0 instead of reading past the array. The row
    // still counts as found, with its code and conditions intact.
    auto pick = [](const SHORT* values, int n, int at) { return at >= 0 && at < n ? values[at] : SHORT{0}; };
    switch (kind) {
    case kCapabilityStaple:
        *row = g_StapleCapabilities[index];
        return TRUE;
    case kCapabilityPunch: {
        const PUNCH_CAPABILITY_ENTRY& r = g_PunchCapabilities[index];
        // Three holes give column 1; 0 holes give -2, which `pick` turns into capability 0.
        const int at = column != nullptr ? column->punchHoles - 2 : -1; // holes 2, 3, 4
        *row = PAPER_CAPABILITY_ENTRY{r.code, pick(r.capability, 3, at), r.conditionFeature, r.conditionValue,
                                      r.groupMark};
        return TRUE;
    }
    case kCapabilityCentreFinish: {
        const CENTRE_FINISH_CAPABILITY_ENTRY& r = g_CentreFinishCapabilities[index];
        int at = -1; // values 1 to 4, then 7
        if (column != nullptr) {
            const SHORT value = column->centreFinish;
            // Value 3 gives column 2 and value 7 the last column, 4; values such as 0, 5 and 6
            // have none.
            at = (value >= 1 && value <= 4) ? value - 1 : value == 7 ? 4 : -1;
        }
        *row = PAPER_CAPABILITY_ENTRY{r.code, pick(r.capability, 5, at), r.conditionFeature, r.conditionValue,
                                      r.groupMark};
        return TRUE;
    }
    default:
        return FALSE;
    }
}

SHORT LookupPaperCapability(UI_CONTEXT*, SHORT paper, int kind, const FINISHING_COLUMN* column) {
    // The search looks only at code and conditions, so the first applicable row decides even when
    // its selected column holds 0. Callers cannot tell that 0 from "no row applies".
    const int at = FindApplicableRow(GetCapabilityTableCount(kind), paper, [&](int i) {
        PAPER_CAPABILITY_ENTRY row{};
        GetCapabilityRow(kind, column, i, &row);
        return row;
    });
    if (at < 0) return 0;
    PAPER_CAPABILITY_ENTRY row{};
    GetCapabilityRow(kind, column, at, &row);
    return row.capability;
}

SHORT GetPaperClassColumn(int kind, int index) {
    // Kinds 4 to 7 are columns 0 to 3, so kind 7 reads paperClass[3].
    if (kind < 4 || kind > 7 || index < 0 || index >= g_PaperClassCount) return 0;
    return g_PaperClasses[index].paperClass[kind - 4];
}

SHORT GetPaperClass(UI_CONTEXT*, SHORT paper, int kind) {
    // Must come before the search, because the lambda indexes paperClass with kind - 4 without a
    // check of its own.
    if (kind < 4 || kind > 7) return 0;
    const int at = FindApplicableRow(g_PaperClassCount, paper, [&](int i) {
        const PAPER_CLASS_ENTRY& r = g_PaperClasses[i];
        return PAPER_CAPABILITY_ENTRY{r.code, r.paperClass[kind - 4], r.conditionFeature, r.conditionValue,
                                      r.groupMark};
    });
    return at < 0 ? 0 : GetPaperClassColumn(kind, at);
}
