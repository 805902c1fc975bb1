// Sets up the simulated machine and shows what it holds.
#include <w32/testing.h>

#include <cstdio>

int main() {
    w32test::StartMachine();
    std::printf("simulated machine at %s\n", w32test::MachineRoot().c_str());
    w32test::SaveMachine();
    return 0;
}
