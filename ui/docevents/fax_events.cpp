// The fax step of the document events (destinations, send time, the user's
// confirmation, batches, the closing sequence) and the blank-page spill file.
// The job's temporary files are held and recorded for the printer
// (temp_file_records.cpp): the job deletes its own at its end or abort, and a
// later document deletes those whose job died.
#include <cstring>

#include "settings/driver_services.h"
#include "settings/printer_state.h"
#include "settings/res_library.h"
#include "settings/ui_phone_list.h"
#include "ui/docevents/doc_events.h"

#include <w32/user.h>

namespace {

enum : UINT {
    kNoDestinationsText = 32002,
    kFaxCaption = 32003,
    kSendTimeFormat = 32004,
    kSendNow = 32005,
    kOneDestination = 32006,
    kManyDestinations = 32007,
    kFolderFaultText = 32028, // the fax cannot be made: the temporary folder (its path)
    kDamagedListText = 32029, // the fax cannot be made: its destination list is damaged
    kFaxFaultText = 32030,    // the fax cannot be made
    kFaxOnPaperText = 32031,  // no fax unit, the document was printed on paper (the printer's name)
};

// What stopped a fax from being made.
enum FaxFault { kFolderFault, kListFault, kOtherFault };

constexpr BYTE kFaxJob = 1;
constexpr LONG kListRows = sizeof(PHONEBOOK_BLOCK::entries) / sizeof(PHONEBOOK_ENTRY); // 100
constexpr int kFormatChars = 1025; // wsprintfW's limit and the terminator

// The user's confirmation of a fax at its first page. 1 done, 0 a read or
// an escape failed, kNoDestinations told that the fax has none.
constexpr int kNoDestinations = 2;
int ConfirmFax(HDC hdc) {
    FAX_JOB_STATUS status;
    if (!ReadFaxStatus(hdc, &status)) return 0;
    if (status.jobKind != kFaxJob) return 1;
    LoadResLibrary();
    int result = 1;
    if (status.destinationCount == 0) {
        MessageBoxW(nullptr, GetResString(kNoDestinationsText), GetResString(kFaxCaption),
                    MB_ICONINFORMATION);
        result = EscapeOk(SendEscape(hdc, ESC_CLEAR_DESTINATIONS)) ? kNoDestinations : 0;
    } else {
        WCHAR when[kFormatChars] = {};
        SCHEDULE_TIME time{};
        if (status.delaySend != 0 &&
            !EscapeOk(SendEscape(hdc, ESC_GET_FAX_SEND_TIME, 0, nullptr, sizeof time, &time))) {
            FreeResLibrary();
            return 0;
        }
        const bool timed =
            status.delaySend != 0 && (time.year | time.month | time.day | time.hour | time.minute) != 0;
        if (timed)
            wsprintfW(when, GetResString(kSendTimeFormat), time.year, time.month, time.day, time.hour,
                      time.minute);
        else
            wsprintfW(when, u"%s", GetResString(kSendNow));
        WCHAR number[FAX_NUMBER_OUTPUT_SIZE / sizeof(WCHAR) + 1] = {};
        if (!EscapeOk(
                SendEscape(hdc, ESC_GET_FIRST_FAX_NUMBER, 0, nullptr, FAX_NUMBER_OUTPUT_SIZE, number))) {
            FreeResLibrary();
            return 0;
        }
        WCHAR text[kFormatChars] = {};
        if (status.destinationCount == 1)
            wsprintfW(text, GetResString(kOneDestination), number, when);
        else
            wsprintfW(text, GetResString(kManyDestinations), number, status.destinationCount, when);
        if (MessageBoxW(nullptr, text, GetResString(kFaxCaption), MB_OKCANCEL | MB_ICONQUESTION) ==
                IDCANCEL &&
            !EscapeOk(SendEscape(hdc, ESC_CLEAR_DESTINATIONS)))
            result = 0;
    }
    FreeResLibrary();
    return result;
}

int FaxAtStartDoc(HANDLE printer, HDC hdc, ULONG cbIn, PVOID pvIn) {
    // What an earlier document of this DC or a job that ended or died left;
    // the files of jobs still printing stay.
    DeleteJobTempFiles(printer, hdc);
    DeleteRecordedTempFiles(printer);
    FAX_JOB_STATUS status;
    if (!ReadFaxStatus(hdc, &status)) return 0;
    if (status.jobKind != kFaxJob || status.coverSheet != 1) return 1;

    WCHAR name[FAX_DOCUMENT_NAME_SIZE / sizeof(WCHAR)] = {};
    const DOCINFOW* doc =
        cbIn == sizeof(DOCINFOW*) && pvIn ? *static_cast<const DOCINFOW* const*>(pvIn) : nullptr;
    const WCHAR* given = doc && doc->lpszDocName ? doc->lpszDocName : u"DocName None";
    for (size_t i = 0; i < sizeof name / sizeof name[0] && given[i] != 0; ++i)
        name[i] = given[i];
    if (!EscapeOk(SendEscape(hdc, ESC_SET_DOCUMENT_NAME, FAX_DOCUMENT_NAME_SIZE, name))) return -1;

    WCHAR user[USER_NAME_INPUT_SIZE / sizeof(WCHAR)] = {};
    DWORD chars = USER_NAME_INPUT_SIZE / sizeof(WCHAR);
    if (GetUserNameW(user, &chars)) {
        user[USER_NAME_INPUT_SIZE / sizeof(WCHAR) - 1] = 0;
        if (!EscapeOk(SendEscape(hdc, ESC_SET_USER_NAME, USER_NAME_INPUT_SIZE, user))) return -1;
    }
    return 1;
}

// Ends a fax that cannot be sent, once the person has been told why: the
// files the job made so far are deleted, nothing of the fax stays with the
// rendering library (no destinations, no phone list, the output dropped) and
// the spooler drops the job, so that it is not recorded as printed and the
// application's EndDoc fails. The later pages find the fax given up
// (FaxGivenUp). Always -1: the page fails.
int EndFaxJob(HANDLE printer, HDC hdc) {
    DeleteJobTempFiles(printer, hdc);
    const BYTE on = 1;
    SendEscape(hdc, ESC_CLEAR_DESTINATIONS);
    SendEscape(hdc, ESC_CLEAR_PHONE_LIST_ID);
    SendEscape(hdc, ESC_SET_DISCARD_OUTPUT, sizeof on, &on);
    AbortPrinter(printer);
    return -1;
}

// A fax that cannot be made: the person is told once what failed, and the
// job ends (EndFaxJob).
int GiveUpFax(HANDLE printer, HDC hdc, FaxFault fault) {
    LoadResLibrary();
    WCHAR text[kFormatChars] = {};
    if (fault == kFolderFault) {
        WCHAR folder[MAX_PATH + 1] = {};
        if (GetTempPathW(MAX_PATH, folder) == 0) folder[0] = 0;
        wsprintfW(text, GetResString(kFolderFaultText), folder);
    } else {
        lstrcpynW(text, GetResString(fault == kListFault ? kDamagedListText : kFaxFaultText), kFormatChars);
    }
    MessageBoxW(nullptr, text, GetResString(kFaxCaption), MB_ICONWARNING);
    FreeResLibrary();
    return EndFaxJob(printer, hdc);
}

// Whether an earlier page gave the fax up: before its job header, a fax
// with no destinations and no phone list whose output is dropped. 1 given
// up, 0 not, -1 when the phone list or the job state could not be read.
int FaxGivenUp(HDC hdc, const FAX_JOB_STATUS& status) {
    if (status.destinationCount != 0) return 0;
    DWORD id = 0;
    if (!EscapeOk(SendEscape(hdc, ESC_GET_PHONE_LIST_ID, 0, nullptr, sizeof id, &id))) return -1;
    if (id != 0) return 0;
    JOB_STATE* state = ReadJobState(hdc);
    if (state == nullptr) return -1;
    const bool dropped = state->discardOutput == 1;
    FreeLockedBlock(state);
    return dropped ? 1 : 0;
}

// A fax that the rendering library prints on paper because the printer has
// no fax unit: the person is told at the job's first page, and only there
// (the rendering library marks the job when its first page begins). A job
// state that cannot be read tells nothing; the job prints all the same.
void TellFaxOnPaper(HANDLE printer, HDC hdc) {
    JOB_STATE* state = ReadJobState(hdc);
    if (state == nullptr) return;
    const bool tell = (state->faxOnPaper & (FAX_ON_PAPER | FAX_ON_PAPER_PAGE_BEGUN)) == FAX_ON_PAPER;
    FreeLockedBlock(state);
    if (!tell) return;
    WCHAR name[32] = {};
    if (!ReadPrinterName(printer, name)) name[0] = 0;
    LoadResLibrary();
    WCHAR text[kFormatChars] = {};
    wsprintfW(text, GetResString(kFaxOnPaperText), name);
    MessageBoxW(nullptr, text, GetResString(kFaxCaption), MB_ICONINFORMATION);
    FreeResLibrary();
}

int FaxAtStartPage(HANDLE printer, HDC hdc) {
    FAX_JOB_STATUS status;
    if (!ReadFaxStatus(hdc, &status)) return 0;
    if (status.headerWritten != 0) return 1;
    if (status.jobKind != kFaxJob) TellFaxOnPaper(printer, hdc);
    const bool fax = status.jobKind == kFaxJob;
    if (fax) {
        const int givenUp = FaxGivenUp(hdc, status);
        if (givenUp > 0) return -1; // told at the page that gave it up
        if (givenUp < 0) return GiveUpFax(printer, hdc, kOtherFault);
    }
    const int list = SendFaxDestinations(printer, hdc);
    if (list != kFaxListDone) {
        // A print job has no use for the list: only a failing escape fails it.
        if (!fax) return list == kFaxListFailed ? -1 : 1;
        return GiveUpFax(printer, hdc,
                         list == kFaxListFolderFault ? kFolderFault
                         : list == kFaxListDamaged   ? kListFault
                                                     : kOtherFault);
    }
    if (fax) SendScheduledSendTime(hdc, status.sendHour, status.sendMinute);
    // A fax without destinations has nowhere to go: the person is told (in
    // the confirmation) and the job ends without being sent or printed.
    const int confirmed = ConfirmFax(hdc);
    if (confirmed == kNoDestinations) return EndFaxJob(printer, hdc);
    if (confirmed != 1) return 0;

    if (!ReadFaxStatus(hdc, &status)) return 0;
    if (!fax || status.destinationCount <= 0) return 1;
    if (status.coverSheet == 1) {
        LoadResLibrary();
        bool folderFault = false;
        const int done = RunFaxCoverJobChecked(printer, hdc, &folderFault);
        FreeResLibrary();
        return done ? 1 : GiveUpFax(printer, hdc, folderFault ? kFolderFault : kOtherFault);
    }
    const LONG first = 0, end = status.destinationCount;
    if (!EscapeOk(SendEscape(hdc, ESC_SET_DEST_FIRST, sizeof first, &first)) ||
        !EscapeOk(SendEscape(hdc, ESC_SET_DEST_END, sizeof end, &end)))
        return GiveUpFax(printer, hdc, kOtherFault);
    return 1;
}

// Leaves out the rows 0..count-1 whose fax number is empty: the later rows
// move up, the count falls by one for each, and the rows freed at the end
// are zeroed. No fax goes to a destination without a number.
void DropRowsWithoutNumber(PHONEBOOK_BLOCK* list) {
    LONG kept = 0;
    for (LONG r = 0; r < list->count; ++r) {
        if (list->entries[r].faxNumber[0] == 0) continue;
        if (kept != r) list->entries[kept] = list->entries[r];
        ++kept;
    }
    for (LONG r = kept; r < list->count; ++r)
        std::memset(&list->entries[r], 0, sizeof(PHONEBOOK_ENTRY));
    list->count = kept;
}

// Directory + file name of a fax file, when both are set.
bool FaxFilePath(const JOB_STATE* state, const FAX_FILE_NAME& file, WCHAR (&path)[MAX_PATH + 32]) {
    WCHAR directory[MAX_PATH + 1] = {};
    std::memcpy(directory, state->faxTempDirectory, sizeof state->faxTempDirectory);
    WCHAR name[31] = {};
    std::memcpy(name, file.name, sizeof file.name);
    if (directory[0] == 0 || name[0] == 0) return false;
    int n = 0;
    for (int i = 0; directory[i] != 0; ++i)
        path[n++] = directory[i];
    for (int i = 0; name[i] != 0; ++i)
        path[n++] = name[i];
    path[n] = 0;
    return true;
}

int FaxAtEndDocPost(HANDLE printer, HDC hdc) {
    FAX_JOB_STATUS status;
    if (!ReadFaxStatus(hdc, &status)) return 0;
    if (status.jobKind != kFaxJob || status.coverSheet != 1) return 1;
    // The job lets go of its files and deletes them: by the names it
    // recorded, and below by the names the job state holds.
    DeleteJobTempFiles(printer, hdc);
    JOB_STATE* state = ReadJobState(hdc);
    if (state == nullptr) return -1;
    const LONG batches = state->batchCount < 0 ? 0 : state->batchCount > 100 ? 100 : state->batchCount;
    WCHAR path[MAX_PATH + 32];
    for (WORD i = 0; i < batches; ++i) {
        if (!FaxFilePath(state, state->batchFileNames[i], path)) continue;
        DeleteFileIfPresent(path);
        SendEscape(hdc, ESC_CLEAR_BATCH_FILE_NAME, sizeof i, &i);
    }
    if (FaxFilePath(state, state->commonFileName, path)) {
        DeleteFileIfPresent(path);
        SendEscape(hdc, ESC_CLEAR_COMMON_FILE_NAME);
    }
    FreeLockedBlock(state);
    return 1;
}

} // namespace

