// Placeholder for the settings library's one routine that the entry points
// use. Weak: the real definition wins. Accepting every job is all it does.
#include "ui/entry/entry.h"

__attribute__((weak)) BOOL AlwaysAccept(LPVOID) {
    return 1;
}
