// Hand-coded rules on finishing and paper that the rule tables cannot say:
// whether a paper can be stapled and where, whether a booklet can be printed
// on a doubled sheet of it, and whether the trays still offer the selected
// entry. Each rule has a resolution face (changes and blockers of a pass) and
// an availability face (a list row excluded). Beside them, the engine's small
// read-only side tables.
#pragma once

#include <w32/windows.h>

#include "ui/constraints/change_list.h"

struct UI_CONTEXT;

// Booklet on a doubled sheet: the sheet that is printed for a paper, by the
// one-per-sheet setting (mode 1 or 2). 18 rows, then a zero row.
struct PAPER_MODE_ENTRY {
    SHORT mode;
    SHORT paper;
    SHORT sheet;
};
extern const PAPER_MODE_ENTRY g_PaperModes[];

// Papers fed rotated, with their variants and the user size; 46 codes, then 0.
extern const SHORT g_StaplePapers[];

// Conditional rows of the capability and class tables: a row whose condition
// feature is 0 applies by its code; otherwise when the feature has the
// condition value; a row marked 1 starts a group, up to the row marked 2,
// that applies only when every row of it applies. A code 0 carries the code
// of the nearest earlier row.
struct PAPER_CAPABILITY_ENTRY {
    SHORT code; // -1 ends the table
    SHORT capability;
    SHORT conditionFeature;
    SHORT conditionValue;
    WORD groupMark;
};
// Capabilities of the staple table.
enum : SHORT {
    kStapleAny = 0,
    kStapleByFeed = 1,  // positions 4 to 6 depend on orientation and feed
    kStapleLowOnly = 2, // positions above 3 are not allowed
    kStapleNever = 3,   // the paper cannot be stapled
};
// Table kinds of the capability lookups.
enum : int {
    kCapabilityStaple = 1,
    kCapabilityPunch = 2,        // a column per number of punch holes (2, 3, 4)
    kCapabilityCentreFinish = 3, // a column per centre-finish value (1 to 4, 7)
};
struct PUNCH_CAPABILITY_ENTRY {
    SHORT code;
    SHORT capability[3];
    SHORT conditionFeature;
    SHORT conditionValue;
    WORD groupMark;
};
struct CENTRE_FINISH_CAPABILITY_ENTRY {
    SHORT code;
    SHORT capability[5];
    SHORT conditionFeature;
    SHORT conditionValue;
    WORD groupMark;
};
extern const PAPER_CAPABILITY_ENTRY g_StapleCapabilities[];               // 18 rows, then code -1
extern const PUNCH_CAPABILITY_ENTRY g_PunchCapabilities[];                // end row only
extern const CENTRE_FINISH_CAPABILITY_ENTRY g_CentreFinishCapabilities[]; // end row only

// Paper classes for kinds 4 to 7 (7: booklet on a doubled sheet, 1 = the
// paper cannot be printed that way). 18 rows, then code -1.
struct PAPER_CLASS_ENTRY {
    SHORT code;
    SHORT paperClass[4];
    SHORT conditionFeature;
    SHORT conditionValue;
    WORD groupMark;
};
extern const PAPER_CLASS_ENTRY g_PaperClasses[];

// The trays the tray re-selection checks, in order; 0 ends the list.
extern const SHORT g_TrayFeatures[];

// An output-tray row with `value` is excluded while `feature` has the enable
// state and the value. No rows; a row of zeros ends the table.
struct OUTPUT_TRAY_RULE {
    SHORT value;
    WORD feature;
    LONG enableState;
    SHORT requiredValue;
};
extern const OUTPUT_TRAY_RULE g_OutputTrayRules[];

// Row counts, each up to its end row (InitConstraintTables).
extern WORD g_PaperModeCount;
extern WORD g_StaplePaperCount;
extern WORD g_StapleCapabilityCount;
extern WORD g_PunchCapabilityCount;
extern WORD g_CentreFinishCapabilityCount;
extern WORD g_PaperClassCount;
extern WORD g_TrayFeatureCount;
extern WORD g_OutputTrayRuleCount;
void CountFinishingTables();

// The doubled-sheet mapping of a paper code under the context's one-per-sheet
// value; other codes stay.
SHORT MapToDoubledSheet(UI_CONTEXT* context, SHORT paper);

// The hand-coded rules of one resolution pass, in order: staple by paper,
// booklet on a doubled sheet, tray re-selection, output tray. The window is
// handed to the enable-rule evaluation.
void ApplyFinishingRules(HWND window, UI_CONTEXT* context, CHANGE_REQUEST* request, CHANGE_LIST* list);
void RuleStapleByPaper(UI_CONTEXT* context, CHANGE_REQUEST* request, CHANGE_LIST* list);
void RuleEngineBooklet(UI_CONTEXT* context, CHANGE_REQUEST* request, CHANGE_LIST* list);
void RuleReselectTrays(HWND window, UI_CONTEXT* context, CHANGE_REQUEST* request, CHANGE_LIST* list);
void RuleOutputTray(HWND window, UI_CONTEXT* context, CHANGE_REQUEST* request, CHANGE_LIST* list);

// The hand-coded filters of one list row, in order.
void FilterByFinishingRules(UI_CONTEXT* context, WORD feature, int row);
void FilterStapleByPaper(UI_CONTEXT* context, WORD feature, int row);
void FilterEngineBooklet(UI_CONTEXT* context, WORD feature, int row);
void FilterOutputTray(UI_CONTEXT* context, WORD feature, int row);

// The column selector of the punch and centre-finish tables.
struct FINISHING_COLUMN {
    SHORT punchHoles;
    SHORT centreFinish;
};
// The punch-holes value, and the centre-finish value (from the given row
// when the feature is the centre-finish list, 162).
void GetFinishingColumn(UI_CONTEXT* context, WORD feature, int row, FINISHING_COLUMN* column);
SHORT LookupCapabilityDefault(UI_CONTEXT* context, SHORT paper, int kind);
SHORT LookupCapabilityFor(UI_CONTEXT* context, SHORT paper, int kind, WORD feature, int row);
// The capability of the first applicable row for the code; 0 when none.
SHORT LookupPaperCapability(UI_CONTEXT* context, SHORT paper, int kind, const FINISHING_COLUMN* column);
WORD GetCapabilityTableCount(int kind);
// Row `index` of table `kind` with its capability taken from the selected
// column; 0 when there is no such row.
BOOL GetCapabilityRow(int kind, const FINISHING_COLUMN* column, int index, PAPER_CAPABILITY_ENTRY* row);
// The class of the first applicable row for the code; 0 when none.
SHORT GetPaperClass(UI_CONTEXT* context, SHORT paper, int kind);
// The class of a row for kind 4 to 7; 0 for another kind or row.
SHORT GetPaperClassColumn(int kind, int index);
