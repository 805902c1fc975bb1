// The four conflict-rule tables. Each forbidden combination is written once
// below, by family, with the fix that applies when the change being resolved
// sets each of its conditions; the tables are expanded from these lists when
// the library is compiled:
//   two conditions: a pair of rows with the conditions swapped, or a single
//     row when only one condition is to find the combination;
//   three conditions (a, b, c): rows (a, b, c), (b, a, c), (c, b, a);
//   four conditions (a, b, c, d): (a, b, c, d), (b, a, c, d), (c, b, a, d),
//     (d, c, b, a);
// with a the document paper size, b the output paper size, c the other
// feature and d the device option where they occur. Every combination of an
// output paper size X with a tray, a cover or a finishing setting is also
// stored with document paper size X printed at its own size (output 257);
// those with a device option are stored that way in the four-condition table.
#include <initializer_list>

#include "ui/constraints/rule_index.h"

namespace {

// Features.
constexpr WORD kOrientPortrait = 106, kOrientLandscape = 107, kDocPaper = 111, kOutPaper = 114, kTray = 120,
               kMediaType = 122, kLayoutFlag = 123, kNup = 124, kStaple = 130, kDuplex = 132, kBooklet = 134,
               kBookletBinding = 135, kOutTray = 139, kSort = 142, kCollate = 143, kConfidential = 144,
               kBindMargin = 155, kBlankSuppress = 157, kEngBooklet = 159, kFrontCover = 201,
               kBackCover = 205, kCoverTray = 210, kUnregistered301 = 301, kFormCreate = 402,
               kFormPrint = 403, kFormNone = 401, kFormTransparent = 405, kDitherRadio = 603,
               kErrorDiffusion = 604, kDensity = 608, kRaster = 612, kPrintBlack = 637, kOsDither = 640,
               kPrinterFonts = 701, kSourceUnit = 802, kOutputUnit = 804, kHardDisk = 806, kFaxUnit = 808,
               kUnregistered840 = 840, kFax = 902, kPrinterOut = 903, kShiftMode = 2301, kReduceMode = 2302;

// Paper codes.
constexpr SHORT kLetter = 1, kLedger = 3, kLegal = 5, kHalfLetter = 6, kA3 = 8, kA4 = 9, kA5 = 11, kB4 = 12,
                kB5 = 13, kPostcard = 43, kB6 = 88, kSameAsDocument = 257, k8K = 261, k16K = 262, kF4 = 263,
                kLetterR = 2049, kA4R = 2057, kB5R = 2061, k16KR = 2310;
// Trays.
constexpr SHORT kAutoTray = 7, kTray1 = 1, kTray2 = 2, kTray3 = 258, kTray4 = 259, kBypass = 4;

constexpr RULE_PAIR C(WORD feature, SHORT value) {
    return RULE_PAIR{feature, value};
}

// A table under construction: room for Capacity rows and the end row.
template <class Rule, int Capacity> struct TableBuilder {
    Rule rows[Capacity + 1]{};
    int count = 0;
    // A row beyond the capacity overwrites the end row or leaves the array,
    // and either fails the count check below or the constant evaluation.
    constexpr void Add(const Rule& rule) { rows[count++] = rule; }
};

// Two-condition combinations; fixA applies when a is the changed condition,
// fixB when b is.
template <class Emit> constexpr void Both(Emit& emit, RULE_PAIR a, RULE_PAIR b, RULE_PAIR fix) {
    emit(a, b, fix, fix);
}

// The combinations of an output paper size with a tray, a cover or a
// finishing setting: emit(other condition, output paper size, fix).
template <class Emit> constexpr void ForEachOutputPaperCombination(Emit emit) {
    for (SHORT size : {kA3, kB6, kPostcard, kLedger})
        emit(C(kTray, kTray1), size, C(kTray, kAutoTray));
    for (SHORT tray : {kTray2, kTray3, kTray4})
        for (SHORT size : {kB6, kPostcard, kLegal, kHalfLetter})
            emit(C(kTray, tray), size, C(kTray, kAutoTray));
    for (SHORT size : {kLedger, kLegal, kLetterR, kHalfLetter})
        emit(C(kTray, kBypass), size, C(kTray, kAutoTray));

    for (SHORT size : {kA3, kB6, kPostcard, kLedger})
        emit(C(kCoverTray, kTray1), size, C(kCoverTray, kTray2));
    for (SHORT tray : {kTray2, kTray3, kTray4})
        for (SHORT size : {kB6, kPostcard, kLegal, kHalfLetter})
            emit(C(kCoverTray, tray), size, C(kCoverTray, kTray1));
    for (SHORT size : {kLedger, kLegal, kLetterR, kHalfLetter})
        emit(C(kCoverTray, kBypass), size, C(kCoverTray, kTray1));

    for (SHORT size : {kA5, kB6, kPostcard})
        emit(C(kCollate, 1), size, C(kCollate, 0));
    for (SHORT type : {3, 4})
        for (SHORT size : {kB6, kPostcard})
            emit(C(kMediaType, type), size, C(kMediaType, 1));
    for (WORD check : {kDuplex, kBooklet})
        for (SHORT size : {kB6, kPostcard})
            emit(C(check, 1), size, C(check, 0));
    for (WORD cover : {kFrontCover, kBackCover})
        for (SHORT size : {kB6, kPostcard, kLegal, kHalfLetter})
            emit(C(cover, 1), size, C(cover, 0));
}

// The combinations of an output paper size, a tray, cover or collate setting
// and a device option: emit(output paper size, other condition, device
// condition, fix).
template <class Emit> constexpr void ForEachDeviceOptionCombination(Emit emit) {
    constexpr SHORT kTray3Sizes[] = {kLedger,   kLegal, kHalfLetter, kA3,  kA5, kB4,
                                     kPostcard, kB6,    k8K,         k16K, kF4, k16KR};
    for (SHORT size : kTray3Sizes)
        emit(size, C(kTray, kTray3), C(kSourceUnit, 3), C(kTray, kAutoTray));
    for (SHORT size : kTray3Sizes)
        emit(size, C(kCoverTray, kTray3), C(kSourceUnit, 3), C(kCoverTray, kTray1));
    for (WORD cover : {kFrontCover, kBackCover})
        for (SHORT unit : {1, 3})
            emit(kLedger, C(cover, 1), C(kSourceUnit, unit), C(cover, 0));
    constexpr SHORT kCollateSizes[] = {kA3,    kA4R,        kB4, kB5R, kB6,      kPostcard, kLedger,
                                       kLegal, kHalfLetter, kF4, k8K,  kLetterR, k16KR};
    for (SHORT size : kCollateSizes)
        emit(size, C(kCollate, 1), C(kOutputUnit, 1), C(kCollate, 0));
    for (SHORT size : kCollateSizes)
        emit(size, C(kCollate, 1), C(kOutputUnit, 129), C(kCollate, 0));
    emit(kA5, C(kCollate, 1), C(kOutputUnit, 129), C(kCollate, 0));
}

constexpr int kRules2 = 347;
constexpr int kRules3 = 387;
constexpr int kRules4 = 220;

constexpr TableBuilder<CONSTRAINT_RULE2, kRules2> BuildRules2() {
    TableBuilder<CONSTRAINT_RULE2, kRules2> t;
    auto pair = [&t](RULE_PAIR a, RULE_PAIR b, RULE_PAIR fixA, RULE_PAIR fixB) {
        t.Add(CONSTRAINT_RULE2{{a, b}, fixA});
        t.Add(CONSTRAINT_RULE2{{b, a}, fixB});
    };
    auto single = [&t](RULE_PAIR key, RULE_PAIR other, RULE_PAIR fix) {
        t.Add(CONSTRAINT_RULE2{{key, other}, fix});
    };

    // Paper tray, cover tray, media type and finishing against the output
    // paper size.
    ForEachOutputPaperCombination(
        [&pair](RULE_PAIR other, SHORT size, RULE_PAIR fix) { Both(pair, other, C(kOutPaper, size), fix); });

    // Cover tray equal to the paper tray.
    Both(pair, C(kTray, kTray1), C(kCoverTray, kTray1), C(kCoverTray, kTray2));
    for (SHORT tray : {kTray2, kTray4, kBypass})
        Both(pair, C(kTray, tray), C(kCoverTray, tray), C(kCoverTray, kTray1));
    pair(C(kTray, kTray3), C(kCoverTray, kTray3), C(kTray, kAutoTray), C(kCoverTray, kTray1));

    // Trays of the paper source unit.
    for (SHORT tray : {kTray3, kTray4})
        Both(pair, C(kTray, tray), C(kSourceUnit, 1), C(kTray, kAutoTray));
    Both(pair, C(kTray, kTray4), C(kSourceUnit, 3), C(kTray, kAutoTray));
    for (SHORT tray : {kTray3, kTray4})
        Both(pair, C(kCoverTray, tray), C(kSourceUnit, 1), C(kCoverTray, kTray1));
    Both(pair, C(kCoverTray, kTray4), C(kSourceUnit, 3), C(kCoverTray, kTray1));

    // Media type against the tray.
    for (SHORT tray : {kTray1, kTray2, kTray3, kTray4})
        Both(pair, C(kMediaType, 2), C(kTray, tray), C(kMediaType, 1));
    for (SHORT type : {3, 4})
        Both(pair, C(kMediaType, type), C(kTray, kBypass), C(kMediaType, 1));

    // Media type against finishing.
    for (SHORT type : {2, 3, 4})
        for (WORD check : {kDuplex, kBooklet, kEngBooklet, kStaple, kFrontCover, kBackCover})
            Both(pair, C(kMediaType, type), C(check, 1), C(check, 0));
    for (SHORT type : {3, 4})
        Both(pair, C(kMediaType, type), C(kSort, 0), C(kSort, 1));

    // Finishing against finishing: the setting not named first gives way.
    constexpr WORD kExclusive[][2] = {
        {kStaple, kBooklet},        {kStaple, kEngBooklet},   {kDuplex, kBooklet},     {kDuplex, kEngBooklet},
        {kNup, kBooklet},           {kBooklet, kBindMargin},  {kBooklet, kFrontCover}, {kBooklet, kBackCover},
        {kEngBooklet, kFrontCover}, {kEngBooklet, kBackCover}};
    for (const auto& x : kExclusive)
        pair(C(x[0], 1), C(x[1], 1), C(x[1], 0), C(x[0], 0));
    for (WORD check : {kStaple, kBooklet, kEngBooklet, kFrontCover, kBackCover})
        pair(C(kSort, 0), C(check, 1), C(check, 0), C(kSort, 1));
    for (WORD check : {kBooklet, kEngBooklet, kNup})
        Both(pair, C(kBlankSuppress, 1), C(check, 1), C(kBlankSuppress, 0));
    Both(pair, C(kBlankSuppress, 1), C(kFormPrint, 3), C(kBlankSuppress, 0));
    Both(pair, C(kBookletBinding, 2), C(kOrientPortrait, 1), C(kBookletBinding, 1));
    for (SHORT binding : {0, 1})
        Both(pair, C(kBookletBinding, binding), C(kOrientLandscape, 2), C(kBookletBinding, 2));

    // Device options.
    for (SHORT unit : {1, 129})
        Both(pair, C(kStaple, 1), C(kOutputUnit, unit), C(kStaple, 0));
    for (SHORT tray : {2, 3})
        Both(pair, C(kOutTray, tray), C(kOutputUnit, 1), C(kOutTray, 1));
    for (SHORT unit : {1, 2, 129})
        Both(pair, C(kOutTray, 4), C(kOutputUnit, unit), C(kOutTray, 1));
    for (SHORT unit : {1, 2, 3, 129})
        Both(pair, C(kOutTray, 5), C(kOutputUnit, unit), C(kOutTray, 1));
    Both(pair, C(kConfidential, 1), C(kHardDisk, 1), C(kConfidential, 0));

    // Raster graphics mode.
    constexpr SHORT kRasterSizes[] = {kLetter, kLetterR, kLedger, kLegal, kHalfLetter, kA3, kA4,  kA4R,  kA5,
                                      kB4,     kB5,      kB5R,    kB6,    kPostcard,   k8K, k16K, k16KR, kF4};
    for (SHORT size : kRasterSizes)
        pair(C(kOutPaper, size), C(kRaster, 1), C(kRaster, 2), C(kOutPaper, kSameAsDocument));
    for (WORD check : {kNup, kBooklet, kBlankSuppress})
        Both(pair, C(kRaster, 1), C(check, 1), C(check, 0));
    for (WORD check : {kPrintBlack, kOsDither})
        pair(C(kRaster, 1), C(check, 1), C(check, 0), C(kRaster, 2));
    single(C(kRaster, 1), C(kFormTransparent, 0), C(kFormTransparent, 1));
    single(C(kRaster, 1), C(kErrorDiffusion, 1), C(kDitherRadio, 0));
    for (SHORT density : {-2, -1, 1, 2})
        single(C(kRaster, 1), C(kDensity, density), C(kDensity, 0));
    single(C(kRaster, 1), C(kPrinterFonts, 1), C(kPrinterFonts, 0));

    // Fax destination: found only from the setting that is not the fax radio.
    for (SHORT size : {kA4R, kB5R, kLetterR, k16KR})
        single(C(kOutPaper, size), C(kFax, 1), C(kPrinterOut, 2));
    for (SHORT type : {2, 3, 4})
        single(C(kMediaType, type), C(kFax, 1), C(kMediaType, 1));
    for (SHORT tray : {kTray1, kTray2, kBypass, kTray3, kTray4})
        single(C(kTray, tray), C(kFax, 1), C(kTray, kAutoTray));
    for (SHORT tray : {2, 3, 4, 5})
        single(C(kOutTray, tray), C(kFax, 1), C(kOutTray, 1));
    for (WORD check : {kNup, kStaple, kDuplex, kBooklet, kEngBooklet, kBindMargin, kSort, kCollate,
                       kConfidential, kFrontCover, kBackCover})
        single(C(check, 1), C(kFax, 1), C(check, 0));
    single(C(kFormCreate, 2), C(kFax, 1), C(kFormNone, 1));
    single(C(kFormPrint, 3), C(kFax, 1), C(kFormNone, 1));
    single(C(kRaster, 1), C(kFax, 1), C(kRaster, 2));
    single(C(kFaxUnit, 1), C(kFax, 1), C(kFax, 2));

    // Rows on features without a control in the registry: they never hold.
    pair(C(kLayoutFlag, 1), C(kUnregistered301, 1), C(kUnregistered301, 0), C(kLayoutFlag, 0));
    single(C(kEngBooklet, 1), C(kUnregistered840, 1), C(kEngBooklet, 0));
    return t;
}

constexpr TableBuilder<CONSTRAINT_RULE3, kRules3> BuildRules3() {
    TableBuilder<CONSTRAINT_RULE3, kRules3> t;
    // (a, b, c), (b, a, c), (c, b, a), each with its own fix.
    auto rotate = [&t](RULE_PAIR a, RULE_PAIR b, RULE_PAIR c, RULE_PAIR fixA, RULE_PAIR fixB,
                       RULE_PAIR fixC) {
        t.Add(CONSTRAINT_RULE3{{a, b, c}, fixA});
        t.Add(CONSTRAINT_RULE3{{b, a, c}, fixB});
        t.Add(CONSTRAINT_RULE3{{c, b, a}, fixC});
    };
    auto all = [&rotate](RULE_PAIR a, RULE_PAIR b, RULE_PAIR c, RULE_PAIR fix) {
        rotate(a, b, c, fix, fix, fix);
    };

    // The output paper size combinations for a document printed at its size.
    ForEachOutputPaperCombination([&all](RULE_PAIR other, SHORT size, RULE_PAIR fix) {
        all(C(kDocPaper, size), C(kOutPaper, kSameAsDocument), other, fix);
    });
    // Tray 3, covers with Ledger and collate against the installed options.
    ForEachDeviceOptionCombination([&all](SHORT size, RULE_PAIR other, RULE_PAIR device, RULE_PAIR fix) {
        all(C(kOutPaper, size), other, device, fix);
    });
    // Collate without an output unit (or with unit 129).
    for (SHORT unit : {1, 129}) {
        for (SHORT type : {2, 3, 4})
            all(C(kCollate, 1), C(kOutputUnit, unit), C(kMediaType, type), C(kCollate, 0));
    }
    for (SHORT unit : {1, 129})
        all(C(kCollate, 1), C(kOutputUnit, unit), C(kEngBooklet, 1), C(kCollate, 0));
    for (SHORT unit : {1, 129})
        for (WORD cover : {kFrontCover, kBackCover})
            rotate(C(kCollate, 1), C(kOutputUnit, unit), C(cover, 1), C(cover, 0), C(kCollate, 0),
                   C(kCollate, 0));
    // Binding margin with automatic reduction.
    for (WORD check : {kNup, kBooklet})
        rotate(C(kBindMargin, 1), C(kReduceMode, 2), C(check, 1), C(kShiftMode, 1), C(check, 0),
               C(kShiftMode, 1));
    all(C(kBindMargin, 1), C(kReduceMode, 2), C(kRaster, 1), C(kShiftMode, 1));
    return t;
}

constexpr TableBuilder<CONSTRAINT_RULE4, kRules4> BuildRules4() {
    TableBuilder<CONSTRAINT_RULE4, kRules4> t;
    ForEachDeviceOptionCombination([&t](SHORT size, RULE_PAIR c, RULE_PAIR d, RULE_PAIR fix) {
        RULE_PAIR a = C(kDocPaper, size);
        RULE_PAIR b = C(kOutPaper, kSameAsDocument);
        t.Add(CONSTRAINT_RULE4{{a, b, c, d}, fix});
        t.Add(CONSTRAINT_RULE4{{b, a, c, d}, fix});
        t.Add(CONSTRAINT_RULE4{{c, b, a, d}, fix});
        t.Add(CONSTRAINT_RULE4{{d, c, b, a}, fix});
    });
    return t;
}

constexpr auto kTable2 = BuildRules2();
constexpr auto kTable3 = BuildRules3();
constexpr auto kTable4 = BuildRules4();
static_assert(kTable2.count == kRules2 && kTable3.count == kRules3 && kTable4.count == kRules4,
              "every combination listed, each rotation once");

constexpr CONSTRAINT_RULE5 kTable5[1] = {}; // the five-condition table holds only its end row

} // namespace

const CONSTRAINT_RULE2* const g_ConstraintRules2 = kTable2.rows;
const CONSTRAINT_RULE3* const g_ConstraintRules3 = kTable3.rows;
const CONSTRAINT_RULE4* const g_ConstraintRules4 = kTable4.rows;
const CONSTRAINT_RULE5* const g_ConstraintRules5 = kTable5;
