// The Cover page's update mask: a bit per group of its controls, rewritten
// from the UI_CONTEXT at the page's next refresh. Other pages may set bits to
// have the Cover page refresh them when it is next activated.
#pragma once

#include <w32/windows.h>

enum : DWORD {
    kCoverFrontCheck = 0x1,         // 201
    kCoverFrontCover = 0x2,         // 202, 203
    kCoverBackCheck = 0x4,          // 205
    kCoverBackCover = 0x8,          // 206, 207
    kCoverSource = 0x10,            // 210
    kCoverFrontTray = 0x2000,       // the front cover tray list (no control)
    kCoverBackTray = 0x4000,        // the back cover tray list (no control)
    kCoverMediaTypeList = 0x8000,   // the cover media type list (no control)
    kCoverFrontPiTray = 0x10000,    // the front post-inserter tray list (no control)
    kCoverBackPiTray = 0x20000,     // the back post-inserter tray list (no control)
    kCoverInterSheetList = 0x40000, // the inserted-sheet list selection (no control)
    kCoverView = 0x80000,           // 163, 164
    kCoverRefreshAll = 0x1FF01F,
};
