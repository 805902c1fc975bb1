// Range and list checks, user paper codes and sizes, and the zoom and margin
// computations of the DEVMODE validation; both driver libraries carry them.
#include <cstring>

#include "settings/devmode_internal.h"
#include "settings/drv_devmode.h"
#include "settings/page_lists.h"

namespace {

// Number 10 has the Windows code 256, outside the run 513 to 521, so the functions below test it
// on its own.
constexpr SHORT kUserPaperCode = DMPAPER_USER; // user paper number 10
constexpr SHORT kFirstUserPaperCode = 513;     // user paper number 1
constexpr SHORT kLastUserPaperCode = 521;      // user paper number 9

} // namespace

// A value out of range becomes the list's default, not the nearest limit: with limits 25 to 400
// and default 100, a value of 500 gives 100.
SHORT ClampToRange(OPTION_LIB lib, SHORT listId, SHORT value) {
    SHORT minimum = static_cast<SHORT>(QueryOptionList(lib, listId, OPTQ_MINIMUM, nullptr, 0, 0));
    SHORT maximum = static_cast<SHORT>(QueryOptionList(lib, listId, OPTQ_MAXIMUM, nullptr, 0, 0));
    if (value >= minimum && value <= maximum) return value;
    return static_cast<SHORT>(GetOptionDefault(lib, listId));
}

// Exactly two bytes are written, so the target must be a 16-bit field; memcpy lets it lie at any
// alignment. A value out of range leaves it unchanged.
BOOL TakeIfInRange(OPTION_LIB lib, SHORT listId, SHORT value, LPVOID target) {
    if (!target) return 0;
    SHORT minimum = static_cast<SHORT>(QueryOptionList(lib, listId, OPTQ_MINIMUM, nullptr, 0, 0));
    SHORT maximum = static_cast<SHORT>(QueryOptionList(lib, listId, OPTQ_MAXIMUM, nullptr, 0, 0));
    if (value < minimum || value > maximum) return 0;
    std::memcpy(target, &value, sizeof(value));
    return 1;
}

// Answers the index of the first equal entry, or -1 with the target unchanged. `scratch` must have
// room for MATCH_SCRATCH_ENTRIES values.
SHORT MatchListValue(OPTION_LIB lib, LONG* scratch, SHORT listId, LONG value, LPVOID target, SHORT match) {
    if (!scratch || !target) return -1;
    LONG count = QueryOptionList(lib, listId, OPTQ_COUNT, nullptr, 0, 0);
    // The count is checked before the values are fetched, because the query is given no buffer
    // size it could be held to by name: a longer list would not fit the scratch.
    if (count <= 0 || count > MATCH_SCRATCH_ENTRIES) return -1;
    QueryOptionList(lib, listId, OPTQ_VALUES, scratch, 0, 4);
    for (LONG i = 0; i < count; ++i) {
        LONG entry;
        std::memcpy(&entry, scratch + i, sizeof(entry));
        bool equal;
        int bytes;
        // Comparison and store use the same width, that of the target field. At 16 bits -1 equals
        // an entry of 65535; at 32 bits it does not.
        if (match == MATCH_16) {
            equal = static_cast<WORD>(entry) == static_cast<WORD>(value);
            bytes = 2;
        } else if (match == MATCH_8) {
            equal = static_cast<BYTE>(entry) == static_cast<BYTE>(value);
            bytes = 1;
        } else {
            equal = entry == value;
            bytes = 4;
        }
        if (!equal) continue;
        std::memcpy(target, &value, bytes); // little-endian: the low bytes
        return static_cast<SHORT>(i);
    }
    return -1;
}

BOOL IsUserPaperCode(SHORT code) {
    return code == kUserPaperCode || (code >= kFirstUserPaperCode && code <= kLastUserPaperCode);
}

// 513 gives 1, 521 gives 9 and 256 gives 10. The answer 0 means that the code is not a user paper.
SHORT UserPaperIndexFromCode(SHORT code) {
    if (code >= kFirstUserPaperCode && code <= kLastUserPaperCode) return static_cast<SHORT>(code - 512);
    if (code == kUserPaperCode) return 10;
    return 0;
}

