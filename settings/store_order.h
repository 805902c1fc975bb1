// The page-store order that the layout settings give, written with the
// settings whenever a property sheet ends with a result.
#pragma once

#include <w32/windows.h>

struct DRV_DEVMODE;

// Booklet order (bStoreOrder 4, wBookletLayout 1) when the N-up layout is on
// and its kind is 2 (booklet); pass-through (1 and 0) otherwise. Nothing for
// a null record.
void SetStoreOrder(DRV_DEVMODE* devmode, bool layoutOn, SHORT layoutKind);
