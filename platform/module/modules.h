// Shared state of the module family: the host program's module and the
// resources that modules registered, keyed by module handle (load address).
#pragma once

#include <w32/module.h>

namespace w32::module {

// The host program's module handle (the load address of the main program).
HMODULE HostModule();

// Forgets what a module registered (called once its code is unmapped).
void DropResources(HMODULE module);

// The module handle of the module holding an address, or null.
HMODULE ModuleOfAddress(const void* address);

} // namespace w32::module
