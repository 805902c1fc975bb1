// A PDEV as the output path sees it, taken from its own block pool, and a
// print job on a printer of the simulated machine for it to write to.
#pragma once

#include <w32/windows.h>

#include <string>
#include <vector>

#include "render/customnt/tvddigfx/pdev.h"

namespace rendertest {

// The head fields of the output path set as the PDEV enable sets them:
// signatures, sizes, the printer, an empty record, the write and flush
// callbacks, pass-through order with one copy, no overlay; a print job.
struct TestPdev {
    explicit TestPdev(HANDLE printer = nullptr);
    ~TestPdev();
    TestPdev(const TestPdev&) = delete;
    TestPdev& operator=(const TestPdev&) = delete;

    PDEV* operator->() const { return pdev; }
    JOB_STATE& job() const { return pdev->jobState; }

    BLOCK_POOL* pool = nullptr;
    PDEV* pdev = nullptr;
};

// The PDEV fails the driver's check (its signature cleared) for the life of
// the scope; its signature comes back when the scope ends.
class ClearedSignature {
  public:
    explicit ClearedSignature(PDEV* pdev) : pdev_(pdev), signature_(pdev->signature) { pdev->signature = 0; }
    ~ClearedSignature() { pdev_->signature = signature_; }
    ClearedSignature(const ClearedSignature&) = delete;
    ClearedSignature& operator=(const ClearedSignature&) = delete;

  private:
    PDEV* pdev_;
    DWORD signature_;
};

// The device layer's framing: a record of one kind, data records after it.
BOOL SendControl(PDEV* pdev, BYTE type);
BOOL OpenOutput(PDEV* pdev, SHORT orderMode, SHORT copies = 1);
BOOL SwitchSection(PDEV* pdev, SHORT section);
BOOL Write(PDEV* pdev, const std::string& bytes);

// A printer "QR-586" of the driver on a port file, opened, with a started job.
struct PrinterJob {
    PrinterJob();
    ~PrinterJob();
    // Ends the job; the bytes then reach the port.
    bool End();
    std::string PortBytes() const;

    HANDLE printer = nullptr;
    bool ended = false;
};

// Makes the channel's store hand its bytes to WritePrinter through a sink
// that records the size of every call.
void RecordSinkCalls(PDEV* pdev);
extern std::vector<DWORD> sinkCalls;

// The caller addresses of the blocks of pool, newest first.
std::vector<void*> PoolBlocks(const BLOCK_POOL* pool);
bool InPool(const BLOCK_POOL* pool, const void* address);

// Temporary files of the user's temporary folder whose names start with prefix.
std::vector<std::u16string> TempFiles(const std::u16string& prefix);

} // namespace rendertest
