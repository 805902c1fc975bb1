// The job reader on arbitrary bytes: a job stream, or an overlay form when
// the first byte is odd; the listing walks every item it read.
#include "tools/jobreader/jobreader.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    jobreader::ReadOptions options;
    options.form = (data[0] & 1) != 0;
    const jobreader::JobFile file =
        jobreader::ReadJob(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), options);
    (void)jobreader::Listing(file);
    (void)jobreader::PageCount(file);
    for (const jobreader::Job& job : file.jobs)
        (void)jobreader::PjlLines(job);
    return 0;
}