// Numbers outside 2 to 10 all give the code of number 1. An ordinary paper code sent through
// UserPaperIndexFromCode and back therefore comes out as 513, so test with IsUserPaperCode first.
SHORT UserPaperCodeFromIndex(SHORT number) {
    if (number >= 2 && number <= 9) return static_cast<SHORT>(512 + number);
    if (number == 10) return kUserPaperCode;
    return kFirstUserPaperCode;
}

SHORT FindPaperIndex(OPTION_LIB lib, SHORT code) {
    if (!lib) return 0;
    // On the stack: a lookup that could fail for want of memory would answer
    // the first paper of the list for any code.
    LONG scratch[MATCH_SCRATCH_ENTRIES];
    // MatchListValue refuses a null target, hence this variable; what is stored in it is not used.
    SHORT found = 0;
    SHORT index = MatchListValue(lib, scratch, OPTLIST_PAPER, code, &found, MATCH_16);
    return index < 0 ? 0 : index;
}

// A code that is not a user paper gives 0 by 0. Either result pointer may be null.
void GetUserPaperSize(SHORT code, LONG* width, LONG* length, HANDLE printer) {
    LONG w = 0;
    LONG l = 0;
    int n = UserPaperIndexFromCode(code);
    if (n != 0) GetUserPaper(printer, nullptr, n, &w, &l, nullptr, 0);
    // Thousandths of an inch to 0.1 mm, rounded.
    if (width) *width = (w * 254 + 500) / 1000;
    // For example, 11000 thousandths of an inch become (2794000 + 500) / 1000 = 2794, that is
    // 279.4 mm.
    if (length) *length = (l * 254 + 500) / 1000;
}

// Sizes and margins are in 0.01 mm. What the paper has beyond the largest printable area is split
// between opposite sides, then each side is raised to its minimum. Null result pointers are
// skipped.
void ComputeUserPaperMargins(SHORT key, SHORT variant, LONG width, LONG height, LONG* left, LONG* top,
                             LONG* right, LONG* bottom) {
    MARGIN_RECORD record;
    GetMarginRecord(&record, key, variant);
    LONG minimum[4];
    GetPrintableMargins(minimum, key, variant);
    LONG l = 0, t = 0, r = 0, b = 0;
    LONG maxWidth = record.printableWidth * 100; // the record holds millimetres
    LONG maxHeight = record.printableLength * 100;
    if (maxWidth < width) {
        // An odd excess gives its extra unit to the left: width 32001 against a maximum of 30500
        // leaves 1501, split into 751 and 750. Top and bottom are split likewise.
        LONG excess = width - maxWidth;
        l = (excess + 1) / 2;
        r = excess - l;
    }
    if (maxHeight < height) {
        LONG excess = height - maxHeight;
        t = (excess + 1) / 2;
        b = excess - t;
    }
    // The minimums are ordered left, top, right, bottom. They apply even to paper that fits, whose
    // margins are still 0 at this point.
    if (l < minimum[0]) l = minimum[0];
    if (t < minimum[1]) t = minimum[1];
    if (r < minimum[2]) r = minimum[2];
    if (b < minimum[3]) b = minimum[3];
    if (left) *left = l;
    if (top) *top = t;
    if (right) *right = r;
    if (bottom) *bottom = b;
}

// Both areas are left, top, right, bottom. The smaller ratio is taken so that neither direction
// overflows, and fractions are dropped: 42000 by 29700 onto 29700 by 21000 gives 70.
SHORT ComputeFitZoom(const LONG* source, const LONG* target) {
    LONG s[4], t[4];
    std::memcpy(s, source, sizeof(s));
    std::memcpy(t, target, sizeof(t));
    // An area without width or height would divide by zero below, so it gets 100 percent.
    if (s[2] == s[0] || s[3] == s[1]) return 100;
    LONGLONG zx = static_cast<LONGLONG>(t[2] - t[0]) * 100 / (s[2] - s[0]);
    LONGLONG zy = static_cast<LONGLONG>(t[3] - t[1]) * 100 / (s[3] - s[1]);
    return static_cast<SHORT>(zx < zy ? zx : zy);
}

