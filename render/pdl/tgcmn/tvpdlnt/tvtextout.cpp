/*
 * Sends the text strings the engine draws to the printer, as characters of the printer's own fonts
 * where a substitution applies and as glyph images otherwise. TextOutBody sets the clip, paints
 * the opaque rectangle, selects the text colours and hands the string to SelectDeviceFont, which
 * picks a row of g_ResidentFonts and derives height, width ratio and angle from the font's
 * transform. WriteGlyphs then walks the glyphs and chooses character or image for each one. The
 * row number ties the parts together: WriteFontSubstitutions announces it in "foc" and
 * WriteFontSelect selects it with "fos". The font cache in the job's command state suppresses
 * repeated selections, and a failed glyph marks the PDEV so that later text calls are refused.
 */
#include "render/pdl/tgcmn/tvpdlnt/tvtextout.h"

#include <cmath>
#include <cstring>

#include "render/customnt/tvddigfx/pdev.h"
#include "render/customnt/tvddigfx/pdev_lifecycle.h"
#include "render/pdl/tgcmn/command_state.h"
#include "render/pdl/tgcmn/job_state.h"
#include "render/pdl/tgcmn/streamnt.h"
#include "render/pdl/tgcmn/tgcmnnt.h"
#include "render/pdl/tgcmn/tvpdlnt/tvbrush.h"
#include "render/pdl/tgcmn/tvpdlnt/tvclip.h"
#include "render/pdl/tgcmn/tvpdlnt/tvimage.h"
#include "settings/driver_services.h"
#include "settings/setting_blocks.h"

