// The user's confirmations at the start of a document (secure print, box
// save, timer print, held jobs) and the check of the overlay form's page
// language. A refused confirmation or a form that does not suit the job
// discards the job's output; the job itself goes on, so the spooler gets an
// empty job.
#include <cstring>

#include "settings/driver_services.h"
#include "settings/printer_state.h"
#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "ui/docevents/doc_events.h"

#include <w32/user.h>

namespace {

// String ids of the texts.
enum : UINT {
    kTextEmpty = 21006,
    kFormCaption = 29510,
    kCreateFormCaption = 29511,
    kFormUnreadableText = 29515,
    kFormLanguageText = 29522,
    kCreateFormText = 29546,
    kConfirmTail = 32001,
    kSecureCaption = 32008,
    kSecureHead = 32009,
    kSecureUser = 32010,
    kSecurePassword = 32011,
    kBoxCaption = 32012,
    kBoxHead = 32013,
    kBoxStore = 32014,
    kBoxStoreAndPrint = 32015,
    kBoxUser = 32016,
    kBoxNumber = 32017,
    kBoxPassword = 32018,
    kTimerCaption = 32019,
    kTimerText = 32020,
    kHoldCaption = 32021,
    kHoldNameEmpty = 32022,
    kHoldHead = 32023,
    kHoldMode1 = 32024,
    kHoldModeOther = 32025,
    kHoldName = 32026,
    kHoldPassword = 32027,
};

// Output methods ("lpOutputMethod").
enum : BYTE {
    kMethodSecurePrint = 2,
    kMethodBoxStore = 3,
    kMethodBoxStoreAndPrint = 4,
    kMethodTimerPrint = 5,
};

// wsprintfW writes at most 1,024 characters and the terminator.
constexpr int kFormatChars = 1025;
constexpr int kMessageChars = 4096;

// A message built from pieces, cut at its capacity.
struct Message {
    WCHAR text[kMessageChars] = {};
    int length = 0;
    void Add(LPCWSTR piece) {
        for (; piece != nullptr && *piece != 0 && length < kMessageChars - 1; ++piece)
            text[length++] = *piece;
        text[length] = 0;
    }
};

// Copies at most maxChars characters of a field that may be full (no
// terminator) into out (maxChars + 1 characters).
void CopyField(LPWSTR out, const WCHAR* field, int maxChars, int fieldChars) {
    // The field lies in a packed record: each unit is read by a byte copy.
    int i = 0;
    for (; i < maxChars && i < fieldChars; ++i) {
        WCHAR unit;
        std::memcpy(&unit, reinterpret_cast<const BYTE*>(field) + i * sizeof unit, sizeof unit);
        if (unit == 0) break;
        out[i] = unit;
    }
    out[i] = 0;
}

// The settings of a job settings block as ENV_EXTRA fields: the block's own
// ENV_EXTRA offset must place the whole ENV_EXTRA inside the block; null
// otherwise.
const DRV_DEVMODE* EnvFields(BYTE* settings) {
    const BYTE* env = GetJobEnvExtra(settings);
    if (env < settings + PDEV_HEAD_SIZE + ENV_EXTRA_OFFSET ||
        env + ENV_EXTRA_SIZE > settings + JOB_SETTINGS_BLOCK_SIZE)
        return nullptr;
    return reinterpret_cast<const DRV_DEVMODE*>(env - ENV_EXTRA_OFFSET);
}

// The texts a confirmation shows.
struct ConfirmTexts {
    WCHAR holdName[20];
    WCHAR userId[20];
    WCHAR boxNumber[40];
    WCHAR password[SCRAMBLED_PASSWORD_UNITS + 1];
};

void PrepareTexts(const DRV_DEVMODE* dm, const JOB_STATE* state, ConfirmTexts* t) {
    std::memset(t, 0, sizeof *t);
    CopyField(t->holdName, dm->szBoxText, 19, 11);
    if (t->holdName[0] == 0) CopyField(t->holdName, GetResString(kHoldNameEmpty), 19, 19);
    CopyField(t->userId, dm->szUserId, 19, 11);
    if (t->userId[0] == 0) CopyField(t->userId, GetResString(kTextEmpty), 19, 19);
    CopyField(t->boxNumber, dm->szBoxNumber, 39, 10);
    if (t->boxNumber[0] == 0) CopyField(t->boxNumber, GetResString(kTextEmpty), 39, 39);
    WCHAR plain[SCRAMBLED_PASSWORD_UNITS + 1] = {};
    ScramblePassword(dm->szSecurePassword, plain);
    if (plain[0] == 0) {
        CopyField(t->password, GetResString(kTextEmpty), SCRAMBLED_PASSWORD_UNITS, SCRAMBLED_PASSWORD_UNITS);
    } else if (dm->UnDisplayPassword_Check == 1 || state->ownerCheckResult == 1) {
        for (int i = 0; i < SCRAMBLED_PASSWORD_UNITS && plain[i] != 0; ++i)
            t->password[i] = u'*';
    } else {
        std::memcpy(t->password, plain, sizeof plain);
    }
}

void SecurePrintText(const ConfirmTexts& t, Message* m) {
    WCHAR head[kFormatChars] = {};
    wsprintfW(head, GetResString(kSecureHead), t.userId);
    m->Add(head);
    m->Add(GetResString(kSecureUser));
    m->Add(t.userId);
    m->Add(GetResString(kSecurePassword));
    m->Add(t.password);
    m->Add(GetResString(kConfirmTail));
}

// Asks one question; Cancel discards the job's output. False when that
// fails.
bool Ask(HDC hdc, UINT captionId, const Message& m) {
    const int answer = MessageBoxW(nullptr, m.text, GetResString(captionId), MB_OKCANCEL | MB_ICONQUESTION);
    if (answer != IDCANCEL) return true;
    return DiscardJobOutput(hdc);
}

int ConfirmAtStartDocPost(HDC hdc) {
    BYTE* settings = ReadJobSettings(hdc);
    if (settings == nullptr) return -1;
    const DRV_DEVMODE* dm = EnvFields(settings);
    if (dm == nullptr) {
        FreeLockedBlock(settings);
        return -1;
    }
    const BYTE method = dm->lpOutputMethod;
    if (method == kMethodTimerPrint) {
        SCHEDULE_TIME time{};
        if (!EscapeOk(SendEscape(hdc, ESC_GET_TIMER_PRINT_TIME, 0, nullptr, sizeof time, &time))) {
            FreeLockedBlock(settings);
            return -1;
        }
        SendTimerPrintTime(hdc, time.hour, time.minute);
    }
    JOB_STATE* state = ReadJobState(hdc);
    if (state == nullptr) {
        FreeLockedBlock(settings);
        return -1;
    }
    LoadResLibrary();
    ConfirmTexts texts;
    PrepareTexts(dm, state, &texts);

    bool ok = true;
    // Box 1: the output method's own confirmation.
    if (method == kMethodSecurePrint && state->privateHoldEnable == 1) {
        Message m;
        SecurePrintText(texts, &m);
        ok = Ask(hdc, kSecureCaption, m);
    } else if ((method == kMethodBoxStore || method == kMethodBoxStoreAndPrint) &&
               state->outputMethodEnable == 1) {
        Message m;
        m.Add(GetResString(kBoxHead));
        m.Add(GetResString(method == kMethodBoxStore ? kBoxStore : kBoxStoreAndPrint));
        m.Add(GetResString(kBoxUser));
        m.Add(texts.userId);
        m.Add(GetResString(kBoxNumber));
        m.Add(texts.boxNumber);
        m.Add(GetResString(kBoxPassword));
        m.Add(texts.password);
        m.Add(GetResString(kConfirmTail));
        ok = Ask(hdc, kBoxCaption, m);
    } else if (method == kMethodTimerPrint && state->timerPrintEnable == 1) {
        // A timer print without a time has nothing to confirm: no box.
        const SCHEDULE_TIME& t = state->timerPrintTime;
        if (t.year != 0 || t.month != 0 || t.day != 0 || t.hour != 0 || t.minute != 0) {
            WCHAR head[kFormatChars] = {};
            wsprintfW(head, GetResString(kTimerText), t.year, t.month, t.day, t.hour, t.minute);
            Message m;
            m.Add(head);
            m.Add(GetResString(kConfirmTail));
            ok = Ask(hdc, kTimerCaption, m);
        }
    }
    // Box 2: a held (job-combination) job.
    if (ok && dm->POD_Check == 1 && dm->JobComb_Check == 1 && state->controllerHoldEnable == 1) {
        Message m;
        m.Add(u"\r\n");
        m.Add(GetResString(kHoldHead));
        m.Add(GetResString(dm->lpJobMode == 1 ? kHoldMode1 : kHoldModeOther));
        m.Add(GetResString(kHoldName));
        m.Add(texts.holdName);
        m.Add(GetResString(kHoldPassword));
        m.Add(texts.password);
        m.Add(GetResString(kConfirmTail));
        ok = Ask(hdc, kHoldCaption, m);
    }
    // Box 3: the password of a secure print.
    if (ok && dm->Password_Check == 1 && state->privateHoldEnable == 1) {
        Message m;
        SecurePrintText(texts, &m);
        ok = Ask(hdc, kSecureCaption, m);
    }
    FreeResLibrary();
    FreeLockedBlock(state);
    FreeLockedBlock(settings);
    return ok ? 1 : -1;
}

// The file's first bytes (at most 11) and its size; false when it cannot be
// opened or read, with the reason as the thread's last error (never 0).
bool ReadFileHead(LPCWSTR fileName, BYTE (&head)[11], DWORD* size) {
    HANDLE file = CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (GetLastError() == 0) SetLastError(ERROR_READ_FAULT);
        return false;
    }
    *size = GetFileSize(file, nullptr);
    DWORD read = 0;
    const bool ok = *size != INVALID_FILE_SIZE && ReadFile(file, head, sizeof head, &read, nullptr);
    const DWORD error = ok ? 0 : GetLastError() != 0 ? GetLastError() : ERROR_READ_FAULT;
    CloseHandle(file);
    if (!ok) SetLastError(error);
    return ok;
}

