// The paper table and its hundred rows, in table order. The name column is
// empty here and filled at run time, as are the user rows' sizes and labels.
// Each family row (F, W, WF) takes the code of its base paper plus 0x1000,
// 0x2000 or 0x3000 and the base paper's size; the F rows also its label. A5
// and HL appear twice in each family under one code; lookups find the first.
#include <cstddef>

#include "ui/constraints/paper_table.h"

namespace {

// Builds one table row from literals. S and L are deduced from the literals and count the closing
// zero, so u"A4" gives S = 3 and u"" gives 1. The sizes come as width, then height; the two
// numbers after them are the name id and the family, in that order, and both are plain integers,
// so a swapped pair can compile unnoticed. Being constexpr with constant arguments, the calls
// below let the table be initialised before any run-time initialiser executes.
template <size_t S, size_t L>
constexpr PAPER_ENTRY Paper(SHORT code, const char16_t (&shortCode)[S], const char16_t (&label)[L],
                            LONG width, LONG height, DWORD nameId, WORD family) {
    // Both bounds include the closing zero, so a text that just fits is still terminated. The
    // label u"(5.5x8.5inch)" has 13 characters and needs kPaperLabelChars to be at least 14;
    // u"USERDEF" needs 8 in the short code. A longer literal stops the build here instead of being
    // cut off.
    static_assert(S <= kPaperShortCodeChars && L <= kPaperLabelChars);
    // The braces zero the whole row. This leaves the name empty and fills the rest of both text
    // arrays with zeros after the copied characters, whatever the length of the literal.
    PAPER_ENTRY row{};
    // The code is stored as given and not checked against the family argument. For A4R the codes
    // run 2057, 6153 (+0x1000), 10249 (+0x2000) and 14345 (+0x3000). The largest code in the
    // table, 14598, still fits a signed 16-bit SHORT.
    row.code = code;
    // The loop runs to L, not L - 1, so the closing zero is copied too; for an empty label it is
    // the only character copied.
    for (size_t i = 0; i < L; ++i)
        row.label[i] = label[i];
    // Sizes are in hundredths of a millimetre: A4 is 21000 by 29700, and Letter is 8.5 x 25.4 =
    // 215.9 mm, thus 21590. Rotated rows keep the upright measures, so A4R has the same width and
    // height as A4 and only its code tells them apart.
    row.width = width;
    row.height = height;
    for (size_t i = 0; i < S; ++i)
        row.shortCode[i] = shortCode[i];
    // The family is 0 for plain and user papers, 1 for F, 2 for W and 3 for WF. It equals the code
    // divided by 0x1000, for example 12296 / 4096 = 3 for A3R_WF, but nothing derives one from the
    // other, so a new row has to state both consistently.
    row.flags = family;
    // Name ids follow no formula, which is why each row spells its own out: A4_F has 21245 but
    // A4R_F has 21284. Nor are they unique, since 21200 serves code 512 and both rows with code 0.
    row.nameId = nameId;
    return row;
}

} // namespace

