// What the Setup page calls of its neighbours: the settings menu and the
// settings-library dialogs behind its settings button, the detail dialogs it
// opens (binding margin, booklet, user paper sizes) with the user paper
// sizes' name and range warning, and the user ID and password dialogs.
#pragma once

#include <w32/windows.h>

#include "ui/dialogs/detail_dialogs.h"
#include "ui/library/settings_menu.h"
#include "ui/pages/user_box.h"

struct UI_CONTEXT;