int HandleFaxEvent(HANDLE printer, HDC hdc, int event, ULONG cbIn, PVOID pvIn, ULONG, PVOID) {
    switch (event) {
    case DOCUMENTEVENT_STARTDOC:
        return FaxAtStartDoc(printer, hdc, cbIn, pvIn);
    case DOCUMENTEVENT_STARTPAGE:
        return FaxAtStartPage(printer, hdc);
    case DOCUMENTEVENT_ENDDOC:
        // Every job: the closing sequence at the end of the document.
        return EscapeOk(SendEscape(hdc, ESC_ENABLE_TRAILER)) ? 1 : 0;
    case DOCUMENTEVENT_ENDDOCPOST:
        return FaxAtEndDocPost(printer, hdc);
    case DOCUMENTEVENT_ABORTDOC:
        DeleteJobTempFiles(printer, hdc);
        DeleteRecordedTempFiles(printer);
        return 1;
    case DOCUMENTEVENT_DELETEDC:
        // A job that did not come to its end lets go of its files too.
        DeleteJobTempFiles(printer, hdc);
        return 1;
    default:
        return 1;
    }
}

int SendFaxDestinations(HANDLE printer, HDC hdc) {
    DWORD id = 0;
    if (!EscapeOk(SendEscape(hdc, ESC_GET_PHONE_LIST_ID, 0, nullptr, sizeof id, &id))) return kFaxListFailed;
    if (id == 0) return kFaxListDone;
    WCHAR directory[MAX_PATH + 1] = {};
    WCHAR path[MAX_PATH + 1] = {};
    if (GetTempPathW(MAX_PATH, directory) == 0 || GetTempFileNameW(directory, u"vpb", id, path) == 0)
        return kFaxListFolderFault;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return EscapeOk(SendEscape(hdc, ESC_CLEAR_DESTINATIONS)) ? kFaxListDone : kFaxListFailed;
    auto* list = static_cast<PHONEBOOK_BLOCK*>(AllocLockedBlock(sizeof(PHONEBOOK_BLOCK)));
    if (list == nullptr) {
        CloseHandle(file);
        return kFaxListFailed; // the file is kept for another try
    }
    DWORD read = 0;
    if (!ReadFile(file, list, sizeof(PHONEBOOK_BLOCK), &read, nullptr)) read = 0;
    CloseHandle(file);
    // A list the printer keeps (a stored default's, or one a sheet wrote
    // for an application that may print again) is read and left; a list
    // nothing keeps was this job's alone.
    WCHAR printerName[32];
    if (!ReadPrinterName(printer, printerName)) printerName[0] = 0;
    {
        // A sheet of another application may be putting this very list in
        // place and in its ring meanwhile.
        UserStateLock lock;
        if (!IsKeptPhoneList(printer, printerName[0] != 0 ? printerName : nullptr, id)) DeleteFileW(path);
    }
    if (read != sizeof(PHONEBOOK_BLOCK) || list->count < 0 || list->count > kListRows) {
        FreeLockedBlock(list);
        return kFaxListDamaged;
    }
    DropRowsWithoutNumber(list);
    const bool sent = EscapeOk(SendEscape(hdc, ESC_SET_DESTINATIONS, sizeof(PHONEBOOK_BLOCK), list)) &&
                      EscapeOk(SendEscape(hdc, ESC_CLEAR_PHONE_LIST_ID));
    FreeLockedBlock(list);
    return sent ? kFaxListDone : kFaxListFailed;
}

