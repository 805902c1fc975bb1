// ExtEscape on a printer DC between StartPage and EndPage, with escape
// codes, sizes and bytes of the input's choosing: up to four escapes of
//   code (4 bytes), input size (2), output size (2), the input's bytes
// each, on a DC of the printer's default settings; the page and the
// document are ended as an application ends them.
#include "fuzz/support/fuzz_machine.h"

#include <w32/testing.h>

#include <vector>

using fuzzing::kPrinter;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::StartPrinterMachine();
    fuzzing::Input input(data, size);
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    if (!dc) return 0;
    DOCINFOW info{sizeof info, u"fuzz", nullptr, nullptr, 0};
    if (StartDocW(dc, &info) > 0) {
        if (StartPage(dc) > 0) {
            for (int i = 0; i < 4 && input.Left() > 0; ++i) {
                const int code = int(input.Dword());
                const size_t inSize = input.Word();
                const size_t outSize = input.Word();
                // Buffers of exactly the stated sizes: a read or write past
                // them is the driver's.
                const std::string given = input.Bytes(inSize);
                std::vector<char> in(given.begin(), given.end());
                in.resize(inSize);
                std::vector<char> out(outSize);
                ExtEscape(dc, code, int(inSize), inSize ? in.data() : nullptr, int(outSize),
                          outSize ? out.data() : nullptr);
            }
            EndPage(dc);
        }
        EndDoc(dc);
    }
    DeleteDC(dc);
    fuzzing::EndRun();
    return 0;
}
