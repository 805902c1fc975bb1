// The fax job at print time: batches, their files and job headers, and the
// switch of the job's page settings to the cover page and back.
#include "ui/fax/fax_job.h"

#include <cstddef>
#include <cstring>

#include "render/customnt/tvddigfx/escapes.h"
#include "render/customnt/tvddigfx/pdev.h"
#include "render/output/fax_capture.h"
#include "settings/driver_services.h"
#include "settings/drv_devmode.h"
#include "settings/printer_state.h"
#include "settings/registry_access.h"
#include "settings/res_library.h"
#include "ui/docevents/doc_events.h"
#include "ui/fax/cover_sheet.h"

#include <w32/text.h>

namespace {

constexpr DWORD kNameChars = 29; // a file name sent by escape: 29 characters and a terminator

// ---------------------------------------------------------------------------
// The cover-page state and where each field lies in the job settings block.
// A 16-bit source kept in a 32-bit field is sign-extended; the way back
// writes its low 16 bits.

struct COVER_FIELD {
    // State offsets count from the start of COVER_PAGE_STATE, block offsets from the start of the
    // job settings. A stateSize of 0 marks the end of the table.
    WORD stateOffset;
    WORD stateSize;
    WORD blockOffset;
    WORD blockSize;
};

// The job settings block is a PDEV head followed by a DRV_DEVMODE. That structure holds the public
// DEVMODEW and a second copy of it, the mirror, and both have rows in the table below.
constexpr WORD kDevmodeAt = PDEV_HEAD_SIZE;
constexpr WORD kPublicAt = kDevmodeAt + offsetof(DRV_DEVMODE, dmPublic);
constexpr WORD kMirrorAt = kDevmodeAt + offsetof(DRV_DEVMODE, PublicMirror);
// Named because this one field is treated differently: it is saved with the others, but
// ApplyCoverPageState does not write it back to the block.
constexpr WORD kResolutionStateOffset = offsetof(COVER_PAGE_STATE, mirrorYResolution);

// The state size is given by hand because the state may keep a field wider than the PDEV does.
#define HEAD(field, size, pdevField)                                                                         \
    { offsetof(COVER_PAGE_STATE, field), size, offsetof(PDEV, pdevField), sizeof(PDEV::pdevField) }
// Public and mirror fields take 4 bytes each in the state, at the literal offsets given in the
// rows. SetCoverPageState uses the same numbers, so the two must be changed together.
#define PUBLIC(stateOffset, devField)                                                                        \
    { stateOffset, 4, kPublicAt + offsetof(DEVMODEW, devField), sizeof(DEVMODEW::devField) }
#define MIRROR(stateOffset, devField)                                                                        \
    { stateOffset, 4, kMirrorAt + offsetof(DEVMODEW, devField), sizeof(DEVMODEW::devField) }
#define DEVMODE(field)                                                                                       \
    {                                                                                                        \
        offsetof(COVER_PAGE_STATE, field), sizeof(COVER_PAGE_STATE::field),                                  \
            kDevmodeAt + offsetof(DRV_DEVMODE, field), sizeof(DRV_DEVMODE::field)                            \
    }

// One table drives both directions, so a field added here is saved and restored alike. Only a
// 2-byte block field with a 4-byte state field is widened. For other rows the save copies
// stateSize bytes, so both sizes must match or it would read into the next field.
const COVER_FIELD kCoverFields[] = {
    {0, 4, offsetof(PDEV, signature), 4},
    HEAD(flags, 4, flags),
    HEAD(pageCounter, 4, pageCounter),
    HEAD(openCopies, 2, openCopies),
    HEAD(cellX, 4, cellX),
    HEAD(cellY, 4, cellY),
    HEAD(overlayMode, 1, overlayMode),
    HEAD(recordType, 1, recordType),
    HEAD(orderMode, 2, orderMode),
    HEAD(section, 2, section),
    HEAD(scale, 4, scale),
    PUBLIC(36, dmOrientation),
    PUBLIC(40, dmPaperSize),
    PUBLIC(44, dmPaperLength),
    PUBLIC(48, dmPaperWidth),
    PUBLIC(52, dmScale),
    PUBLIC(56, dmCopies),
    PUBLIC(60, dmDefaultSource),
    PUBLIC(64, dmDuplex),
    PUBLIC(68, dmCollate),
    PUBLIC(72, dmYResolution),
    HEAD(drawingFlag, 1, drawingFlag),
    HEAD(watermarkMode, 1, watermarkMode),
    HEAD(pageOrientation, 2, pageOrientation),
    MIRROR(80, dmOrientation),
    MIRROR(84, dmPaperSize),
    MIRROR(88, dmPaperLength),
    MIRROR(92, dmPaperWidth),
    MIRROR(96, dmScale),
    MIRROR(100, dmCopies),
    MIRROR(104, dmDefaultSource),
    MIRROR(108, dmDuplex),
    MIRROR(112, dmCollate),
    MIRROR(kResolutionStateOffset, dmYResolution),
    DEVMODE(OutputPrintAreaDots),
    DEVMODE(OutputPrintArea),
    DEVMODE(PaperPrintAreaDots),
    DEVMODE(PaperPrintArea),
    DEVMODE(UserPaperPrintAreaDots),
    DEVMODE(lpOutputPaper),
    DEVMODE(MediaSource),
    DEVMODE(PaperSizeDots),
    DEVMODE(OutputSizeDots),
    DEVMODE(lpOutputTray),
    DEVMODE(OutputPaperWidth),
    DEVMODE(OutputPaperLength),
    DEVMODE(Layout_Check),
    DEVMODE(lpLayout),
    DEVMODE(lpOrder),
    DEVMODE(bStoreOrder),
    DEVMODE(Booklet_Check),
    DEVMODE(ZoomCheck),
    DEVMODE(Zoom),
    DEVMODE(lpLayout_Select),
    DEVMODE(lpOverlay),
    DEVMODE(bOverlayIndex),
    DEVMODE(OverlayPrompt),
    DEVMODE(lpWatermarkOrder),
    DEVMODE(Watermark_Use),
    DEVMODE(bWatermarkIndex),
    DEVMODE(FirstPageOnly),
    DEVMODE(lpPDLType),
    HEAD(layoutArea, sizeof(PDEV::layoutArea), layoutArea),
    {0, 0, 0, 0},
};
#undef HEAD
#undef PUBLIC
#undef MIRROR
#undef DEVMODE

// Where the fields of the job lie: the record's own offsets.
static_assert(kMirrorAt + offsetof(DEVMODEW, dmYResolution) == JOB_DRV_EXTRA_OFFSET + 96);
// These checks turn a shifted field into a build error; otherwise the copies would quietly read
// and write the wrong bytes.
static_assert(kDevmodeAt + offsetof(DRV_DEVMODE, OutputPrintAreaDots) == JOB_DRV_EXTRA_OFFSET + 603);
static_assert(kDevmodeAt + offsetof(DRV_DEVMODE, PaperPrintArea) == JOB_DRV_EXTRA_OFFSET + 571);
static_assert(offsetof(DRV_DEVMODE, OutputPaperWidth) == ENV_EXTRA_OFFSET + 131);
static_assert(offsetof(DRV_DEVMODE, FaxCover_Subject) == ENV_EXTRA_OFFSET + 890);
static_assert(offsetof(DRV_DEVMODE, FaxCover_A4PFix) == ENV_EXTRA_OFFSET + 907);
static_assert(offsetof(DRV_DEVMODE, DelaySend_Check) == ENV_EXTRA_OFFSET + 756);

// Copies bytes instead of casting the pointer, because fields of the block can lie at odd offsets.
// The offset is not checked against the block.
template <typename T> T Get(const void* base, size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const BYTE*>(base) + offset, sizeof value);
    return value;
}

