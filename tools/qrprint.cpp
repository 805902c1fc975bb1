// qrprint: the print host. Prints a document through the QR-586 driver on the
// simulated machine; --help tells how.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "tools/output/standard_streams.h"
#include "tools/printhost/print_host.h"

int main(int argc, char** argv) {
    // Before anything is opened: a standard stream the host was started
    // without stays closed to what it writes, and no file of the machine
    // (its lock, its registry's log) takes its number.
    tooloutput::HoldStandardStreams();
    // A reader of standard output that goes away (qrprint | head, qrprint
    // -o - | head) is a write that fails, said with its reason, not a signal
    // that ends the host before its machine is cleared away.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    // What the host says on standard output must reach it, to its final
    // flush and close: a report lost to a full disk is a failure, said with
    // the reason of the write that failed, however long the report was.
    tooloutput::DescriptorBuffer buffer(STDOUT_FILENO, 1 << 13);
    std::ostream out(&buffer);
    const int status = printhost::Run(args, out, std::cerr);
    out.flush();
    int lost = buffer.Error();
    if (lost == 0) lost = tooloutput::CloseStandardOutput();
    if (lost != 0) {
        std::cerr << "qrprint: cannot write to standard output: " << std::strerror(lost) << "\n";
        return status == 0 ? 2 : status;
    }
    // What it had to say on standard error (the report of a job on standard
    // output, a warning) and could not is a failure too, though unsaid.
    return status == 0 && tooloutput::StandardErrorFailed() ? 2 : status;
}
