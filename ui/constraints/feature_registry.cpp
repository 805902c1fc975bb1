// The feature registry at run time: the table counts, the binding of the
// storage column to a context, reads and writes through it, names, and the
// routing of a control change to its owner's mark routine.
#include "ui/constraints/feature_registry.h"

#include "settings/option_lists.h"
#include "settings/res_library.h"
#include "settings/ui_constraint_services.h"
#include "settings/ui_context.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/finishing_rules.h"
#include "ui/constraints/paper_table.h"
#include "ui/constraints/rule_index.h"
#include "ui/dialogs/detail_dialogs.h"
#include "ui/dialogs/intersheet_dialogs.h"
#include "ui/dialogs/watermark_editor.h"
#include "ui/pages/dialog_helpers.h"

WORD g_FeatureRegistryCount;
WORD g_ValueNameCount;
WORD g_RadioValueCount;

namespace {

constexpr WORD kDocumentPaperFeature = 111;
constexpr WORD kOutputPaperFeature = 114;

template <class Row> WORD CountUntilZero(const Row* rows, SHORT Row::*first) {
    WORD n = 0;
    while (rows[n].*first != 0)
        ++n;
    return n;
}

const FEATURE_BINDING* FindBinding(WORD owner, WORD feature) {
    for (const FEATURE_BINDING* b = g_FeatureBindings; b->feature != 0; ++b)
        if (b->owner == owner && b->feature == feature) return b;
    return nullptr;
}

// What the lookups of a row need, worked out once for the process: the
// feature, owner and kind columns of the registry and the binding table never
// change, while a bind and a feature lookup run many times for each change the
// user makes. A feature past the index or a row past its room is looked up by
// a walk of the table.
constexpr WORD kIndexedFeatures = 4096;
constexpr WORD kIndexedRows = 255;
constexpr BYTE kNoRow = 0xFF;

struct RowIndex {
    bool complete = false;           // every row indexed
    BYTE firstRow[kIndexedFeatures]; // of the feature, or kNoRow
    // Of each row: its binding (null for none or a restore button); past
    // kIndexedRows rows a bind finds the binding by a walk.
    const FEATURE_BINDING* binding[kIndexedRows];
};

RowIndex BuildRowIndex() {
    RowIndex index;
    for (BYTE& first : index.firstRow)
        first = kNoRow;
    WORD n = 0;
    for (const FEATURE_ENTRY* row = g_FeatureRegistry; row->feature != 0 && n < kIndexedRows; ++row, ++n) {
        index.binding[n] = row->kind == kFeatureRestore ? nullptr : FindBinding(row->owner, row->feature);
        if (row->feature < kIndexedFeatures && index.firstRow[row->feature] == kNoRow)
            index.firstRow[row->feature] = static_cast<BYTE>(n);
    }
    index.complete = g_FeatureRegistry[n].feature == 0;
    return index;
}

// Threads of an application may open sheets at once: the index is built by
// the first caller while any other waits for it, and is never written again.
const RowIndex& Index() {
    static const RowIndex index = BuildRowIndex();
    return index;
}

void* StorageIn(UI_CONTEXT* context, const FEATURE_BINDING& binding) {
    BYTE* slot = reinterpret_cast<BYTE*>(context) + binding.offset;
    switch (binding.form) {
    case kSlotOptionList:
    case kSlotValueList:
        return *reinterpret_cast<void**>(slot);
    default:
        return slot;
    }
}

// Every value form begins with its current value; the lists keep their
// default at offset 6, the check and range records at offset 4.
SHORT* CurrentOf(void* storage) {
    return static_cast<SHORT*>(storage);
}

SHORT DefaultOf(const FEATURE_ENTRY& row) {
    switch (row.kind) {
    case kFeatureList:
        return static_cast<const OPTION_LIST*>(row.storage)->defaultValue;
    case kFeatureRadio:
        return static_cast<const VALUE_LIST*>(row.storage)->defaultValue;
    default:
        return static_cast<const CHECK_VALUE*>(row.storage)->defaultValue;
    }
}

} // namespace

static_assert(offsetof(CHECK_VALUE, defaultValue) == offsetof(RANGE_VALUE, defaultValue));

namespace {

bool CountConstraintTables() {
    CountRuleTables();
    CountEnableRuleTables();
    CountFinishingTables();
    WORD n = 0;
    while (g_FeatureRegistry[n].feature != 0)
        ++n;
    g_FeatureRegistryCount = n;
    g_ValueNameCount = CountUntilZero(g_ValueNames, &VALUE_NAME_ENTRY::feature);
    g_RadioValueCount = CountUntilZero(g_RadioValues, &RADIO_VALUE_ENTRY::control);
    return true;
}

} // namespace

void InitConstraintTables() {
    // Counted once for the process: contexts made on other threads read the
    // counts while a later context is made.
    static const bool counted = CountConstraintTables();
    (void)counted;
}

void BindFeatureRegistry(UI_CONTEXT* context) {
    const RowIndex& index = Index();
    WORD n = 0;
    for (FEATURE_ENTRY* row = g_FeatureRegistry; row->feature != 0; ++row, ++n) {
        row->storage = nullptr;
        if (context == nullptr || row->kind == kFeatureRestore) continue;
        const FEATURE_BINDING* binding =
            n < kIndexedRows ? index.binding[n] : FindBinding(row->owner, row->feature);
        if (binding != nullptr) row->storage = StorageIn(context, *binding);
    }
}

FEATURE_ENTRY* FindFeatureEntry(WORD feature) {
    if (feature == 0) return nullptr;
    const RowIndex& index = Index();
    if (feature < kIndexedFeatures) {
        const BYTE first = index.firstRow[feature];
        if (first != kNoRow) return &g_FeatureRegistry[first];
        if (index.complete) return nullptr;
    }
    for (FEATURE_ENTRY* row = g_FeatureRegistry; row->feature != 0; ++row)
        if (row->feature == feature) return row;
    return nullptr;
}

