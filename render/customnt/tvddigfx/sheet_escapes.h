// The inserted-sheet family of private escapes (0x6FFFFD00-0x6FFFFD13): the
// inserted-sheet table, the sheet plan and the captured tab-sheet content.
// While the inserted-sheet feature is switched off the user-interface
// library sends only ESC_GET_TAB_PAGES_SENT; the others work all the same,
// but the plan is never built and so the table changes no job.
#pragma once

#include "render/customnt/tvddigfx/escapes.h"

constexpr ULONG ESC_SET_INTERSHEET_ENTRIES = 0x6FFFFD00;
constexpr ULONG ESC_SET_INTERSHEET_COUNT = 0x6FFFFD01;
constexpr ULONG ESC_SET_INTERSHEET_EXTRA = 0x6FFFFD02;
constexpr ULONG ESC_SET_INTERSHEET_MODE = 0x6FFFFD03;
constexpr ULONG ESC_GET_SHEET_OF_PAGE = 0x6FFFFD04;
constexpr ULONG ESC_BEGIN_CAPTURE = 0x6FFFFD05;
constexpr ULONG ESC_END_CAPTURE = 0x6FFFFD06;
constexpr ULONG ESC_ALLOC_CAPTURE = 0x6FFFFD08;
constexpr ULONG ESC_GET_CAPTURE_COUNT = 0x6FFFFD09;
constexpr ULONG ESC_HAS_CAPTURE_TABLE = 0x6FFFFD0A;
constexpr ULONG ESC_FREE_CAPTURE = 0x6FFFFD0B;
constexpr ULONG ESC_COMMIT_CAPTURE_FRONT = 0x6FFFFD0C;
constexpr ULONG ESC_COMMIT_CAPTURE_BACK = 0x6FFFFD0D;
constexpr ULONG ESC_SET_TAB_PAGES_SENT = 0x6FFFFD0E;
constexpr ULONG ESC_GET_TAB_PAGES_SENT = 0x6FFFFD0F;
constexpr ULONG ESC_GET_PAGE_ORIGIN = 0x6FFFFD10;
constexpr ULONG ESC_SET_CAPTURE_KEY = 0x6FFFFD11;
constexpr ULONG ESC_NEXT_CAPTURE_ENTRY = 0x6FFFFD12;
constexpr ULONG ESC_BUILD_SHEET_PLAN = 0x6FFFFD13;

// The most bytes of inserted-sheet records one call delivers (128 of 476)
// and of list values.
constexpr ULONG INTERSHEET_ENTRIES_MAX_INPUT = 0xEE00;
constexpr ULONG INTERSHEET_EXTRA_MAX_INPUT = 8;

extern const ESCAPE_SHAPE g_SheetEscapeShapes[];
