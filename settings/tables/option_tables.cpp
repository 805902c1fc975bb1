// The option tables: text lists, paper lists and range lists as shipped.
// Each array ends with a row whose list id is -1.
#include "settings/option_lists.h"

// Text rows: list id, string id of the item's name, value, default flag.
extern constexpr OPTION_TEXT_ROW g_OptionTextRows[] = {
    // list 3: lpOrientation
    {3, 0, 1, 1},
    {3, 0, 2, 0},
    // list 11: lpOutputPaper, TVOutputPaperSize
    {11, 21316, 257, 1},
    {11, 32500, 8, 0},
    {11, 32501, 9, 0},
    {11, 32522, 2057, 0},
    {11, 32502, 11, 0},
    {11, 32504, 12, 0},
    {11, 32505, 13, 0},
    {11, 32525, 2061, 0},
    {11, 32506, 88, 0},
    {11, 32507, 43, 0},
    {11, 32508, 1, 0},
    {11, 32526, 2049, 0},
    {11, 21219, 3, 0},
    {11, 21220, 5, 0},
    {11, 21221, 6, 0},
    // list 88: lpUDPaperUnit
    {88, 0, 1, 1},
    {88, 0, 2, 0},
    // list 89: lpUDMediaUnit
    {89, 0, 1, 1},
    {89, 0, 2, 0},
    // list 25: ZoomCheck
    {25, 0, 0, 1},
    {25, 0, 1, 0},
    // list 27: lpMediaSource, MediaSource
    {27, 21530, 7, 1},
    {27, 21531, 1, 0},
    {27, 21532, 2, 0},
    {27, 21533, 258, 0},
    {27, 21534, 259, 0},
    {27, 21537, 4, 0},
    // list 28: lpOutputTray
    {28, 21520, 1, 1},
    {28, 21531, 2, 0},
    {28, 21532, 3, 0},
    {28, 21533, 4, 0},
    {28, 21534, 5, 0},
    // list 29: Layout_Check
    {29, 0, 0, 1},
    {29, 0, 1, 0},
    // list 30: lpLayout_Select
    {30, 0, 1, 1},
    {30, 0, 2, 0},
    // list 12: lpLayout
    {12, 21421, 8, 1},
    {12, 21422, 10, 0},
    {12, 21423, 5, 0},
    {12, 21424, 6, 0},
    {12, 21425, 7, 0},
    // list 31: lpOrder
    {31, 21427, 1, 1},
    {31, 21428, 2, 0},
    {31, 21429, 1, 0},
    {31, 21430, 2, 0},
    {31, 21431, 3, 0},
    {31, 21432, 4, 0},
    {31, 21433, 5, 0},
    {31, 21434, 6, 0},
    // list 32: lpBooklet
    {32, 0, 1, 1},
    {32, 0, 0, 0},
    // list 33: lpBorder
    {33, 0, 0, 1},
    {33, 0, 1, 0},
    {33, 0, 2, 0},
    // list 34: lpStaple
    {34, 21441, 2, 1},
    {34, 21442, 3, 0},
    {34, 21443, 4, 0},
    {34, 21444, 5, 0},
    {34, 21445, 6, 0},
    // list 7: lpDuplex, dmDuplex
    {7, 21452, 2, 1},
    {7, 21453, 3, 0},
    // list 35: no parameter
    {35, 0, 0, 1},
    {35, 0, 1, 0},
    // list 90: Sort_Check
    {90, 0, 1, 1},
    {90, 0, 0, 0},
    // list 36: Collate_Check
    {36, 0, 0, 1},
    {36, 0, 1, 0},
    // list 37: Password_Check
    {37, 0, 0, 1},
    {37, 0, 1, 0},
    // list 182: lpCoverSource (no item is flagged; item 0 is the default)
    {182, 21531, 1, 0},
    {182, 21532, 2, 0},
    {182, 21533, 258, 0},
    {182, 21534, 259, 0},
    {182, 21537, 4, 0},
    // list 39: lpMediaType
    {39, 21400, 1, 1},
    {39, 21401, 2, 0},
    {39, 21403, 3, 0},
    {39, 21404, 4, 0},
    // list 40: lpCoverMediaType
    {40, 21400, 1, 1},
    {40, 21401, 2, 0},
    {40, 21403, 3, 0},
    {40, 21404, 4, 0},
    // list 41: Front_Check
    {41, 0, 0, 1},
    {41, 0, 1, 0},
    // list 42: lpFrontCover
    {42, 0, 2, 1},
    {42, 0, 3, 0},
    // list 43: Back_Check
    {43, 0, 0, 1},
    {43, 0, 1, 0},
    // list 44: lpBackCover
    {44, 0, 2, 1},
    {44, 0, 3, 0},
    // list 47: lpOverlay
    {47, 0, 1, 1},
    {47, 0, 2, 0},
    {47, 0, 3, 0},
    // list 91: OverlayOrder_Check
    {91, 0, 1, 1},
    {91, 0, 0, 0},
    // list 48: OverlayPrompt
    {48, 0, 0, 1},
    {48, 0, 1, 0},
    // list 49: Watermark_Use
    {49, 0, 0, 1},
    {49, 0, 1, 0},
    // list 50: FirstPageOnly
    {50, 0, 0, 1},
    {50, 0, 1, 0},
    // list 51: lpWatermarkOrder
    {51, 0, 1, 1},
    {51, 0, 2, 0},
    // list 52: SaveToner
    {52, 0, 0, 1},
    {52, 0, 1, 0},
    // list 53: lpGraphicsMode
    {53, 0, 1, 0},
    {53, 0, 2, 1},
    // list 54: lpDitherType
    {54, 0, 0, 1},
    {54, 0, 1, 0},
    // list 55: lpDither
    {55, 0, 2, 0},
    {55, 0, 3, 1},
    {55, 0, 4, 0},
    // list 57: lpSmoothing
    {57, 20533, 1, 1},
    {57, 26405, 2, 0},
    {57, 26406, 3, 0},
    {57, 26407, 4, 0},
    // list 58: lpPDLType, bParam235 (defaults)
    {58, 0, 0, 1},
    {58, 0, 1, 0},
    {58, 0, 2, 0},
    {58, 0, 3, 0},
    // list 59: FontUseFlg
    {59, 0, 0, 0},
    {59, 0, 1, 1},
    // list 60: lpSourceUnit
    {60, 20873, 1, 1},
    {60, 32650, 2, 0},
    {60, 32651, 3, 0},
    // list 61: lpOutputUnit
    {61, 20873, 1, 1},
    {61, 20825, 2, 0},
    {61, 20826, 3, 0},
    {61, 20827, 4, 0},
    {61, 20841, 129, 0},
    // list 62: lpHardDisk
    {62, 20873, 1, 1},
    {62, 21201, 2, 0},
    // list 63: lpFAXUnit
    {63, 20873, 1, 1},
    {63, 21201, 2, 0},
    // list 64: lpMemory
    {64, 20873, 1, 1},
    {64, 20854, 2, 0},
    {64, 20855, 3, 0},
    {64, 20856, 4, 0},
    // list 65: lpNetworkCard
    {65, 20873, 1, 1},
    {65, 20862, 2, 0},
    // list 66: lpOutput
    {66, 0, 2, 1},
    {66, 0, 1, 0},
    // list 67: lpQuality
    {67, 32570, 200, 1},
    {67, 32571, 400, 0},
    // list 68: CoverSheet
    {68, 0, 0, 1},
    {68, 0, 1, 0},
    // list 69: EcmTab
    {69, 0, 1, 1},
    {69, 0, 0, 0},
    // list 70: IntlComTab
    {70, 0, 0, 1},
    {70, 0, 1, 0},
    // list 183: FaxV34_CheckTab
    {183, 0, 1, 1},
    {183, 0, 0, 0},
    // list 71: PcFaxPas_Check
    {71, 0, 0, 1},
    {71, 0, 1, 0},
    // list 72: DelaySend_Check
    {72, 0, 0, 1},
    {72, 0, 1, 0},
    // list 74: no parameter
    {74, 32580, 1, 1},
    {74, 32581, 2, 0},
    {74, 32582, 3, 0},
    {74, 32583, 4, 0},
    // list 83: no parameter
    {83, 0, 0, 1},
    {83, 0, 1, 0},
    // list 84: no parameter
    {84, 32590, 5, 1},
    {84, 32591, 0, 0},
    {84, 32592, 1, 0},
    {84, 32593, 2, 0},
    {84, 32594, 3, 0},
    {84, 32595, 4, 0},
    // list 5: lpResolution, dmPrintQuality
    {5, 20531, 600, 1},
    // list 85: no parameter
    {85, 0, 1, 1},
    {85, 0, 2, 0},
    // list 86: no parameter
    {86, 32600, 7, 1},
    // list 87: dmColor (defaults)
    {87, 0, 1, 1},
    {87, 0, 2, 0},
    // list 92: Nup_Check, POD_Nup_Check
    {92, 0, 0, 1},
    {92, 0, 1, 0},
    // list 93: Booklet_Check
    {93, 0, 0, 1},
    {93, 0, 1, 0},
    // list 184: EngBooklet_Check
    {184, 0, 0, 1},
    {184, 0, 1, 0},
    // list 94: Staple_Check, POD_Staple_Check
    {94, 0, 0, 1},
    {94, 0, 1, 0},
    // list 95: Duplex_Check, POD_Duplex_Check
    {95, 0, 0, 1},
    {95, 0, 1, 0},
    // list 96: Layout_Check2
    {96, 0, 0, 0},
    {96, 0, 1, 1},
    // list 98: BindMargin_Check, POD_BindMargin_Check
    {98, 0, 0, 1},
    {98, 0, 1, 0},
    // list 99: PaperLess_Check
    {99, 0, 0, 1},
    {99, 0, 1, 0},
    // list 102: POD_Check
    {102, 0, 0, 1},
    {102, 0, 1, 0},
    // list 103: POD_OnePerSheet_Check
    {103, 0, 0, 1},
    {103, 0, 1, 0},
    // list 104: POD_Booklet_Check
    {104, 0, 0, 1},
    {104, 0, 1, 0},
    // list 111: PrintCAD_Check
    {111, 0, 0, 1},
    {111, 0, 1, 0},
    // list 112: UnDisplayPassword_Check
    {112, 0, 0, 1},
    {112, 0, 1, 0},
    // list 114: MarginEqual_Check
    {114, 0, 1, 1},
    {114, 0, 0, 0},
    // list 115: f1Plane1Bit_Check
    {115, 0, 0, 1},
    {115, 0, 1, 0},
    // list 116: Param177_Check
    {116, 0, 0, 1},
    {116, 0, 1, 0},
    // list 117: Param178_Check
    {117, 0, 1, 1},
    {117, 0, 0, 0},
    // list 118: Param179_Check
    {118, 0, 1, 1},
    {118, 0, 0, 0},
    // list 119: Param180_Check
    {119, 0, 1, 1},
    {119, 0, 0, 0},
    // list 120: Param181_Check
    {120, 0, 1, 1},
    {120, 0, 0, 0},
    // list 121: Param182_Check
    {121, 0, 0, 1},
    {121, 0, 1, 0},
    // list 122: Param183_Check
    {122, 0, 0, 1},
    {122, 0, 1, 0},
    // list 213: Param234_Check
    {213, 0, 0, 1},
    {213, 0, 1, 0},
    // list 127: lpPrintCADMode
    {127, 0, 1, 1},
    {127, 0, 2, 0},
    // list 130: lpMarginMode
    {130, 0, 1, 1},
    {130, 0, 2, 0},
    // list 131: parameter 100
    {131, 0, 1, 1},
    {131, 0, 2, 0},
    // list 185: lpBookletMode
    {185, 0, 1, 1},
    {185, 0, 2, 0},
    // list 133: lpBorder2
    {133, 21436, 0, 1},
    {133, 21437, 1, 0},
    {133, 21438, 2, 0},
    // list 186: lpBooklet2
    {186, 21503, 1, 1},
    {186, 21502, 0, 0},
    {186, 21504, 2, 0},
    {186, 21205, 3, 0},
    // list 187: lpEngBooklet
    {187, 21506, 1, 1},
    {187, 21505, 0, 0},
    {187, 21507, 2, 0},
    {187, 21205, 3, 0},
    // list 135: lpBindMargin
    {135, 21460, 1, 1},
    {135, 21461, 2, 0},
    {135, 21462, 3, 0},
    {135, 21463, 4, 0},
    {135, 21205, 10, 0},
    // list 142: lpPOD_OnePerSheet
    {142, 20204, 1, 1},
    {142, 20205, 2, 0},
    // list 149: lpEngine
    {149, 32603, 1, 1},
    // list 150: lpOutputOrder
    {150, 20030, 1, 1},
    {150, 20031, 2, 0},
    // list 156: bZoomFitted (defaults)
    {156, 0, 0, 1},
    {156, 0, 1, 0},
    // list 190: FaxCover_Subject
    {190, 0, 1, 1},
    {190, 0, 0, 0},
    // list 191: FaxCover_ReceiveName
    {191, 0, 1, 1},
    {191, 0, 0, 0},
    // list 192: FaxCover_ReceiveCompany1
    {192, 0, 1, 1},
    {192, 0, 0, 0},
    // list 193: FaxCover_ReceiveCompany2
    {193, 0, 1, 1},
    {193, 0, 0, 0},
    // list 194: FaxCover_ReceiveFaxnum
    {194, 0, 1, 1},
    {194, 0, 0, 0},
    // list 195: FaxCover_ReceivePersonal
    {195, 0, 0, 1},
    {195, 0, 1, 0},
    // list 196: FaxCover_SenderName
    {196, 0, 1, 1},
    {196, 0, 0, 0},
    // list 197: FaxCover_SenderCompany1
    {197, 0, 1, 1},
    {197, 0, 0, 0},
    // list 198: FaxCover_SenderCompany2
    {198, 0, 1, 1},
    {198, 0, 0, 0},
    // list 199: FaxCover_SenderTelnum
    {199, 0, 1, 1},
    {199, 0, 0, 0},
    // list 200: FaxCover_SenderFaxnum
    {200, 0, 1, 1},
    {200, 0, 0, 0},
    // list 201: FaxCover_SenderEmail
    {201, 0, 1, 1},
    {201, 0, 0, 0},
    // list 202: FaxCover_A4PFix
    {202, 0, 0, 1},
    {202, 0, 1, 0},
    // list 206: FaxCover_Date
    {206, 0, 0, 1},
    {206, 0, 1, 0},
    // list 207: FaxCover_Pagenum
    {207, 0, 0, 1},
    {207, 0, 1, 0},
    // list 208: FaxCover_Image
    {208, 0, 0, 1},
    {208, 0, 1, 0},
    // list 209: FaxCover_Zoom
    {209, 0, 0, 1},
    {209, 0, 1, 0},
    // list 210: FaxCover_ReceiveSetup
    {210, 0, 0, 1},
    {210, 0, 1, 0},
    // list 211: SubAddress
    {211, 0, 0, 1},
    {211, 0, 1, 0},
    // list 212: SenderID
    {212, 0, 0, 1},
    {212, 0, 1, 0},
    {OPTION_LIST_END, 0, 0, 0},
};
extern constexpr int g_OptionTextRowCount = sizeof(g_OptionTextRows) / sizeof(g_OptionTextRows[0]) - 1;

