// The feature registry, the value-name table and the radio-value table.
#include "ui/constraints/feature_registry.h"

namespace {

constexpr FEATURE_ENTRY Row(WORD feature, DWORD nameId, WORD kind, WORD owner, DWORD groupBits,
                            DWORD requestFlags) {
    return FEATURE_ENTRY{feature, nameId, nullptr, 0, kind, owner, 0, groupBits, requestFlags};
}

} // namespace

// Row order is the order of a restore-defaults request and of the binding
// and snapshot walks. Each thread starts with these rows in a copy of its own.
constinit thread_local FEATURE_ENTRY g_FeatureRegistry[] = {
    Row(125, 21420, kFeatureList, 100, 0x8, 1),      // lpLayout: pages per sheet
    Row(127, 21426, kFeatureList, 100, 0x8, 1),      // lpOrder: page order
    Row(129, 21435, kFeatureList, 100, 0x8, 1),      // lpBorder2: page border
    Row(103, 20005, kFeatureNumber, 100, 0x8, 1),    // Copies: number of copies (1-999)
    Row(116, 20006, kFeatureNumber, 100, 0x8, 1),    // Zoom: zoom (%)
    Row(106, 20003, kFeatureRadio, 100, 0x8, 1),     // lpOrientation: portrait
    Row(107, 20004, kFeatureRadio, 100, 0x8, 1),     // lpOrientation: landscape
    Row(111, 20007, kFeatureList, 100, 0x8, 1),      // lpMediaSize: document paper size
    Row(114, 20008, kFeatureList, 100, 0x8, 1),      // lpOutputPaper: output paper size
    Row(120, 20009, kFeatureList, 100, 0x8, 1),      // lpMediaSource: paper tray
    Row(122, 20010, kFeatureList, 100, 0x8, 1),      // lpMediaType: paper type
    Row(123, 20012, kFeatureCheck, 100, 0x8, 1),     // Layout_Check2: no control on the page
    Row(131, 21440, kFeatureList, 100, 0x8, 1),      // lpStaple: staple setting
    Row(133, 21450, kFeatureList, 100, 0x8, 1),      // lpDuplex: duplex setting
    Row(139, 20013, kFeatureList, 100, 0x8, 1),      // lpOutputTray: output tray
    Row(142, 20015, kFeatureCheck, 100, 0x8, 1),     // Sort_Check: sort
    Row(143, 20016, kFeatureCheck, 100, 0x8, 1),     // Collate_Check: collate (sets separated)
    Row(157, 20017, kFeatureCheck, 100, 0x8, 1),     // PaperLess_Check: blank-page suppression
    Row(144, 20023, kFeatureCheck, 100, 0x8, 1),     // Password_Check: confidential output
    Row(124, 21420, kFeatureCheck, 100, 0x8, 1),     // Nup_Check: N-up on
    Row(130, 21440, kFeatureCheck, 100, 0x8, 1),     // Staple_Check: staple on
    Row(132, 21450, kFeatureCheck, 100, 0x8, 1),     // Duplex_Check: duplex on
    Row(155, 21480, kFeatureCheck, 100, 0x8, 1),     // BindMargin_Check: binding margin on
    Row(156, 21480, kFeatureList, 100, 0x8, 1),      // lpBindMargin: binding position
    Row(151, 21206, kFeatureRestore, 100, 0xC, 2),   // —: restore defaults (Setup)
    Row(2304, 21481, kFeatureList, 2300, 0x48, 1),   // lpBindMargin: binding position
    Row(2306, 21482, kFeatureNumber, 2300, 0x48, 1), // fMargin: front-side margin (mm)
    Row(2310, 21483, kFeatureNumber, 2300, 0x48, 1), // bMargin: back-side margin (mm)
    Row(2301, 21484, kFeatureRadio, 2300, 0x48, 1),  // lpMarginMode: margin mode: shift
    Row(2302, 21484, kFeatureRadio, 2300, 0x48, 1),  // lpMarginMode: margin mode: reduce automatically
    Row(2315, 21485, kFeatureCheck, 2300, 0x48, 1),  // MarginEqual_Check: same margin on both sides
    Row(163, 21207, kFeatureRadio, 100, 0xD8,
        1), // preview view (kept only in the context): preview shows the paper
    Row(164, 21208, kFeatureRadio, 100, 0xD8,
        1), // preview view (kept only in the context): preview shows the printer
    Row(201, 20100, kFeatureCheck, 200, 0x10, 1),   // Front_Check: front cover on
    Row(202, 20102, kFeatureRadio, 200, 0x10, 1),   // lpFrontCover: front cover blank
    Row(203, 20103, kFeatureRadio, 200, 0x10, 1),   // lpFrontCover: front cover printed
    Row(205, 20101, kFeatureCheck, 200, 0x10, 1),   // Back_Check: back cover on
    Row(206, 20102, kFeatureRadio, 200, 0x10, 1),   // lpBackCover: back cover blank
    Row(207, 20103, kFeatureRadio, 200, 0x10, 1),   // lpBackCover: back cover printed
    Row(237, 21206, kFeatureRestore, 200, 0x14, 2), // —: restore defaults (Cover)
    Row(401, 20302, kFeatureRadio, 400, 0x0, 1),    // lpOverlay: no form
    Row(402, 20302, kFeatureRadio, 400, 0x0, 1),    // lpOverlay: create a form
    Row(403, 20302, kFeatureRadio, 400, 0x0, 1),    // lpOverlay: print with a form
    Row(404, 20303, kFeatureCheck, 400, 0x0, 1),    // OverlayPrompt: confirm the form before printing
    Row(405, 20304, kFeatureCheck, 400, 0x0, 1),    // OverlayOrder_Check: form printed transparent
    Row(501, 20400, kFeatureCheck, 500, 0x0, 1),    // Watermark_Use: use a watermark
    Row(504, 20401, kFeatureRadio, 500, 0x0, 1),    // lpWatermarkOrder: watermark overwrites
    Row(505, 20401, kFeatureRadio, 500, 0x0, 1),    // lpWatermarkOrder: watermark transparent
    Row(506, 20402, kFeatureCheck, 500, 0x0, 1),    // FirstPageOnly: watermark on the first page only
    Row(603, 20500, kFeatureRadio, 600, 0x80, 1),   // lpDitherType: halftoning: dither
    Row(604, 20500, kFeatureRadio, 600, 0x80, 1),   // lpDitherType: halftoning: error diffusion
    Row(605, 20510, kFeatureRadio, 600, 0x80, 1), // lpDither: dither pattern, value 2; no control on the page
    Row(606, 20510, kFeatureRadio, 600, 0x80, 1), // lpDither: dither pattern dense
    Row(607, 20510, kFeatureRadio, 600, 0x80, 1), // lpDither: dither pattern coarse
    Row(611, 20505, kFeatureRadio, 600, 0x80, 1), // lpGraphicsMode: graphics mode vector
    Row(612, 20505, kFeatureRadio, 600, 0x80, 1), // lpGraphicsMode: graphics mode raster
    Row(602, 20501, kFeatureCheck, 600, 0x80, 1), // SaveToner: toner saving
    Row(634, 20501, kFeatureCheck, 600, 0x80,
        1), // EngSaveToner_Check: engine toner saving; no control on the page
    Row(625, 20528, kFeatureList, 600, 0x80, 1),    // lpResolution: resolution (dpi); no control on the page
    Row(637, 20502, kFeatureCheck, 600, 0x80, 1),   // PrintCAD_Check: print in black
    Row(638, 20502, kFeatureRadio, 600, 0x80, 1),   // lpPrintCADMode: black for text and graphics
    Row(639, 20502, kFeatureRadio, 600, 0x80, 1),   // lpPrintCADMode: black for everything
    Row(640, 20527, kFeatureCheck, 600, 0x80, 1),   // f1Plane1Bit_Check: use the operating system's dithering
    Row(615, 21206, kFeatureRestore, 600, 0x84, 2), // —: restore defaults (Image)
    Row(701, 20600, kFeatureCheck, 700, 0x200, 1),  // FontUseFlg: use printer fonts
    Row(711, 21206, kFeatureRestore, 700, 0x204, 2), // —: restore defaults (Font)
    Row(844, 20534, kFeatureRadio, 800, 0x20,
        1), // lpPDLType: page language, first choice; no control on the page
    Row(845, 20534, kFeatureRadio, 800, 0x20,
        1), // lpPDLType: page language, second choice; no control on the page
    Row(846, 20534, kFeatureCheck, 800, 0x20,
        1), // page-language change marker (no settings key): no control on the page
    Row(815, 21206, kFeatureRestore, 800, 0x24,
        2), // —: restore defaults (device options); no control on the page
    Row(134, 21500, kFeatureCheck, 100, 0x8, 1), // Booklet_Check: booklet (1) on
    Row(135, 21500, kFeatureList, 100, 0x8, 1),  // lpBooklet2: booklet (1) setting
    Row(159, 21500, kFeatureCheck, 100, 0x8, 1), // EngBooklet_Check: booklet (2) on
    Row(160, 21500, kFeatureList, 100, 0x8, 1),  // lpEngBooklet: booklet (2) setting
    Row(2762, 21501, kFeatureRadio, 2760, 0x8,
        1), // lpBookletMode: booklet mode (*1): printed on the output paper
    Row(2761, 21501, kFeatureRadio, 2760, 0x8,
        1), // lpBookletMode: booklet mode (*2): printed on paper twice the output paper
    Row(210, 20109, kFeatureList, 200, 0x10, 1),     // lpCoverSource: cover paper tray
    Row(608, 20513, kFeatureTrackbar, 600, 0x80, 1), // Intensity: print density
    Row(614, 20532, kFeatureList, 600, 0x80, 1),     // lpSmoothing: smoothing; no control on the page
    Row(802, 20800, kFeatureList, 800, 0x20, 1),     // lpSourceUnit: paper feed unit installed
    Row(804, 20820, kFeatureList, 800, 0x20, 1),     // lpOutputUnit: output unit installed
    Row(806, 20869, kFeatureList, 800, 0x20, 1),     // lpHardDisk: hard disk installed
    Row(808, 20868, kFeatureList, 800, 0x20, 1),     // lpFAXUnit: FAX unit installed
    Row(810, 20853, kFeatureList, 800, 0x20, 1),     // lpMemory: memory installed; no control on the page
    Row(812, 20861, kFeatureList, 800, 0x20,
        1), // lpNetworkCard: network card installed; no control on the page
    Row(902, 20700, kFeatureRadio, 900, 0x100, 1), // lpOutput: send as FAX
    Row(903, 20700, kFeatureRadio, 900, 0x100, 1), // lpOutput: print on the printer
    Row(0, 21200, 0, 0, 0, 0),
};