// A row's index is the number sent in "foc" and "fos", so inserting or reordering rows changes the
// output. Variants of one face must share the exact face name, with the row that FindFaceRow
// should return standing first, because WriteFontSelect scans forward from there. The null row
// ends every scan of the table. In the Shift-JIS names the literal is split before "b", since the
// letter would otherwise be read as another digit of the \x83 escape.
const std::array<RESIDENT_FONT, RESIDENT_FONT_COUNT + 1> g_ResidentFonts = {{
    {"Albertus Medium", "Albertus_Medium", "Albertus_Medium", 0, 0, 400, 0, {0, 0, 0}},                  // 0
    {"Albertus Extra Bold", "Albertus_Extra_Bold", "Albertus_Extra_Bold", 0, 0, 400, 0, {0, 0, 0}},      // 1
    {"Antique Olive", "Antique_Olive", "Antique_Olive", 0, 0, 400, 0, {0, 0, 0}},                        // 2
    {"Antique Olive", "Antique_Olive", "Antique_Olive_Italic", 0, 0, 400, 1, {0, 0, 0}},                 // 3
    {"Antique Olive", "Antique_Olive", "Antique_Olive_Bold", 0, 0, 700, 0, {0, 0, 0}},                   // 4
    {"Arial", "Arial", "Arial", 0, 0, 400, 0, {0, 0, 0}},                                                // 5
    {"Arial", "Arial", "Arial_Italic", 0, 0, 400, 1, {0, 0, 0}},                                         // 6
    {"Arial", "Arial", "Arial_Bold", 0, 0, 700, 0, {0, 0, 0}},                                           // 7
    {"Arial", "Arial", "Arial_Bold_Italic", 0, 0, 700, 1, {0, 0, 0}},                                    // 8
    {"Clarendon Condensed", "Clarendon_Condensed", "Clarendon_Condensed_Bold", 0, 0, 700, 0, {0, 0, 0}}, // 9
    {"Coronet", "Coronet", "Coronet", 0, 0, 400, 1, {0, 0, 0}},                                          // 10
    {"Courier", "Courier", "Courier", 0, 0, 400, 0, {0, 0, 0}},                                          // 11
    {"Courier", "Courier", "Courier_Italic", 0, 0, 400, 1, {0, 0, 0}},                                   // 12
    {"Courier", "Courier", "Courier_Bold", 0, 0, 700, 0, {0, 0, 0}},                                     // 13
    {"Courier", "Courier", "Courier_Bold_Italic", 0, 0, 700, 1, {0, 0, 0}},                              // 14
    {"Garamond", "Garamond", "Garamond_Antiqua", 0, 0, 400, 0, {0, 0, 0}},                               // 15
    {"Garamond", "Garamond", "Garamond_Kursiv", 0, 0, 400, 1, {0, 0, 0}},                                // 16
    {"Garamond", "Garamond", "Garamond_Halbfett", 0, 0, 700, 0, {0, 0, 0}},                              // 17
    {"Garamond", "Garamond", "Garamond_Kursiv_Halbfett", 0, 0, 700, 1, {0, 0, 0}},                       // 18
    {"Letter Gothic", "Letter_Gothic", "Letter_Gothic", 0, 0, 400, 0, {0, 0, 0}},                        // 19
    {"Letter Gothic", "Letter_Gothic", "Letter_Gothic_Italic", 0, 0, 400, 1, {0, 0, 0}},                 // 20
    {"Letter Gothic", "Letter_Gothic", "Letter_Gothic_Bold", 0, 0, 700, 0, {0, 0, 0}},                   // 21
    {"Marigold", "Marigold", "Marigold", 0, 0, 400, 0, {0, 0, 0}},                                       // 22
    {"CG Omega", "CG_Omega", "CG_Omega", 0, 0, 400, 0, {0, 0, 0}},                                       // 23
    {"CG Omega", "CG_Omega", "CG_Omega_Italic", 0, 0, 400, 1, {0, 0, 0}},                                // 24
    {"CG Omega", "CG_Omega", "CG_Omega_Bold", 0, 0, 700, 0, {0, 0, 0}},                                  // 25
    {"CG Omega", "CG_Omega", "CG_Omega_Bold_Italic", 0, 0, 700, 1, {0, 0, 0}},                           // 26
    {"CG Times", "CG_Times", "CG_Times", 0, 0, 400, 0, {0, 0, 0}},                                       // 27
    {"CG Times", "CG_Times", "CG_Times_Italic", 0, 0, 400, 1, {0, 0, 0}},                                // 28
    {"CG Times", "CG_Times", "CG_Times_Bold", 0, 0, 700, 0, {0, 0, 0}},                                  // 29
    {"CG Times", "CG_Times", "CG_Times_Bold_Italic", 0, 0, 700, 1, {0, 0, 0}},                           // 30
    {"Times New Roman", "Times_New_Roman", "Times_New_Roman", 0, 0, 400, 0, {0, 0, 0}},                  // 31
    {"Times New Roman", "Times_New_Roman", "Times_New_Roman_Italic", 0, 0, 400, 1, {0, 0, 0}},           // 32
    {"Times New Roman", "Times_New_Roman", "Times_New_Roman_Bold", 0, 0, 700, 0, {0, 0, 0}},             // 33
    {"Times New Roman", "Times_New_Roman", "Times_New_Roman_Bold_Italic", 0, 0, 700, 1, {0, 0, 0}},      // 34
    {"Univers", "Univers", "Univers_Medium", 0, 0, 400, 0, {0, 0, 0}},                                   // 35
    {"Univers", "Univers", "Univers_Medium_Italic", 0, 0, 400, 1, {0, 0, 0}},                            // 36
    {"Univers", "Univers", "Univers_Bold", 0, 0, 700, 0, {0, 0, 0}},                                     // 37
    {"Univers", "Univers", "Univers_Bold_Italic", 0, 0, 700, 1, {0, 0, 0}},                              // 38
    {"Univers Condensed", "Univers_Condensed", "Univers_Condensed_Medium", 0, 0, 400, 0, {0, 0, 0}},     // 39
    {"Univers Condensed",
     "Univers_Condensed",
     "Univers_Condensed_Medium_Italic",
     0,
     0,
     400,
     1,
     {0, 0, 0}},                                                                                   // 40
    {"Univers Condensed", "Univers_Condensed", "Univers_Condensed_Bold", 0, 0, 700, 0, {0, 0, 0}}, // 41
    {"Univers Condensed",
     "Univers_Condensed",
     "Univers_Condensed_Bold_Italic",
     0,
     0,
     700,
     1,
     {0, 0, 0}},                                                                                      // 42
    {"'Dark' Courier", "Courier", "'Dark'_Courier", 0, 0, 400, 0, {0, 0, 0}},                         // 43
    {"'Dark' Courier", "Courier", "'Dark'_Courier_Italic", 0, 0, 400, 1, {0, 0, 0}},                  // 44
    {"'Dark' Courier", "Courier", "'Dark'_Courier_Bold", 0, 0, 700, 0, {0, 0, 0}},                    // 45
    {"'Dark' Courier", "Courier", "'Dark'_Courier_Bold_Italic", 0, 0, 700, 1, {0, 0, 0}},             // 46
    {"ITC Avant Garde Gothic", "ITC_Avant_Garde_Gothic", "AvantGarde-Book", 0, 0, 400, 0, {0, 0, 0}}, // 47
    {"ITC Avant Garde Gothic",
     "ITC_Avant_Garde_Gothic",
     "AvantGarde-BookOblique",
     0,
     0,
     400,
     1,
     {0, 0, 0}},                                                                                      // 48
    {"ITC Avant Garde Gothic", "ITC_Avant_Garde_Gothic", "AvantGarde-Demi", 0, 0, 700, 0, {0, 0, 0}}, // 49
    {"ITC Avant Garde Gothic",
     "ITC_Avant_Garde_Gothic",
     "AvantGarde-DemiOblique",
     0,
     0,
     700,
     1,
     {0, 0, 0}},                                                                                       // 50
    {"ITC Bookman", "ITC_Bookman", "Bookman-Light", 0, 0, 400, 0, {0, 0, 0}},                          // 51
    {"ITC Bookman", "ITC_Bookman", "Bookman-LightItalic", 0, 0, 400, 1, {0, 0, 0}},                    // 52
    {"ITC Bookman", "ITC_Bookman", "Bookman-Demi", 0, 0, 700, 0, {0, 0, 0}},                           // 53
    {"ITC Bookman", "ITC_Bookman", "Bookman-DemiItalic", 0, 0, 700, 1, {0, 0, 0}},                     // 54
    {"CourierPS", "CourierPS", "Courier", 0, 0, 400, 0, {0, 0, 0}},                                    // 55
    {"CourierPS", "CourierPS", "Courier-Oblique", 0, 0, 400, 1, {0, 0, 0}},                            // 56
    {"CourierPS", "CourierPS", "Courier-Bold", 0, 0, 700, 0, {0, 0, 0}},                               // 57
    {"CourierPS", "CourierPS", "Courier-BoldOblique", 0, 0, 700, 1, {0, 0, 0}},                        // 58
    {"Helvetica", "Helvetica", "Helvetica", 0, 0, 400, 0, {0, 0, 0}},                                  // 59
    {"Helvetica", "Helvetica", "Helvetica-Oblique", 0, 0, 400, 1, {0, 0, 0}},                          // 60
    {"Helvetica", "Helvetica", "Helvetica-Bold", 0, 0, 700, 0, {0, 0, 0}},                             // 61
    {"Helvetica", "Helvetica", "Helvetica-BoldOblique", 0, 0, 700, 1, {0, 0, 0}},                      // 62
    {"Helvetica Narrow", "Helvetica_Narrow", "Helvetica-Narrow", 0, 0, 400, 0, {0, 0, 0}},             // 63
    {"Helvetica Narrow", "Helvetica_Narrow", "Helvetica-Narrow-Oblique", 0, 0, 400, 1, {0, 0, 0}},     // 64
    {"Helvetica Narrow", "Helvetica_Narrow", "Helvetica-Narrow-Bold", 0, 0, 700, 0, {0, 0, 0}},        // 65
    {"Helvetica Narrow", "Helvetica_Narrow", "Helvetica-Narrow-BoldOblique", 0, 0, 700, 1, {0, 0, 0}}, // 66
    {"New Century Schoolbook",
     "New_Century_Schoolbook",
     "NewCenturySchlbk-Roman",
     0,
     0,
     400,
     0,
     {0, 0, 0}}, // 67
    {"New Century Schoolbook",
     "New_Century_Schoolbook",
     "NewCenturySchlbk-Italic",
     0,
     0,
     400,
     1,
     {0, 0, 0}}, // 68
    {"New Century Schoolbook",
     "New_Century_Schoolbook",
     "NewCenturySchlbk-Bold",
     0,
     0,
     700,
     0,
     {0, 0, 0}}, // 69
    {"New Century Schoolbook",
     "New_Century_Schoolbook",
     "NewCenturySchlbk-BoldItalic",
     0,
     0,
     700,
     1,
     {0, 0, 0}},                                                                                      // 70
    {"Palatino", "Palatino", "Palatino-Roman", 0, 0, 400, 0, {0, 0, 0}},                              // 71
    {"Palatino", "Palatino", "Palatino-Italic", 0, 0, 400, 1, {0, 0, 0}},                             // 72
    {"Palatino", "Palatino", "Palatino-Bold", 0, 0, 700, 0, {0, 0, 0}},                               // 73
    {"Palatino", "Palatino", "Palatino-BoldItalic", 0, 0, 700, 1, {0, 0, 0}},                         // 74
    {"Times", "Times", "Times-Roman", 0, 0, 400, 0, {0, 0, 0}},                                       // 75
    {"Times", "Times", "Times-Italic", 0, 0, 400, 1, {0, 0, 0}},                                      // 76
    {"Times", "Times", "Times-Bold", 0, 0, 700, 0, {0, 0, 0}},                                        // 77
    {"Times", "Times", "Times-BoldItalic", 0, 0, 700, 1, {0, 0, 0}},                                  // 78
    {"ITC Zapf Chancery", "ITC_Zapf_Chancery", "ZapfChancery-MediumItalic", 0, 0, 400, 1, {0, 0, 0}}, // 79
    {"ITC Zapf Dingbats", "ITC_Zapf_Dingbats", "ZapfDingbats", 2, 0, 400, 0, {0, 0, 0}},              // 80
    {"Symbol", "Symbol", "Symbol", 2, 0, 400, 0, {0, 0, 0}},                                          // 81
    {"SymbolPS", "SymbolPS", "Symbol", 2, 0, 400, 0, {0, 0, 0}},                                      // 82
    {"Wingdings", "Wingdings", "Wingdings", 2, 0, 400, 0, {0, 0, 0}},                                 // 83
    {"HGP\x96\xBE\x92\xA9L", "HGPMinchoL", "HGPMinchoL", 128, 0, 400, 0, {0, 0, 0}}, // 84 HGP明朝L
    {"HGP\x83S\x83V\x83"
     "b\x83NB",
     "HGPGothicB",
     "HGPGothicB",
     128,
     0,
     400,
     0,
     {0, 0, 0}},                                                                      // 85 HGPゴシックB
    {"@HGP\x96\xBE\x92\xA9L", "HGPMinchoL", "HGPMinchoL", 128, 0, 400, 0, {0, 0, 0}}, // 86 @HGP明朝L
    {"@HGP\x83S\x83V\x83"
     "b\x83NB",
     "HGPGothicB",
     "HGPGothicB",
     128,
     0,
     400,
     0,
     {0, 0, 0}},                                                                  // 87 @HGPゴシックB
    {"HG\x96\xBE\x92\xA9L", "HGMinchoL", "HGMinchoL", 128, 0, 400, 0, {0, 0, 0}}, // 88 HG明朝L
    {"HG\x83S\x83V\x83"
     "b\x83NB",
     "HGGothicB",
     "HGGothicB",
     128,
     0,
     400,
     0,
     {0, 0, 0}},                                                                   // 89 HGゴシックB
    {"@HG\x96\xBE\x92\xA9L", "HGMinchoL", "HGMinchoL", 128, 0, 400, 0, {0, 0, 0}}, // 90 @HG明朝L
    {"@HG\x83S\x83V\x83"
     "b\x83NB",
     "HGGothicB",
     "HGGothicB",
     128,
     0,
     400,
     0,
     {0, 0, 0}}, // 91 @HGゴシックB
    {nullptr, nullptr, nullptr, 0, 0, 0, 0, {0, 0, 0}},
}};

