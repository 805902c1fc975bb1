// A DEVMODE of arbitrary bytes, dmSize and dmDriverExtra as an application
// hands it to the system: to CreateDC, to DocumentProperties as its input
// buffer, to the interface library's DrvConvertDevMode the way the spooler
// calls it, and to the property sheets (shown and cancelled). The first byte
// picks the way; the rest is the DEVMODE, the buffer as long as its sizes
// say (zeros past the input).
#include "fuzz/support/fuzz_machine.h"

#include <w32/printui.h>
#include <w32/testing.h>

#include <cstddef>
#include <cstring>
#include <vector>

using fuzzing::kPrinter;

namespace {

// The caller's buffer: the bytes given, long enough for the header fields
// that state the sizes and for the sizes they state.
std::vector<BYTE> CallerBuffer(const std::string& bytes) {
    std::vector<BYTE> buffer(bytes.begin(), bytes.end());
    if (buffer.size() < offsetof(DEVMODEW, dmFields)) buffer.resize(offsetof(DEVMODEW, dmFields));
    DEVMODEW head;
    std::memcpy(&head, buffer.data(), offsetof(DEVMODEW, dmFields));
    const size_t stated = size_t(head.dmSize) + head.dmDriverExtra;
    if (buffer.size() < stated) buffer.resize(stated);
    return buffer;
}

LONG DevmodeSize(HANDLE printer) {
    return DocumentPropertiesW(nullptr, printer, kPrinter, nullptr, nullptr, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::StartPrinterMachine();
    fuzzing::Input input(data, size);
    const uint8_t way = input.Byte();
    std::vector<BYTE> in = CallerBuffer(input.Rest());
    auto* dm = reinterpret_cast<DEVMODEW*>(in.data());
    switch (way % 4) {
    case 0: {
        if (HDC dc = CreateDCW(nullptr, kPrinter, nullptr, dm)) DeleteDC(dc);
        break;
    }
    case 1:
    case 3: {
        HANDLE printer = nullptr;
        if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, nullptr)) break;
        const LONG needed = DevmodeSize(printer);
        if (needed > 0) {
            std::vector<BYTE> out(static_cast<size_t>(needed));
            // The sheets with nobody to press a button are cancelled.
            const DWORD mode = DM_IN_BUFFER | DM_OUT_BUFFER | (way % 4 == 3 ? DM_IN_PROMPT : 0);
            DocumentPropertiesW(nullptr, printer, kPrinter, reinterpret_cast<DEVMODEW*>(out.data()), dm,
                                mode);
        }
        ClosePrinter(printer);
        break;
    }
    case 2: {
        static constexpr DWORD kModes[] = {CDM_CONVERT, CDM_CONVERT351, CDM_DRIVER_DEFAULT};
        const DWORD mode = kModes[(way >> 2) % 3];
        // The spooler's output buffer: a size of the input's choosing.
        std::vector<BYTE> out(size_t(way >> 4) * 256);
        LONG outSize = LONG(out.size());
        w32test::ConvertDevmode(kPrinter, dm, reinterpret_cast<DEVMODEW*>(out.data()), &outSize, mode);
        break;
    }
    }
    fuzzing::EndRun();
    return 0;
}