// ---------------------------------------------------------------------------
// The spill file of blank-page suppression

int HandleSpillFile(HANDLE printer, HDC hdc, int event, ULONG, PVOID, ULONG, PVOID) {
    if (event == DOCUMENTEVENT_ABORTDOC) {
        DeleteJobTempFiles(printer, hdc);
        DeleteRecordedTempFiles(printer);
        return 1;
    }
    if (event != DOCUMENTEVENT_STARTDOCPOST && event != DOCUMENTEVENT_ENDDOCPOST) return 1;
    if (event == DOCUMENTEVENT_ENDDOCPOST) DeleteJobTempFiles(printer, hdc);
    BYTE* settings = ReadJobSettings(hdc);
    if (settings == nullptr) return 0;
    FreeLockedBlock(settings);
    JOB_STATE* state = ReadJobState(hdc);
    if (state == nullptr) return 0;
    int result = 1;
    if (state->blankPageBuffering != 0) {
        if (event == DOCUMENTEVENT_STARTDOCPOST) {
            WCHAR directory[MAX_PATH + 1] = {};
            WCHAR path[SPILL_PATH_INPUT_SIZE / sizeof(WCHAR)] = {};
            // The spill file is recorded before it exists and held by the job.
            if (GetTempPathW(MAX_PATH, directory) == 0 ||
                MakeJobTempFile(printer, hdc, directory, u"eco", path) == 0 ||
                !EscapeOk(SendEscape(hdc, ESC_SET_SPILL_FILE, SPILL_PATH_INPUT_SIZE, path)))
                result = 0;
        } else {
            WCHAR path[MAX_PATH + 1] = {};
            std::memcpy(path, state->spillFilePath, sizeof state->spillFilePath);
            DeleteFileIfPresent(path);
            SendEscape(hdc, ESC_CLEAR_SPILL_FILE);
        }
    }
    FreeLockedBlock(state);
    return result;
}