namespace {

// The printer's tangents run a little below the exact ones at steep angles
// (tan 60 is 1.7320, tan 80 5.6709, tan 89.9 568.4124): they are the
// tangents of i tenths of a degree taken with pi as 3.1415647126, to four
// decimals. That one constant gives every one of those values; any pi from
// 3.14156471229 to 3.14156471290 would.
std::array<float, TANGENT_COUNT> BuildTangents() {
    constexpr double kPi = 3.1415647126;
    std::array<float, TANGENT_COUNT> t{};
    // An index is an angle in tenths of a degree, so i * pi / 1800 gives radians. Index 450, for
    // example, is 45 degrees and rounds to 1.0000.
    for (int i = 0; i < TANGENT_COUNT; ++i)
        t[i] = static_cast<float>(std::round(std::tan(i * kPi / 1800.0) * 10000.0) / 10000.0);
    return t;
}

} // namespace

// TangentIndex searches this table from the start and needs it ascending; the index it finds is
// itself the angle.
const std::array<float, TANGENT_COUNT> g_Tangents = BuildTangents();

namespace {

constexpr char kSource[] = "pdl\\tgcmn\\tvpdlnt\\tvtextout";
constexpr int kLineInvalidParameters = 118;
// Drawing scales are in hundredths of a percent: 10000 is 100 %, 5000 is half size.
constexpr LONG kFullScale = 10000;
// Row 0 is a real font, so "no resident font" has to be a negative number.
constexpr LONG kNoFont = -1;
constexpr BYTE kRasterMode = 1;
constexpr BYTE kVectorMode = 2;
constexpr size_t kNameBytes = 80;         // ANSI face names: 79 bytes and a zero
// The division is an integer one: 3340 / 8 gives 417, and 417 x 3333 is 1389861.
// IsDeviceFontSizeAllowed requires a product below this limit.
constexpr LONG kMaxCellProduct = 1389861; // ((3333 + 7) / 8) x 3333
constexpr LONG kDegrees45 = 11520;        // 45 degrees in 24.8

// Font-command cache slots of the command-state cache.
enum { kCacheFont = 0, kCacheHeight = 1, kCacheWidth = 2, kCacheItalic = 3, kCacheBold = 4, kCacheAngle = 5 };

// The callers here use the result without a null test; TextOutBody has already refused a PDEV that
// has no job state.
JOB_STATE* Job(PDEV* pdev) {
    return GetJobState(pdev);
}

bool OnePlaneVector(const PDEV* pdev) {
    return pdev->devmode.f1Plane1Bit_Check == 1 && pdev->devmode.lpGraphicsMode == kVectorMode;
}

// A face name of the list (wide, possibly unaligned) as ANSI text.
void EntryFaceToAnsi(char* out, const WCHAR* face) {
    // One element longer than the name field, so a face that fills all kFaceChars characters still
    // ends in a zero. The output buffer must hold kNameBytes.
    WCHAR wide[kFaceChars + 1] = {};
    memcpy(wide, face, kFaceChars * sizeof(WCHAR));
    WideToAnsi(out, wide, static_cast<int>(kNameBytes));
}

// The family name of a font's metrics as ANSI text.
void FamilyToAnsi(char* out, const IFIMETRICS* ifi) {
    // dpwszFamilyName is a byte offset from the start of the metrics, not a pointer.
    const BYTE* at = reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName;
    WCHAR wide[kNameBytes] = {};
    // Stops at 79 characters, which leaves the last element zero for longer names. Copying
    // character by character reads nothing beyond the terminator and needs no alignment of the
    // source.
    for (size_t i = 0; i + 1 < kNameBytes; ++i) {
        WCHAR c;
        memcpy(&c, at + i * sizeof(WCHAR), sizeof c);
        if (!c) break;
        wide[i] = c;
    }
    WideToAnsi(out, wide, static_cast<int>(kNameBytes));
}

// The devmode stores the head of the substitution list as a 32-bit address, widened to a pointer
// here. A value of 0 gives null, which callers take as "no list".
const FONTSUB_ENTRY* FirstEntry(const PDEV* pdev) {
    const DWORD list = pdev->devmode.FontSubstList;
    return reinterpret_cast<const FONTSUB_ENTRY*>(static_cast<uintptr_t>(list));
}

// Follows the 32-bit link of an entry; a link of 0 gives null and ends the list. The link is
// copied out with memcpy, so the entry need not be aligned.
const FONTSUB_ENTRY* NextEntry(const FONTSUB_ENTRY* entry) {
    DWORD next;
    memcpy(&next, &entry->next, sizeof next);
    return reinterpret_cast<const FONTSUB_ENTRY*>(static_cast<uintptr_t>(next));
}

// Returns the first row with this face, whatever its weight or slant: "Arial" gives 5, and
// WriteFontSelect later moves on to rows 6 to 8 if they fit better. The comparison is
// case-sensitive.
int FindFaceRow(const char* name) {
    for (int i = 0; g_ResidentFonts[i].faceName; ++i)
        if (strncmp(g_ResidentFonts[i].faceName, name, kNameBytes - 1) == 0) return i;
    return -1;
}

// Prepares colours, raster operations and brush for the glyphs and also for the extra rectangles,
// which are filled with whatever is selected here. It therefore has to run after the opaque
// rectangle, whose own brush would otherwise stay selected.
void SetTextColors(PDEV* pdev, BRUSHOBJ* brush, MIX mix) {
    SelectBrushMode(pdev, 1);
    // An iSolidColor of 0xFFFFFFFF marks a brush that is not a solid colour; such a brush, like a
    // null one, gives colour 0 unless the one-plane case below replaces it.
    ULONG color = brush && brush->iSolidColor != 0xFFFFFFFF ? brush->iSolidColor : 0;
    if (OnePlaneVector(pdev) && brush) color = BRUSHOBJ_ulGetBrushColor(brush);
    JOB_STATE* job = Job(pdev);
    // Watermark text takes its colour from a dither brush instead of the image colours, and leaves
    // before the Rop2 is written, so the caller's mix has no effect on it.
    if (job->watermarkDrawing) {
        SelectImageColors(pdev, 0, 0xFFFFFF);
        SelectGrayDitherBrush(pdev, color);
        WriteRop3(pdev, job->watermarkKind == 2 ? 0xA8 : 0x74);
        return;
    }
    SelectImageColors(pdev, color, 0xFFFFFF);
    // 0xCC is the plain source copy: glyph images go out in the image colours just selected.
    WriteRop3(pdev, 0xCC);
    if (OnePlaneVector(pdev))
        SelectFillBrush(pdev, brush);
    else
        SelectColorBrush(pdev, color);
    WriteRop2(pdev, mix);
}

void WriteOpaqueRect(PDEV* pdev, const RECTL* rect) {
    // Scales a copy, because TextOutBody afterwards compares the caller's rectangles with the
    // visible area in unscaled coordinates.
    RECTL r = *rect;
    ScaleRect(pdev, &r);
    WriteSolidBox(pdev, r.left, r.top, r.right, r.bottom);
}

// Each bar of the list gets its own "sba"; the list ends at the first
// all-zero rectangle (tested before scaling), which is not drawn.
void WriteExtraRects(PDEV* pdev, const RECTL* rects) {
    // The OR of the four edges is zero only when all of them are zero, so a bar such as {0, 0, 10,
    // 2} at the page corner is still drawn.
    for (const RECTL* r = rects; r->left | r->top | r->right | r->bottom; ++r)
        WriteOpaqueRect(pdev, r);
}

// Selects the variant of the matched face that comes closest in weight and slant, has the printer
// simulate what is missing, and sends just the font commands whose values differ from the cache.
// number must be the first row of the face, since rows before it are not considered.
void WriteFontSelect(PDEV* pdev, const IFIMETRICS* ifi, FONT_ATTRS* attrs, LONG number) {
    const char* face = g_ResidentFonts[number].faceName;
    const bool fontItalic = ifi->lItalicAngle != 0;
    LONG chosen = number;
    int best = 0;
    for (LONG i = number; g_ResidentFonts[i].faceName; ++i) {
        const RESIDENT_FONT& row = g_ResidentFonts[i];
        if (strcmp(row.faceName, face) != 0) continue;
        // One point for the face, one for an equal weight, one for an equal slant. A bold italic
        // Arial scores 1, 2, 2 and 3 on rows 5 to 8 and takes row 8. A bold italic Antique Olive
        // scores 1, 2 and 2 on rows 2 to 4.
        const int score =
            1 + (row.weight == ifi->usWinWeight ? 1 : 0) + ((row.italic != 0) == fontItalic ? 1 : 0);
        // A strict comparison keeps the earlier row on a tie: the bold italic Antique Olive stays
        // with row 3, the italic one, and gets its boldness by simulation below.
        if (score > best) {
            best = score;
            chosen = i;
            if (score == 3) break;
        }
    }
    // The simulations are only ever switched on here, so a flag that SelectDeviceFont took over
    // from the engine's font type survives even when the chosen row is a full match.
    if (g_ResidentFonts[chosen].weight < ifi->usWinWeight) attrs->boldSimulation = 1;
    if (fontItalic && !g_ResidentFonts[chosen].italic) attrs->italicSimulation = 1;
    // The cache lives in the packed job state: work on an aligned copy.
    LONG cache[6];
    memcpy(cache, Job(pdev)->commandState.fontState, sizeof cache);
    if (cache[kCacheFont] != chosen) {
        StreamPrintf(pdev, "fos %d;\n", chosen);
        cache[kCacheFont] = chosen;
    }
    // Height and width ratio travel in one command, so a change in either sends both. Both are
    // 24.8 values: 3072 is 12 points and 256 is a ratio of 1.
    if (cache[kCacheHeight] != attrs->height || cache[kCacheWidth] != attrs->widthRatio) {
        StreamPrintf(pdev, "fop %%%f %%%f;\n", attrs->height, attrs->widthRatio);
        cache[kCacheHeight] = attrs->height;
        cache[kCacheWidth] = attrs->widthRatio;
    }
    if (cache[kCacheAngle] != attrs->angle) {
        StreamPrintf(pdev, "for %%%f;\n", attrs->angle);
        cache[kCacheAngle] = attrs->angle;
    }
    if (cache[kCacheBold] != attrs->boldSimulation) {
        StreamPrintf(pdev, "fob %d;\n", attrs->boldSimulation);
        cache[kCacheBold] = attrs->boldSimulation;
    }
    if (cache[kCacheItalic] != attrs->italicSimulation) {
        StreamPrintf(pdev, "foi %d;\n", attrs->italicSimulation);
        cache[kCacheItalic] = attrs->italicSimulation;
    }
    // The copy has to go back into the job state, or the next string would be compared with
    // outdated values and could skip a command it needs.
    memcpy(Job(pdev)->commandState.fontState, cache, sizeof cache);
}

// One character in the device font; 0 when the font has no code for it. A
// blank character (its glyph has no set pixel) leaves the page blank.
int WriteDeviceChar(PDEV* pdev, WCHAR c, LONG x, LONG y, const IFIMETRICS* ifi, bool blank) {
    // The caller passes 0 when the string carries no character codes. Returning 0 from any of the
    // tests here writes nothing and lets WriteGlyphs send the glyph's image instead.
    if (!c) return 0;
    ULONG code;
    if (ifi->jWinCharSet == SHIFTJIS_CHARSET) {
        char bytes[2] = {};
        ULONG count = 0;
        EngUnicodeToMultiByteN(bytes, sizeof bytes, &count, &c, sizeof c);
        // The conversion puts '?' in place of a character the code page lacks, so a '?' that did
        // not come from a real one means that there is no code.
        if (count == 0 || (c != u'?' && bytes[0] == '?')) return 0;
        const BYTE lead = static_cast<BYTE>(bytes[0]), trail = static_cast<BYTE>(bytes[1]);
        if (count == 2) {
            // Lead and trail byte form one hexadecimal number, for example 96 and be as #96be.
            // Shift-JIS trail bytes start at 0x40, so %x without padding still gives two digits
            // for each.
            StreamPrintf(pdev, "txo #%x%x %d %d;\n", lead, trail, x, y);
            code = lead * 256u + trail;
        } else {
            StreamPrintf(pdev, "txo #%x %d %d;\n", lead, x, y);
            code = lead;
        }
    } else {
        // Fonts of other character sets are addressed with a single byte, so a character such as
        // U+20AC has no code here and goes out as an image.
        if (c >= 0x100) return 0;
        code = c & 0xFF;
        StreamPrintf(pdev, "txo #%x %d %d;\n", code, x, y);
    }
    // The page stops counting as blank only when the glyph shows pixels and the code itself leaves
    // ink; a space changes nothing.
    if (!blank && !IsInkFreeChar(pdev, code)) SetPageBlank(pdev, 0);
    return 1;
}

// A glyph bitmap ready to be sent: its position on the page, the offset of the bitmap from that
// position, and its rows from the top down. A negative stride means that the next row lies at a
// lower address. rows is borrowed, either from the font's glyph data or from the buffer that
// WriteGlyphs frees, and must not be used after that.
struct GlyphImage {
    LONG x = 0, y = 0, ox = 0, oy = 0;
    LONG width = 0, height = 0, stride = 0;
    const BYTE* rows = nullptr;
};

void WriteGlyphBitmap(PDEV* pdev, const GlyphImage& g) {
    // An image left at its initial values has nothing to send.
    if (!g.width && !g.height && !g.rows && !g.stride) return;
    WriteImage1(pdev, g.rows, g.width, g.height, g.stride, g.x + g.ox, g.y + g.oy, g.width, g.height);
}

// Draws a glyph outline white on black into the bitmap selected in dc; the
// points are taken relative to the outline's bounds and scaled. 0 for a
// Bezier record whose point count is no multiple of 3.
int RenderGlyphPath(HDC dc, LONG width, LONG height, PATHOBJ* outline, FIX left, FIX top, LONG scale) {
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    BeginPath(dc);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    const int oldMode = SetPolyFillMode(dc, WINDING);
    auto point = [&](const POINTFIX& p) {
        // FixScale returns 28.4 pixels relative to the outline's corner and the shift reduces them
        // to whole pixels. With left = 16, p.x = 80 and a scale of 5000, (5 - 1) x 0.5 is 2,
        // returned as 32 and shifted to 2.
        return POINT{FixScale(p.x, scale, left) >> 4, FixScale(p.y, scale, top) >> 4};
    };
    int result = 1;
    PATHOBJ_vEnumStart(outline);
    bool more = true;
    while (more && result) {
        PATHDATA data{};
        more = PATHOBJ_bEnum(outline, &data);
        ULONG first = 0;
        // The first point of a new subpath is only a starting position. A record without the flag
        // continues the figure of the previous one, so all of its points are drawn from the
        // current position.
        if ((data.flags & PD_BEGINSUBPATH) && data.count > 0) {
            const POINT p = point(data.pptfx[0]);
            MoveToEx(dc, p.x, p.y, nullptr);
            first = 1;
        }
        const ULONG rest = data.count > first ? data.count - first : 0;
        if (rest) {
            POINT* points = new POINT[rest];
            for (ULONG i = 0; i < rest; ++i)
                points[i] = point(data.pptfx[first + i]);
            if (data.flags & PD_BEZIERS) {
                // PolyBezierTo consumes two control points and an end point per curve. Any other
                // count ends the loop, and the path is aborted below, which leaves the bitmap
                // black.
                if (rest % 3 != 0)
                    result = 0;
                else
                    PolyBezierTo(dc, points, rest);
            } else {
                PolylineTo(dc, points, rest);
            }
            delete[] points;
        }
        if (result && (data.flags & PD_CLOSEFIGURE)) CloseFigure(dc);
    }
    if (!result) {
        AbortPath(dc);
    } else {
        EndPath(dc);
        // The white pen traces the outline in addition to the filling, so parts thinner than a
        // pixel still leave a mark at small scales.
        StrokeAndFillPath(dc);
    }
    SetPolyFillMode(dc, oldMode);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    return result;
}

// The glyph's image at a drawing scale other than 100 %: its outline drawn
// into a monochrome bitmap of the scaled size, read back bottom-up and
// handed out top row first (a negative stride). False when the glyph is to
// be skipped; also when the bitmap or its copy cannot be made, which fails
// the job (the text would go out without the glyph).
bool ScaledGlyph(PDEV* pdev, FONTOBJ* pfo, HGLYPH hg, const POINTL& at, GlyphImage* g, BYTE** buffer) {
    // Works in three steps: position and origin from the glyph bits, size from the outline's
    // bounds, pixels from drawing the outline. Returns before the device contexts are created skip
    // the glyph without failing the job. The caller has to delete *buffer whatever the result.
    const LONG scale = pdev->scale;
    PVOID data = nullptr;
    if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, &data) != 1 || !data) return false;
    const GLYPHBITS* bits = static_cast<GLYPHDATA*>(data)->gdf.pgb;
    if (!bits) return false;
    g->x = ScaleCoordinate(at.x, scale, pdev->cellX);
    g->y = ScaleCoordinate(at.y, scale, pdev->cellY);
    // The origin is an offset and not a place on the page, so it is scaled without the cell offset
    // that the position gets.
    g->ox = ScaleCoordinate(bits->ptlOrigin.x, scale, 0);
    g->oy = ScaleCoordinate(bits->ptlOrigin.y, scale, 0);
    // Everything needed from the glyph bits has been copied by now, since data is reused for the
    // outline.
    data = nullptr;
    if (FONTOBJ_cGetGlyphs(pfo, FO_PATHOBJ, 1, &hg, &data) != 1 || !data) return false;
    PATHOBJ* outline = static_cast<GLYPHDATA*>(data)->gdf.ppo;
    if (!outline) return false;
    RECTFX bounds{};
    PATHOBJ_vGetBounds(outline, &bounds);
    // Whole pixels spanned by the outline plus two spare ones for the last column and the pen.
    // Bounds from 0 to 160 in 28.4 are 10 pixels and give 12 before scaling.
    const LONG width = (bounds.xRight >> 4) - (bounds.xLeft >> 4) + 2;
    const LONG height = (bounds.yBottom >> 4) - (bounds.yTop >> 4) + 2;
    const LONG cx = static_cast<SHORT>(ScaleCoordinate(width, scale, 0));
    const LONG cy = static_cast<SHORT>(ScaleCoordinate(height, scale, 0));
    // A size that is zero or negative after the conversion to 16 bits skips the glyph without
    // marking the job as failed.
    if (cx <= 0 || cy <= 0) return false;
    HDC screen = CreateCompatibleDC(nullptr);
    HDC dc = screen ? CreateCompatibleDC(screen) : nullptr;
    HBITMAP bitmap = dc ? CreateBitmap(cx, cy, 1, 1, nullptr) : nullptr;
    // Each handle is created only if the one before it exists, so a non-null old means that the
    // whole chain succeeded. The cleanup below tests each handle for the same reason.
    HGDIOBJ old = bitmap ? SelectObject(dc, bitmap) : nullptr;
    bool ok = false;
    if (old) {
        RenderGlyphPath(dc, cx, cy, outline, bounds.xLeft, bounds.yTop, scale);
        // GetDIBits requires that the bitmap is not selected into a device context, so it is taken
        // out before the rows are read.
        SelectObject(dc, old);
        // DIB rows are padded to four bytes: 33 pixels need 8 bytes, 32 need 4.
        const LONG stride = ((cx + 31) / 32) * 4;
        *buffer = new (std::nothrow) BYTE[static_cast<size_t>(stride) * cy];
        if (*buffer) {
            // The two colours must directly follow the header, because GetDIBits expects room for
            // the colour table there when it is called with DIB_RGB_COLORS.
            struct {
                BITMAPINFOHEADER header;
                RGBQUAD colors[2];
            } info{};
            info.header.biSize = sizeof info.header;
            info.header.biWidth = cx;
            info.header.biHeight = cy;
            info.header.biPlanes = 1;
            info.header.biBitCount = 1;
            info.colors[1] = RGBQUAD{0xFF, 0xFF, 0xFF, 0};
            if (GetDIBits(dc, bitmap, 0, static_cast<UINT>(cy), *buffer, reinterpret_cast<BITMAPINFO*>(&info),
                          DIB_RGB_COLORS) > 0) {
                g->width = cx;
                g->height = cy;
                g->stride = -stride;
                // A positive biHeight stores the bottom row first, so the top row is the last one
                // in memory. With 3 rows of 4 bytes, reading starts at offset 8 and the negative
                // stride leads to 4 and then 0.
                g->rows = *buffer + static_cast<size_t>(stride) * (cy - 1);
                ok = true;
            }
        }
    }
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
    if (screen) DeleteDC(screen);
    // TextOutBody tests this flag on entry, so the current string is finished but later text calls
    // return FALSE.
    if (!ok) pdev->flags |= PDEV_OUTPUT_FAILED;
    return ok;
}

