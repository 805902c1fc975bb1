#include "tests/render/support/pdev_fixture.h"

#include <w32/testing.h>

#include <gtest/gtest.h>

#include "render/output/output_buffer.h"
#include "render/output/output_channel.h"

namespace rendertest {

std::vector<DWORD> sinkCalls;

TestPdev::TestPdev(HANDLE printer) {
    pool = PoolCreate();
    pdev = static_cast<PDEV*>(PoolAlloc(pool, sizeof(PDEV)));
    if (!pdev) ADD_FAILURE() << "no PDEV";
    pdev->signature = pdev->signature2 = PDEV_SIGNATURE;
    pdev->pool = pool;
    pdev->envOffset = PDEV_ENV_OFFSET;
    pdev->pdevSize = PDEV_SIZE;
    pdev->printer = printer;
    pdev->writeCallback = BufferOutput;
    pdev->flushCallback = FlushOutputRecord;
    ResetOutputBuffer(pdev);
    pdev->recordType = RECORD_DATA;
    pdev->orderMode = ORDER_PASS_THROUGH;
    pdev->openCopies = 1;
    pdev->overlayMode = OVERLAY_NONE;
    pdev->devmode.lpOutput = 2;
}

TestPdev::~TestPdev() {
    ReleaseOutputChannel(pdev);
    PoolDestroy(pool);
}

BOOL SendControl(PDEV* pdev, BYTE type) {
    if (!FlushOutputRecord(pdev)) return FALSE; // pending data first
    pdev->recordType = type;
    BOOL ok = FlushOutputRecord(pdev);
    pdev->recordType = RECORD_DATA;
    return ok;
}

BOOL OpenOutput(PDEV* pdev, SHORT orderMode, SHORT copies) {
    pdev->orderMode = orderMode;
    pdev->openCopies = copies;
    return SendControl(pdev, RECORD_OPEN);
}

BOOL SwitchSection(PDEV* pdev, SHORT section) {
    pdev->section = section;
    return SendControl(pdev, RECORD_SECTION);
}

BOOL Write(PDEV* pdev, const std::string& bytes) {
    return BufferOutput(pdev, bytes.data(), static_cast<WORD>(bytes.size()));
}

PrinterJob::PrinterJob() {
    if (!w32test::InstallQr586Printer(u"QR-586")) ADD_FAILURE() << "printer not installed";
    if (!OpenPrinterW(u"QR-586", &printer, nullptr)) ADD_FAILURE() << "OpenPrinterW failed";
    DOC_INFO_1W doc = {const_cast<LPWSTR>(u"job"), nullptr, const_cast<LPWSTR>(u"RAW")};
    if (StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc)) == 0)
        ADD_FAILURE() << "StartDocPrinterW failed";
}

PrinterJob::~PrinterJob() {
    if (!ended) AbortPrinter(printer);
    ClosePrinter(printer);
}

bool PrinterJob::End() {
    ended = true;
    return EndDocPrinter(printer) != 0;
}

std::string PrinterJob::PortBytes() const {
    return w32test::PortBytes(u"QR-586");
}

namespace {
BOOL RecordingSink(HANDLE context, LPVOID bytes, DWORD count, LPDWORD written) {
    sinkCalls.push_back(count);
    return WritePrinter(context, bytes, count, written);
}
} // namespace

void RecordSinkCalls(PDEV* pdev) {
    sinkCalls.clear();
    ASSERT_NE(pdev->outputChannel, nullptr);
    ASSERT_NE(pdev->outputChannel->store, nullptr);
    pdev->outputChannel->store->sink = RecordingSink;
}

std::vector<void*> PoolBlocks(const BLOCK_POOL* pool) {
    std::vector<void*> blocks;
    for (void* p = pool->newest; p; p = *reinterpret_cast<void**>(static_cast<BYTE*>(p) - 4))
        blocks.push_back(p);
    return blocks;
}

bool InPool(const BLOCK_POOL* pool, const void* address) {
    for (void* p : PoolBlocks(pool))
        if (p == address) return true;
    return false;
}

std::vector<std::u16string> TempFiles(const std::u16string& prefix) {
    WCHAR folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    std::u16string pattern = std::u16string(folder) + prefix + u"*";
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

} // namespace rendertest
