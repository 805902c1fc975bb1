// What the property sheet's constraint rules would make of a job's DEVMODE:
// the sheet's own context is built from the record and the resolution that
// a document sheet runs when it opens is run on it, with no window shown.
#pragma once

#include <w32/windows.h>

#include <string>
#include <vector>

struct DRV_DEVMODE;
struct DEVMODE_FIELD;

namespace printhost {

// One setting the rules would change: the DEVMODE field that holds it (null
// when the setting has no field of its own, e.g. a switch the sheet derives
// a field from; name then gives the sheet's name of the setting), the value
// the sheet would give it, and whether the rule that changes it is one of
// the printer's installed options (the printer's own settings) rather than
// of the job's.
struct RuleChange {
    const DEVMODE_FIELD* field;
    std::u16string name;
    int value;
    bool installedOptions;
    // The installed option that decides alone (the fax unit for a PC fax),
    // and the printer's value of it; null where the rule does not say.
    const DEVMODE_FIELD* decidingOption = nullptr;
    int decidingValue = 0;
};

struct SheetRules {
    std::vector<RuleChange> changes; // in the order of the sheet's settings
    // The DEVMODE fields of the settings the rules look at.
    std::vector<const DEVMODE_FIELD*> ruleFields;
};

// What the sheet opened on the printer with job would make of it: the
// settings whose values it would change (none when the rules allow the
// record as it is, or when no context can be made of it). The record is not
// changed; nothing is shown.
SheetRules CheckSheetRules(const std::u16string& printer, const DRV_DEVMODE& job);

} // namespace printhost
