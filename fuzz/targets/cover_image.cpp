// A cover-sheet image file of arbitrary bytes drawn as the cover sheet draws
// it: on a printer page (the driver renders it) when the first byte is even,
// else on a memory DC as the cover preview does. The second byte sets the
// image's zoom.
#include "fuzz/support/fuzz_machine.h"
#include "ui/fax/cover_sheet.h"

#include <w32/testing.h>

#include <string>

namespace {

constexpr char16_t kFile[] = u"C:\\fuzz\\cover.bmp";

void Draw(HDC dc, uint8_t zoom) {
    FAX_COVER_RENDER_STATE state{};
    state.dc = dc;
    state.resolution = 200;
    state.zoom = 100;
    state.layoutWidth = 20188;
    state.layoutHeight = 28888;
    state.imageZoom = 1u + zoom;
    state.resolutionFactor = 100;
    state.inner = RECT{100, 100, 1500, 2200};
    state.flags[kCoverImage] = 1;
    state.flags[kCoverImageZoom] = 1;
    std::u16string(kFile).copy(state.imagePath, kCoverImagePathChars - 1);
    DrawCoverImage(&state);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::StartPrinterMachine();
    fuzzing::Input input(data, size);
    const uint8_t way = input.Byte();
    const uint8_t zoom = input.Byte();
    if (!fuzzing::WriteMachineFile(kFile, input.Rest())) return 0;
    if (way % 2 == 0) {
        if (HDC dc = CreateDCW(nullptr, fuzzing::kPrinter, nullptr, nullptr)) {
            DOCINFOW doc{sizeof doc, u"Cover", nullptr, nullptr, 0};
            if (StartDocW(dc, &doc) > 0) {
                if (StartPage(dc) > 0) {
                    Draw(dc, zoom);
                    EndPage(dc);
                }
                EndDoc(dc);
            }
            DeleteDC(dc);
        }
    } else {
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, 400, 560);
        HGDIOBJ old = SelectObject(dc, bitmap);
        Draw(dc, zoom);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    DeleteFileW(kFile);
    fuzzing::EndRun();
    return 0;
}
