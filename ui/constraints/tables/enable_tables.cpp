// The control enable rules, the installed-option conditions and the FAX-mode
// condition, by page. The state columns start at 0 and are computed by each
// evaluation; each thread starts with these rows in a copy of its own.
#include "ui/constraints/enable_rules.h"

namespace {

// Always enabled.
constexpr ENABLE_RULE Always(SHORT control, SHORT dialog, LONG counts = 0) {
    return ENABLE_RULE{control, dialog, 0, 0, kEnableUnconditional, kEnableAny, nullptr, 0, counts, 0};
}
// Enabled while the condition control has the required value (level 1), and,
// at level 2, while the condition control is itself enabled.
constexpr ENABLE_RULE When(SHORT control, SHORT dialog, SHORT condition, SHORT value, SHORT level = 1,
                           LONG counts = 0) {
    return ENABLE_RULE{control,    dialog,  condition, value,  kEnableAlone,
                       kEnableAny, nullptr, level,     counts, 0};
}
// One row of a group: the rows of the control combine by `mode`.
constexpr ENABLE_RULE Group(SHORT control, SHORT dialog, SHORT condition, SHORT value, SHORT mode) {
    return ENABLE_RULE{control, dialog, condition, value, kEnableGroup, mode, nullptr, 1, 0, 0};
}
// The predicate decides.
constexpr ENABLE_RULE Predicate(SHORT control, SHORT dialog, ENABLE_PREDICATE predicate, SHORT level,
                                LONG counts) {
    return ENABLE_RULE{control, dialog, 0, 0, kEnableAlone, kEnablePredicate, predicate, level, counts, 0};
}

constexpr SHORT kSetup = 100;
constexpr SHORT kCover = 200;
constexpr SHORT kForm = 400;
constexpr SHORT kWatermark = 500;
constexpr SHORT kImage = 600;
constexpr LONG kCounts = 1; // counts as enabled for the engine

} // namespace

constinit thread_local ENABLE_RULE g_EnableRules[] = {
    // Setup page.
    Always(120, kSetup), // paper tray
    Always(119, kSetup),
    Always(122, kSetup), // paper type
    Always(121, kSetup),
    Always(149, kSetup),
    Always(130, kSetup), // staple on
    Always(132, kSetup), // duplex on
    Always(155, kSetup), // binding margin on
    Always(124, kSetup), // N-up on
    Always(126, kSetup),
    Always(128, kSetup),
    Always(103, kSetup), // copies
    Always(104, kSetup),
    Always(101, kSetup),
    Always(102, kSetup),
    Always(139, kSetup), // output tray
    Always(138, kSetup),
    Always(145, kSetup), // user settings
    Always(144, kSetup), // confidential output
    Always(142, kSetup), // sort
    Always(143, kSetup), // collate
    When(125, kSetup, 124, 1),
    When(127, kSetup, 124, 1),
    When(129, kSetup, 124, 1),
    When(131, kSetup, 130, 1),
    When(133, kSetup, 132, 1),
    When(156, kSetup, 155, 1),
    When(159, kSetup, 2761, 1), // booklet on a doubled sheet: booklet mode 1
    When(134, kSetup, 2762, 2), // booklet: booklet mode 2
    When(160, kSetup, 159, 1, 2),
    When(135, kSetup, 134, 1, 2),

    // Cover page.
    Always(201, kCover), // front cover on
    Always(205, kCover), // back cover on
    When(202, kCover, 201, 1),
    When(203, kCover, 201, 1),
    When(206, kCover, 205, 1),
    When(207, kCover, 205, 1),
    Group(210, kCover, 201, 1, kEnableAny), // cover tray
    Group(210, kCover, 205, 1, kEnableAny),
    Group(227, kCover, 201, 1, kEnableAny),
    Group(227, kCover, 205, 1, kEnableAny),
    Group(209, kCover, 201, 1, kEnableAny),
    Group(209, kCover, 205, 1, kEnableAny),

    // Form page.
    Always(401, kForm),                                      // no form
    Always(403, kForm),                                      // print with a form
    Predicate(402, kForm, EnableFormControl402, 0, kCounts), // create a form
    Group(412, kForm, 402, 2, kEnableAny),                   // form list
    Group(412, kForm, 403, 3, kEnableAny),
    Group(410, kForm, 402, 2, kEnableAny), // file name
    Group(410, kForm, 403, 3, kEnableAny),
    Group(409, kForm, 402, 2, kEnableAny),
    Group(409, kForm, 403, 3, kEnableAny),
    Group(417, kForm, 402, 2, kEnableAny), // folder name
    Group(417, kForm, 403, 3, kEnableAny),
    Group(411, kForm, 402, 2, kEnableAny), // browse
    Group(411, kForm, 403, 3, kEnableAny),
    Group(406, kForm, 402, 2, kEnableAny), // delete
    Group(406, kForm, 403, 3, kEnableAny),
    Group(407, kForm, 402, 2, kEnableAny), // folder label: the two rows twice
    Group(407, kForm, 403, 3, kEnableAny),
    Group(407, kForm, 402, 2, kEnableAny),
    Group(407, kForm, 403, 3, kEnableAny),
    When(404, kForm, 403, 3),              // confirm before printing
    Group(405, kForm, 403, 3, kEnableAll), // transparent form
    Group(405, kForm, 611, 2, kEnableAll),

    // Watermark page.
    When(502, kWatermark, 501, 1), // watermark list
    When(503, kWatermark, 501, 1), // edit
    When(504, kWatermark, 501, 1),
    When(505, kWatermark, 501, 1),
    When(506, kWatermark, 501, 1),
    When(509, kWatermark, 501, 1),

    // Image page: every row counts as enabled for the engine.
    When(604, kImage, 611, 2, 1, kCounts), // error diffusion
    When(608, kImage, 611, 2, 1, kCounts), // density
    When(621, kImage, 611, 2, 1, kCounts),
    When(609, kImage, 611, 2, 1, kCounts),
    When(610, kImage, 611, 2, 1, kCounts),
    When(638, kImage, 637, 1, 1, kCounts),
    When(639, kImage, 637, 1, 1, kCounts),
    Predicate(620, kImage, EnableImageControls, 1, kCounts),
    Predicate(605, kImage, EnableImageControls, 1, kCounts), // dither patterns
    Predicate(606, kImage, EnableImageControls, 1, kCounts),
    Predicate(607, kImage, EnableImageControls, 1, kCounts),
    Always(612, kImage, kCounts), // raster graphics mode

    {-1, 0, 0, 0, 0, 0, nullptr, 0, 0, 0},
};