// Glyph images that cannot touch the visible rectangle are not sent (a
// huge font near the page edge would otherwise send the images of every
// glyph beyond it); resident-font characters go out as before.
void WriteGlyphs(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, const IFIMETRICS* ifi, LONG number,
                 const RECTL& visible) {
    // At 100 % the font's own bitmaps are sent as they are; at any other scale each glyph is
    // redrawn from its outline by ScaledGlyph.
    const bool full = pdev->scale == kFullScale;
    const WCHAR* text = pstro->pwszOrg;
    auto one = [&](const GLYPHPOS& pos) {
        const bool touches = GlyphTouches(pfo, pos, visible);
        if (!touches && number == kNoFont) {
            // The character pointer has to advance here too, or every later glyph of the string
            // would be paired with the character before its own.
            if (text) ++text;
            return;
        }
        GlyphImage g;
        BYTE* buffer = nullptr;
        bool have;
        if (full) {
            HGLYPH hg = pos.hg;
            PVOID data = nullptr;
            have = FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, &data) == 1 && data &&
                   static_cast<GLYPHDATA*>(data)->gdf.pgb;
            if (have) {
                const GLYPHBITS* bits = static_cast<GLYPHDATA*>(data)->gdf.pgb;
                g.x = pos.ptl.x;
                g.y = pos.ptl.y;
                g.ox = bits->ptlOrigin.x;
                g.oy = bits->ptlOrigin.y;
                g.width = bits->sizlBitmap.cx;
                g.height = bits->sizlBitmap.cy;
                // Glyph bits are packed to whole bytes per row, not to four: a width of 9 gives 2
                // bytes. This differs from the rows ScaledGlyph produces.
                g.stride = (g.width + 7) >> 3;
                g.rows = bits->aj;
            }
        } else {
            have = ScaledGlyph(pdev, pfo, pos.hg, pos.ptl, &g, &buffer);
        }
        // The text advances with every glyph, drawn or skipped, so the
        // characters stay with their glyphs.
        const WCHAR c = text ? *text : 0;
        if (text) ++text;
        if (have) {
            // A glyph that cannot show puts no ink on the page.
            const bool blank = !touches || IsBlankGlyphImage(g.rows, g.stride, g.width, g.height);
            // The device character is tried first, even outside the visible area. The image is the
            // fallback when there is no resident font or no code for the character, and it is sent
            // only if it can show.
            if ((number == kNoFont || !WriteDeviceChar(pdev, c, g.x, g.y, ifi, blank)) && touches)
                WriteGlyphBitmap(pdev, g);
        }
        delete[] buffer;
    };
    // A non-null pgp gives all glyph positions at once; otherwise the engine hands them out in
    // batches. The character pointer is shared by the calls of the lambda, so it runs on across
    // batches.
    if (pstro->pgp) {
        for (ULONG i = 0; i < pstro->cGlyphs; ++i)
            one(pstro->pgp[i]);
        return;
    }
    STROBJ_vEnumStart(pstro);
    bool more = true;
    while (more) {
        ULONG count = 0;
        GLYPHPOS* glyphs = nullptr;
        more = STROBJ_bEnum(pstro, &count, &glyphs);
        for (ULONG i = 0; glyphs && i < count; ++i)
            one(glyphs[i]);
        // An empty batch ends the loop even if the engine reports more, so it cannot spin without
        // progress.
        if (count == 0) break;
    }
}

