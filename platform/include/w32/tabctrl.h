// The tab control (platform/comctl/tabctrl.cpp): a row of tabs with text
// and an image index, one of them selected; a click on a tab asks the parent
// (TCN_SELCHANGING, TRUE keeps the old tab), selects it and tells the parent
// (TCN_SELCHANGE). Selecting by message (TCM_SETCURSEL) sends nothing. The
// edit control's tab stops message is defined here too; the stand-in's
// edits keep no tab stops (their text is not laid out).
#pragma once

#include <w32/user.h>

#define WC_TABCONTROLW u"SysTabControl32"

#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
#define TCIF_PARAM 0x0008

#define TCM_FIRST 0x1300
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_GETITEMW (TCM_FIRST + 60)
#define TCM_INSERTITEMW (TCM_FIRST + 62)

#define TCN_FIRST (0U - 550U)
#define TCN_SELCHANGE (TCN_FIRST - 1)
#define TCN_SELCHANGING (TCN_FIRST - 2)

#define EM_SETTABSTOPS 0x00CB

typedef struct tagTCITEMW {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
} TCITEMW, *LPTCITEMW;
static_assert(sizeof(TCITEMW) == 28);
