#include "render/output/fax_capture.h"

#include <cstring>

#include "render/customnt/tvddigfx/pdev.h"
#include "render/output/job_files.h"
#include "render/output/output_buffer.h"
#include "render/output/output_channel.h"

namespace {

constexpr DWORD kTempDirChars = sizeof(JOB_STATE::faxTempDirectory) / sizeof(WCHAR);
constexpr DWORD kFileNameChars = sizeof(FAX_FILE_NAME::name) / sizeof(WCHAR);
static_assert(FAX_PATH_CHARS == kTempDirChars + kFileNameChars + 1);

// Characters of a wide field up to its terminator, at most units.
// Unit i of a text field of the packed job state, which need not be aligned.
WCHAR UnitAt(const WCHAR* field, DWORD i) {
    WCHAR unit;
    memcpy(&unit, reinterpret_cast<const BYTE*>(field) + i * sizeof unit, sizeof unit);
    return unit;
}

DWORD FieldLength(const WCHAR* field, DWORD units) {
    DWORD n = 0;
    while (n < units && UnitAt(field, n) != 0)
        ++n;
    return n;
}

// The selected file's name, or null when the target selects none or the
// current batch lies outside the table.
const FAX_FILE_NAME* SelectedFile(const JOB_STATE* job) {
    switch (job->faxCaptureTarget) {
    case FAX_TARGET_BATCH:
        if (job->currentBatch < 0 || job->currentBatch >= FAX_MAX_BATCHES) return nullptr;
        return &job->batchFileNames[job->currentBatch];
    case FAX_TARGET_COMMON:
        return &job->commonFileName;
    default:
        return nullptr;
    }
}

enum class FileSent { Sent, NotNamed, Lost };

// Sends one fax file when the directory and its name are set: a file that is
// not named has nothing to send; a named one that cannot be read is lost.
FileSent SendFaxFile(PDEV* pdev, const JOB_STATE* job, const FAX_FILE_NAME& name) {
    WCHAR path[FAX_PATH_CHARS];
    if (!GetFaxFilePath(job, name, path)) return FileSent::NotNamed;
    return SendFile(pdev, path) ? FileSent::Sent : FileSent::Lost;
}

} // namespace

BYTE GetJobKind(PDEV* pdev) {
    return pdev->devmode.lpOutput;
}

BOOL IsFaxJob(PDEV* pdev) {
    return GetJobKind(pdev) == JOB_KIND_FAX;
}

BOOL IsFaxThroughFiles(PDEV* pdev) {
    return IsFaxJob(pdev) && pdev->devmode.CoverSheet == 1;
}

BOOL HasFaxDestinations(PDEV* pdev) {
    return GetJobState(pdev)->destinations.count != 0;
}

BOOL StoresFaxPages(PDEV* pdev) {
    return IsFaxThroughFiles(pdev) && pdev->orderMode == ORDER_BOOKLET &&
           GetJobState(pdev)->faxCaptureTarget == FAX_TARGET_COMMON;
}

BOOL IsFaxCoverPage(PDEV* pdev) {
    return IsFaxThroughFiles(pdev) && GetJobState(pdev)->faxCaptureTarget == FAX_TARGET_BATCH;
}

void KeepImposedFaxPages(PDEV* pdev) {
    if (!IsFaxThroughFiles(pdev) || pdev->orderMode != ORDER_BOOKLET || (pdev->flags & PDEV_OUTPUT_FAILED))
        return;
    JOB_STATE* job = GetJobState(pdev);
    WCHAR path[FAX_PATH_CHARS];
    const bool named = job->discardOutput != 1 && GetFaxFilePath(job, job->commonFileName, path);
    // The bytes still pending reach the store first. Without a common file
    // the sides go nowhere: a fax's pages never reach the printer unsent
    // without their batch's header.
    const bool flushed = FlushOutputRecord(pdev) != 0;
    if (!DivertBookletToFile(pdev->outputChannel, named ? path : nullptr) || !flushed) MarkOutputFailed(pdev);
}

bool GetFaxFilePath(const JOB_STATE* job, const FAX_FILE_NAME& name, WCHAR* path) {
    path[0] = 0;
    const DWORD dirLength = FieldLength(job->faxTempDirectory, kTempDirChars);
    const DWORD nameLength = FieldLength(name.name, kFileNameChars);
    if (dirLength == 0 || nameLength == 0) return false;
    memcpy(path, job->faxTempDirectory, dirLength * sizeof(WCHAR));
    memcpy(path + dirLength, name.name, nameLength * sizeof(WCHAR));
    path[dirLength + nameLength] = 0;
    return true;
}