// Like ComputeFitZoom, but the binding margin is first taken off the output area, in the direction
// in which the page is read.
SHORT ComputeBindingZoom(const DRV_DEVMODE* dm) {
    LONG paper[4], output[4];
    std::memcpy(paper, dm->PaperPrintArea, sizeof(paper));
    std::memcpy(output, dm->OutputPrintArea, sizeof(output));
    LONG pw = paper[2] - paper[0], ph = paper[3] - paper[1];
    LONG ow = output[2] - output[0], oh = output[3] - output[1];

    SHORT orientation = dm->dmPublic.dmOrientation;
    bool nup =
        (dm->Layout_Check2 == 1 && dm->Nup_Check == 1) || (dm->POD_Check == 1 && dm->POD_Nup_Check == 1);
    // Layouts 5 and 8 turn the sheet against the page, so the orientation is flipped before the
    // sides are exchanged.
    if (nup && (dm->lpLayout == 5 || dm->lpLayout == 8)) orientation = orientation == 1 ? 2 : 1;
    // Both areas are exchanged together; changing just one would compare a width with a height.
    if (orientation == 2) {
        LONG swap = pw;
        pw = ph;
        ph = swap;
        swap = ow;
        ow = oh;
        oh = swap;
    }
    // Front and back share one zoom, so a two-sided job must allow for the larger margin: 10 and
    // 15 mm give 1500, where a one-sided job takes the front's 1000.
    bool twoSided = dm->dmPublic.dmDuplex != DMDUP_SIMPLEX ||
                    (dm->Layout_Check2 == 1 &&
                     (dm->Duplex_Check == 1 || dm->Booklet_Check == 1 || dm->EngBooklet_Check == 1)) ||
                    (dm->POD_Check == 1 && (dm->POD_Duplex_Check == 1 || dm->POD_Booklet_Check == 1));
    // The margins are millimetres; the areas 0.01 mm.
    LONG margin = (twoSided && dm->fMargin < dm->bMargin ? dm->bMargin : dm->fMargin) * 100;
    // Positions 1 and 2 narrow the width, 3 and 4 the height, and other values take nothing off.
    // With both areas 20000 wide, a 10 mm margin at position 1 leaves 19000 and so 95 percent.
    if (dm->lpBindMargin == 1 || dm->lpBindMargin == 2)
        ow -= margin;
    else if (dm->lpBindMargin == 3 || dm->lpBindMargin == 4)
        oh -= margin;
    if (pw == 0 || ph == 0) return 100;
    LONGLONG zx = static_cast<LONGLONG>(ow) * 100 / pw;
    LONGLONG zy = static_cast<LONGLONG>(oh) * 100 / ph;
    return static_cast<SHORT>(zx < zy ? zx : zy);
}

// Takes over the installed units, the network address and lpPDLType; the job settings in the
// target stay. A new device field has to be added here to be carried over.
BOOL CopyDeviceConfig(const DRV_DEVMODE* stored, DRV_DEVMODE* target) {
    if (!stored || !target) return 0;
    target->lpSourceUnit = stored->lpSourceUnit;
    target->lpOutputUnit = stored->lpOutputUnit;
    target->lpHardDisk = stored->lpHardDisk;
    target->lpFAXUnit = stored->lpFAXUnit;
    target->lpMemory = stored->lpMemory;
    target->lpNetworkCard = stored->lpNetworkCard;
    target->lpFinisher = stored->lpFinisher;
    target->lpLargeCapacityTray = stored->lpLargeCapacityTray;
    target->lpCoverSheetTray = stored->lpCoverSheetTray;
    target->lpTrimmer = stored->lpTrimmer;
    target->lpPunchKit = stored->lpPunchKit;
    target->lpPunchZFold = stored->lpPunchZFold;
    target->lpFoldUnit = stored->lpFoldUnit;
    target->lpEngine = stored->lpEngine;
    target->lpTandem = stored->lpTandem;
    target->lpCopierHardDisk = stored->lpCopierHardDisk;
    target->lpAutoDuplexUnit = stored->lpAutoDuplexUnit;
    target->lpSaddleUnit = stored->lpSaddleUnit;
    std::memcpy(target->szNetworkAddress, stored->szNetworkAddress, sizeof(target->szNetworkAddress));
    target->lpPDLType = stored->lpPDLType;
    return 1;
}