// Decides once per string whether the resident font can be used. Missing metrics, no match, a
// string of glyph indices, a missing transform and an unsuitable size all lead to WriteGlyphs with
// kNoFont, which sends images only.
void SelectDeviceFont(PDEV* pdev, STROBJ* pstro, FONTOBJ* pfo, const RECTL& visible) {
    IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
    if (!ifi) {
        StreamPrintf(pdev, "rem FONTOBJ_pifi == NULL;\n");
        WriteGlyphs(pdev, pfo, pstro, nullptr, kNoFont, visible);
        return;
    }
    const LONG number = MatchResidentFont(pdev, ifi);
    // With SO_GLYPHINDEX_TEXTOUT the string holds glyph indices instead of characters, and sending
    // those as character codes would print the wrong text.
    if (number == kNoFont || (pstro->flAccel & SO_GLYPHINDEX_TEXTOUT)) {
        WriteGlyphs(pdev, pfo, pstro, ifi, kNoFont, visible);
        return;
    }
    XFORMOBJ* xform = FONTOBJ_pxoGetXform(pfo);
    if (!xform) {
        StreamPrintf(pdev, "rem FONTOBJ_pxoGetXform == NULL;\n");
        WriteGlyphs(pdev, pfo, pstro, ifi, kNoFont, visible);
        return;
    }
    XFORML m{};
    XFORMOBJ_iGetXform(xform, &m);
    FONT_ATTRS attrs{};
    attrs.height = FontHeight(pdev, ifi, xform);
    attrs.widthRatio = FontWidthRatio(m);
    // Tested before any font command is written, so a refused size leaves the printer's selected
    // font and the cache untouched.
    if (!IsDeviceFontSizeAllowed(attrs)) {
        WriteGlyphs(pdev, pfo, pstro, ifi, kNoFont, visible);
        return;
    }
    attrs.angle = FontEscapement(xform);
    attrs.boldSimulation = (pfo->flFontType & FO_SIM_BOLD) ? 1 : 0;
    attrs.italicSimulation = (pfo->flFontType & FO_SIM_ITALIC) ? 1 : 0;
    // Has to come before the glyphs, because "txo" names only a character and a position and
    // relies on the font selected at that time.
    WriteFontSelect(pdev, ifi, &attrs, number);
    WriteGlyphs(pdev, pfo, pstro, ifi, number, visible);
}

} // namespace

