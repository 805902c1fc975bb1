#include "render/output/output_channel.h"

#include "render/customnt/tvddigfx/escapes.h"
#include "settings/driver_services.h"

#include <cstring>

namespace {

// The sink of an overlay form being created.
BOOL WriteFileSink(HANDLE file, LPVOID bytes, DWORD count, LPDWORD written) {
    return WriteFile(file, bytes, count, written, nullptr);
}

BOOL WritePrinterSink(HANDLE printer, LPVOID bytes, DWORD count, LPDWORD written) {
    return WritePrinter(printer, bytes, count, written);
}

// A name of the folder with the prefix that no file has now; empty when
// none can be built.
void ReserveName(const WCHAR* folder, const WCHAR* prefix, WCHAR (&name)[MAX_PATH]) {
    for (DWORD tries = 0; tries < 0x10000; ++tries) {
        // A number only names the file: GetTempFileNameW makes none for it.
        if (GetTempFileNameW(folder, prefix, NextTempFileNumber(), name) == 0) break;
        if (GetFileAttributesW(name) == INVALID_FILE_ATTRIBUTES) return;
    }
    name[0] = 0;
}

// The folder of a form's path, "." when it names none.
void FormFolder(const WCHAR* formPath, WCHAR (&folder)[MAX_PATH]) {
    if (!FolderOfPath(formPath, folder)) lstrcpyW(folder, u".");
}

// Stages a form to be created as name (a terminated path of at most MAX_PATH
// characters): a new file of the form's folder, open for writing. The name
// reserved for it when it lies in that folder, else a fresh one.
bool StageForm(OUTPUT_CHANNEL* channel, const WCHAR* name) {
    WCHAR folder[MAX_PATH];
    FormFolder(name, folder);
    WCHAR reservedFolder[MAX_PATH];
    if (channel->reservedStaging[0] != 0 && FolderOfPath(channel->reservedStaging, reservedFolder) &&
        lstrcmpiW(reservedFolder, folder) == 0) {
        lstrcpynW(channel->stagingPath, channel->reservedStaging, MAX_PATH);
        channel->overlayFile = CreateFileW(channel->stagingPath, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (channel->overlayFile == INVALID_HANDLE_VALUE) {
        if (GetTempFileNameW(folder, u"frm", 0, channel->stagingPath) == 0) {
            channel->stagingPath[0] = 0;
            return false;
        }
        channel->overlayFile = CreateFileW(channel->stagingPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    memcpy(channel->formPath, name, sizeof channel->formPath);
    return true;
}

// Closes the form file. A form being created then takes its name, unless it
// was dropped or holds no byte (a document without a page has nothing to
// print on its pages, and the form that was there stays); a staging file
// that does not take the name is deleted. False when the form should have
// taken its name and could not.
bool CloseFormFile(OUTPUT_CHANNEL* channel) {
    bool empty = false;
    if (channel->overlayFile != INVALID_HANDLE_VALUE) {
        empty = channel->stagingPath[0] != 0 && GetFileSize(channel->overlayFile, nullptr) == 0;
        CloseHandle(channel->overlayFile);
    }
    channel->overlayFile = INVALID_HANDLE_VALUE;
    if (channel->stagingPath[0] == 0) return true;
    const bool keep = channel->formPath[0] != 0 && !empty;
    const bool moved =
        keep && MoveFileExW(channel->stagingPath, channel->formPath, MOVEFILE_REPLACE_EXISTING);
    // Why the form could not take its name (another document holds the form
    // open, the form is read-only) stays the error of the close.
    const DWORD error = GetLastError();
    if (!moved) DeleteFileW(channel->stagingPath);
    channel->stagingPath[0] = 0;
    channel->formPath[0] = 0;
    if (moved || !keep) return true;
    SetLastError(error);
    return false;
}

int OpenChannel(OUTPUT_CHANNEL* channel, const BYTE* record, DWORD length) {
    if (length < OPEN_RECORD_SIZE) return 0;
    OPEN_RECORD open;
    memcpy(&open, record, sizeof open);
    WCHAR name[MAX_PATH];
    memcpy(name, open.overlayFile, sizeof name);
    name[MAX_PATH - 1] = 0;
    channel->overlayFileSize = open.overlayFileSize;

    // A channel opens once: each job's open record gets a new channel.
    if (channel->store || channel->overlayFile != INVALID_HANDLE_VALUE) return 0;

    if (open.overlayMode == 2) {
        if (!StageForm(channel, name)) return 0;
        if (channel->overlayFile == INVALID_HANDLE_VALUE) {
            DropStagedForm(channel);
            CloseFormFile(channel);
            return 0;
        }
        channel->sinkContext = channel->overlayFile;
        channel->sink = WriteFileSink;
    } else if (open.overlayMode == 3) {
        channel->overlayFile = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    channel->store = CreatePageStore(channel->pool, channel->sinkContext, open.orderMode, open.copies,
                                     channel->sink, channel->reservedStore);
    // A reservation serves one open.
    channel->reservedStore[0] = 0;
    channel->reservedStaging[0] = 0;
    // A form made with the booklet order holds the booklet's first side.
    if (channel->store && open.overlayMode == 2 && open.orderMode != 1) channel->store->firstSideOnly = 1;
    return channel->store ? 1 : 0;
}

// Hands a piece of the form to the channel's store; true when it took all
// of it. A store that could not keep the bytes destroyed itself.
bool PutInStore(void* context, const BYTE* bytes, DWORD count) {
    OUTPUT_CHANNEL* channel = static_cast<OUTPUT_CHANNEL*>(context);
    if (!channel->store) return false;
    LONG written = WritePageStore(channel->store, bytes, count);
    if (written == STORE_SHORT_WRITE) channel->store = nullptr;
    return written == static_cast<LONG>(count);
}

// Copies the whole open overlay form file into the store.
int EmbedOverlay(OUTPUT_CHANNEL* channel) {
    return CopyOverlayForm(channel, PutInStore, channel) ? 1 : 0;
}

} // namespace

bool CopyOverlayForm(OUTPUT_CHANNEL* channel, FORM_PIECE_SINK put, void* context) {
    if (!channel || channel->overlayFile == INVALID_HANDLE_VALUE) return false;
    DWORD size = GetFileSize(channel->overlayFile, nullptr);
    if (size == INVALID_FILE_SIZE || size != channel->overlayFileSize) return false;
    if (size == 0) return true;
    BYTE* buffer = static_cast<BYTE*>(PoolAlloc(channel->pool, EMBED_BUFFER_SIZE));
    if (!buffer) return false;
    DWORD copied = 0;
    if (SetFilePointer(channel->overlayFile, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER) {
        while (copied < size) {
            DWORD read = 0;
            if (!ReadFile(channel->overlayFile, buffer, EMBED_BUFFER_SIZE, &read, nullptr) || read == 0)
                break;
            // Bytes past the announced count would run on past the block.
            if (read > size - copied) break;
            if (!put(context, buffer, read)) break;
            copied += read;
            if (read < EMBED_BUFFER_SIZE) break;
        }
    }
    PoolFree(channel->pool, buffer);
    return copied == size;
}

DWORD TakeOverlayFormSize(OUTPUT_CHANNEL* channel) {
    // A channel that creates a form holds that form open too, but as its sink.
    if (!channel || !channel->store || channel->stagingPath[0] != 0 ||
        channel->overlayFile == INVALID_HANDLE_VALUE)
        return INVALID_FILE_SIZE;
    const DWORD size = GetFileSize(channel->overlayFile, nullptr);
    if (size != INVALID_FILE_SIZE) channel->overlayFileSize = size;
    return size;
}

void MarkClosingPageBlank(OUTPUT_CHANNEL* channel) {
    if (channel) MarkStoredPageBlank(channel->store);
}

void DropStagedForm(OUTPUT_CHANNEL* channel) {
    // The file stays open for the store's sink until the channel closes it.
    if (channel) channel->formPath[0] = 0;
}

void GetChannelFiles(const OUTPUT_CHANNEL* channel, JOB_FILES* files) {
    memset(files, 0, sizeof *files);
    if (!channel) return;
    const PAGE_STORE* store = channel->store;
    if (store && store->tempFile != INVALID_HANDLE_VALUE)
        lstrcpynW(files->pageStore, store->tempFileName, MAX_PATH);
    if (channel->overlayFile != INVALID_HANDLE_VALUE && channel->stagingPath[0] != 0)
        lstrcpynW(files->stagedForm, channel->stagingPath, MAX_PATH);
}

OUTPUT_CHANNEL* CreateOutputChannel(BLOCK_POOL* pool, HANDLE printer) {
    OUTPUT_CHANNEL* channel = static_cast<OUTPUT_CHANNEL*>(PoolAlloc(pool, sizeof(OUTPUT_CHANNEL)));
    if (!channel) return nullptr;
    channel->pool = pool;
    channel->signature = OUTPUT_CHANNEL_SIGNATURE;
    channel->sinkContext = printer;
    channel->sink = WritePrinterSink;
    channel->overlayFile = INVALID_HANDLE_VALUE;
    channel->formPath[0] = 0;
    channel->stagingPath[0] = 0;
    channel->reservedStore[0] = 0;
    channel->reservedStaging[0] = 0;
    channel->failure = 0;
    return channel;
}

void ReserveChannelFiles(OUTPUT_CHANNEL* channel, bool pageStore, const WCHAR* formPath, JOB_FILES* files) {
    memset(files, 0, sizeof *files);
    if (!channel) return;
    channel->reservedStore[0] = 0;
    channel->reservedStaging[0] = 0;
    WCHAR folder[MAX_PATH];
    const DWORD length = pageStore ? GetTempPathW(MAX_PATH, folder) : 0;
    if (length > 0 && length < MAX_PATH) ReserveName(folder, u"spl", channel->reservedStore);
    if (formPath && formPath[0] != 0) {
        FormFolder(formPath, folder);
        ReserveName(folder, u"frm", channel->reservedStaging);
    }
    lstrcpynW(files->pageStore, channel->reservedStore, MAX_PATH);
    lstrcpynW(files->stagedForm, channel->reservedStaging, MAX_PATH);
}

void TakeReservedFiles(OUTPUT_CHANNEL* to, const OUTPUT_CHANNEL* from) {
    if (!to || !from) return;
    memcpy(to->reservedStore, from->reservedStore, sizeof to->reservedStore);
    memcpy(to->reservedStaging, from->reservedStaging, sizeof to->reservedStaging);
}

int HandleChannelRecord(OUTPUT_CHANNEL* channel, const BYTE* record, DWORD length, DWORD* taken) {
    if (taken) *taken = 0;
    if (!channel || !record || length < CONTROL_RECORD_SIZE) return 0;
    int ok = 0;
    switch (record[0]) {
    case 1:
        ok = OpenChannel(channel, record, length);
        break;
    case 2:
        if (channel->store && length >= SECTION_RECORD_SIZE) {
            SHORT section;
            memcpy(&section, record + 4, sizeof section);
            ok = SetStoreSection(channel->store, section) > 0 ? 1 : 0;
            if (!ok) {
                // A store that cannot keep the job's pages in place is
                // given up: every later record of the job fails.
                DestroyPageStore(channel->store);
                channel->store = nullptr;
            }
        }
        break;
    case 3: {
        DWORD header = record[1];
        if (header <= length) ok = HandleChannelData(channel, record + header, length - header);
        break;
    }
    case 4:
        if (channel->store) ok = ReplayPageStore(channel->store) > 0 ? 1 : 0;
        break;
    case 5:
        if (channel->store) {
            DestroyPageStore(channel->store);
            channel->store = nullptr;
            ok = CloseFormFile(channel) ? 1 : 0;
        }
        break;
    case 6:
        if (channel->store) ok = EmbedOverlay(channel);
        break;
    default:
        ok = 1;
        break;
    }
    if (ok && taken) *taken = length;
    return ok;
}

int HandleChannelData(OUTPUT_CHANNEL* channel, const BYTE* bytes, DWORD count) {
    if (!channel || !channel->store) return 0;
    LONG written = WritePageStore(channel->store, bytes, count);
    if (written == STORE_SHORT_WRITE) channel->store = nullptr; // destroyed by the store itself
    return written == static_cast<LONG>(count) ? 1 : 0;
}

namespace {

BOOL DropSink(HANDLE, LPVOID, DWORD count, LPDWORD written) {
    *written = count;
    return TRUE;
}

} // namespace

bool DivertBookletToFile(OUTPUT_CHANNEL* channel, const WCHAR* path) {
    if (!channel || !channel->store) return false;
    if (!path) return DivertPageStore(channel->store, DropSink, nullptr) > 0;
    HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DivertPageStore(channel->store, DropSink, nullptr);
        return false;
    }
    const bool replayed = DivertPageStore(channel->store, WriteFileSink, file) > 0;
    const DWORD error = GetLastError();
    const bool closed = CloseHandle(file) != 0;
    if (!replayed) SetLastError(error);
    return replayed && closed;
}

void DestroyOutputChannel(OUTPUT_CHANNEL* channel) {
    if (!channel) return;
    DestroyPageStore(channel->store);
    DropStagedForm(channel);
    CloseFormFile(channel);
    PoolFree(channel->pool, channel);
}

void MoveOutputChannel(OUTPUT_CHANNEL* channel, BLOCK_POOL* to) {
    if (!channel || channel->pool == to) return;
    MovePageStore(channel->store, to);
    PoolMove(channel->pool, to, channel);
    channel->pool = to;
}
