// qrprint: the print host. Prints a document through the QR-586 driver on the
// simulated machine; --help tells how.
#include <iostream>
#include <string>
#include <vector>

#include "tools/printhost/print_host.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return printhost::Run(args, std::cout, std::cerr);
}