// The stored unit goes through ReadInstalledOption before it is compared, so the kinds tested are
// those it answers, not the raw byte.
BOOL OutputUnitStaples(BYTE unit) {
    const SHORT installed = ReadInstalledOption(OPTLIST_OUTPUT_UNIT, unit);
    return installed == 2 || installed == 3 || installed == 4;
}

// Trays other than 258 and 259 do not depend on the feed unit and count as present. With unit kind
// 3, tray 258 is there and 259 is not.
BOOL PaperTrayInstalled(BYTE sourceUnit, SHORT tray) {
    constexpr SHORT kTray3 = 258, kTray4 = 259;
    constexpr SHORT kTrayThreeOnly = 3;
    // Trays 3 and 4 belong to the paper feed unit; its smaller kind has tray 3 only.
    const SHORT unit = ReadInstalledOption(OPTLIST_SOURCE_UNIT, sourceUnit);
    if (tray == kTray3) return unit != OPTION_NOT_INSTALLED;
    if (tray == kTray4) return unit != OPTION_NOT_INSTALLED && unit != kTrayThreeOnly;
    return 1;
}

void AgreeWithInstalledOptions(DRV_DEVMODE* dm) {
    constexpr SHORT kAutoTray = 7, kTray1 = 1;
    constexpr SHORT kNone = OPTION_NOT_INSTALLED;
    const auto trayMissing = [dm](SHORT tray) { return !PaperTrayInstalled(dm->lpSourceUnit, tray); };
    // The source is held in three places, each tested by itself since they may differ. The cover
    // source falls back to tray 1 instead of automatic choice.
    if (trayMissing(dm->dmPublic.dmDefaultSource)) dm->dmPublic.dmDefaultSource = kAutoTray;
    if (trayMissing(dm->PublicMirror.dmDefaultSource)) dm->PublicMirror.dmDefaultSource = kAutoTray;
    if (trayMissing(dm->MediaSource)) dm->MediaSource = kAutoTray;
    if (trayMissing(dm->lpCoverSource)) dm->lpCoverSource = kTray1;

    // Output trays 2 and 3 need an output unit, 4 one of units 3 and 4, 5 unit 4.
    const SHORT unit = ReadInstalledOption(OPTLIST_OUTPUT_UNIT, dm->lpOutputUnit);
    const SHORT bin = dm->lpOutputTray;
    // Unit 3 keeps tray 4 but loses tray 5; unit 129 keeps 2 and 3 but loses 4 and 5. A lost tray
    // becomes tray 1.
    const bool binMissing = ((bin == 2 || bin == 3) && unit == kNone) ||
                            (bin == 4 && (unit == kNone || unit == 2 || unit == 129)) ||
                            (bin == 5 && (unit == kNone || unit == 2 || unit == 3 || unit == 129));
    if (binMissing) dm->lpOutputTray = 1;
    // Both staple checks go, since either group could ask for stapling on its own.
    if (!OutputUnitStaples(dm->lpOutputUnit)) {
        dm->Staple_Check = 0;
        dm->POD_Staple_Check = 0;
    }

    // Confidential output is held on the hard disk.
    if (ReadInstalledOption(OPTLIST_HARD_DISK, dm->lpHardDisk) == kNone) dm->Password_Check = 0;

    // A PC fax goes out through the fax unit; without it the job prints on
    // paper, as the document sheet makes it.
    constexpr BYTE kFaxOutput = 1, kPrintOutput = 2;
    // Just the fax output is changed; any other output kind stays as chosen.
    if (ReadInstalledOption(OPTLIST_FAX_UNIT, dm->lpFAXUnit) == kNone && dm->lpOutput == kFaxOutput)
        dm->lpOutput = kPrintOutput;
}
