// What the Form page uses of the settings library behind its settings button:
// the settings menu, its commands and the library dialogs.
#pragma once

#include "ui/pages/page_services.h"
