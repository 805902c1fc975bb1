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
    // The value is none of the values of its list: the sheet shows the
    // list's default in its place.
    bool unlisted = false;
    // The change alters no job unless a setting asked for the field (a value
    // the driver itself repairs, the layout kind with the layout off).
    bool onlyAsked = false;
};

struct SheetRules {
    std::vector<RuleChange> changes; // in the order of the sheet's settings
    // The DEVMODE fields of the settings the rules look at.
    std::vector<const DEVMODE_FIELD*> ruleFields;
};

// What the sheet opened on the printer with job, and closed with OK, would
// make of it: the settings whose values it would change (none when the
// rules allow the record as it is, or when no context can be made of it):
// the resolution of its constraint rules (a cover switched off by its
// field, lpFrontCover or lpBackCover, made 1); a value of a list of the
// Setup page, the page the sheet opens on and applies, that the page's
// combo does not offer (none of the list's values, or one the other
// settings leave unselectable), which the page replaces as it shows the
// list (the lists of the other pages are written back as they are); and
// the layout the Setup page derives from its check boxes (Layout_Check and,
// with the layout on, lpLayout_Select from Nup_Check and Booklet_Check, with
// the layout switch Layout_Check2 on; lpBorder and lpBooklet from lpBorder2
// and lpBooklet2). The record is not changed; nothing is shown.
SheetRules CheckSheetRules(const std::u16string& printer, const DRV_DEVMODE& job);

} // namespace printhost