// Rows are keyed by feature: each radio button of a group carries its own
// copy of the group's rows. The paper features 111 and 114 take their names
// from the paper table.
const VALUE_NAME_ENTRY g_ValueNames[] = {
    {106, 1, 20001},   {106, 2, 20002},   {107, 1, 20001},   {107, 2, 20002},   {122, 1, 21400},
    {122, 2, 21401},   {122, 3, 21403},   {122, 4, 21404},   {122, 5, 21405},   {122, 6, 21406},
    {125, 8, 21421},   {125, 10, 21422},  {125, 5, 21423},   {125, 6, 21424},   {125, 7, 21425},
    {127, 1, 21427},   {127, 2, 21428},   {127, 3, 21431},   {127, 4, 21432},   {127, 5, 21433},
    {127, 6, 21434},   {131, 1, 21202},   {131, 2, 21441},   {131, 3, 21442},   {131, 4, 21443},
    {131, 5, 21444},   {131, 6, 21445},   {133, 1, 21451},   {133, 2, 21452},   {133, 3, 21453},
    {155, 1, 21203},   {155, 0, 21204},   {142, 1, 21203},   {142, 0, 21204},   {143, 1, 21203},
    {143, 0, 21204},   {157, 1, 21203},   {157, 0, 21204},   {144, 1, 21203},   {144, 0, 21204},
    {124, 1, 21203},   {124, 0, 21204},   {130, 1, 21203},   {130, 0, 21204},   {132, 1, 21203},
    {132, 0, 21204},   {2315, 1, 21203},  {2315, 0, 21204},  {201, 1, 21203},   {201, 0, 21204},
    {205, 1, 21203},   {205, 0, 21204},   {405, 1, 21203},   {405, 0, 21204},   {602, 1, 21203},
    {602, 0, 21204},   {634, 1, 21203},   {634, 0, 21204},   {637, 1, 21203},   {637, 0, 21204},
    {640, 1, 21203},   {640, 0, 21204},   {701, 1, 21203},   {701, 0, 21204},   {134, 1, 21203},
    {134, 0, 21204},   {159, 1, 21203},   {159, 0, 21204},   {156, 1, 21460},   {156, 2, 21461},
    {156, 3, 21462},   {156, 4, 21463},   {156, 10, 21205},  {2304, 1, 21460},  {2304, 2, 21461},
    {2304, 3, 21462},  {2304, 4, 21463},  {2304, 10, 21205}, {129, 0, 21436},   {129, 1, 21437},
    {129, 2, 21438},   {163, 1, 21207},   {163, 2, 21208},   {164, 1, 21207},   {164, 2, 21208},
    {2301, 1, 21486},  {2301, 2, 21487},  {2302, 1, 21486},  {2302, 2, 21487},  {202, 1, 21202},
    {202, 2, 20104},   {202, 3, 20105},   {203, 1, 21202},   {203, 2, 20104},   {203, 3, 20105},
    {206, 1, 21202},   {206, 2, 20106},   {206, 3, 20107},   {207, 1, 21202},   {207, 2, 20106},
    {207, 3, 20107},   {401, 1, 21202},   {401, 2, 20300},   {401, 3, 20301},   {402, 1, 21202},
    {402, 2, 20300},   {402, 3, 20301},   {403, 1, 21202},   {403, 2, 20300},   {403, 3, 20301},
    {603, 0, 20508},   {603, 1, 20509},   {604, 0, 20508},   {604, 1, 20509},   {605, 2, 20511},
    {605, 3, 20511},   {605, 4, 20512},   {606, 2, 20511},   {606, 3, 20511},   {606, 4, 20512},
    {607, 2, 20511},   {607, 3, 20511},   {607, 4, 20512},   {611, 2, 20506},   {611, 1, 20507},
    {612, 2, 20506},   {612, 1, 20507},   {625, 300, 20529}, {625, 400, 20530}, {625, 600, 20531},
    {638, 1, 20503},   {638, 2, 20504},   {639, 1, 20503},   {639, 2, 20504},   {844, 0, 20535},
    {844, 1, 20536},   {844, 2, 20537},   {844, 3, 20538},   {845, 0, 20535},   {845, 1, 20536},
    {845, 2, 20537},   {845, 3, 20538},   {120, 7, 21530},   {120, 1, 21531},   {120, 2, 21532},
    {120, 258, 21533}, {120, 259, 21534}, {120, 4, 21537},   {210, 7, 21530},   {210, 1, 21531},
    {210, 2, 21532},   {210, 258, 21533}, {210, 259, 21534}, {210, 4, 21537},   {135, 0, 21502},
    {135, 1, 21503},   {135, 2, 21504},   {135, 3, 21205},   {160, 0, 21505},   {160, 1, 21506},
    {160, 2, 21507},   {160, 3, 21205},   {2761, 1, 21508},  {2761, 2, 21509},  {2762, 1, 21508},
    {2762, 2, 21509},  {139, 1, 21520},   {139, 2, 21531},   {139, 3, 21532},   {139, 4, 21533},
    {139, 5, 21534},   {608, -2, 20514},  {608, -1, 20515},  {608, 0, 20516},   {608, 1, 20517},
    {608, 2, 20518},   {802, 1, 20873},   {802, 2, 20815},   {802, 3, 20817},   {804, 1, 20873},
    {804, 2, 20825},   {804, 3, 20826},   {804, 4, 20827},   {804, 129, 20841}, {806, 1, 20873},
    {806, 2, 21201},   {808, 1, 20873},   {808, 2, 21201},   {810, 1, 20873},   {810, 2, 20854},
    {810, 3, 20855},   {810, 4, 20856},   {812, 1, 20873},   {812, 2, 20862},   {902, 1, 20701},
    {902, 2, 20702},   {903, 1, 20701},   {903, 2, 20702},   {0, 0, 21200},
};

const RADIO_VALUE_ENTRY g_RadioValues[] = {
    {106, 1},  {107, 2},  {202, 2}, {203, 3}, {206, 2}, {207, 3}, {603, 0},  {604, 1},
    {605, 2},  {606, 3},  {607, 4}, {611, 2}, {612, 1}, {401, 1}, {402, 2},  {403, 3},
    {504, 1},  {505, 2},  {638, 1}, {639, 2}, {902, 1}, {903, 2}, {2761, 1}, {2762, 2},
    {2301, 1}, {2302, 2}, {844, 1}, {845, 3}, {163, 1}, {164, 2}, {0, 0},
};
