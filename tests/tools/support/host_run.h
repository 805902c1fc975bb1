// qrprint run in the test's own process, as a person runs it: what it
// answered and said.
#pragma once

#include <string>
#include <vector>

namespace toolstest {

struct Result {
    int status = 0;
    std::string out, err;
};

// printhost::Run with the arguments (without the program's name).
Result RunHost(const std::vector<std::string>& args);

// The bytes of a file of the host; empty when it cannot be read.
std::string ReadHostFile(const std::string& path);

} // namespace toolstest