// Looks up the font's family in the substitution list and returns the first table row of the
// device face it is mapped to, or kNoFont. Entries with another family, an empty device face or a
// face missing from the table are passed over. The first entry that does lead to a row settles the
// result through the character sets, and later entries are not tried.
LONG MatchResidentFont(PDEV* pdev, const IFIMETRICS* ifi) {
    if (!pdev->devmode.FontUseFlg || !FirstEntry(pdev)) return kNoFont;
    char family[kNameBytes] = {};
    FamilyToAnsi(family, ifi);
    const BYTE charSet = ifi->jWinCharSet;
    // A leading '@' marks a font for vertical writing. The list holds names without it, so it is
    // dropped for the comparison and put back for the table lookup: a mapping that leads to row 84
    // for the plain family leads to row 86 for the '@' one.
    const bool vertical = family[0] == '@';
    const char* bare = vertical ? family + 1 : family;
    for (const FONTSUB_ENTRY* entry = FirstEntry(pdev); entry; entry = NextEntry(entry)) {
        char trueType[kNameBytes] = {};
        EntryFaceToAnsi(trueType, entry->trueTypeFace);
        if (strncmp(bare, trueType, kNameBytes) != 0) continue;
        // The extra byte in front leaves room for the '@', so both forms of the name come from one
        // buffer.
        char device[kNameBytes + 1] = {};
        EntryFaceToAnsi(device + 1, entry->deviceFace);
        if (!device[1]) continue;
        const char* name = device + 1;
        if (vertical) {
            device[0] = '@';
            name = device;
        }
        const int row = FindFaceRow(name);
        if (row < 0) continue;
        const BYTE rowSet = g_ResidentFonts[row].charSet;
        // The font's character set must equal that of the row, except that DEFAULT_CHARSET accepts
        // any row. The table has no row with OEM_CHARSET, so such fonts end up with kNoFont, as do
        // the sets not listed.
        switch (charSet) {
        case ANSI_CHARSET:
        case SYMBOL_CHARSET:
            return rowSet == charSet ? row : kNoFont;
        case DEFAULT_CHARSET:
            return row;
        case SHIFTJIS_CHARSET:
            return rowSet == SHIFTJIS_CHARSET ? row : kNoFont;
        case OEM_CHARSET:
            return rowSet == OEM_CHARSET ? row : kNoFont;
        default:
            return kNoFont;
        }
    }
    return kNoFont;
}