// T decides how many bytes are written. Callers name it outright, since a LONG put where a WORD
// lies would overwrite the neighbouring field.
template <typename T> void Put(void* base, size_t offset, T value) {
    std::memcpy(static_cast<BYTE*>(base) + offset, &value, sizeof value);
}

// A view into the block, not a copy: what ApplyCoverPageState writes is seen through it at once.
const DRV_DEVMODE* DevmodeOf(const BYTE* jobSettings) {
    return reinterpret_cast<const DRV_DEVMODE*>(jobSettings + PDEV_HEAD_SIZE);
}

// A DEVMODEW field of the job's mirror of the public part.
template <typename T> T Mirror(const BYTE* jobSettings, size_t devField) {
    // T must be the field's own type; for a SHORT field a LONG would take in the next field as
    // well.
    return Get<T>(jobSettings, kMirrorAt + devField);
}

bool SendLong(HDC hdc, ULONG code, LONG value) {
    return EscapeOk(SendEscape(hdc, code, sizeof value, &value));
}

bool SelectFaxFile(HDC hdc, BYTE target) {
    return EscapeOk(SendEscape(hdc, ESC_SELECT_FAX_FILE, sizeof target, &target));
}

// The name and extension of a full path, cut to 29 characters, in a
// zero-filled 30-character field.
void FileNameField(LPCWSTR path, WCHAR (&field)[30]) {
    // The whole field is sent, so the part after the name must be zero. The loop below stops at 29
    // characters, which leaves the last one as terminator.
    std::memset(field, 0, sizeof field);
    // Ends up behind the last separator: C:\Temp\vfc1.tmp gives vfc1.tmp, and a path without a
    // separator is taken whole.
    const WCHAR* name = path;
    for (const WCHAR* p = path; *p != 0; ++p)
        if (*p == u'\\' || *p == u'/') name = p + 1;
    for (DWORD i = 0; i < kNameChars && name[i] != 0; ++i)
        field[i] = name[i];
}

