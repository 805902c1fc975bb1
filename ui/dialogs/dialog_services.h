// Services the inserted-sheet and cover-insertion dialogs use from the pages
// and the constraint engine: the page-list checks and warnings of the edit
// boxes and the one-shot notice of the insert-sheet dialog.
#pragma once

#include <w32/windows.h>

struct UI_CONTEXT;

#include "ui/constraints/notices.h"
#include "ui/pages/page_list_edits.h"

#if __has_include(<w32/timers.h>)
#include <w32/timers.h>
#else
W32API BOOL WINAPI MessageBeep(UINT type);
#endif

#if __has_include(<w32/updown.h>)
#include <w32/updown.h>
#else
#define UPDOWN_CLASSW u"msctls_updown32"
#define UDM_SETRANGE (WM_USER + 101)
#define UDM_SETBUDDY (WM_USER + 105)
#endif
