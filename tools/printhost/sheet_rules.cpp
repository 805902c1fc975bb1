#include "tools/printhost/sheet_rules.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "settings/devmode_fields.h"
#include "settings/drv_devmode.h"
#include "settings/option_lists.h"
#include "settings/param_descriptors.h"
#include "settings/registry_access.h"
#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "settings/ui_context_lifecycle.h"
#include "settings/ui_context_params.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/resolution.h"
#include "ui/entry/sheet_services.h"
#include "ui/pages/setup_page.h"
#include "ui/pages/zoom_geometry.h"

namespace printhost {

namespace {

// The DEVMODE field whose value the context record at storage holds: the
// field of the parameter whose slot it is, where the parameter's value goes
// to its field unchanged (a byte or a 16-bit number); else null. With
// fieldValue, only where the context's value is the field's own (or the
// field's repaired, as the layout code's 1 and 2 become 8), not one taken
// from other fields.
const DEVMODE_FIELD* FieldOfRecord(UI_CONTEXT* context, const void* storage, bool fieldValue = false) {
    for (int i = 0; i < kDescriptorRowCount; ++i) {
        const PARAM_DESCRIPTION& d = g_ParamDescriptions[i];
        if (d.devmodeKind != DevmodeKind::Byte && d.devmodeKind != DevmodeKind::Int16) continue;
        if (fieldValue && d.rule != ValueRule::None && d.rule != ValueRule::Layout) continue;
        void* slot = nullptr;
        if (CallParamDescriptor(d.paramId, 0, context, &slot, nullptr, nullptr) != 0 && slot == storage)
            return FindDevmodeFieldAt(d.devmodeOffset);
    }
    return nullptr;
}

// Adds change, or puts it in the place of an earlier change of its field:
// the later one is what the sheet keeps.
void AddChange(SheetRules& rules, const RuleChange& change) {
    for (RuleChange& earlier : rules.changes)
        if (change.field != nullptr && earlier.field == change.field) {
            earlier = change;
            return;
        }
    rules.changes.push_back(change);
}

// A cover's switch has no field of its own: OK writes it into the cover's
// field, 1 (no cover) while the switch is off, else the kind of cover.
void CoverField(UI_CONTEXT* context, const void* storage, const DEVMODE_FIELD*& field, SHORT& value) {
    struct Cover {
        const CHECK_VALUE* check;
        const VALUE_LIST* list;
        const char* field;
    };
    const Cover covers[] = {{&context->Front_Check, context->lpFrontCover, "lpFrontCover"},
                            {&context->Back_Check, context->lpBackCover, "lpBackCover"}};
    for (const Cover& cover : covers) {
        if (storage != cover.check) continue;
        field = FindDevmodeField(cover.field);
        value = cover.check->current == 0 || cover.list == nullptr ? 1 : cover.list->current;
    }
}

bool Listed(const OPTION_LIST& list, SHORT value) {
    for (WORD i = 0; i < list.count; ++i)
        if (list.items[i].value == value) return true;
    return false;
}

// The lists of the Setup page, the page the sheet opens on and the only one
// its OK applies when no other was shown: the page's refresh fills each
// list's combo with the values the other settings leave selectable and
// replaces one it does not offer (none of the list's values, or one the
// layout excludes) as the page does, and OK keeps what is shown. A value
// the context took repaired (the layout code) is changed as well. The lists
// of the other pages keep their values, listed or not: OK writes them back
// as they are.
void AddSettledLists(UI_CONTEXT* context, const DRV_DEVMODE& record, SheetRules& rules) {
    struct Kept {
        const OPTION_LIST* list;
        const DEVMODE_FIELD* field;
        SHORT before;
    };
    std::vector<Kept> lists;
    for (int i = 0; i < kDescriptorRowCount; ++i) {
        const PARAM_DESCRIPTION& d = g_ParamDescriptions[i];
        if (d.type != kTypeOptionList) continue;
        void* slot = nullptr;
        if (CallParamDescriptor(d.paramId, 0, context, &slot, nullptr, nullptr) == 0 || slot == nullptr)
            continue;
        const OPTION_LIST* list = static_cast<const OPTION_LIST*>(slot);
        if (const DEVMODE_FIELD* field = FieldOfRecord(context, list, true))
            lists.push_back({list, field, list->current});
    }
    context->Layout_Check2.current = 1; // as the page sets itself up
    SettleSetupLists(context);
    for (const Kept& kept : lists) {
        const BYTE* at = reinterpret_cast<const BYTE*>(&record) + kept.field->offset;
        const SHORT value =
            kept.field->size == 1 ? static_cast<SHORT>(at[0]) : static_cast<SHORT>(at[0] | (at[1] << 8));
        if (kept.list->current == value) continue;
        if (kept.list->current == kept.before && Listed(*kept.list, value)) continue;
        RuleChange change{kept.field, std::u16string(), kept.list->current, false};
        change.unlisted = change.onlyAsked = true;
        AddChange(rules, change);
    }
}

// The layout the Setup page's OK derives from its check boxes, its layout
// switch on (the page has no control for it): the layout settings of the
// record it would change. lpLayout_Select alters the job only with the
// layout on.
void AddLayoutMode(UI_CONTEXT* context, const DRV_DEVMODE& record, SheetRules& rules) {
    struct Slot {
        const char* field;
        SHORT* value;
        int was;
    };
    const Slot slots[] = {
        {"Layout_Check2", &context->Layout_Check2.current, record.Layout_Check2},
        {"Layout_Check", &context->Layout_Check.current, record.Layout_Check},
        {"lpLayout_Select", context->lpLayout_Select ? &context->lpLayout_Select->current : nullptr,
         record.lpLayout_Select},
        {"lpBorder", context->lpBorder ? &context->lpBorder->current : nullptr, record.lpBorder},
        {"lpBooklet", context->lpBooklet ? &context->lpBooklet->current : nullptr, record.lpBooklet},
    };
    context->Layout_Check2.current = 1;
    UpdateLayoutMode(context);
    for (const Slot& slot : slots) {
        if (slot.value == nullptr || *slot.value == slot.was) continue;
        RuleChange change{FindDevmodeField(slot.field), std::u16string(), *slot.value, false};
        change.onlyAsked = slot.value == slots[2].value && context->Layout_Check.current != 1;
        AddChange(rules, change);
    }
}

} // namespace

SheetRules CheckSheetRules(const std::u16string& printer, const DRV_DEVMODE& job) {
    SheetRules rules;
    HANDLE handle = nullptr;
    OpenPrinterW(printer.c_str(), &handle, nullptr);
    OPTION_LIB lib = OpenOptionLibrary();
    DRV_DEVMODE record = job; // the context's creation repairs its record
    // The sheet sees the printer's installed options, kept in its stored copy.
    DRV_DEVMODE stored{};
    if (handle &&
        ReadPrinterData(handle, nullptr, STORED_DEVMODE_VALUE, &stored, DRV_DEVMODE_SIZE, nullptr) == 0)
        CopyDeviceConfig(&stored, &record);
    UI_CONTEXT* context = nullptr;
    LoadResLibrary(); // the pages' use, which DestroyUiContext gives back
    if (lib != nullptr && CreateUiContext(lib, &context, &record, nullptr, handle) == 1) {
        BindFeatureRegistry(context);
        std::vector<std::pair<WORD, WORD>> before; // every setting's value as the record gives it
        for (const FEATURE_ENTRY* row = g_FeatureRegistry; row->feature != 0; ++row) {
            before.emplace_back(row->feature, GetFeatureValue(row->feature));
            if (const DEVMODE_FIELD* field = row->storage ? FieldOfRecord(context, row->storage) : nullptr)
                rules.ruleFields.push_back(field);
        }
        // A PC fax on a printer without its fax unit: the sheet prints it.
        if (StartSheetContext(context, FALSE) && context->lpFAXUnit != nullptr)
            rules.changes.push_back({FindDevmodeField("lpOutput"), std::u16string(),
                                     context->lpOutput ? context->lpOutput->current : 0, true,
                                     FindDevmodeField("lpFAXUnit"), context->lpFAXUnit->current});
        BindFeatureRegistry(context);
        // The resolution's changes as the context now holds them: the values
        // it keeps across a resolution (the print density, the dither, the
        // use of printer fonts) are back as they were and are left out.
        const DEFERRED_RESOLUTION* result = context->pDeferredResolution;
        if (result != nullptr && result->list != nullptr && result->list->items != nullptr) {
            for (WORD i = 0; i < result->list->count; ++i) {
                const CHANGE_ITEM& item = result->list->items[i];
                const auto was = std::find_if(before.begin(), before.end(),
                                              [&](const auto& value) { return value.first == item.feature; });
                if (was != before.end() && was->second == GetFeatureValue(item.feature)) continue;
                const DEVMODE_FIELD* field = FieldOfRecord(context, item.storage);
                SHORT value = static_cast<SHORT>(GetFeatureValue(item.feature));
                if (field == nullptr) CoverField(context, item.storage, field, value);
                const LPCWSTR name = field ? nullptr : GetFeatureName(item.feature);
                rules.changes.push_back(
                    {field, name ? std::u16string(name) : std::u16string(), value,
                     item.kind == kChangeDeviceDisabled || item.kind == kChangeDeviceOptionReset});
            }
        }
        AddSettledLists(context, job, rules);
        AddLayoutMode(context, job, rules);
        DestroyUiContext(&context);
    } else {
        FreeResLibrary();
    }
    if (lib != nullptr) CloseOptionLibrary(lib);
    if (handle) ClosePrinter(handle);
    return rules;
}

} // namespace printhost