void FaxCaptureInit(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    job->destinations.count = 0;
    job->faxFileByteCount = 0;
    memset(job->faxTempDirectory, 0, sizeof job->faxTempDirectory);
    memset(&job->commonFileName, 0, sizeof job->commonFileName);
    memset(job->batchFileNames, 0, sizeof job->batchFileNames);
    job->recipientCount = 0;
    job->batchCount = 0;
    job->currentBatch = 0;
    memset(job->reserved2348, 0, sizeof job->reserved2348);
    job->batchFirstDestination = 0;
    job->batchEndDestination = 0;
    job->faxCaptureTarget = FAX_TARGET_NONE;
    job->faxCaptureBuffer = nullptr;
    job->faxCaptureUsed = 0;
    // The pool's blocks are zero-filled; a failure leaves the address 0.
    if (IsFaxThroughFiles(pdev))
        job->faxCaptureBuffer = static_cast<BYTE*>(PoolAlloc(pdev->pool, FAX_CAPTURE_SIZE));
}

void FaxCaptureWrite(PDEV* pdev, const void* bytes, DWORD count) {
    JOB_STATE* job = GetJobState(pdev);
    const BYTE* p = static_cast<const BYTE*>(bytes);
    while (count > 0) {
        if (job->faxCaptureUsed >= FAX_CAPTURE_SIZE) FaxCaptureFlush(pdev);
        const DWORD room = FAX_CAPTURE_SIZE - job->faxCaptureUsed;
        const DWORD n = count < room ? count : room;
        // Without a buffer the bytes are counted and lost at the next flush.
        if (job->faxCaptureBuffer) memcpy(job->faxCaptureBuffer + job->faxCaptureUsed, p, n);
        job->faxCaptureUsed += n;
        p += n;
        count -= n;
    }
}

int FaxCaptureFlush(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    const DWORD used = job->faxCaptureUsed;
    if (used == 0) return 1;
    job->faxCaptureUsed = 0;
    if (job->faxCaptureTarget == FAX_TARGET_NONE) return 1;
    const FAX_FILE_NAME* file = SelectedFile(job);
    WCHAR path[FAX_PATH_CHARS];
    // Without a named file (no directory, no name, a batch outside the table)
    // the bytes have nowhere to go: they are discarded, as for no target.
    if (!file || !GetFaxFilePath(job, *file, path)) return 1;
    int done = 0;
    if (job->faxCaptureBuffer) {
        DWORD written = job->faxFileByteCount;
        done = AppendToFile(path, job->faxCaptureBuffer, used, &written);
        job->faxFileByteCount = written;
    }
    // Captured bytes that did not reach their file would leave a fax job
    // without part of its pages: the job fails.
    if (!done) MarkOutputFailed(pdev);
    return done;
}

void FaxCaptureFree(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    PoolFree(pdev->pool, job->faxCaptureBuffer);
    job->faxCaptureBuffer = nullptr;
    job->faxCaptureUsed = 0;
}

void FaxCopyState(PDEV* newPdev, PDEV* oldPdev) {
    JOB_STATE* to = GetJobState(newPdev);
    const JOB_STATE* from = GetJobState(oldPdev);
    to->destinations = from->destinations;
    to->faxFileByteCount = from->faxFileByteCount;
    memcpy(to->faxDocumentName, from->faxDocumentName, sizeof to->faxDocumentName);
    memcpy(to->faxTempDirectory, from->faxTempDirectory, sizeof to->faxTempDirectory);
    to->commonFileName = from->commonFileName;
    memcpy(to->batchFileNames, from->batchFileNames, sizeof to->batchFileNames);
    to->recipientCount = from->recipientCount;
    to->batchCount = from->batchCount;
    to->currentBatch = from->currentBatch;
    memcpy(to->reserved2348, from->reserved2348, sizeof to->reserved2348);
    to->batchFirstDestination = from->batchFirstDestination;
    to->batchEndDestination = from->batchEndDestination;
    to->faxCaptureTarget = from->faxCaptureTarget;
    to->faxSendTime = from->faxSendTime;
    // The buffer changes owner (CopyJobState moves its block and clears the old slot).
    to->faxCaptureBuffer = from->faxCaptureBuffer;
    to->faxCaptureUsed = from->faxCaptureUsed;
}

int ReplayFaxFiles(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job || job->destinations.count == 0 || job->recipientCount == 0 || job->batchCount == 0) return 0;
    // A job whose output is discarded captured nothing: it has no files to
    // send (and none that were never made to miss).
    if (job->discardOutput == 1) return 0;
    FaxCaptureFlush(pdev);
    job->faxFileByteCount = 0;
    job->faxCaptureTarget = FAX_TARGET_NONE;
    // Only 100 batch files can be named: a larger count never reads past the table.
    LONG batches = job->batchCount;
    if (batches > FAX_MAX_BATCHES) batches = FAX_MAX_BATCHES;
    // The common file completes a batch's job: without the batch file (its
    // header with the destinations) it would reach the printer as a job of its
    // own and be printed instead of sent, so it goes only after its batch file.
    // A batch that is not named sends nothing; one that cannot be sent whole
    // leaves its destinations without the fax: the job fails.
    for (LONG i = 0; i < batches; ++i) {
        const FileSent batch = SendFaxFile(pdev, job, job->batchFileNames[i]);
        const FileSent common =
            batch == FileSent::Sent ? SendFaxFile(pdev, job, job->commonFileName) : FileSent::NotNamed;
        if (batch == FileSent::Lost || common == FileSent::Lost) MarkOutputFailed(pdev);
    }
    return 1;
}
