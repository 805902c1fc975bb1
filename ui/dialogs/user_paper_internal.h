// What the user paper sizes dialog shares with the user-size accessors.
#pragma once

#include <w32/windows.h>

#include "settings/page_lists.h"

struct UI_CONTEXT;

// The limits of the selected paper source: the MARGIN_RECORD of the current
// lpMediaSource value and lpSourceUnit variant.
void GetUserPaperLimits(UI_CONTEXT* context, MARGIN_RECORD* record);
