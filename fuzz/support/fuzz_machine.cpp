/*
 * Sets up the simulated printer machine once per process, then lets a run write files there, take
 * its input bytes piece by piece and drop what the machine recorded.
 */
#include "fuzz/support/fuzz_machine.h"

#include <w32/testing.h>

#include <cstdio>
#include <cstdlib>

namespace fuzzing {

void StartPrinterMachine() {
    static bool started = false;
    if (started) return;
    started = true;
    w32test::KeepLibrariesMapped(true);
    w32test::StartMachine();
    if (!w32test::InstallQr586Printer(kPrinter) ||
        w32test::SendPrinterEvent(kPrinter, PRINTER_EVENT_INITIALIZE) != TRUE) {
        std::fprintf(stderr, "fuzz: the printer could not be set up\n");
        std::abort();
    }
    CreateDirectoryW(kWorkFolder, nullptr);
}

void EndRun() {
    w32test::ClearMessageBoxes();
    w32test::ForgetFinishedJobs();
    w32test::ClearDebugOutput();
    w32test::ClearBeeps();
    w32test::ClearHelpCalls();
    w32test::ClearInvalidations();
}

bool WriteMachineFile(const std::u16string& path, const uint8_t* data, size_t size) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // With no bytes to write, WriteFile is skipped and written stays 0, which equals size, so an
    // empty file counts as success.
    const BOOL ok = size == 0 || WriteFile(file, data, DWORD(size), &written, nullptr);
    CloseHandle(file);
    return ok && written == size;
}

std::string Input::Bytes(size_t count) {
    // Comparing with what is left avoids a sum that could wrap: with 3 bytes left, Bytes(10)
    // returns 3 and the next call an empty string.
    if (count > size_ - at_) count = size_ - at_;
    std::string piece(reinterpret_cast<const char*>(data_ + at_), count);
    at_ += count;
    return piece;
}

} // namespace fuzzing
