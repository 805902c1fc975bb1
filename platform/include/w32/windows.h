// The Windows interface of the simulated machine, as the driver sees it: one
// include for every family of the stand-in.
#pragma once

#include <w32/types.h>
#if __has_include(<w32/kernel.h>)
#include <w32/kernel.h>
#endif
#if __has_include(<w32/text.h>)
#include <w32/text.h>
#endif
#if __has_include(<w32/registry.h>)
#include <w32/registry.h>
#endif
#if __has_include(<w32/devmode.h>)
#include <w32/devmode.h>
#endif
#if __has_include(<w32/spooler.h>)
#include <w32/spooler.h>
#endif
#if __has_include(<w32/printui.h>)
#include <w32/printui.h>
#endif
#if __has_include(<w32/module.h>)
#include <w32/module.h>
#endif
#if __has_include(<w32/gdi.h>)
#include <w32/gdi.h>
#endif
#if __has_include(<w32/engine.h>)
#include <w32/engine.h>
#endif
#if __has_include(<w32/user.h>)
#include <w32/user.h>
#endif
#if __has_include(<w32/menu.h>)
#include <w32/menu.h>
#endif
#if __has_include(<w32/tabctrl.h>)
#include <w32/tabctrl.h>
#endif
#if __has_include(<w32/user_input.h>)
#include <w32/user_input.h>
#endif
#if __has_include(<w32/comctl.h>)
#include <w32/comctl.h>
#endif
#if __has_include(<w32/updown.h>)
#include <w32/updown.h>
#endif
#if __has_include(<w32/timers.h>)
#include <w32/timers.h>
#endif
#if __has_include(<w32/scrolling.h>)
#include <w32/scrolling.h>
#endif