// Paper rows: list id, string id, paper code, width, length, printable area
// (left, top, right, bottom), default flag. List 0 in 0.01 mm, list 22 the
// same papers in the same order in dots at 300 dpi.
extern constexpr OPTION_PAPER_ROW g_OptionPaperRows[] = {
    {0, 32500, 8, 29700, 42000, {406, 406, 29294, 41594}, 0},
    {0, 32501, 9, 21000, 29700, {406, 406, 20594, 29294}, 1},
    {0, 32502, 11, 14800, 21000, {406, 406, 14394, 20594}, 0},
    {0, 32504, 12, 25700, 36400, {406, 406, 25294, 35994}, 0},
    {0, 32505, 13, 18200, 25700, {406, 406, 17794, 25294}, 0},
    {0, 32506, 88, 12800, 18200, {406, 406, 12394, 17794}, 0},
    {0, 32507, 43, 10000, 14800, {406, 406, 9594, 14394}, 0},
    {0, 32508, 1, 21590, 27940, {406, 406, 21184, 27534}, 0},
    {0, 21219, 3, 27940, 43180, {406, 406, 27534, 42774}, 0},
    {0, 21220, 5, 21590, 35560, {406, 406, 21184, 35154}, 0},
    {0, 21221, 6, 13970, 21590, {406, 406, 13564, 21184}, 0},
    {0, 32522, 2057, 21000, 29700, {406, 406, 20594, 29294}, 0},
    {0, 32525, 2061, 18200, 25700, {406, 406, 17794, 25294}, 0},
    {0, 32526, 2049, 21590, 27940, {406, 406, 21184, 27534}, 0},
    {22, 32500, 8, 3507, 4960, {48, 48, 3459, 4912}, 0},
    {22, 32501, 9, 2480, 3507, {48, 48, 2432, 3459}, 1},
    {22, 32502, 11, 1748, 2480, {48, 48, 1700, 2432}, 0},
    {22, 32504, 12, 3035, 4299, {48, 48, 2987, 4251}, 0},
    {22, 32505, 13, 2149, 3035, {48, 48, 2101, 2987}, 0},
    {22, 32506, 88, 1511, 2149, {48, 48, 1463, 2101}, 0},
    {22, 32507, 43, 1181, 1748, {48, 48, 1133, 1700}, 0},
    {22, 32508, 1, 2550, 3300, {48, 48, 2502, 3252}, 0},
    {22, 21219, 3, 3300, 5100, {48, 48, 3252, 5052}, 0},
    {22, 21220, 5, 2550, 4200, {48, 48, 2502, 4152}, 0},
    {22, 21221, 6, 1650, 2550, {48, 48, 1602, 2502}, 0},
    {22, 32522, 2057, 2480, 3507, {48, 48, 2432, 3459}, 0},
    {22, 32525, 2061, 2149, 3035, {48, 48, 2101, 2987}, 0},
    {22, 32526, 2049, 2550, 3300, {48, 48, 2502, 3252}, 0},
    {OPTION_LIST_END, 0, 0, 0, 0, {0, 0, 0, 0}, 0},
};
extern constexpr int g_OptionPaperRowCount = sizeof(g_OptionPaperRows) / sizeof(g_OptionPaperRows[0]) - 1;

