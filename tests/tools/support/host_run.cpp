#include "tools/support/host_run.h"

#include <fstream>
#include <sstream>

#include "tools/printhost/print_host.h"

namespace toolstest {

Result RunHost(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    Result r;
    r.status = printhost::Run(args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace toolstest
