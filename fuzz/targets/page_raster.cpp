// The page rasteriser on arbitrary job bytes, as qrpage draws a page: the
// first byte chooses the page (1 to 4), the rest is the job file, read piece
// by piece up to that page and drawn on its sheet with the set-up and the
// overlay macros its job gave before it. Pictures are kept small (at most
// 256 pixels a side) so that a run stays quick; the commands are drawn as
// far as they reach onto it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/pageraster/pageraster.h"

namespace {

// One file per process, rewritten by each run and removed at the end.
struct JobFile {
    std::string path;
    JobFile() {
        const char* folder = std::getenv("TMPDIR");
        path = std::string(folder && *folder ? folder : "/tmp") + "/qr_fuzz_page_raster_XXXXXX";
        const int fd = mkstemp(path.data());
        if (fd < 0) std::abort();
        close(fd);
    }
    ~JobFile() { unlink(path.c_str()); }
};

const std::string& JobPath() {
    static const JobFile file;
    return file.path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::FILE* file = std::fopen(JobPath().c_str(), "wb");
    if (!file) std::abort();
    if (size > 1 && std::fwrite(data + 1, 1, size - 1, file) != size - 1) std::abort();
    if (std::fclose(file) != 0) std::abort();
    pageraster::Options options;
    options.largest = 256;
    pageraster::FilePage page;
    std::string error;
    if (pageraster::DrawFilePage(JobPath(), data[0] % 4 + 1, page, error, options) && page.found &&
        page.bitmap.gray.size() != std::size_t(page.bitmap.width) * std::size_t(page.bitmap.height))
        std::abort();
    return 0;
}