bool StartsWith(const BYTE* head, DWORD size, const char* pattern, DWORD length) {
    return size >= length && std::memcmp(head, pattern, length) == 0;
}

} // namespace

int ConfirmJobOutput(HANDLE, HDC hdc, int event, ULONG, PVOID, ULONG, PVOID) {
    if (event == DOCUMENTEVENT_STARTDOC) return EscapeOk(SendEscape(hdc, ESC_CHECK_JOB_OWNER)) ? 1 : -1;
    if (event == DOCUMENTEVENT_STARTDOCPOST) return ConfirmAtStartDocPost(hdc);
    return 1;
}

int DetectFormFileLanguage(LPCWSTR fileName, DWORD* readError) {
    BYTE head[11] = {};
    DWORD size = 0;
    if (readError != nullptr) *readError = 0;
    if (fileName == nullptr) return 255;
    if (!ReadFileHead(fileName, head, &size)) {
        if (readError != nullptr) *readError = GetLastError();
        return 255;
    }
    if (StartsWith(head, size, "foc ", 4) || StartsWith(head, size, "org %", 5)) return 0;
    if (StartsWith(head, size, "\x1B&f16Y", 6)) return 1;
    if (StartsWith(head, size, ") HP-PCL XL", 11)) return 2;
    return 255;
}