// Returns the length of (x, y) rounded up to a whole number: (3, 4) gives 5 and (1, 1) gives 2.
// The work is done in 64 bits because the squares would not fit in a LONG.
LONG IntegerHypot(LONG x, LONG y) {
    const long long ax = x < 0 ? -static_cast<long long>(x) : x;
    const long long ay = y < 0 ? -static_cast<long long>(y) : y;
    if (ax == 0) return static_cast<LONG>(ay);
    if (ay == 0) return static_cast<LONG>(ax);
    const long long target = ax * ax + ay * ay;
    // The hypotenuse is never shorter than the longer leg, so counting up from there finds the
    // smallest r whose square reaches the target.
    long long r = ax > ay ? ax : ay;
    while (r * r < target)
        ++r;
    return static_cast<LONG>(r);
}

// Transforms the em height to 28.4 device units, applies the drawing scale and converts to points
// in 24.8. At 600 dpi and full scale a 12 point font is 100 pixels or 1600; MulDiv(1600, 72, 600)
// is 192, and the shift by 4 gives 3072, which is 12 x 256.
LONG FontHeight(PDEV* pdev, const IFIMETRICS* ifi, XFORMOBJ* xform) {
    POINTL in{0, ifi->fwdUnitsPerEm};
    POINTL out{};
    XFORMOBJ_bApplyXform(xform, XF_LTOFX, 1, &in, &out);
    const LONG length = IntegerHypot(out.x, out.y);
    const DEVMODEW mirror = pdev->devmode.PublicMirror;
    const LONG resolution = mirror.dmYResolution;
    // Without a resolution there is no height in points; IsDeviceFontSizeAllowed refuses the 0 and
    // the string goes out as images.
    if (resolution == 0) return 0;
    return MulDiv(static_cast<int>(static_cast<long long>(length) * pdev->scale / kFullScale), 72, resolution)
           << 4;
}

// A matrix whose divisor is 0 has no ratio: 0, and the string is drawn as
// glyph images.
LONG FontWidthRatio(const XFORML& m) {
    // Equal coefficients mean equal scaling in both directions, and the ratio is 1, written as 256
    // in 24.8.
    if (m.eM11 == m.eM22 && m.eM12 == m.eM21) return 256;
    float q;
    // For a rotation by 90 or 270 degrees the diagonal is zero and the scaling sits in the other
    // two coefficients.
    if (m.eM11 == 0 && m.eM22 == 0) {
        if (m.eM21 == 0) return 0;
        q = m.eM12 / m.eM21;
    } else {
        if (m.eM22 == 0) return 0;
        q = m.eM11 / m.eM22;
    }
    // The sign is dropped, so a mirrored axis does not matter: eM11 = 0.5 with eM22 = -1 gives
    // 128.
    const float v = std::fabs(q * 256.0f);
    // 2147483520 is the largest float below 2^31. Larger values would not fit the conversion to
    // LONG, so this limit and anything above it count as "no ratio".
    return v >= 2147483520.0f ? 0 : static_cast<LONG>(v);
}

int TangentIndex(float ratio) {
    for (int i = 0; i + 1 < TANGENT_COUNT; ++i) {
        if (g_Tangents[i] == ratio) return i;
        if (g_Tangents[i] < ratio && ratio < g_Tangents[i + 1])
            return ratio - g_Tangents[i] <= g_Tangents[i + 1] - ratio ? i : i + 1;
    }
    return TANGENT_COUNT - 1;
}

// Finds the direction of the baseline by transforming a horizontal vector, and returns it
// counterclockwise from 0 up to 360 degrees in 24.8. Device y grows downwards, so a negative y
// points up. The vector is 10000 long to keep precision in integer coordinates.
LONG FontEscapement(XFORMOBJ* xform) {
    POINTL in{10000, 0};
    POINTL out{};
    XFORMOBJ_bApplyXform(xform, XF_LTOL, 1, &in, &out);
    const LONG x = out.x, y = out.y;
    // The axes and diagonals are answered exactly, without the table. This also removes the
    // vertical directions, for which the ratio below would divide by zero.
    if (x > 0 && y == 0) return 0;
    if (x > 0 && y == -x) return kDegrees45;
    if (x == 0 && y < 0) return 2 * kDegrees45;
    if (x < 0 && y == x) return 3 * kDegrees45;
    if (x < 0 && y == 0) return 4 * kDegrees45;
    if (x < 0 && y == -x) return 5 * kDegrees45;
    if (x == 0 && y > 0) return 6 * kDegrees45;
    if (x > 0 && y == x) return 7 * kDegrees45;
    if (x == 0) return 0; // no direction at all
    const float ratio = static_cast<float>(y < 0 ? -y : y) / static_cast<float>(x < 0 ? -x : x);
    const LONG k = TangentIndex(ratio);
    // k is the angle to the horizontal axis in tenths of a degree; the quadrant decides how it
    // counts from 0, 180 or 360 degrees. 460800 is 1800 x 256 and 921600 is 3600 x 256. With k =
    // 300, up and to the right gives 7680 (30 degrees), up and to the left 38400 (150 degrees).
    if (x > 0 && y < 0) return k * 256 / 10;
    if (x < 0 && y < 0) return (460800 - 256 * k) / 10;
    if (x < 0) return (460800 + 256 * k) / 10;
    return (921600 - 256 * k) / 10;
}