// The table is not const because some columns are filled in later. A row too many fails to
// compile, but a row too few silently leaves a zeroed row at the end. Code 0 is no end mark: the
// sixteenth row already has it, so a walk has to go by PAPER_TABLE_COUNT. Order matters where a
// code repeats: 4107 finds A5_F and never A5R_F, so swapping such rows changes the short code and
// name id that a lookup gives.
PAPER_ENTRY g_PaperTable[PAPER_TABLE_COUNT] = {
    Paper(257, u"", u"             ", 0, 0, 21316, 0),
    Paper(512, u"", u"", 0, 0, 21200, 0),
    Paper(513, u"USERDEF", u"             ", 0, 0, 21550, 0),
    Paper(514, u"USERDEF", u"             ", 0, 0, 21551, 0),
    Paper(515, u"USERDEF", u"             ", 0, 0, 21552, 0),
    Paper(516, u"USERDEF", u"             ", 0, 0, 21553, 0),
    Paper(517, u"USERDEF", u"             ", 0, 0, 21554, 0),
    Paper(518, u"USERDEF", u"             ", 0, 0, 21555, 0),
    Paper(519, u"USERDEF", u"             ", 0, 0, 21556, 0),
    Paper(520, u"USERDEF", u"             ", 0, 0, 21557, 0),
    Paper(521, u"USERDEF", u"             ", 0, 0, 21558, 0),
    Paper(256, u"USERDEF", u"             ", 0, 0, 21559, 0),
    Paper(8, u"A3R", u"(297x420mm)", 29700, 42000, 21210, 0),
    Paper(9, u"A4", u"(210x297mm)", 21000, 29700, 21211, 0),
    Paper(2057, u"A4R", u"(210x297mm)", 21000, 29700, 21225, 0),
    Paper(0, u"", u"             ", 0, 0, 21200, 0),
    Paper(11, u"A5R", u"(148x210mm)", 14800, 21000, 21212, 0),
    Paper(70, u"A6R", u"(105x148mm)", 10500, 14800, 21213, 0),
    Paper(12, u"B4R", u"(257x364mm)", 25700, 36400, 21214, 0),
    Paper(13, u"B5", u"(182x257mm)", 18200, 25700, 21215, 0),
    Paper(2061, u"B5R", u"(182x257mm)", 18200, 25700, 21229, 0),
    Paper(88, u"B6R", u"(128x182mm)", 12800, 18200, 21216, 0),
    Paper(43, u"PCR", u"(100x148mm)", 10000, 14800, 21218, 0),
    Paper(1, u"LT", u"(8.5x11inch)", 21590, 27940, 21217, 0),
    Paper(2049, u"LTR", u"(8.5x11inch)", 21590, 27940, 21231, 0),
    Paper(263, u"F4R", u"( 8x13inch)", 20320, 33020, 21222, 0),
    Paper(3, u"LDR", u"(11x17inch)", 27940, 43180, 21219, 0),
    Paper(5, u"LGR", u"(8.5x14inch)", 21590, 35560, 21220, 0),
    Paper(0, u"", u"             ", 0, 0, 21200, 0),
    Paper(6, u"HLR", u"(5.5x8.5inch)", 13970, 21590, 21221, 0),
    Paper(261, u"8KR", u"(267x390mm)", 26700, 39000, 21237, 0),
    Paper(262, u"16K", u"(195x267mm)", 19500, 26700, 21239, 0),
    Paper(2310, u"16KR", u"(195x267mm)", 19500, 26700, 21240, 0),
    Paper(1033, u"A4TAB_F", u"(222x297mm)", 22200, 29700, 21242, 0),
    Paper(1025, u"LTTAB_F", u"(  9x11inch)", 22860, 27940, 21243, 0),
    Paper(4104, u"A3R_F", u"(297x420mm)", 29700, 42000, 21244, 1),
    Paper(4105, u"A4_F", u"(210x297mm)", 21000, 29700, 21245, 1),
    Paper(6153, u"A4R_F", u"(210x297mm)", 21000, 29700, 21284, 1),
    Paper(4107, u"A5_F", u"(148x210mm)", 14800, 21000, 21246, 1),
    Paper(4107, u"A5R_F", u"(148x210mm)", 14800, 21000, 21285, 1),
    Paper(4166, u"A6R_F", u"(105x148mm)", 10500, 14800, 21247, 1),
    Paper(4108, u"B4R_F", u"(257x364mm)", 25700, 36400, 21248, 1),
    Paper(4109, u"B5_F", u"(182x257mm)", 18200, 25700, 21249, 1),
    Paper(6157, u"B5R_F", u"(182x257mm)", 18200, 25700, 21287, 1),
    Paper(4184, u"B6R_F", u"(128x182mm)", 12800, 18200, 21250, 1),
    Paper(4139, u"PCR_F", u"(100x148mm)", 10000, 14800, 21252, 1),
    Paper(4097, u"LT_F", u"(8.5x11inch)", 21590, 27940, 21251, 1),
    Paper(6145, u"LTR_F", u"(8.5x11inch)", 21590, 27940, 21288, 1),
    Paper(4359, u"F4R_F", u"( 8x13inch)", 20320, 33020, 21256, 1),
    Paper(4099, u"LDR_F", u"(11x17inch)", 27940, 43180, 21253, 1),
    Paper(4101, u"LGR_F", u"(8.5x14inch)", 21590, 35560, 21254, 1),
    Paper(4102, u"HL_F", u"(5.5x8.5inch)", 13970, 21590, 21255, 1),
    Paper(4102, u"HLR_F", u"(5.5x8.5inch)", 13970, 21590, 21289, 1),
    Paper(4357, u"8KR_F", u"(267x390mm)", 26700, 39000, 21257, 1),
    Paper(4358, u"16K_F", u"(195x267mm)", 19500, 26700, 21258, 1),
    Paper(6406, u"16KR_F", u"(195x267mm)", 19500, 26700, 21291, 1),
    Paper(5129, u"A4TAB_F", u"(222x297mm)", 22200, 29700, 21259, 1),
    Paper(5121, u"LTTAB_F", u"(  9x11inch)", 22860, 27940, 21260, 1),
    Paper(8200, u"A3R_W", u"", 29700, 42000, 21261, 2),
    Paper(8201, u"A4_W", u"", 21000, 29700, 21262, 2),
    Paper(10249, u"A4R_W", u"", 21000, 29700, 21263, 2),
    Paper(8203, u"A5_W", u"", 14800, 21000, 21264, 2),
    Paper(8203, u"A5R_W", u"", 14800, 21000, 21265, 2),
    Paper(8262, u"A6R_W", u"", 10500, 14800, 21266, 2),
    Paper(8204, u"B4R_W", u"", 25700, 36400, 21268, 2),
    Paper(8205, u"B5_W", u"", 18200, 25700, 21269, 2),
    Paper(10253, u"B5R_W", u"", 18200, 25700, 21270, 2),
    Paper(8280, u"B6R_W", u"", 12800, 18200, 21271, 2),
    Paper(8235, u"PCR_W", u"", 10000, 14800, 21274, 2),
    Paper(8193, u"LT_W", u"", 21590, 27940, 21272, 2),
    Paper(10241, u"LTR_W", u"", 21590, 27940, 21273, 2),
    Paper(8455, u"F4R_W", u"", 20320, 33020, 21292, 2),
    Paper(8195, u"LDR_W", u"", 27940, 43180, 21275, 2),
    Paper(8197, u"LGR_W", u"", 21590, 35560, 21276, 2),
    Paper(8198, u"HL_W", u"", 13970, 21590, 21277, 2),
    Paper(8198, u"HLR_W", u"", 13970, 21590, 21278, 2),
    Paper(8453, u"8KR_W", u"", 26700, 39000, 21280, 2),
    Paper(8454, u"16K_W", u"", 19500, 26700, 21282, 2),
    Paper(10502, u"16KR_W", u"", 19500, 26700, 21283, 2),
    Paper(12296, u"A3R_WF", u"", 29700, 42000, 21293, 3),
    Paper(12297, u"A4_WF", u"", 21000, 29700, 21294, 3),
    Paper(14345, u"A4R_WF", u"", 21000, 29700, 21295, 3),
    Paper(12299, u"A5_WF", u"", 14800, 21000, 21296, 3),
    Paper(12358, u"A6R_WF", u"", 10500, 14800, 21298, 3),
    Paper(12299, u"A5R_WF", u"", 14800, 21000, 21297, 3),
    Paper(12300, u"B4R_WF", u"", 25700, 36400, 21300, 3),
    Paper(12301, u"B5_WF", u"", 18200, 25700, 21301, 3),
    Paper(14349, u"B5R_WF", u"", 18200, 25700, 21302, 3),
    Paper(12376, u"B6R_WF", u"", 12800, 18200, 21303, 3),
    Paper(12331, u"PCR_WF", u"", 10000, 14800, 21304, 3),
    Paper(12289, u"LT_WF", u"", 21590, 27940, 21305, 3),
    Paper(14337, u"LTR_WF", u"", 21590, 27940, 21306, 3),
    Paper(12551, u"F4R_WF", u"", 20320, 33020, 21307, 3),
    Paper(12291, u"LDR_WF", u"", 27940, 43180, 21308, 3),
    Paper(12293, u"LGR_WF", u"", 21590, 35560, 21309, 3),
    Paper(12294, u"HL_WF", u"", 13970, 21590, 21310, 3),
    Paper(12294, u"HLR_WF", u"", 13970, 21590, 21311, 3),
    Paper(12549, u"8KR_WF", u"", 26700, 39000, 21312, 3),
    Paper(12550, u"16K_WF", u"", 19500, 26700, 21314, 3),
    Paper(14598, u"16KR_WF", u"", 19500, 26700, 21315, 3),
};