// Range rows: list id, maximum, minimum, step, default value.
extern constexpr OPTION_RANGE_ROW g_OptionRangeRows[] = {
    {2, 999, 1, 1, 1},       // Copies, MaxCopies
    {164, 5000, 0, 1, 2100}, // UDPaperWidth, UDMediaWidth
    {165, 5000, 0, 1, 2100}, // UDPaperLength, UDMediaLength
    {166, 500, 0, 1, 0},     // no parameter
    {167, 500, 0, 1, 0},     // no parameter
    {168, 500, 0, 1, 0},     // no parameter
    {169, 500, 0, 1, 0},     // no parameter
    {26, 400, 25, 1, 100},   // Zoom
    {56, 2, -2, 1, 0},       // Intensity
    {73, 999, 1, 1, 1},      // no parameter
    {75, 2540, 330, 1, 500}, // no parameter
    {76, 100, 13, 1, 20},    // no parameter
    {77, 2540, 330, 1, 500}, // no parameter
    {78, 100, 13, 1, 20},    // no parameter
    {79, 2540, 330, 1, 500}, // no parameter
    {80, 100, 13, 1, 20},    // no parameter
    {81, 2540, 330, 1, 500}, // no parameter
    {82, 100, 13, 1, 20},    // no parameter
    {170, 2, -2, 1, 0},      // Density
    {171, 50, 0, 1, 10},     // fMargin
    {172, 50, 0, 1, 10},     // bMargin
    {OPTION_LIST_END, 0, 0, 0, 0},
};
extern constexpr int g_OptionRangeRowCount = sizeof(g_OptionRangeRows) / sizeof(g_OptionRangeRows[0]) - 1;
