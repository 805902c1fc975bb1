/*
 * Writes the "@PJL SET" lines of a job from the device mode and job state held in its PDEV.
 * SetOptionPJL chooses the print or fax walk by job kind, and RunPjlOptionTable then calls the
 * emitters of the matching table rows in table order. An emitter reads its settings, checks their
 * range where one applies and sends its lines through StreamPrintf; an illegal value produces a
 * PJL comment instead and a return of 0. Free text such as names, user ID and fax numbers first
 * passes through PjlTextFromWide or PjlTextFromAnsi, which bound its length and replace characters
 * that would break a PJL line.
 */
#include "render/pdl/tgcmn/pjl_options.h"

#include <cstring>

#include "render/customnt/tvddigfx/pdev.h"
#include "render/output/fax_capture.h"
#include "render/pdl/tgcmn/page_setup.h"
#include "render/pdl/tgcmn/paper_tray.h"
#include "render/pdl/tgcmn/rotated_paper.h"
#include "render/pdl/tgcmn/streamnt.h"
#include "settings/driver_services.h"
#include "settings/page_lists.h"

namespace {

// Byte bounds of the values, in bytes of the ANSI code page.
constexpr int kJobNameBytes = 127;
// These bounds exclude the terminating zero, so a buffer sized by one of them needs one byte more.
constexpr int kUserNameBytes = 64;
constexpr int kUserIdBytes = 20;
constexpr int kHoldKeyBytes = 20;
constexpr int kFaxNumberBytes = 43;
constexpr int kFaxFieldBytes = 20; // sender ID and sub-address
constexpr int kNameBytes = 30;     // paper and tray names, times

// Lengths of the wide source fields in WCHAR units, not bytes. They limit how much PjlTextFromWide
// reads, while the byte bounds above limit what it writes.
constexpr int kUnitsUserId = 11;
constexpr int kUnitsBoxNumber = 10;
constexpr int kUnitsFaxField = 21;
// PjlTextFromWide reads at most 255 units, so the last unit of this field is not used.
constexpr int kUnitsUserName = 256;

const char* OnOff(bool on) {
    return on ? "ON" : "OFF";
}

// Returns a reference to the job's own device mode, not a copy. SetOptionPJL relies on this when
// it changes the copy count for the length of a walk.
DRV_DEVMODE& Settings(PDEV* pdev) {
    return pdev->devmode;
}

bool IsFax(PDEV* pdev) {
    return GetJobKind(pdev) == JOB_KIND_FAX;
}

// "@PJL COMMENT Error (<tag>):Recieved illegal value. <option> was not set."
int IllegalValue(PDEV* pdev, const char* tag, const char* option) {
    // The report goes into the job stream as a PJL comment, in the place where the setting would
    // have stood. The constant 0 lets an emitter report and leave in one return statement.
    StreamPrintf(pdev, "@PJL COMMENT Error (%s):Recieved illegal value. %s was not set.\n", tag, option);
    return 0;
}

// Short form for emitters whose error tag and option name are the same word.
int IllegalValue(PDEV* pdev, const char* option) {
    return IllegalValue(pdev, option, option);
}

// Writes the value without quotes and without cleaning it, so text from a user must already have
// been through MakePjlSafeText. Values that need quotes are written with StreamPrintf directly.
void SetLine(PDEV* pdev, const char* option, const char* value) {
    StreamPrintf(pdev, "@PJL SET %s = %s\n", option, value);
}

// Two-sided printing chosen on the layout or the print-on-demand page.
bool IsDuplexOn(const DRV_DEVMODE& dm) {
    // The page's own switch and its duplex switch must both be 1; a duplex box left set on a page
    // that is switched off does not count.
    return (dm.Layout_Check2 == 1 && dm.Duplex_Check == 1) || (dm.POD_Check == 1 && dm.POD_Duplex_Check == 1);
}

bool IsPunchOn(const DRV_DEVMODE& dm) {
    return (dm.Layout_Check2 == 1 && dm.Punch_Check == 1) || (dm.POD_Check == 1 && dm.POD_Punch_Check == 1);
}

// "%04d/%02d/%02d %02d:%02d" of a schedule time, at most 30 bytes.
void FormatScheduleTime(char* destination, const SCHEDULE_TIME& t) {
    // The field widths are minimums, so a larger number makes the text longer; the ordinary form
    // with a four-digit year takes 16 characters.
    WCHAR wide[64];
    wsprintfW(wide, u"%04d/%02d/%02d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
    WideToAnsi(destination, wide, kNameBytes + 1);
}

// A time whose five fields are all zero stands for no time at all. The fax delay and the timer
// print both use this test before writing a time.
bool IsTimeSet(const SCHEDULE_TIME& t) {
    return t.year || t.month || t.day || t.hour || t.minute;
}

// A wide name of a neighbour's table as 8-bit text of at most 30 bytes.
void NameText(char* destination, const WCHAR* name, const char* fallback) {
    if (!name) {
        std::strcpy(destination, fallback);
        return;
    }
    // The loop copies at most 31 of the 32 zeroed units, so the copy stays terminated even when
    // the name is longer.
    WCHAR aligned[kNameBytes + 2] = {};
    for (int i = 0; i < kNameBytes + 1 && name[i]; ++i)
        aligned[i] = name[i];
    WideToAnsi(destination, aligned, kNameBytes + 1);
}

// The page numbers of stored page list `slot`, sorted ascending; at most 30.
int StoredPages(const DRV_DEVMODE& dm, int slot, SHORT* pages) {
    // The stored bytes are copied into a real PAGE_LISTS object, which gives GetPageSlot a
    // properly aligned structure. The caller's array must have room for kPageSlotCapacity numbers;
    // only the first count of them are meaningful on return.
    PAGE_LISTS lists;
    std::memcpy(&lists, dm.pagenumStr, sizeof lists);
    int count = 0;
    GetPageSlot(&lists, slot, &count, pages);
    if (count < 0) count = 0;
    if (count > kPageSlotCapacity) count = kPageSlotCapacity;
    // Larger values move one place right until v fits: 7, 3, 5 becomes 3, 7, 5 and then 3, 5, 7.
    // Equal page numbers are all kept.
    for (int i = 1; i < count; ++i) { // insertion sort: the lists are small
        SHORT v = pages[i];
        int j = i;
        for (; j > 0 && pages[j - 1] > v; --j)
            pages[j] = pages[j - 1];
        pages[j] = v;
    }
    return count;
}

} // namespace

// ---------------------------------------------------------------------------
// Text services.

namespace {

// A second byte of a double-byte character of code page 932.
bool IsTrailByte(char c) {
    BYTE b = static_cast<BYTE>(c);
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// text[i] and text[i + 1] form one double-byte character.
bool IsPair(const char* text, int i) {
    // Reading text[i + 1] stays within the string as long as text[i] is not the terminator. When
    // the next byte is the terminator, IsTrailByte rejects it and no pair is reported.
    return IsDBCSLeadByte(static_cast<BYTE>(text[i])) && IsTrailByte(text[i + 1]);
}

} // namespace

// Shortens the text in place without splitting a double-byte character and returns the new length
// in bytes. With a limit of 4, one single-byte character and two pairs give 1 + 2 = 3; the second
// pair would reach 5, so the cut falls after byte 3. A negative limit empties the text.
int CutAnsiText(char* text, int maxBytes) {
    if (maxBytes < 0) maxBytes = 0;
    int i = 0;
    while (text[i]) {
        int width = IsPair(text, i) ? 2 : 1;
        if (i + width > maxBytes) break;
        i += width;
    }
    text[i] = '\0';
    return i;
}

// Cleans the text in place so that it can stand inside a quoted PJL value on one line: a double
// quote would end the value early and a control character such as a line feed would end the
// command. The text can become shorter but never longer, so the caller's buffer size stays valid.
void MakePjlSafeText(char* text) {
    int i = 0;
    while (text[i]) {
        BYTE c = static_cast<BYTE>(text[i]);
        if (IsDBCSLeadByte(c)) {
            if (!text[i + 1]) { // a lead byte without its second byte
                text[i] = '\0';
                return;
            }
            // A complete pair is skipped as a whole, so its second byte is not mistaken for a
            // single-byte character.
            if (IsPair(text, i)) {
                i += 2;
                continue;
            }
            // Only the lead byte is replaced. The byte after it is examined by the next round, so
            // a quote or control character there is still caught.
            text[i++] = ' '; // a lead byte before a byte that cannot follow it
            continue;
        }
        if (c == '"')
            text[i] = '\'';
        else if (c < 0x20 || c == 0x7F)
            text[i] = ' ';
        ++i;
    }
}

// Converts a wide field that may be unaligned and may lack a terminator. The destination needs
// maxBytes + 1 bytes. The result is the length of the cleaned text, 0 for an empty field.
int PjlTextFromWide(char* destination, const void* field, int fieldUnits, int maxBytes) {
    // The array starts zeroed and at most 255 units are copied in, so the last unit stays zero and
    // ends the text even when the field is completely filled.
    WCHAR aligned[256] = {};
    if (fieldUnits > 255) fieldUnits = 255;
    if (fieldUnits > 0) std::memcpy(aligned, field, static_cast<size_t>(fieldUnits) * sizeof(WCHAR));
    WideToAnsi(destination, aligned, maxBytes + 1);
    MakePjlSafeText(destination);
    return static_cast<int>(std::strlen(destination));
}

// The 8-bit counterpart of PjlTextFromWide, with the same need for maxBytes + 1 bytes at the
// destination. Cutting comes before cleaning, which is sound because cleaning cannot lengthen the
// text.
int PjlTextFromAnsi(char* destination, const void* field, int fieldBytes, int maxBytes) {
    char bounded[256] = {};
    if (fieldBytes > 255) fieldBytes = 255;
    if (fieldBytes > 0) std::memcpy(bounded, field, static_cast<size_t>(fieldBytes));
    CutAnsiText(bounded, maxBytes);
    MakePjlSafeText(bounded);
    std::strcpy(destination, bounded);
    return static_cast<int>(std::strlen(destination));
}

// ---------------------------------------------------------------------------
// Setting readers.

int GetUserIdText(const DRV_DEVMODE* dm, char* destination, int size) {
    // size is the whole buffer including the terminator, hence size - 1 as the byte bound. The
    // result is 1 only when some text is left, which callers use to leave out a setting without a
    // value.
    return PjlTextFromWide(destination, dm->szUserId, kUnitsUserId, size - 1) > 0 ? 1 : 0;
}

int GetBoxNumberText(const DRV_DEVMODE* dm, char* destination, int size) {
    return PjlTextFromWide(destination, dm->szBoxNumber, kUnitsBoxNumber, size - 1) > 0 ? 1 : 0;
}

// The stored password goes through ScramblePassword before the conversion, so the HOLDKEY value is
// made from that result and not from the setting itself.
int GetHoldKeyText(const DRV_DEVMODE* dm, char* destination, int size) {
    WCHAR password[SCRAMBLED_PASSWORD_UNITS + 1] = {};
    ScramblePassword(dm->szSecurePassword, password);
    return PjlTextFromWide(destination, password, SCRAMBLED_PASSWORD_UNITS, size - 1) > 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The walk.

int PjlOptionApplies(const PJL_OPTION_ENTRY* row, BYTE jobType) {
    return row->enable == PJL_ROW_ON && (row->jobType == PJL_JOB_BOTH || row->jobType == jobType) ? 1 : 0;
}

void RunPjlOptionTable(PDEV* pdev, BYTE jobType) {
    // The emitters' results are ignored, so one illegal setting does not keep the later rows from
    // being written.
    for (const PJL_OPTION_ENTRY* row = PJL_OPTION_TABLE; row->emitter; ++row)
        if (PjlOptionApplies(row, jobType)) row->emitter(pdev);
}

void SetOptionPJL(PDEV* pdev) {
    if (!pdev) return;
    DRV_DEVMODE& dm = Settings(pdev);
    switch (GetJobKind(pdev)) {
    case JOB_KIND_FAX: {
        // A fax job announces one copy whatever the user chose. SetOptionCopies reads this same
        // field during the walk, so the value is replaced before it and put back after it; leaving
        // between the two would keep the job's count at 1.
        SHORT copies = dm.PublicMirror.dmCopies;
        dm.PublicMirror.dmCopies = 1;
        RunPjlOptionTable(pdev, PJL_JOB_FAX);
        dm.PublicMirror.dmCopies = copies;
        break;
    }
    case JOB_KIND_PRINT:
        RunPjlOptionTable(pdev, PJL_JOB_PRINT);
        break;
    default:
        StreamPrintf(pdev,
                     "@PJL COMMENT Error (SetOptionPJL):Recieved illegal value. PJL is not executed.\n");
        break;
    }
}

// ---------------------------------------------------------------------------
// Enabled emitters.

int SetOptionJobName(PDEV* pdev) {
    // The title is stored as 8-bit text and the user name as wide text, hence the two converters.
    // Both values are written in quotes, which the cleaning step keeps from being closed early by
    // a quote inside the name.
    JOB_STATE* job = GetJobState(pdev);
    char jobName[kJobNameBytes + 1];
    PjlTextFromAnsi(jobName, job->documentTitle, sizeof job->documentTitle, kJobNameBytes);
    char userName[kUserNameBytes + 1];
    PjlTextFromWide(userName, job->userName, kUnitsUserName, kUserNameBytes);
    StreamPrintf(pdev, "@PJL SET JOBNAME = %c%s%c\n", '"', jobName, '"');
    StreamPrintf(pdev, "@PJL SET USERNAME = %c%s%c\n", '"', userName, '"');
    return 1;
}

int SetOptionResolution(PDEV* pdev) {
    const DRV_DEVMODE& dm = Settings(pdev);
    LONG resolution = dm.PublicMirror.dmYResolution;
    if (IsFax(pdev)) {
        // A fax job takes its resolution from lpQuality and accepts only 200 or 400; a print job
        // writes dmYResolution as it stands.
        resolution = dm.lpQuality;
        if (resolution != 200 && resolution != 400) return IllegalValue(pdev, "RESOLUTION");
    }
    StreamPrintf(pdev, "@PJL SET RESOLUTION = %d\n", resolution);
    return 1;
}

int SetOptionCopies(PDEV* pdev) {
    StreamPrintf(pdev, "@PJL SET COPIES = %d\n", static_cast<LONG>(Settings(pdev).PublicMirror.dmCopies));
    return 1;
}

int SetOptionPaper(PDEV* pdev) {
    char name[kNameBytes + 1];
    // The "A4" fallback serves only a null name. An unknown paper code already comes back from
    // GetPjlPaperName as a table default.
    NameText(name, GetPjlPaperName(Settings(pdev).lpOutputPaper), "A4");
    SetLine(pdev, "PAPER", name);
    return 1;
}

int SetOptionOrientation(PDEV* pdev) {
    switch (Settings(pdev).PublicMirror.dmOrientation) {
    case 1:
        SetLine(pdev, "ORIENTATION", "PORTRAIT");
        return 1;
    case 2:
        SetLine(pdev, "ORIENTATION", "LANDSCAPE");
        return 1;
    default:
        return IllegalValue(pdev, "ORIENTATION");
    }
}

int SetOptionPaperTray(PDEV* pdev) {
    char name[kNameBytes + 1];
    NameText(name, GetPjlTrayName(GetPaperTray(pdev)), "AUTO");
    SetLine(pdev, "PAPERTRAY", name);
    return 1;
}

int SetOptionJobOffset(PDEV* pdev) {
    // JOBOFFSET is driven by Collate_Check, while the COLLATE line below comes from Sort_Check.
    // The two are easy to swap by their names.
    BYTE v = Settings(pdev).Collate_Check;
    if (v > 1) return IllegalValue(pdev, "JOBOFFSET");
    SetLine(pdev, "JOBOFFSET", OnOff(v == 1));
    return 1;
}

int SetOptionCollate(PDEV* pdev) {
    BYTE v = Settings(pdev).Sort_Check;
    if (v > 1) return IllegalValue(pdev, "SORT");
    SetLine(pdev, "COLLATE", OnOff(v == 1));
    return 1;
}

int SetOptionOutputBin(PDEV* pdev) {
    static const char* const kBins[] = {"DEFAULT", "BIN1", "BIN2", "BIN3", "BIN4"};
    // Trays count from 1 and the names from 0, so tray 3 selects kBins[2], "BIN2".
    SHORT tray = Settings(pdev).lpOutputTray;
    if (tray < 1 || tray > 5) return IllegalValue(pdev, "OUTPUTBIN");
    SetLine(pdev, "OUTPUTBIN", kBins[tray - 1]);
    return 1;
}

int SetOptionTimeout(PDEV* pdev) {
    // The value is fixed; no setting of the job influences it.
    StreamPrintf(pdev, "@PJL SET TIMEOUT = 300 \n");
    return 1;
}

int SetOptionSecurePrint(PDEV* pdev) {
    const DRV_DEVMODE& dm = Settings(pdev);
    // The job state decides first: with the private hold disabled the job is not held, whatever
    // the password setting says, and no user ID is written.
    if (GetJobState(pdev)->privateHoldEnable == 0) {
        SetLine(pdev, "HOLD", "OFF");
        return 1;
    }
    char userId[PJL_SETTING_TEXT_SIZE];
    char holdKey[PJL_SETTING_TEXT_SIZE];
    GetUserIdText(&dm, userId, sizeof userId);
    GetHoldKeyText(&dm, holdKey, sizeof holdKey);
    // The readers fill the larger setting buffers, so the 20-byte limits of these two values are
    // applied here, again without splitting a double-byte character.
    CutAnsiText(userId, kUserIdBytes);
    CutAnsiText(holdKey, kHoldKeyBytes);
    // Written before Password_Check is examined, so the user ID also appears when the job then
    // turns out not to be held.
    if (userId[0]) SetLine(pdev, "USERID", userId);
    switch (dm.Password_Check) {
    case 1:
        SetLine(pdev, "HOLD", "ON");
        SetLine(pdev, "HOLDTYPE", "PRIVATE");
        // An empty password has no hold key: a PJL setting needs a value.
        if (holdKey[0]) SetLine(pdev, "HOLDKEY", holdKey);
        return 1;
    case 0:
        SetLine(pdev, "HOLD", "OFF");
        return 1;
    default:
        return IllegalValue(pdev, "PASSWORD");
    }
}

int SetOptionStaplePosition(PDEV* pdev) {
    static const char* const kPositions[] = {"LEFT", "RIGHT", "LEFT2", "TOP2", "RIGHT2"}; // 2..6
    const DRV_DEVMODE& dm = Settings(pdev);
    bool on =
        (dm.Layout_Check2 == 1 && dm.Staple_Check == 1) || (dm.POD_Check == 1 && dm.POD_Staple_Check == 1);
    if (!on) {
        SetLine(pdev, "STAPLEPOSITION", "OFF");
        return 1;
    }
    // The range is checked only when stapling is on, so a stale value does no harm while it is
    // off. A value of 4 selects kPositions[2], "LEFT2".
    if (dm.lpStaple < 2 || dm.lpStaple > 6) return IllegalValue(pdev, "STAPLE");
    SetLine(pdev, "STAPLEPOSITION", kPositions[dm.lpStaple - 2]);
    return 1;
}

int SetOptionDuplex(PDEV* pdev) {
    const DRV_DEVMODE& dm = Settings(pdev);
    // A booklet overrides the duplex switches and dmDuplex: it is always two-sided and bound on
    // the short edge.
    if (dm.Booklet_Check == 1) {
        SetLine(pdev, "DUPLEX", "ON");
        SetLine(pdev, "BINDING", "SHORTEDGE");
        return 1;
    }
    if (!IsDuplexOn(dm)) {
        SetLine(pdev, "DUPLEX", "OFF");
        return 1;
    }
    // The numbers are the Windows duplex values: 1 simplex, 2 vertical (long edge), 3 horizontal
    // (short edge). BINDING is written only together with DUPLEX = ON.
    switch (dm.PublicMirror.dmDuplex) {
    case 1:
        SetLine(pdev, "DUPLEX", "OFF");
        return 1;
    case 2:
        SetLine(pdev, "DUPLEX", "ON");
        SetLine(pdev, "BINDING", "LONGEDGE");
        return 1;
    case 3:
        SetLine(pdev, "DUPLEX", "ON");
        SetLine(pdev, "BINDING", "SHORTEDGE");
        return 1;
    default:
        return IllegalValue(pdev, "DUPLEX");
    }
}

namespace {

// Cover choice 1 none, 2 cover sheet left blank, 3 cover sheet printed.
int WriteCover(PDEV* pdev, BYTE choice, const char* cover, const char* print) {
    // An illegal choice writes neither line, so the cover and its print setting appear together or
    // not at all.
    if (choice < 1 || choice > 3) return IllegalValue(pdev, cover);
    SetLine(pdev, cover, OnOff(choice >= 2));
    SetLine(pdev, print, OnOff(choice == 3));
    return 1;
}

// The PJL tray of the cover source; null for a source the printer lacks.
const char* CoverTrayName(SHORT source) {
    switch (source) {
    case 1:
        return "TRAY1";
    case 2:
        return "TRAY2";
    case 258:
        return "TRAY3";
    case 259:
        return "TRAY4";
    case 4:
        return "MANUAL";
    default:
        return nullptr;
    }
}

int WriteCoverTray(PDEV* pdev, const char* option, const char* errorName) {
    // Front and back cover share the one source setting lpCoverSource; the two callers differ only
    // in the option they write and the name they report.
    const char* tray = CoverTrayName(Settings(pdev).lpCoverSource);
    if (!tray) return IllegalValue(pdev, errorName);
    SetLine(pdev, option, tray);
    return 1;
}

// 0 "4IN1RIGHT", 1 or 2 "4IN1", null above.
const char* BookletLayout(BYTE value) {
    if (value == 0) return "4IN1RIGHT";
    return value <= 2 ? "4IN1" : nullptr;
}

} // namespace

int SetOptionFrontCover(PDEV* pdev) {
    return WriteCover(pdev, Settings(pdev).lpFrontCover, "FRONTCOVER", "FRONTPRINT");
}

int SetOptionBackCover(PDEV* pdev) {
    return WriteCover(pdev, Settings(pdev).lpBackCover, "BACKCOVER", "BACKPRINT");
}

int SetOptionFrontTray(PDEV* pdev) {
    return WriteCoverTray(pdev, "FRONTTRAY", "FRONTCOVERTRAY");
}

int SetOptionBackTray(PDEV* pdev) {
    return WriteCoverTray(pdev, "BACKTRAY", "BACKCOVERTRAY");
}

// The conditions are tried in order and the first that matches decides; settings that match none
// keep "NORMAL". A null layout marks an illegal value or a contradictory choice and ends in the
// error comment.
int SetOptionLayout(PDEV* pdev) {
    const DRV_DEVMODE& dm = Settings(pdev);
    const char* layout = "NORMAL";
    if (dm.POD_Check == 1 && dm.POD_OnePerSheet_Check == 1 && dm.POD_Booklet_Check == 0 &&
        dm.EngBooklet_Check == 0) {
        // Any value other than 1 or 2 gives null and is reported below, not replaced by a default.
        layout = dm.lpPOD_OnePerSheet == 1 ? "2IN1" : dm.lpPOD_OnePerSheet == 2 ? "2IN1RPT" : nullptr;
    } else if (dm.POD_Check == 1 && dm.POD_OnePerSheet_Check == 0 && dm.POD_Booklet_Check == 1) {
        layout = BookletLayout(dm.lpPOD_Booklet);
    } else if (dm.Layout_Check2 == 1 && dm.EngBooklet_Check == 1) {
        layout = BookletLayout(dm.lpEngBooklet);
    } else if (dm.POD_Check == 1 && dm.POD_OnePerSheet_Check == 1 && dm.POD_Booklet_Check == 1 &&
               dm.EngBooklet_Check == 1) {
        layout = nullptr;
    }
    if (!layout) return IllegalValue(pdev, "Layout", "LAYOUT");
    SetLine(pdev, "LAYOUT", layout);
    return 1;
}

int SetOptionMediaType(PDEV* pdev) {
    struct MediaRow {
        BYTE value;
        const char* mediaType;
        const char* interleave;
    };
    static constexpr MediaRow kMedia[] = {
        {1, "PAPER", "OFF"},   {2, "OHP", "OFF"},   {3, "OHP", "BLANK"},
        {4, "OHP", "PRINTED"}, {5, "THICK", "OFF"}, {6, "THIN", "OFF"},
        {7, "2NDORIG", "OFF"}, {8, "TAB", "OFF"},   {128, "USER", "OFF"},
    };
    BYTE value = Settings(pdev).lpMediaType;
    // MEDIATYPE and OHPINTERLEAVE are always written as a pair. Values 2, 3 and 4 are all "OHP"
    // and differ only in the interleave: 3 gives "OHP" with "BLANK".
    for (const MediaRow& row : kMedia) {
        if (row.value != value) continue;
        SetLine(pdev, "MEDIATYPE", row.mediaType);
        SetLine(pdev, "OHPINTERLEAVE", row.interleave);
        return 1;
    }
    return IllegalValue(pdev, "MEDIATYPE");
}

int SetOptionFeedDirection(PDEV* pdev) {
    const DRV_DEVMODE& dm = Settings(pdev);
    const char* direction = "AUTO";
    // The finishing choice comes first: 5 and 6 fix the direction even on rotated paper. Rotated
    // paper matters only when the output language is not TVPDL (lpPDLType 0), and everything else
    // stays "AUTO".
    if (dm.POD_Check == 1 && dm.CenterFinish_Check == 1 && dm.lpCenterFinish == 5)
        direction = "LEF";
    else if (dm.POD_Check == 1 && dm.CenterFinish_Check == 1 && dm.lpCenterFinish == 6)
        direction = "SEF";
    else if (dm.lpPDLType != 0 && IsRotatedPaperCode(dm.lpOutputPaper))
        direction = "SEF";
    SetLine(pdev, "FEEDDIRECTION", direction);
    return 1;
}

// Runs in the print walk and states outright that the three fax modes are off; the fax rows write
// the same options from the job's settings.
int SetOptionPcFaxOff(PDEV* pdev) {
    SetLine(pdev, "PCFAXMODE", "OFF");
    SetLine(pdev, "PCFAXPAS", "OFF");
    SetLine(pdev, "PCFAXDLY", "OFF");
    return 1;
}

int SetOptionPcFaxMode(PDEV* pdev) {
    switch (GetJobKind(pdev)) {
    case JOB_KIND_FAX:
        SetLine(pdev, "PCFAXMODE", "ON");
        return 1;
    case JOB_KIND_PRINT:
        SetLine(pdev, "PCFAXMODE", "OFF");
        return 1;
    default:
        return IllegalValue(pdev, "PCFAXMODE");
    }
}

int SetOptionPcFaxPas(PDEV* pdev) {
    BYTE v = Settings(pdev).PcFaxPas_Check;
    if (v > 1) return IllegalValue(pdev, "PCFAXPAS");
    SetLine(pdev, "PCFAXPAS", OnOff(v == 1));
    return 1;
}

int SetOptionPcFaxDelay(PDEV* pdev) {
    const DRV_DEVMODE& dm = Settings(pdev);
    // The time is copied out of the job state because the helpers take it by reference, and
    // JOB_STATE is a packed structure whose members may be unaligned.
    const SCHEDULE_TIME sendTime = GetJobState(pdev)->faxSendTime;
    switch (dm.DelaySend_Check) {
    case 1:
        // A delay requested without a time falls through to the case below and is written as
        // PCFAXDLY = OFF, so PCFAXTIM never appears with an all-zero time.
        if (IsTimeSet(sendTime)) {
            char time[kNameBytes + 1];
            FormatScheduleTime(time, sendTime);
            SetLine(pdev, "PCFAXDLY", "ON");
            StreamPrintf(pdev, "@PJL SET PCFAXTIM = \"%s\"\n", time);
            break;
        }
        [[fallthrough]];
    case 0:
        SetLine(pdev, "PCFAXDLY", "OFF");
        break;
    default:
        // Leaves at once, so an illegal delay setting also drops the sub-address and sender ID
        // below.
        StreamPrintf(pdev, "@PJL COMMENT Error (PCFAXDLY)\n");
        return 0;
    }
    // The sub-address and the sender ID do not depend on the delay; each has its own switch and is
    // sent for immediate faxes too.
    if (dm.SubAddress == 1) {
        char text[kFaxFieldBytes + 1];
        PjlTextFromWide(text, dm.szSubAddress, kUnitsFaxField, kFaxFieldBytes);
        StreamPrintf(pdev, "@PJL SET PCFAXSA  = %c%s%c\n", '"', text, '"');
    }
    if (dm.SenderID == 1) {
        char text[kFaxFieldBytes + 1];
        PjlTextFromWide(text, dm.szSenderID, kUnitsFaxField, kFaxFieldBytes);
        StreamPrintf(pdev, "@PJL SET PCFAXSID = %c%s%c\n", '"', text, '"');
    }
    return 1;
}

// Writes one PCFAXNUM line for each destination of the current batch, the half-open range from
// batchFirstDestination up to but not including batchEndDestination. Without destinations it
// writes nothing and returns 0.
int SetOptionPcFaxNumbers(PDEV* pdev) {
    const JOB_STATE* job = GetJobState(pdev);
    LONG count = job->destinations.count;
    if (count <= 0) return 0;
    if (count > FAX_MAX_DESTINATIONS) count = FAX_MAX_DESTINATIONS;
    LONG first = job->batchFirstDestination;
    LONG end = job->batchEndDestination;
    // Both ends are clamped to the stored entries. With 5 destinations and a batch from 3 to 10,
    // end becomes 5 and entries 3 and 4 are written. A range that ends up empty writes no line.
    if (first < 0) first = 0;
    if (end > count) end = count;
    for (LONG i = first; i < end; ++i) {
        const PHONEBOOK_ENTRY& entry = job->destinations.entries[i];
        char number[kFaxNumberBytes + 1];
        PjlTextFromAnsi(number, entry.faxNumber, sizeof entry.faxNumber, kFaxNumberBytes);
        // Each flag counts as set only when it is exactly 1; any other value is sent as "0".
        StreamPrintf(pdev, "@PJL SET PCFAXNUM = \"%s,%s,%s,%s\"\n", number, entry.ecm == 1 ? "1" : "0",
                     entry.overseas == 1 ? "1" : "0", entry.v34 == 1 ? "1" : "0");
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Emitters of the rows the table switches off.

int SetOptionOutputMode(PDEV* pdev) {
    const DRV_DEVMODE& dm = Settings(pdev);
    const char* mode = nullptr;
    // Output tray 4 forces face down before the output order is looked at, so an illegal order
    // goes unnoticed with that tray.
    if (dm.lpOutputTray == 4)
        mode = "FACEDOWN";
    else if (dm.lpOutputOrder == 1)
        mode = "FACEDOWN";
    else if (dm.lpOutputOrder == 2)
        mode = "FACEUP";
    if (!mode) return IllegalValue(pdev, "OUTPUTMODE");
    SetLine(pdev, "OUTPUTMODE", mode);
    return 1;
}

int SetOptionDensity(PDEV* pdev) {
    static const char* const kLevels[] = {"1", "2", "3", "4", "5"}; // -2..2
    SHORT density = Settings(pdev).Density;
    if (density < -2 || density > 2) return IllegalValue(pdev, "DENSITY");
    // Adding 2 turns the range -2..2 into the indexes 0..4: a density of -1 selects kLevels[1],
    // "2".
    SetLine(pdev, "DENSITY", kLevels[density + 2]);
    return 1;
}

int SetOptionPunch(PDEV* pdev) {
    static const char* const kSides[] = {"LEFT", "TOP", "RIGHT"}; // 1..3
    const DRV_DEVMODE& dm = Settings(pdev);
    if (!IsPunchOn(dm)) {
        SetLine(pdev, "PUNCH", "OFF");
        return 1;
    }
    if (dm.lpPunch < 1 || dm.lpPunch > 3) return IllegalValue(pdev, "Punch", "PUNCH");
    SetLine(pdev, "PUNCH", kSides[dm.lpPunch - 1]);
    return 1;
}

int SetOptionPunchHoles(PDEV* pdev) {
    static const char* const kHoles[] = {"2", "3", "4"}; // 2..4
    const DRV_DEVMODE& dm = Settings(pdev);
    // Unlike PUNCH, which is written as OFF, the hole count is left out completely while punching
    // is off.
    if (!IsPunchOn(dm)) return 0;
    if (dm.lpPunchHoles < 2 || dm.lpPunchHoles > 4) return IllegalValue(pdev, "Punch", "PUNCHHOLES");
    SetLine(pdev, "PUNCHHOLES", kHoles[dm.lpPunchHoles - 2]);
    return 1;
}

int SetOptionFinishing(PDEV* pdev) {
    struct FinishRow {
        const char* fold;
        const char* stitch;
        const char* trim;
    };
    // Values 5 and 6 give the same row here; SetOptionFeedDirection is where they differ, as LEF
    // and SEF.
    static constexpr FinishRow kFinish[] = {
        {"ON", "ON", "OFF"},     {"ON", "OFF", "OFF"},    {"ON", "ON", "ON"},       {"ON", "OFF", "ON"},
        {"ZFOLD", "OFF", "OFF"}, {"ZFOLD", "OFF", "OFF"}, {"DMFOLD", "OFF", "OFF"}, // 1..7
    };
    const DRV_DEVMODE& dm = Settings(pdev);
    bool on = (dm.Layout_Check2 == 1 && dm.Set_CenterFinish_Check == 1) ||
              (dm.POD_Check == 1 && dm.CenterFinish_Check == 1);
    // This row is what gets written when no finishing is chosen, so all three options are stated
    // explicitly. Only an illegal value leaves them out.
    FinishRow row = {"OFF", "OFF", "OFF"};
    if (on) {
        if (dm.lpCenterFinish < 1 || dm.lpCenterFinish > 7) {
            StreamPrintf(pdev, "@PJL COMMENT Error (Finishing):Recieved illegal value. \n");
            return 0;
        }
        row = kFinish[dm.lpCenterFinish - 1];
    }
    SetLine(pdev, "FOLD", row.fold);
    SetLine(pdev, "STITCH", row.stitch);
    SetLine(pdev, "TRIM", row.trim);
    return 1;
}

int SetOptionWait(PDEV* pdev) {
    const DRV_DEVMODE& dm = Settings(pdev);
    // The wait mode belongs to the print-on-demand page, so its own switch has no effect while
    // POD_Check is off.
    if (!(dm.POD_Check == 1 && dm.WaitMode_Check == 1)) {
        SetLine(pdev, "WAIT", "OFF");
        return 1;
    }
    if (dm.lpWaitMode == 1)
        SetLine(pdev, "WAIT", "PROOF");
    else if (dm.lpWaitMode == 2)
        SetLine(pdev, "WAIT", "ON");
    else
        return IllegalValue(pdev, "Wait", "WAIT");
    return 1;
}

int SetOptionSmoothing(PDEV* pdev) {
    static const char* const kTypes[] = {"OFF", "TYPE1", "TYPE2", "TYPE3"}; // 1..4
    BYTE v = Settings(pdev).lpSmoothing;
    if (v < 1 || v > 4) return IllegalValue(pdev, "SMOOTHING");
    SetLine(pdev, "SMOOTHING", kTypes[v - 1]);
    return 1;
}

int SetOptionFullBleed(PDEV* pdev) {
    // This flag is tested in dmPaperSize, while the wide mode flag below is tested in
    // lpOutputPaper.
    SetLine(pdev, "FULLBLEED", OnOff((Settings(pdev).PublicMirror.dmPaperSize & 0x1000) != 0));
    return 1;
}

int SetOptionWideMode(PDEV* pdev) {
    StreamPrintf(pdev, "@PJL SET WIDEMODE  = %s\n", OnOff((Settings(pdev).lpOutputPaper & 0x2000) != 0));
    return 1;
}

// Writes nothing; it gives its table row an emitter, since a null one would end the walk at that
// row.
int SetOptionNone(PDEV*) {
    return 0;
}

int SetOptionImageShiftNone(PDEV*) {
    return 0;
}

int SetOptionChapter(PDEV* pdev) {
    const DRV_DEVMODE& dm = Settings(pdev);
    if (dm.POD_Check != 1 || dm.Chapter_Check != 1) return 0;
    SHORT pages[kPageSlotCapacity];
    // List 2 holds the chapter pages. An empty list writes no line at all, so CHAPTERMODE = ON
    // always comes with at least one page.
    int count = StoredPages(dm, 2, pages);
    if (count == 0) return 0;
    StreamPrintf(pdev, "@PJL SET CHAPTERMODE = ON\n");
    StreamPrintf(pdev, "@PJL SET CHAPTER = ");
    // The line is put together from several writes: a comma follows each page except the last,
    // which gets the line end. Pages 9, 2, 5 come out sorted as 2,5,9.
    for (int i = 0; i < count; ++i)
        StreamPrintf(pdev, i + 1 < count ? "%d," : "%d\n", static_cast<LONG>(pages[i]));
    return 1;
}

int SetOptionPostInserter(PDEV* pdev) {
    const DRV_DEVMODE& dm = Settings(pdev);
    auto inserterTray = [](BYTE check, SHORT tray) -> const char* {
        if (check != 1) return "OFF";
        return tray == 1 ? "PITRAY1" : tray == 2 ? "PITRAY2" : "OFF";
    };
    SetLine(pdev, "PIFRONT", inserterTray(dm.FrontCoverSheet_Check, dm.lpFrontPITray));
    SetLine(pdev, "PIBACK", inserterTray(dm.BackCoverSheet_Check, dm.lpBackPITray));
    SHORT pages[kPageSlotCapacity];
    // List 3 holds the insert positions and is read only when the insert switch is 1. A
    // switched-off insert and an empty list both end as INTERMODE = OFF.
    int count = dm.InsertCoverSheet_Check == 1 ? StoredPages(dm, 3, pages) : 0;
    if (count == 0) {
        SetLine(pdev, "INTERMODE", "OFF");
        return 1;
    }
    SetLine(pdev, "INTERMODE", "BLANK");
    // Leaves the line open after the tray name; every page then brings its own leading comma, and
    // the line end comes with the last page or with the early stop below.
    StreamPrintf(pdev, "@PJL SET INTERSHEET = %s", dm.lpInsertPITray == 2 ? "PITRAY2" : "PITRAY1");
    for (int i = 0; i < count; ++i) {
        // Sides inserted earlier in the document push a page back: with 2 such sides, page 5 is
        // sent as 7.
        LONG page = pages[i] + CountInsertedSidesBefore(pdev, pages[i]);
        // The list stops at the first number of four digits. The pages written so far have left
        // the line open, so it must be ended here. The stored pages are sorted, so those dropped
        // are no lower than this one.
        if (page >= 1000) {
            StreamPrintf(pdev, "\n");
            return 1;
        }
        StreamPrintf(pdev, i + 1 < count ? ",%d" : ",%d\n", page);
    }
    return 1;
}

int SetOptionUserId(PDEV* pdev) {
    if (GetJobState(pdev)->privateHoldEnable != 1) return 0;
    char userId[PJL_SETTING_TEXT_SIZE];
    if (!GetUserIdText(&Settings(pdev), userId, sizeof userId)) return 0;
    SetLine(pdev, "USERID", userId);
    return 1;
}

int SetOptionHoldKey(PDEV* pdev) {
    char holdKey[PJL_SETTING_TEXT_SIZE];
    // Without a key the HOLDKEY line is left out, because a PJL setting needs a value.
    if (!GetHoldKeyText(&Settings(pdev), holdKey, sizeof holdKey)) return 0;
    SetLine(pdev, "HOLDKEY", holdKey);
    return 1;
}

int SetOptionBoxNumber(PDEV* pdev) {
    char box[PJL_SETTING_TEXT_SIZE];
    if (!GetBoxNumberText(&Settings(pdev), box, sizeof box)) return 0;
    SetLine(pdev, "BOXNUMBER", box);
    return 1;
}

int SetOptionTimerPrint(PDEV* pdev) {
    const JOB_STATE* job = GetJobState(pdev);
    const SCHEDULE_TIME time = job->timerPrintTime;
    // Without a time nothing is written, not even TIMERPRINT = OFF; that line appears only when a
    // time exists but timer printing is disabled.
    if (!IsTimeSet(time)) return 0;
    if (job->timerPrintEnable == 0) {
        SetLine(pdev, "TIMERPRINT", "OFF");
        return 1;
    }
    char text[kNameBytes + 1];
    FormatScheduleTime(text, time);
    SetLine(pdev, "TIMERPRINT", "ON");
    StreamPrintf(pdev, "@PJL SET RESERVATIONTIME = \"%s\"\n", text);
    return 1;
}

int SetOptionHoldController(PDEV* pdev) {
    const DRV_DEVMODE& dm = Settings(pdev);
    const JOB_STATE* job = GetJobState(pdev);
    // A combined job held by the controller gets no HOLD lines from here, not even HOLD = OFF.
    if (dm.POD_Check == 1 && dm.JobComb_Check == 1 && job->controllerHoldEnable == 1) return 0;
    if (dm.Password_Check == 1 && job->privateHoldEnable == 1) {
        SetLine(pdev, "HOLD", "ON");
        SetLine(pdev, "HOLDTYPE", "PRIVATE");
        // The result is not used: with an empty password the key line is missing, but HOLDLOC
        // still follows.
        SetOptionHoldKey(pdev);
        SetLine(pdev, "HOLDLOC", "CONTROLLER");
    } else {
        SetLine(pdev, "HOLD", "OFF");
    }
    return 1;
}

int SetOptionImageShift(PDEV* pdev) {
    const DRV_DEVMODE& dm = Settings(pdev);
    if (dm.POD_Check != 1 || dm.ImageShift_Check != 1) return 0;
    // The settings hold a distance and a separate direction; direction 0 makes the number
    // negative, so a value of 12 is sent as -12 and otherwise as 12. The negation is done in int,
    // so even the lowest SHORT value does not overflow.
    auto shift = [](SHORT value, BYTE direction) -> LONG { return direction == 0 ? -value : value; };
    StreamPrintf(
        pdev, "@PJL SET IMAGESHIFTINFO = %d, %d, %d, %d, %d, %d\n",
        shift(dm.ImgShiftValueLRF, dm.lpImgShiftDirectLRF),
        shift(dm.ImgShiftValueUDF, dm.lpImgShiftDirectUDF), static_cast<LONG>(dm.ImgShiftPageIntervalF),
        shift(dm.ImgShiftValueLRB, dm.lpImgShiftDirectLRB),
        shift(dm.ImgShiftValueUDB, dm.lpImgShiftDirectUDB), static_cast<LONG>(dm.ImgShiftPageIntervalB));
    return 1;
}

int SetOptionPrintPosition(PDEV* pdev) {
    const DRV_DEVMODE& dm = Settings(pdev);
    SHORT paper = dm.lpOutputPaper;
    // Only papers with one of the two flag bits, or the code 256 itself, have a print position;
    // other papers get no line.
    if (!((paper & 0x2000) || (paper & 0x200) || paper == 256)) return 0;
    const char* position = dm.lpWidePaperPos == 1 ? "MIDDLE" : dm.lpWidePaperPos == 2 ? "RIGHT" : "LEFT";
    SetLine(pdev, "PRINTPOSITION", position);
    return 1;
}

int SetOptionOutputMethod(PDEV* pdev) {
    const DRV_DEVMODE& dm = Settings(pdev);
    const JOB_STATE* job = GetJobState(pdev);
    // Comes before the method is checked, so the user ID may be written even when the method then
    // proves illegal.
    SetOptionUserId(pdev);
    BYTE method = dm.lpOutputMethod;
    if (method < 1 || method > 5) return IllegalValue(pdev, "OutputMethod", "OUTPUTMETHOD");
    char holdKey[PJL_SETTING_TEXT_SIZE];
    bool hasKey = GetHoldKeyText(&dm, holdKey, sizeof holdKey) != 0;
    switch (method) {
    case 2: // secure print
        // Leaving the switch leads to the common HOLD = OFF at the end. The same happens for cases
        // 3 and 4 when their enable flag is not 1, and for method 1.
        if (job->privateHoldEnable != 1) break;
        SetLine(pdev, "HOLD", "ON");
        SetLine(pdev, "HOLDTYPE", "PRIVATE");
        // Without a key the job keeps HOLD and HOLDTYPE, but neither HOLDKEY nor HOLDLOC is
        // written. The store methods below differ: they write HOLDLOC with or without a key.
        if (!hasKey) return 1;
        SetLine(pdev, "HOLDKEY", holdKey);
        SetLine(pdev, "HOLDLOC", "ENGINE");
        return 1;
    case 3: // box store
    case 4: // store and print
        if (job->outputMethodEnable != 1) break;
        SetLine(pdev, "HOLD", "ON");
        SetLine(pdev, "HOLDTYPE", method == 3 ? "STORE" : "STORENPRINT");
        if (hasKey) SetLine(pdev, "HOLDKEY", holdKey);
        SetLine(pdev, "HOLDLOC", "ENGINE");
        SetOptionBoxNumber(pdev);
        return 1;
    case 5: // timer print
        // A timer job is not a held job, so HOLD is switched off explicitly before the time is
        // written.
        SetLine(pdev, "HOLD", "OFF");
        SetOptionTimerPrint(pdev);
        return 1;
    default:
        break;
    }
    SetLine(pdev, "HOLD", "OFF");
    return 1;
}

int SetOptionTandem(PDEV* pdev) {
    const DRV_DEVMODE& dm = Settings(pdev);
    // TANDEM is always stated; it becomes FORCE only when the print-on-demand page and its tandem
    // switch are both on.
    SetLine(pdev, "TANDEM", dm.POD_Check == 1 && dm.TandemMode_Check == 1 ? "FORCE" : "OFF");
    return 1;
}