// The destination range of batch i of b.
void BatchRange(BYTE details, BYTE mode, DWORD n, DWORD i, DWORD* first, DWORD* end) {
    *first = 0;
    *end = n;
    // Ranges are half-open. Without destination details, and for a mode other than 0 and 1, the
    // single batch covers everything from 0 to n.
    if (details == 0) return;
    // Mode 0 makes batches of up to 100: with 250 destinations, batch 2 runs from 200 to 250. Mode
    // 1 gives each destination its own batch.
    if (mode == 0) {
        *first = 100 * i;
        *end = 100 * i + 100 < n ? 100 * i + 100 : n;
    } else if (mode == 1) {
        *first = i;
        *end = i + 1 < n ? i + 1 : n;
    }
}

// Must agree with BatchRange, or destinations would be left out or batches come up empty. In mode
// 0, 250 destinations give 349 / 100 = 3 batches. With details on, modes 0 and 1 give no batch for
// no destinations.
DWORD BatchCount(BYTE details, BYTE mode, DWORD n) {
    if (details == 0) return 1;
    if (mode == 0) return (n + 99) / 100;
    if (mode == 1) return n;
    return 1;
}

// n must not exceed the rows of the list or the entries of the source; the caller limits it before
// the call.
void BuildDestinationList(const PHONEBOOK_BLOCK& source, DWORD n, FAX_DESTINATION_LIST* list) {
    list->count = n;
    for (DWORD i = 0; i < n; ++i) {
        const PHONEBOOK_ENTRY& from = source.entries[i];
        FAX_DESTINATION& to = list->rows[i];
        const struct {
            const CHAR* text;
            WCHAR* field;
        } texts[] = {{from.name, to.name},
                     {from.faxNumber, to.faxNumber},
                     {from.company, to.company},
                     {from.department, to.department}};
        for (const auto& t : texts) {
            // The length is the field's size, not -1, so that a text filling its field is not read
            // beyond it.
            MultiByteToWideChar(CP_ACP, 0, t.text, kFaxDestinationChars, t.field, kFaxDestinationChars);
            // A full 44-byte text has no terminator of its own.
            t.field[kFaxDestinationChars - 1] = 0;
        }
        to.ecm = from.ecm;
        to.overseas = from.overseas;
        to.v34 = from.v34;
    }
}

// Makes one temporary file with the prefix, its full path recorded for the
// job before it exists (the job holds it to its end), and sends its name.
// False when the file cannot be made (then *folderFault is set: the folder
// cannot take it) or the name not sent.
bool NameFaxFile(HANDLE printer, HDC hdc, LPCWSTR directory, LPCWSTR prefix, const LONG* batchIndex,
                 bool* folderFault) {
    WCHAR path[MAX_PATH + 1] = {};
    // A file that cannot be made is the only failure blamed on the folder. A refused escape
    // returns false with *folderFault unchanged, so the caller can tell the two apart.
    if (MakeJobTempFile(printer, hdc, directory, prefix, path) == 0) {
        *folderFault = true;
        return false;
    }
    bool sent;
    // With an index the name goes out as the file of that batch; a null index sends it as the one
    // common file.
    if (batchIndex) {
        BATCH_FILE_NAME_ENTRY entry{};
        entry.index = static_cast<DWORD>(*batchIndex);
        WCHAR field[30];
        FileNameField(path, field);
        std::memcpy(&entry.name, field, sizeof field);
        sent = EscapeOk(SendEscape(hdc, ESC_SET_BATCH_FILE_NAME, sizeof entry, &entry));
    } else {
        WCHAR field[30];
        FileNameField(path, field);
        sent = EscapeOk(SendEscape(hdc, ESC_SET_COMMON_FILE_NAME, sizeof field, field));
    }
    return sent;
}