// Limits the character cell, computed in pixels at 600 dpi whatever the real resolution. At a
// ratio of 256, 400 points give 3333 pixels and 416 x 3333 = 1386528, which passes; 401 points
// give 3341 and 417 x 3341 = 1393197, which is refused. A zero height or ratio, the failure value
// of the functions above, is refused as well.
bool IsDeviceFontSizeAllowed(const FONT_ATTRS& attrs) {
    if (attrs.height == 0 || attrs.widthRatio == 0) return false;
    const float h = (static_cast<float>(attrs.height) / 256.0f) * 600.0f / 72.0f;
    const LONG height = static_cast<LONG>(h);
    const LONG width = static_cast<LONG>((static_cast<float>(attrs.widthRatio) / 256.0f) * h);
    return static_cast<long long>(width / 8) * height < kMaxCellProduct;
}

FIX FixScale(FIX value, LONG scale, FIX origin) {
    const double d = (value / 16.0 - origin / 16.0) * scale * 0.0001;
    const LONG whole = static_cast<LONG>(d);
    double rest = std::fabs(d - whole);
    LONG sixteenths = 0;
    // The comparisons are strict, so a fraction that lies exactly on a step takes the sixteenth
    // below it: 0.5 becomes 4 + 2 + 1 = 7.
    if (rest > 0.5) {
        sixteenths += 8;
        rest -= 0.5;
    }
    if (rest > 0.25) {
        sixteenths += 4;
        rest -= 0.25;
    }
    if (rest > 0.125) {
        sixteenths += 2;
        rest -= 0.125;
    }
    if (rest > 0.0625) sixteenths += 1;
    return d < 0 ? whole * 16 - sixteenths : whole * 16 + sixteenths;
}

// Draws in layers: the opaque rectangle first, the glyphs over it, then the extra rectangles in
// the text's colour. FALSE comes back only from the checks at the start; a glyph that fails later
// is recorded in the PDEV's flags while the call still returns TRUE.
BOOL TextOutBody(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                 BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL*, MIX mix) {
    PDEV* pdev = PdevOf(pso);
    if (!_bValidatePDEV(pdev) || (pdev->flags & PDEV_OUTPUT_FAILED) || !GetJobState(pdev)) return FALSE;
    if (!pstro || !pfo) {
        DebugMessage(kSource, kLineInvalidParameters, "Invalid parameters.\n");
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RecordDrawingKind(pdev, DRAWING_TEXT);
    if (pco) UpdateClip(pdev, pco, nullptr);
    // What the clip leaves visible on the page: text that puts no pixel
    // there is no ink.
    const RECTL visible = VisibleArea(pso, pco);
    // Uses its own brush under the caller's mix. SetTextColors below replaces both for the glyphs.
    if (prclOpaque) {
        WriteRop2(pdev, mix);
        SelectFillBrush(pdev, pboOpaque);
        WriteOpaqueRect(pdev, prclOpaque);
        // The page counts as printed on only if the rectangle reaches the visible area and its
        // brush leaves ink. Both rectangles are in unscaled coordinates here.
        if (RectTouches(*prclOpaque, visible) && !IsInkFreeBrush(pdev, pboOpaque, nullptr))
            SetPageBlank(pdev, 0);
    }
    SetTextColors(pdev, pboFore, mix);
    SelectDeviceFont(pdev, pstro, pfo, visible);
    if (prclExtra) {
        WriteExtraRects(pdev, prclExtra);
        if (RectsTouch(prclExtra, visible) && !IsInkFreeBrush(pdev, pboFore, nullptr)) SetPageBlank(pdev, 0);
    }
    RecordDrawingKind(pdev, DRAWING_NONE);
    return TRUE;
}

// Announces the substitutions to the printer with one "foc" line for each pairing of a table row
// with a list entry that names its face. An entry for Arial gives four lines, for rows 5 to 8.
// Nothing is written in raster mode or with substitution switched off.
void WriteFontSubstitutions(PDEV* pdev) {
    const DRV_DEVMODE& dm = pdev->devmode;
    if (dm.lpGraphicsMode == kRasterMode || dm.FontUseFlg == 0) return;
    if (!FirstEntry(pdev)) {
        StreamPrintf(pdev, "rem lpFontSubTable = NULL;\n");
        return;
    }
    // Each entry's device face is converted once, not once for every
    // resident font it is compared with; without memory for the converted
    // names they are converted where they are compared.
    DWORD count = 0;
    for (const FONTSUB_ENTRY* entry = FirstEntry(pdev); entry; entry = NextEntry(entry))
        ++count;
    auto* names = static_cast<char*>(AllocLockedBlock(static_cast<DWORD>(count * kNameBytes)));
    if (names) {
        // The names lie in list order, kNameBytes apart, so the n-th entry of the list belongs to
        // the n-th slot.
        char* name = names;
        for (const FONTSUB_ENTRY* entry = FirstEntry(pdev); entry;
             entry = NextEntry(entry), name += kNameBytes)
            EntryFaceToAnsi(name, entry->deviceFace);
    }
    for (int i = 0; g_ResidentFonts[i].faceName; ++i) {
        const RESIDENT_FONT& row = g_ResidentFonts[i];
        // The '@' is skipped, so an entry that names the plain face also announces the row for
        // vertical writing.
        const char* face = row.faceName[0] == '@' ? row.faceName + 1 : row.faceName;
        const char* name = names;
        for (const FONTSUB_ENTRY* entry = FirstEntry(pdev); entry; entry = NextEntry(entry)) {
            char converted[kNameBytes] = {};
            const char* device = name;
            // The pointer moves on before the comparison can skip the entry; otherwise names and
            // entries would fall out of step.
            if (names) {
                name += kNameBytes;
            } else {
                EntryFaceToAnsi(converted, entry->deviceFace);
                device = converted;
            }
            // The first characters are compared on their own to reject most pairs without a call
            // to strncmp.
            if (device[0] != face[0] || strncmp(device, face, kNameBytes - 1) != 0) continue;
            // The kind is 1 for rows outside Shift-JIS, 2 for horizontal and 3 for vertical
            // Shift-JIS rows. Row 84 is thus written with 2 SJ 84, row 86 with 3 SJ 86 and row 81
            // with 1 WD 81.
            const int kind = row.charSet == SHIFTJIS_CHARSET ? (row.faceName[0] == '@' ? 3 : 2) : 1;
            const char* encoding = row.charSet == SYMBOL_CHARSET     ? "WD"
                                   : row.charSet == SHIFTJIS_CHARSET ? "SJ"
                                                                     : "W1";
            StreamPrintf(pdev, "foc %s %s %d %s %d;\n", row.deviceName, row.familyName, kind, encoding, i);
        }
    }
    if (names) FreeLockedBlock(names);
}
