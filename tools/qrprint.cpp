// qrprint: the print host. Prints a document through the QR-586 driver on the
// simulated machine; --help tells how.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "tools/printhost/print_host.h"

int main(int argc, char** argv) {
    // A reader of standard output that goes away (qrprint | head, qrprint
    // -o - | head) is a write that fails, said with its reason, not a signal
    // that ends the host before its machine is cleared away.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    const int status = printhost::Run(args, std::cout, std::cerr);
    // What the host says on standard output must reach it, to its final
    // flush and close: a report lost to a full disk is a failure.
    errno = 0;
    std::cout.flush();
    const bool lost = !std::cout || std::ferror(stdout) != 0 || std::fflush(stdout) != 0;
    if (lost || std::fclose(stdout) != 0) {
        std::cerr << "qrprint: cannot write to standard output: " << std::strerror(errno ? errno : EIO)
                  << "\n";
        return status == 0 ? 2 : status;
    }
    return status;
}
