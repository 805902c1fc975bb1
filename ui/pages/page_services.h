// What the property pages use of the settings library and of the detail
// dialogs: the settings menu behind a page's settings button with its entry
// commands and owner-drawn items, the library dialogs a page runs modally,
// and the reset of the cover insertion that the Cover page's defaults make.
#pragma once

#include <w32/windows.h>

#include "ui/library/settings_menu.h"

struct UI_CONTEXT;

// The Cover page's restore defaults: the cover-insertion tray back to its
// default and the cover-insertion page list emptied.
void ResetCoverInsertPages(UI_CONTEXT* context);