// Turns a bare hour and minute into a full date through NextOccurrenceDate, counted from the
// present local time. The escape carries year, month, day, hour and minute, without seconds.
int SendScheduleTime(HDC hdc, ULONG code, WORD hour, WORD minute) {
    SYSTEMTIME now{}, date{};
    GetLocalTimeWords(&now);
    NextOccurrenceDate(hour, minute, &now, &date);
    const SCHEDULE_TIME time{date.wYear, date.wMonth, date.wDay, date.wHour, date.wMinute};
    return EscapeOk(SendEscape(hdc, code, sizeof time, &time)) ? 1 : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// The job

int RunFaxCoverJob(HANDLE printer, HDC hdc) {
    // For callers that need only success or failure; the reason is dropped.
    bool folderFault = false;
    return RunFaxCoverJobChecked(printer, hdc, &folderFault);
}

// Sends the counts and the temporary folder, then names all the files, then writes a header and a
// cover page for each batch, and last selects the common file. The first failure clears ok, which
// skips the remaining steps but not the release of the blocks at the end.
int RunFaxCoverJobChecked(HANDLE printer, HDC hdc, bool* folderFault) {
    *folderFault = false;
    if (printer == nullptr || hdc == nullptr) return 0;
    BYTE* settings = ReadJobSettings(hdc);
    if (settings == nullptr) return 0;
    JOB_STATE* state = ReadJobState(hdc);
    auto* list = static_cast<FAX_DESTINATION_LIST*>(AllocLockedBlock(sizeof(FAX_DESTINATION_LIST)));
    if (state == nullptr || list == nullptr) {
        FreeLockedBlock(state);
        FreeLockedBlock(list);
        FreeLockedBlock(settings);
        return 0;
    }
    const LONG count = state->destinations.count;
    // A negative count becomes 0 and one that is too large is cut, so BuildDestinationList stays
    // inside its rows.
    const DWORD n = count < 0 ? 0 : count > LONG(kMaxFaxDestinations) ? kMaxFaxDestinations : DWORD(count);
    BuildDestinationList(state->destinations, n, list);
    SCHEDULE_TIME time;
    // Copied out because the job state is freed on the next line, while each cover page still
    // needs the time.
    std::memcpy(&time, &state->faxSendTime, sizeof time);
    FreeLockedBlock(state);

    const DRV_DEVMODE* dm = DevmodeOf(settings);
    const BYTE details = dm->FaxCover_ReceiveSetup;
    const BYTE mode = dm->FaxCover_ReceivePersonal;
    // Details and mode are read once and used for both the count and the ranges, which keeps the
    // two in step.
    const DWORD batches = BatchCount(details, mode, n);
    WCHAR directory[MAX_PATH] = {};
    WCHAR* name = nullptr;

    // The chain stops at the first escape that fails. The batch index starts at 0 and is sent
    // again for each batch below.
    bool ok = SendLong(hdc, ESC_SET_DEST_COUNT, LONG(n)) &&
              SendLong(hdc, ESC_SET_BATCH_COUNT, LONG(batches)) && SendLong(hdc, ESC_SET_BATCH_INDEX, 0);
    if (ok && GetTempPathW(MAX_PATH, directory) == 0) {
        *folderFault = true;
        ok = false;
    }
    // A fixed size is sent whatever the path's length; the buffer starts zeroed, so what follows
    // the path is zero.
    ok = ok && EscapeOk(SendEscape(hdc, ESC_SET_FAX_TEMP_DIR, FAX_TEMP_DIR_SIZE, directory));
    // All batch files are named before the first one is written, and the common file after them.
    for (DWORD i = 0; ok && i < batches; ++i) {
        const LONG index = LONG(i);
        ok = NameFaxFile(printer, hdc, directory, u"vfc", &index, folderFault);
    }
    ok = ok && NameFaxFile(printer, hdc, directory, u"vfj", nullptr, folderFault);

    for (DWORD i = 0; ok && i < batches; ++i) {
        PAGE_SETUP_RECORD setup{};
        DWORD first = 0, end = 0;
        BatchRange(details, mode, n, i, &first, &end);
        // The page setup is fetched before the cover page is printed and set again after it, so
        // the cover page's settings do not stay behind. Index and range go out before the batch
        // file is selected and the job state reset.
        ok = EscapeOk(SendEscape(hdc, ESC_GET_PAGE_SETUP, 0, nullptr, sizeof setup, &setup)) &&
             SendLong(hdc, ESC_SET_BATCH_INDEX, LONG(i)) && SendLong(hdc, ESC_SET_DEST_FIRST, LONG(first)) &&
             SendLong(hdc, ESC_SET_DEST_END, LONG(end)) && SelectFaxFile(hdc, FAX_TARGET_BATCH) &&
             EscapeOk(SendEscape(hdc, ESC_RESET_JOB_STATE));
        if (!ok) break;
        // A batch without its job header or its cover page is no fax to
        // send: the job fails.
        name = static_cast<WCHAR*>(AllocLockedBlock(FAX_DOCUMENT_NAME_SIZE));
        ok = name != nullptr &&
             EscapeOk(SendEscape(hdc, ESC_GET_DOCUMENT_NAME, 0, nullptr, FAX_DOCUMENT_NAME_SIZE, name)) &&
             EscapeOk(SendEscape(hdc, ESC_WRITE_JOB_HEADER, FAX_DOCUMENT_NAME_SIZE, name));
        // Freed whether or not the header was written, and set to null so that no stale pointer is
        // left for the next round.
        FreeLockedBlock(name);
        name = nullptr;
        // The batch file is selected again after the cover page, before the saved page setup goes
        // back.
        ok = ok && PrintCoverPage(settings, hdc, list, first, end, &time) &&
             SelectFaxFile(hdc, FAX_TARGET_BATCH) &&
             EscapeOk(SendEscape(hdc, ESC_SET_PAGE_SETUP, sizeof setup, &setup));
    }
    // After the last batch the output turns to the common file with the page-started flag at 0.
    // This also runs when there was no batch at all.
    if (ok) {
        const BYTE started = 0;
        ok = SelectFaxFile(hdc, FAX_TARGET_COMMON) &&
             EscapeOk(SendEscape(hdc, ESC_SET_PAGE_STARTED, sizeof started, &started));
    }
    FreeLockedBlock(list);
    FreeLockedBlock(settings);
    return ok ? 1 : 0;
}

// Switches the job to the cover page, draws it and switches back. Once the state has been saved,
// each way out applies it again, so the job's own pages keep their settings.
int PrintCoverPage(BYTE* jobSettings, HDC hdc, const FAX_DESTINATION_LIST* list, DWORD first, DWORD end,
                   const SCHEDULE_TIME* time) {
    if (jobSettings == nullptr || list == nullptr || time == nullptr) return 0;
    auto* saved = static_cast<COVER_PAGE_STATE*>(AllocLockedBlock(sizeof(COVER_PAGE_STATE)));
    if (saved == nullptr) return 0;
    SaveCoverPageState(jobSettings, saved);
    // SetCoverPageState reports failure only before it has applied anything; the saved state is
    // sent all the same.
    if (!SetCoverPageState(jobSettings, hdc, saved)) {
        ApplyCoverPageState(jobSettings, hdc, saved);
        FreeLockedBlock(saved);
        return 0;
    }
    FAX_COVER_RENDER_STATE* render = CreateCoverRenderState(jobSettings);
    if (render == nullptr) {
        ApplyCoverPageState(jobSettings, hdc, saved);
        FreeLockedBlock(saved);
        return 0;
    }
    // Has to follow SetCoverPageState, because it reads the cover paper's size and the page
    // orientation from the changed job settings.
    FillCoverRenderState(jobSettings, render, hdc, list, first, end, time);
    // A cover page that could not be drawn whole (a page call failed, or a
    // text of it could not be loaded) fails.
    const DWORD textsLost = GetResStringShortfalls();
    bool drawn = StartPage(render->dc) > 0;
    if (drawn) {
        // MM_TEXT makes one unit one pixel for the drawing; the caller's mapping mode is put back
        // before the page ends.
        const int mapMode = GetMapMode(render->dc);
        SetMapMode(render->dc, MM_TEXT);
        DrawCoverSheet(render);
        SetMapMode(render->dc, mapMode);
        drawn = GetResStringShortfalls() == textsLost;
        // EndPage stands first so that it is called even if a text was lost. The other way round,
        // the page would stay open.
        drawn = EndPage(render->dc) > 0 && drawn;
    }
    // The job's settings return even after a failed drawing. The result is 1 only if the page was
    // drawn whole and the settings were restored.
    const int restored = ApplyCoverPageState(jobSettings, hdc, saved);
    FreeLockedBlock(saved);
    FreeCoverRenderState(render);
    return drawn ? restored : 0;
}

// ---------------------------------------------------------------------------
// The cover-page state

void SaveCoverPageState(const BYTE* jobSettings, COVER_PAGE_STATE* state) {
    if (jobSettings == nullptr || state == nullptr) return;
    auto* out = reinterpret_cast<BYTE*>(state);
    for (const COVER_FIELD* f = kCoverFields; f->stateSize != 0; ++f) {
        // Reading as SHORT keeps the sign: a field holding -1 is stored as -1, not as 65535.
        if (f->blockSize == 2 && f->stateSize == 4)
            Put<LONG>(out, f->stateOffset, Get<SHORT>(jobSettings, f->blockOffset));
        else
            std::memcpy(out + f->stateOffset, jobSettings + f->blockOffset, f->stateSize);
    }
}

int ApplyCoverPageState(BYTE* jobSettings, HDC hdc, const COVER_PAGE_STATE* state) {
    if (jobSettings == nullptr || state == nullptr) return 0;
    // The escape goes first. If it is refused the block stays as it was, so the block does not run
    // ahead of the other side.
    if (!EscapeOk(SendEscape(hdc, ESC_SET_COVER_PAGE_STATE, sizeof(COVER_PAGE_STATE), state))) return 0;
    const auto* in = reinterpret_cast<const BYTE*>(state);
    for (const COVER_FIELD* f = kCoverFields; f->stateSize != 0; ++f) {
        if (f->stateOffset == kResolutionStateOffset) continue;
        // Copies the block's size, which for a widened field takes the low 16 bits, as the low
        // bytes come first in memory.
        std::memcpy(jobSettings + f->blockOffset, in + f->stateOffset, f->blockSize);
    }
    return 1;
}

int SetCoverPageState(BYTE* jobSettings, HDC hdc, const COVER_PAGE_STATE* saved) {
    if (jobSettings == nullptr || saved == nullptr) return 0;
    COVER_PAGE_STATE s;
    // Works on a copy, since the caller needs the saved state unchanged to go back afterwards.
    std::memcpy(&s, saved, sizeof s);
    // A byte view of s for fields reached by offset; writes through it and through the members
    // land in the same state.
    auto* bytes = reinterpret_cast<BYTE*>(&s);
    s.pageCounter = 0;
    s.scale = 10000;
    Put<WORD>(bytes, offsetof(COVER_PAGE_STATE, openCopies), 0);
    s.overlayMode = 1;

    const DRV_DEVMODE* dm = DevmodeOf(jobSettings);
    if (dm->FaxCover_A4PFix != 0) {
        DWORD index = GetCoverPaperIndex(jobSettings);
        // Without a chosen paper the fixed cover paper is A4, the size its
        // layout is made for.
        if (index >= kCoverPaperRowCount) index = 0;
        const COVER_PAPER_ROW& r = GetCoverPaperRows()[index];
        s.recordType = 3;
        s.orderMode = 1;
        Put<WORD>(bytes, offsetof(COVER_PAGE_STATE, section), 1);
        // Offset 80 is the mirror's orientation. The job's own value moves to pageOrientation
        // before the next line replaces it with the cover paper's, so these two lines must keep
        // their order.
        s.pageOrientation = static_cast<WORD>(Get<LONG>(bytes, 80));
        Put<LONG>(bytes, 80, r.orientation);
        s.lpOutputPaper = static_cast<SHORT>(r.paperCode);
        s.OutputPaperWidth = static_cast<SHORT>(r.width);
        s.OutputPaperLength = static_cast<SHORT>(r.length);
        s.ZoomCheck = 1;
        s.lpLayout_Select = 0;
        LONG area[4];
        // The area is worked out at the job's resolution for the dots field, then the same buffer
        // is filled again with the unscaled area. A failure returns before anything is applied.
        if (!ScaleCoverPaperArea(Get<DWORD>(bytes, kResolutionStateOffset), r.paperCode, area, index))
            return 0;
        std::memcpy(s.OutputPrintAreaDots, area, sizeof area);
        if (!GetCoverPaperArea(r.paperCode, area, index)) return 0;
        std::memcpy(s.OutputPrintArea, area, sizeof area);

        // The job's paper width scales the cover paper onto it.
        const LONG jobWidth = Get<LONG>(saved, 92);
        // The width is the divisor below, so a job without a positive paper width cannot be
        // scaled.
        if (jobWidth <= 0) return 0;
        const LONG f = s.pageOrientation == 1 ? 10000 : 20000;
        // The scale in hundredths of a percent, rounded by adding half the divisor. A cover width
        // of 2100 on a job width of 2970 gives 7071 with factor 10000, and Zoom becomes 71. With
        // 20000, used when the page orientation is not 1, it gives 14141 and 141.
        const LONG x = LONG((LONGLONG(r.width) * f + jobWidth / 2) / jobWidth);
        // The clearing has to come before the writes by offset that follow, or it would wipe those
        // that fall within the area.
        std::memset(s.layoutArea, 0, sizeof s.layoutArea);
        Put<LONG>(bytes, 248, x);
        s.Zoom = static_cast<SHORT>((x + 50) / 100);
        Put<WORD>(bytes, 254, r.orientation);
        Put<WORD>(bytes, 258, r.printableWidth);
        Put<WORD>(bytes, 260, r.printableLength);
        Put<LONG>(bytes, 264, 0);
        Put<LONG>(bytes, 268, 0);
        Put<LONG>(bytes, 272, r.widthPixels);
        Put<LONG>(bytes, 276, r.lengthPixels);
        Put<LONG>(bytes, 520, r.leftMargin);
        Put<LONG>(bytes, 524, r.topMargin);
        // Right and bottom edges are the size less the margin: 1000 pixels with a margin of 40 end
        // at 960. The cast keeps the subtraction signed.
        Put<LONG>(bytes, 528, LONG(r.widthPixels) - r.rightMargin);
        Put<LONG>(bytes, 532, LONG(r.lengthPixels) - r.bottomMargin);
    } else {
        // Without the fixed cover paper the job's paper stays, and only its layout settings are
        // replaced.
        s.Layout_Check = 0;
        s.lpLayout = 1;
        s.lpLayout_Select = 1;
    }
    Put<LONG>(bytes, 100, 1); // the mirror's copies
    // From here on both branches share the settings, so the cover page does not take over the
    // job's order, booklet, overlay or watermark choices.
    s.lpOrder = 1;
    s.bStoreOrder = 0;
    s.Booklet_Check = 0;
    s.lpOverlay = 1;
    s.bOverlayIndex = 0;
    s.OverlayPrompt = 0;
    s.lpWatermarkOrder = 0;
    s.Watermark_Use = 0;
    s.bWatermarkIndex = 0;
    ApplyCoverPageState(jobSettings, hdc, &s);
    return 1;
}

// ---------------------------------------------------------------------------
// The render state

FAX_COVER_RENDER_STATE* CreateCoverRenderState(const BYTE* jobSettings) {
    // Makes the state with its definitions and cover-sheet block; FillCoverRenderState supplies
    // the rest. On failure the parts already made are released and null is returned.
    if (jobSettings == nullptr) return nullptr;
    auto* state = static_cast<FAX_COVER_RENDER_STATE*>(AllocLockedBlock(sizeof(FAX_COVER_RENDER_STATE)));
    if (state == nullptr) return nullptr;
    state->block = AllocFaxCoverBlock();
    if (state->block == nullptr) {
        FreeLockedBlock(state);
        return nullptr;
    }
    // The defaults go in first, and the stored values are then loaded over them. The definitions
    // must be loaded before the block, which is read with them.
    SetFaxCoverDefaults(state->block);
    LoadFaxCoverDefs(&state->definitions);
    WCHAR printer[33];
    GetJobPrinterName(jobSettings, printer);
    // A cover sheet that could not be read whole would carry the defaults
    // in place of what the person stored: the page is not made.
    if (LoadFaxCoverBlock(state->block, &state->definitions, printer) != 1) {
        FreeCoverRenderState(state);
        return nullptr;
    }
    return state;
}

// Accepts null, and releases the two inner parts before the state that holds them.
void FreeCoverRenderState(FAX_COVER_RENDER_STATE* state) {
    if (state == nullptr) return;
    FreeFaxCoverDefs(&state->definitions);
    FreeFaxCoverBlock(&state->block);
    FreeLockedBlock(state);
}

// Derives the sizes, zoom, image place and date that DrawCoverSheet draws with. The destinations
// are not copied, so the list must outlive the state.
int FillCoverRenderState(const BYTE* jobSettings, FAX_COVER_RENDER_STATE* state, HDC hdc,
                         const FAX_DESTINATION_LIST* list, DWORD first, DWORD end,
                         const SCHEDULE_TIME* time) {
    if (jobSettings == nullptr || state == nullptr) return 1;
    const DRV_DEVMODE* dm = DevmodeOf(jobSettings);
    state->dc = hdc;
    // Readers pick a flag by its index, such as kCoverFixedPaper, so this order must match those
    // constants.
    const BYTE flags[kCoverFlagCount] = {
        dm->FaxCover_Subject,
        dm->FaxCover_ReceiveName,
        dm->FaxCover_ReceiveFaxnum,
        dm->FaxCover_ReceiveCompany1,
        dm->FaxCover_ReceiveCompany2,
        dm->FaxCover_ReceiveSetup,
        dm->FaxCover_ReceivePersonal,
        dm->FaxCover_SenderName,
        dm->FaxCover_SenderCompany1,
        dm->FaxCover_SenderCompany2,
        dm->FaxCover_SenderTelnum,
        dm->FaxCover_SenderFaxnum,
        dm->FaxCover_SenderEmail,
        dm->FaxCover_Date,
        dm->FaxCover_Pagenum,
        dm->FaxCover_Image,
        dm->FaxCover_Zoom,
        dm->FaxCover_A4PFix,
    };
    std::memcpy(state->flags, flags, sizeof flags);
    state->destinations = list ? list->rows : nullptr;
    state->destinationCount =
        list ? (list->count > kMaxFaxDestinations ? kMaxFaxDestinations : list->count) : 0;
    state->first = first;
    state->end = end;

    // The mirror's resolution is the one field the cover-page switch leaves alone, so this is the
    // job's own value. Zero or less counts as 0.
    const SHORT resolution = Mirror<SHORT>(jobSettings, offsetof(DEVMODEW, dmYResolution));
    state->resolution = resolution > 0 ? DWORD(resolution) : 0;
    // The image pixels are pixels at 200 dpi.
    state->resolutionFactor = (state->resolution * 100 + 100) / 200;
    const LONGLONG kA4Width = 20188, kA4Length = 28888; // printable A4, 0.01 mm
    if (state->flags[kCoverFixedPaper] != 0) {
        state->layoutWidth = DWORD(kA4Width);
        state->layoutHeight = DWORD(kA4Length);
        // The mirror still holds the job's paper here, while OutputPaperWidth and
        // OutputPaperLength already hold the cover paper set by SetCoverPageState.
        const LONGLONG wj = Mirror<SHORT>(jobSettings, offsetof(DEVMODEW, dmPaperWidth));
        const LONGLONG lj = Mirror<SHORT>(jobSettings, offsetof(DEVMODEW, dmPaperLength));
        const LONGLONG wc = dm->OutputPaperWidth;
        const LONGLONG lc = dm->OutputPaperLength;
        const LONGLONG k = Get<SHORT>(jobSettings, offsetof(PDEV, pageOrientation)) == 1 ? 100000 : 50000;
        if (wc > 0 && lc > 0) {
            // The ratio of job paper to cover paper in thousandths of a percent. The smaller side
            // wins, so the page fits both ways.
            const LONGLONG sw = (wj * k + wc / 2) / wc, sl = (lj * k + lc / 2) / lc;
            const LONGLONG s = sw < sl ? sw : sl;
            // The ratio is carried over to a 2100 by 2970 sheet, the size the layout is made for,
            // and reduced to whole percent. With both papers that size and k at 100000, each step
            // gives 100000 and z is 100.
            const LONGLONG zw = (s * wc + 1050) / 2100, zl = (s * lc + 1485) / 2970;
            const LONGLONG z = ((zw < zl ? zw : zl) + 500) / 1000;
            state->zoom = z > 0 ? DWORD(z) : 0;
        } else {
            state->zoom = 100;
        }
    } else {
        LONG area[4];
        std::memcpy(area, jobSettings + kDevmodeAt + offsetof(DRV_DEVMODE, PaperPrintArea), sizeof area);
        // The area holds left, top, right and bottom, so the differences are its width and height.
        LONGLONG pw = LONGLONG(area[2]) - area[0], ph = LONGLONG(area[3]) - area[1];
        if (Mirror<SHORT>(jobSettings, offsetof(DEVMODEW, dmOrientation)) == 1) {
            state->layoutWidth = DWORD(kA4Width);
            state->layoutHeight = DWORD(kA4Length);
        } else {
            // In the other orientation the layout lies on its side, and the measured width and
            // height are swapped to match.
            state->layoutWidth = DWORD(kA4Length);
            state->layoutHeight = DWORD(kA4Width);
            const LONGLONG t = pw;
            pw = ph;
            ph = t;
        }
        const LONGLONG w = state->layoutWidth, h = state->layoutHeight;
        // The smaller percentage is used so that the layout fits in both directions: an area of
        // 10094 by 14444 against 20188 by 28888 gives 50.
        const LONGLONG zw = (100 * pw + w / 2) / w, zh = (100 * ph + h / 2) / h;
        const LONGLONG z = zw < zh ? zw : zh;
        state->zoom = z > 0 ? DWORD(z) : 0;
    }
    state->originX = state->originY = 0;
    state->insetVertical = state->insetHorizontal = 0;

    const FAXCOVER_BLOCK* block = state->block;
    if (block != nullptr) {
        // Positions are in ten-thousandths of the layout: 5000 on a width of 20188 gives 10094.
        // The layout size must therefore be settled before this.
        state->imageX = DWORD((LONGLONG(state->layoutWidth) * block->XPosition + 5000) / 10000);
        state->imageY = DWORD((LONGLONG(state->layoutHeight) * block->YPosition + 5000) / 10000);
        state->imageZoom = block->Zoom;
        std::memcpy(state->imagePath, block->Filename, sizeof state->imagePath);
        // The path is copied as a whole field, so a terminator is forced in case it fills all of
        // it.
        state->imagePath[kCoverImagePathChars - 1] = 0;
        // A style outside 1..5 (a damaged record) draws as style 1.
        state->styleIndex = block->Style >= 1 && block->Style <= kCoverStyleCount ? block->Style - 1 : 0;
    }
    // Converts the layout width from 0.01 mm to thousandths of an inch, then to pixels at 200 dpi
    // and at the job's resolution. For 20188 at 600 dpi that is 7948, 1590 and 4769, and the scale
    // comes out as 300 percent.
    const LONGLONG b = (100 * LONGLONG(state->layoutWidth) + 127) / 254;
    const LONGLONG c = (200 * b + 500) / 1000;
    const LONGLONG d = (b * state->resolution + 500) / 1000;
    state->imageScale = c > 0 ? DWORD((100 * d + c / 2) / c) : 0;

    // The date is taken over only for a delayed send whose time has at least one field that is not
    // zero; an all-zero time counts as not set.
    if (time != nullptr && dm->DelaySend_Check == 1 &&
        (time->year | time->month | time->day | time->hour | time->minute) != 0) {
        state->dateSet = 1;
        state->year = time->year;
        state->month = time->month;
        state->day = time->day;
        state->dayOfWeek = 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Times and dates

int SendScheduledSendTime(HDC hdc, BYTE hour, BYTE minute) {
    // Returns 1 when the escape was accepted, otherwise 0. The timer print below differs only in
    // its escape code.
    return SendScheduleTime(hdc, ESC_SET_FAX_SEND_TIME, hour, minute);
}

int SendTimerPrintTime(HDC hdc, WORD hour, WORD minute) {
    return SendScheduleTime(hdc, ESC_SET_TIMER_PRINT_TIME, hour, minute);
}
