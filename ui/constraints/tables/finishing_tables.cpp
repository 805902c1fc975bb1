// The side tables of the hand-coded finishing rules.
#include "ui/constraints/finishing_rules.h"

// Booklet on a doubled sheet: paper and the sheet it is printed on, for
// one-per-sheet mode 1, then the same for mode 2.
const PAPER_MODE_ENTRY g_PaperModes[] = {
    {1, 9, 8},     // A4 -> A3
    {1, 2057, 8},  // A4 rotated -> A3
    {1, 11, 2057}, // A5 -> A4 rotated
    {1, 13, 12},   // B5 -> B4
    {1, 2061, 12}, // B5 rotated -> B4
    {1, 88, 2061}, // B6 -> B5 rotated
    {1, 1, 3},     // Letter -> Ledger
    {1, 2049, 3},  // Letter rotated -> Ledger
    {1, 6, 2049},  // half letter -> Letter rotated
    {2, 9, 8},     //
    {2, 2057, 8},  //
    {2, 11, 2057}, //
    {2, 13, 12},   //
    {2, 2061, 12}, //
    {2, 88, 2061}, //
    {2, 1, 3},     //
    {2, 2049, 3},  //
    {2, 6, 2049},  //
    {0, 0, 0},
};

// Papers fed rotated: A3R, A4R, A5R, A6R, B4R, B5R, B6R, LTR, PCR, LDR, LGR,
// HLR, F4R, 8KR, 16KR; the same with flag 0x1000 and with flag 0x2000; the
// user size.
const SHORT g_StaplePapers[] = {
    8,    2057,  11,   70,   12,   2061,  88,   2049,  43,   3,    5,    6,    263,  261,  2310,  //
    4104, 6153,  4107, 4166, 4108, 6157,  4184, 6145,  4139, 4099, 4101, 4102, 4359, 4357, 6406,  //
    8200, 10249, 8203, 8262, 8204, 10253, 8280, 10241, 8235, 8195, 8197, 8198, 8455, 8453, 10502, //
    256,  0,
};

const PAPER_CAPABILITY_ENTRY g_StapleCapabilities[] = {
    {9, kStapleAny, 0, 0, 0},       // A4
    {13, kStapleAny, 0, 0, 0},      // B5
    {1, kStapleAny, 0, 0, 0},       // Letter
    {262, kStapleAny, 0, 0, 0},     // 16K
    {8, kStapleByFeed, 0, 0, 0},    // A3
    {2057, kStapleByFeed, 0, 0, 0}, // A4 rotated
    {11, kStapleByFeed, 0, 0, 0},   // A5
    {12, kStapleByFeed, 0, 0, 0},   // B4
    {2061, kStapleByFeed, 0, 0, 0}, // B5 rotated
    {2049, kStapleByFeed, 0, 0, 0}, // Letter rotated
    {263, kStapleByFeed, 0, 0, 0},  // F4
    {261, kStapleByFeed, 0, 0, 0},  // 8K
    {2310, kStapleByFeed, 0, 0, 0}, // 16K rotated
    {3, kStapleByFeed, 0, 0, 0},    // Ledger
    {5, kStapleByFeed, 0, 0, 0},    // Legal
    {6, kStapleByFeed, 0, 0, 0},    // half letter
    {88, kStapleNever, 0, 0, 0},    // B6
    {43, kStapleNever, 0, 0, 0},    // postcard
    {-1, 0, 0, 0, 0},
};

const PUNCH_CAPABILITY_ENTRY g_PunchCapabilities[] = {
    {-1, {0, 0, 0}, 0, 0, 0},
};

const CENTRE_FINISH_CAPABILITY_ENTRY g_CentreFinishCapabilities[] = {
    {-1, {0, 0, 0, 0, 0}, 0, 0, 0},
};

// Classes for kinds 4, 5, 6 and 7; only kind 7 (booklet on a doubled sheet)
// has entries.
const PAPER_CLASS_ENTRY g_PaperClasses[] = {
    {8, {0, 0, 0, 1}, 0, 0, 0},    // A3
    {12, {0, 0, 0, 1}, 0, 0, 0},   // B4
    {88, {0, 0, 0, 1}, 0, 0, 0},   // B6
    {263, {0, 0, 0, 1}, 0, 0, 0},  // F4
    {261, {0, 0, 0, 1}, 0, 0, 0},  // 8K
    {262, {0, 0, 0, 1}, 0, 0, 0},  // 16K
    {2310, {0, 0, 0, 1}, 0, 0, 0}, // 16K rotated
    {43, {0, 0, 0, 1}, 0, 0, 0},   // postcard
    {3, {0, 0, 0, 1}, 0, 0, 0},    // Ledger
    {5, {0, 0, 0, 1}, 0, 0, 0},    // Legal
    {9, {0, 0, 0, 0}, 0, 0, 0},    // A4
    {2057, {0, 0, 0, 0}, 0, 0, 0}, // A4 rotated
    {11, {0, 0, 0, 0}, 0, 0, 0},   // A5
    {13, {0, 0, 0, 0}, 0, 0, 0},   // B5
    {2061, {0, 0, 0, 0}, 0, 0, 0}, // B5 rotated
    {1, {0, 0, 0, 0}, 0, 0, 0},    // Letter
    {2049, {0, 0, 0, 0}, 0, 0, 0}, // Letter rotated
    {6, {0, 0, 0, 0}, 0, 0, 0},    // half letter
    {-1, {0, 0, 0, 0}, 0, 0, 0},
};

const SHORT g_TrayFeatures[] = {210, 120, 0}; // cover tray, paper tray

const OUTPUT_TRAY_RULE g_OutputTrayRules[] = {
    {0, 0, 0, 0},
};