WORD GetFeatureValue(WORD feature) {
    const FEATURE_ENTRY* row = FindFeatureEntry(feature);
    if (row == nullptr || row->storage == nullptr) return 0xFFFF;
    // An installed option that no row names holds for the rules as none
    // installed, the value itself left as stored.
    if (row->owner == kOwnerDeviceOptions && row->kind == kFeatureList)
        return static_cast<WORD>(ReadInstalledOption(static_cast<const OPTION_LIST*>(row->storage)));
    return static_cast<WORD>(*CurrentOf(row->storage));
}

void SetFeatureValue(WORD feature, SHORT value) {
    if (feature == 0) return;
    for (FEATURE_ENTRY* row = g_FeatureRegistry; row->feature != 0; ++row)
        if (row->feature == feature && row->kind != kFeatureRestore && row->storage != nullptr)
            *CurrentOf(row->storage) = value;
}

SHORT GetFeatureDefaultValue(WORD feature) {
    const FEATURE_ENTRY* row = FindFeatureEntry(feature);
    if (row == nullptr || row->storage == nullptr) return -1;
    return DefaultOf(*row);
}

LPCWSTR GetFeatureName(WORD feature) {
    const FEATURE_ENTRY* row = FindFeatureEntry(feature);
    return row == nullptr ? nullptr : GetResString(row->nameId);
}

LPCWSTR GetValueName(WORD feature, SHORT value) {
    if (feature == kDocumentPaperFeature || feature == kOutputPaperFeature)
        return GetPaperName(static_cast<WORD>(value));
    for (const VALUE_NAME_ENTRY* row = g_ValueNames; row->feature != 0; ++row)
        if (static_cast<WORD>(row->feature) == feature && row->value == value)
            return GetResString(row->stringId);
    return nullptr;
}

SHORT GetFeatureKind(WORD feature) {
    const FEATURE_ENTRY* row = FindFeatureEntry(feature);
    return row == nullptr ? -1 : static_cast<SHORT>(row->kind);
}

WORD GetFeatureDialog(WORD feature) {
    const FEATURE_ENTRY* row = FindFeatureEntry(feature);
    return row == nullptr ? 0xFFFF : row->owner;
}

void* GetFeatureStorage(WORD feature) {
    const FEATURE_ENTRY* row = FindFeatureEntry(feature);
    return row == nullptr ? nullptr : row->storage;
}

LONG GetFeatureGroupBits(WORD feature) {
    const FEATURE_ENTRY* row = FindFeatureEntry(feature);
    return row == nullptr ? -1 : static_cast<LONG>(row->groupBits);
}

LONG GetFeatureRequestFlags(WORD feature) {
    const FEATURE_ENTRY* row = FindFeatureEntry(feature);
    return row == nullptr ? -1 : static_cast<LONG>(row->requestFlags);
}

DWORD GetFeatureFlag(WORD feature) {
    const FEATURE_ENTRY* row = FindFeatureEntry(feature);
    return row == nullptr ? 0 : row->flag;
}

void SelectListValueFromCombo(HWND window, WORD control, OPTION_LIST* list) {
    if (list == nullptr) return;
    const WORD row = FindComboSelectionInOptions(GetDlgItem(window, control), list);
    if (row != 0xFFFF) list->current = list->items[row].value;
}

SHORT GetRadioButtonValue(SHORT control) {
    if (control == 0) return -1;
    for (const RADIO_VALUE_ENTRY* row = g_RadioValues; row->control != 0; ++row)
        if (row->control == control) return row->value;
    return -1;
}

LONG MarkControlChanged(HWND window, WORD feature, SHORT value) {
    return MarkOwnerChanged(GetFeatureDialog(feature), window, feature, value);
}

LONG MarkOwnerChanged(WORD owner, HWND window, WORD feature, SHORT value) {
    switch (owner) {
    case kOwnerSetup:
        return SetupPageMarkChanged(window, feature, value);
    case kOwnerCover:
        return CoverPageMarkChanged(window, feature, value);
    case kOwnerForm:
        return FormPageMarkChanged(window, feature, value);
    case kOwnerWatermark:
        return WatermarkPageMarkChanged(window, feature, value);
    case kOwnerImage:
        return ImagePageMarkChanged(window, feature, value);
    case kOwnerDeviceOptions:
        return DeviceOptionsMarkChanged(window, feature, value);
    case kOwnerGutterDialog:
        return MarkGutterChanged(window, feature, value);
    case kOwnerBookletDialog:
        return MarkBookletChanged(window, feature, value);
    case kInsertSheetDialog:
        return MarkInsertSheetChanged(window, feature, value);
    case kListRenameDialog:
        return MarkRenameListChanged(window, feature, value);
    case kTabTextDetailDialog:
        return MarkTabTextDetailChanged(window, feature, value);
    case kCoverInsertDialog:
        return MarkCoverInsertChanged(window, feature, value);
    case kWatermarkEditorTemplate:
        return MarkWatermarkEditChanged(window, feature, value);
    case kOhpInterleaveDialog:
        return MarkOhpInterleaveChanged(window, feature, value);
    case kImageShiftDialog:
        return MarkImageShiftChanged(window, feature, value);
    case kPrintPositionDialog:
        return MarkPrintPositionChanged(window, feature, value);
    case kPunchDialog:
        return MarkPunchChanged(window, feature, value);
    case kFinishingPage:
        return MarkPage300Changed(window, feature, value);
    default:
        return 0; // the Font and FAX pages, unregistered features
    }
}