namespace {
constexpr SHORT kOutputUnit = 804;
constexpr SHORT kHardDisk = 806;
} // namespace

constinit thread_local DEVICE_OPTION_RULE g_DeviceOptionRules[] = {
    {130, kOutputUnit, 2, 0, 0}, // staple on
    {0, kOutputUnit, 3, 0, 0},
    {0, kOutputUnit, 4, 0, 0},
    {131, kOutputUnit, 2, 0, 0}, // staple setting
    {0, kOutputUnit, 3, 0, 0},
    {0, kOutputUnit, 4, 0, 0},
    {139, kOutputUnit, 2, 0, 0}, // output tray
    {0, kOutputUnit, 3, 0, 0},
    {0, kOutputUnit, 4, 0, 0},
    {0, kOutputUnit, 129, 0, 0},
    {138, kOutputUnit, 2, 0, 0},
    {0, kOutputUnit, 3, 0, 0},
    {0, kOutputUnit, 4, 0, 0},
    {0, kOutputUnit, 129, 0, 0},
    {144, kHardDisk, 2, 0, 0}, // confidential output
    {-1, 0, 0, 0, 0},
};

namespace {
// Enabled only while the output goes to the printer (lpOutput 2).
constexpr FAX_MODE_RULE PrinterOnly(SHORT control) {
    return FAX_MODE_RULE{control, 902, 2, 0};
}
} // namespace

constinit thread_local FAX_MODE_RULE g_FaxModeRules[] = {
    PrinterOnly(120), PrinterOnly(119), PrinterOnly(122), PrinterOnly(121), PrinterOnly(149),
    PrinterOnly(124), PrinterOnly(125), PrinterOnly(127), PrinterOnly(129), PrinterOnly(126),
    PrinterOnly(128), PrinterOnly(130), PrinterOnly(131), PrinterOnly(132), PrinterOnly(133),
    PrinterOnly(134), PrinterOnly(135), PrinterOnly(159), PrinterOnly(160), PrinterOnly(155),
    PrinterOnly(156), PrinterOnly(103), PrinterOnly(104), PrinterOnly(101), PrinterOnly(102),
    PrinterOnly(139), PrinterOnly(138), PrinterOnly(142), PrinterOnly(143), PrinterOnly(144),
    PrinterOnly(201), PrinterOnly(205), PrinterOnly(402), PrinterOnly(403), PrinterOnly(612),
    {-1, 0, 0, 0},
};