void ShortenPathForMessage(LPWSTR out, LPCWSTR path) {
    int split = 0; // characters of the directory, its backslash included
    int length = 0;
    for (; path[length] != 0; ++length)
        if (path[length] == u'\\') split = length + 1;
    int n = 0;
    auto addPart = [&](const WCHAR* part, int chars) {
        const bool cut = chars > 31;
        const int keep = cut ? 29 : chars;
        for (int i = 0; i < keep; ++i)
            out[n++] = part[i];
        if (cut)
            for (int i = 0; i < 3; ++i)
                out[n++] = u'.';
    };
    addPart(path, split);
    addPart(path + split, length - split);
    out[n] = 0;
}

namespace {

// The notice of the job's form: the text formatted with the form's path as a
// message shows it.
void ShowFormNotice(UINT textId, LPCWSTR path, UINT icon) {
    WCHAR shortened[72] = {};
    ShortenPathForMessage(shortened, path);
    WCHAR text[kFormatChars] = {};
    wsprintfW(text, GetResString(textId), shortened);
    MessageBoxW(nullptr, text, GetResString(kFormCaption), icon);
}

} // namespace

int CheckFormLanguage(HANDLE, HDC hdc, int event, ULONG, PVOID, ULONG, PVOID) {
    if (event != DOCUMENTEVENT_STARTDOC) return 1;
    BYTE* settings = ReadJobSettings(hdc);
    if (settings == nullptr) return -1;
    const DRV_DEVMODE* dm = JobDevmode(settings);
    LoadResLibrary();
    int result = 1;
    DWORD readError = 0;
    // A PC fax makes no form and goes without the one it names (the
    // rendering library leaves it out and says so): its form is no reason
    // to refuse it.
    const bool fax = dm->lpOutput == 1;
    if (!fax && dm->lpOverlay == 2 && dm->lpPDLType == 1 && dm->lpGraphicsMode == 2) {
        MessageBoxW(nullptr, GetResString(kCreateFormText), GetResString(kCreateFormCaption),
                    MB_ICONINFORMATION);
        if (!DiscardJobOutput(hdc)) result = -1;
    } else if (!fax && dm->lpOverlay == 3) {
        WCHAR path[kFormPathChars + 1] = {};
        CopyField(path, dm->szOverlayFile, kFormPathChars, kFormPathChars);
        const int language = DetectFormFileLanguage(path, &readError);
        const int page = dm->lpPDLType;
        const bool suits = (page == 0 && language == 0) || (page == 1 && language == 1) ||
                           (page == 2 && language == 2) || (page == 3 && language == 2);
        if (readError != 0) {
            // A form that cannot be read (another program holds it, it is
            // gone) says nothing of its page language: the person is told
            // it cannot be read, and the document fails with the reason,
            // as a job whose form cannot be embedded fails.
            ShowFormNotice(kFormUnreadableText, path, MB_ICONWARNING);
            result = -1;
        } else if (!suits) {
            ShowFormNotice(kFormLanguageText, path, MB_ICONINFORMATION);
            if (!DiscardJobOutput(hdc)) result = -1;
        }
    }
    FreeResLibrary();
    FreeLockedBlock(settings);
    // The reason of a failed document stays the thread's last error.
    if (readError != 0) SetLastError(readError);
    return result;
}
