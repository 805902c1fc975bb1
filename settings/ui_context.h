// UI_CONTEXT: one property-sheet instance's working copy of every setting.
// One block of moveable global memory holds the fixed part (this record,
// 48,188 bytes) followed by the list area; a second block, the attached
// area, hangs off the fixed part. Every parameter with a descriptor has its
// slot here, named after its settings-file key (or its DEVMODE field):
//   OPTION_LIST / VALUE_LIST parameters: a pointer to the list, which lies in
//     the list area (or the attached area for the dynamic lists);
//   CHECK_VALUE / RANGE_VALUE parameters: the value record in place;
//   raw bytes, scalars, texts and the page lists: a plain field.
// The parameter descriptors return the addresses of these slots; the context
// code, the pages and the dialogs use the slots by name. Both ways address the
// same storage. Everything is zero when a context is created until the fill
// steps write it.
#pragma once

#include <cstddef>
#include <w32/windows.h>

#include "settings/option_lists.h"
#include "settings/page_lists.h"
#include "settings/setting_tables.h"

struct BLOCK_SET;           // the six setting blocks of a context
struct RULE_INDEX;          // the constraint engine's index of its rule tables
struct DEFERRED_RESOLUTION; // the constraint engine's records of a resolution
struct DIALOG_SNAPSHOT_ITEM;
struct REQUEST_ITEM;

constexpr DWORD kUiContextFixedSize = 48188;
constexpr int kRecipientCapacity = 100;
constexpr int kRecipientTextChars = 45;
constexpr int kUpdateMaskCount = 21;
// Bits of UI_CONTEXT::lStoreUnread: the setting blocks were not read whole;
// the printer's stored DEVMODE could not be read; the phone list the
// DEVMODE names could not be read (no memory, or its file out of reach),
// and with it, that memory ran out; a page of the sheet could not be made
// (memory ran out): it never set up what it shows.
constexpr LONG kUnreadBlocks = 1;
constexpr LONG kUnreadStoredDevmode = 2;
constexpr LONG kUnreadRecipients = 4;
constexpr LONG kUnreadRecipientsMemory = 8;
constexpr LONG kUnreadPage = 16;

// The update masks: a set bit asks the owning window to redraw one of its
// controls; each owner defines its bits.
enum : int {
    kMaskSetupPage = 0,
    kMaskSetupPage2,
    kMaskCoverPage,
    kMaskFormPage,
    kMaskWatermarkPage,
    kMaskImagePage,
    kMaskFontPage,
    kMaskFaxPage,
    kMaskDeviceOptionsPage,
    kMaskWatermarkEditor,
    kMaskFaxCoverSheetDialog,
    kMaskFaxSenderDialog,
    kMaskFaxDestinationDialog,
    kMaskFaxCoverCheckDialog,
    kMaskLibrarySaveDialog,
    kMaskLibraryRecallDialog,
    kMaskLibraryRecallDetailsDialog,
    kMaskLibraryOrganiseDialog,
    kMaskSpare1,
    kMaskSpare2,
    kMaskSpare3,
};

// What the preview pictures keep between paints: the item rectangles of the
// last status-strip, device-picture and output-page paints (the device area
// and the output page's parts as computed there), the centres, and which
// lower-row status icon (1 media type, 2 image shift, 3 chapter, 4 centre
// finish; 0 free) sits in each of the four slots.
struct PREVIEW_STATE {
    RECT statusStrip;
    RECT deviceArea;
    POINT deviceCentre;
    RECT innerArea;
    RECT pageArea;
    RECT topBand;
    RECT bottomBand;
    RECT docName;
    RECT docLabel;
    RECT outputName;
    RECT outputLabel;
    RECT zoomText;
    RECT copiesText;
    POINT pageCentre;
    BYTE statusSlots[4];
};
static_assert(sizeof(PREVIEW_STATE) == 212);

// The detail dialogs' fields: the update masks of the dialogs that have none
// among the UpdateMask array (a set bit asks the dialog to redraw one of its
// controls; each dialog defines its bits), and the working set of the user
// paper sizes dialog: the size-number list it serves (the document size's or
// the output paper's), the width and length being edited with their limits,
// in the working unit (1 whole millimetres, 2 thousandths of an inch), and
// its mode (the user-size target flag: 1 document size, 0 output paper).
struct DETAIL_DIALOG_FIELDS {
    DWORD gutterMask;
    DWORD bookletMask;
    DWORD ohpInterleaveMask;
    DWORD punchMask;
    DWORD timerMask;
    DWORD userPaperMask;
    DWORD imageShiftMask;
    DWORD printPositionMask;
    DWORD finishingMask;
    OPTION_LIST* userPaperNumbers;
    RANGE_VALUE userPaperWidth;
    RANGE_VALUE userPaperLength;
    SHORT userPaperUnit;
    SHORT userPaperMode;
};
static_assert(sizeof(DETAIL_DIALOG_FIELDS) == 68);

struct UI_CONTEXT {
    // 1. Shortened printer name (parameter 204; the buffer lies in the attached area).
    WCHAR* lpShortPrinterName;

    // 2. Property-sheet working fields (set and defined by the property-sheet code).
    DWORD bDocumentSheet;
    void* pfnAddPropertyPage;
    LPARAM lAddPropertyPageData;
    LONG lAddPropertyPageResult;
    DWORD bMayEdit;

    // 3. Phone-book library path: driver directory, backslash, "TVPBK0.DLL".
    WCHAR szPhoneBookPath[MAX_PATH];

    // 4. Setup, Cover, Form, Watermark, Image and Font pages; installed options.
    RANGE_VALUE Copies;
    VALUE_LIST* lpOrientation;
    OPTION_LIST* lpMediaSize;
    OPTION_LIST* lpOutputPaper;
    CHECK_VALUE ZoomCheck;
    RANGE_VALUE Zoom;
    OPTION_LIST* lpMediaSource;
    CHECK_VALUE Layout_Check;
    VALUE_LIST* lpLayout_Select;
    OPTION_LIST* lpOrder;
    OPTION_LIST* lpLayout;
    VALUE_LIST* lpBooklet;
    VALUE_LIST* lpBorder;
    OPTION_LIST* lpStaple;
    OPTION_LIST* lpDuplex;
    OPTION_LIST* lpOutputTray;
    CHECK_VALUE Sort_Check;
    CHECK_VALUE Collate_Check;
    CHECK_VALUE Password_Check;
    CHECK_VALUE Front_Check;
    VALUE_LIST* lpFrontCover;
    CHECK_VALUE Back_Check;
    VALUE_LIST* lpBackCover;
    OPTION_LIST* lpCoverSource;
    OPTION_LIST* lpCoverMediaType;
    OPTION_LIST* lpMediaType;
    CHECK_VALUE Param27_Check;
    OPTION_LIST* lpParam28;
    VALUE_LIST* lpDitherType;
    VALUE_LIST* lpDither;
    CHECK_VALUE SaveToner;
    RANGE_VALUE Intensity;
    VALUE_LIST* lpGraphicsMode;
    OPTION_LIST* lpSmoothing;
    CHECK_VALUE Watermark_Use;
    CHECK_VALUE FirstPageOnly;
    VALUE_LIST* lpWatermarkOrder;
    OPTION_LIST* lpSourceUnit;
    OPTION_LIST* lpOutputUnit;
    OPTION_LIST* lpHardDisk;
    OPTION_LIST* lpFAXUnit;
    OPTION_LIST* lpMemory;
    OPTION_LIST* lpNetworkCard;
    VALUE_LIST* lpOutput;
    OPTION_LIST* lpQuality;
    CHECK_VALUE CoverSheet;
    CHECK_VALUE PcFaxPas_Check;
    CHECK_VALUE DelaySend_Check;
    BYTE bWatermarkCurrent;
    BYTE bWatermarkDefault;
    BYTE bWatermarkFixed;
    WCHAR szNetworkAddress[16];

    // 5. Fax text written into the DEVMODE with the fax settings.
    WCHAR szFaxText[18];

    // 6. Working room of the constraint engine and the pages (defined by their
    // own code; zero at creation), then the Font and Form page slots. The
    // room begins with the keyless values that the feature registry binds:
    // the preview-view list (a VALUE_LIST of two rows held in place: 1 paper,
    // 2 device; never written to the DEVMODE) and the page-language and
    // hard-disk change markers.
    BYTE PreviewViewList[ValueListBytes(2)];
    CHECK_VALUE PdlChangeMarker;
    CHECK_VALUE HardDiskChangeMarker;
    // Property-sheet set-up: the creation-time resolution's result waits to
    // be shown (1), and the per-user outcome of the settings-user check.
    LONG bResolutionPending;
    WORD wSettingsUserOutcome;
    // The sheet could not keep its result (1) at the last report of
    // CPSUI_OK (its DEVMODE could not be written whole, or the device
    // sheet's store was refused); the reporting page then answers failure.
    WORD wSheetStoreRefused;
    // Constraint engine: the kept result of the creation-time resolution, the
    // features a confirmed detail dialog changed (and that dialog's id), and
    // the features a recall changed. Each array is the engine's allocation.
    DEFERRED_RESOLUTION* pDeferredResolution;
    DIALOG_SNAPSHOT_ITEM* pDialogSnapshot;
    WORD nDialogSnapshot;
    SHORT wDialogSnapshotId;
    REQUEST_ITEM* pChangedFeatures;
    WORD nChangedFeatures;
    WORD wReservedEngine;
    // Zoom geometry of the user-defined sizes: one record for the document
    // size and one for the output paper (kUserSizeDocument, kUserSizeOutput),
    // each width, length, left, top, right and bottom margin in 0.01 mm.
    LONG UserSizeGeometry[2][6];
    // Preview pictures: the rectangles of their last paints and the lower
    // row of the status strip.
    PREVIEW_STATE Preview;
    // Detail dialogs.
    DETAIL_DIALOG_FIELDS DetailDialogs;
    // The user ID and password dialogs: 1 shows the user ID as a label (the
    // confidential-output dialog 2000 and the box save dialog), 0 edits it
    // (the user settings, dialog 1800). The user-size target of the user
    // paper sizes dialog is DetailDialogs.userPaperMode.
    LONG lPasswordDialogMode;
    // 1 once a page of the sheet has been applied.
    LONG bApplied;
    // What of the stored settings the context was made without, because a
    // read of them failed (kUnread*): a sheet's OK must not write what it
    // holds in their place over them.
    LONG lStoreUnread;
    BYTE WorkArea[6124 - ValueListBytes(2) - 2 * sizeof(CHECK_VALUE) - 8 - 3 * sizeof(void*) - 8 -
                  2 * 6 * sizeof(LONG) - 2 * MAX_PATH * sizeof(WCHAR) - sizeof(PREVIEW_STATE) -
                  sizeof(DETAIL_DIALOG_FIELDS) - 3 * sizeof(LONG)];
    // The settings files of a settings-library copy of the context: the file
    // its settings were last read from and its private working file in the
    // temporary directory. Empty in a sheet's own context.
    WCHAR szSettingsFilePath[MAX_PATH];
    WCHAR szWorkingFilePath[MAX_PATH];
    CHECK_VALUE FontUseFlg;
    VALUE_LIST* lpOverlay;
    CHECK_VALUE OverlayPrompt;
    BYTE bOverlayIndex;

    // 7. Update masks (kMask*).
    DWORD UpdateMask[kUpdateMaskCount];

    // 8. Finishing, job, image-quality and installed-option slots.
    CHECK_VALUE Nup_Check;
    CHECK_VALUE Booklet_Check;
    CHECK_VALUE EngBooklet_Check;
    CHECK_VALUE Staple_Check;
    CHECK_VALUE Duplex_Check;
    CHECK_VALUE Layout_Check2;
    CHECK_VALUE Punch_Check;
    CHECK_VALUE BindMargin_Check;
    CHECK_VALUE PaperLess_Check;
    CHECK_VALUE Set_CenterFinish_Check;
    CHECK_VALUE InterSheet_Check;
    CHECK_VALUE FrontCoverSheet_Check;
    CHECK_VALUE BackCoverSheet_Check;
    CHECK_VALUE InsertCoverSheet_Check;
    CHECK_VALUE POD_Check;
    CHECK_VALUE POD_Nup_Check;
    CHECK_VALUE POD_OnePerSheet_Check;
    CHECK_VALUE POD_BindMargin_Check;
    CHECK_VALUE POD_Duplex_Check;
    CHECK_VALUE POD_Booklet_Check;
    CHECK_VALUE Chapter_Check;
    CHECK_VALUE CenterFinish_Check;
    CHECK_VALUE POD_Staple_Check;
    CHECK_VALUE POD_Punch_Check;
    CHECK_VALUE WaitMode_Check;
    CHECK_VALUE JobComb_Check;
    CHECK_VALUE ImageShift_Check;
    CHECK_VALUE TandemMode_Check;
    CHECK_VALUE EngSaveToner_Check;
    CHECK_VALUE PrintCAD_Check;
    CHECK_VALUE Param241_Check;
    CHECK_VALUE OverlayOrder_Check;
    CHECK_VALUE UnDisplayPassword_Check;
    CHECK_VALUE UnDisplayJob_Check;
    CHECK_VALUE MarginEqual_Check;
    CHECK_VALUE f1Plane1Bit_Check;
    VALUE_LIST* lpWaitMode;
    VALUE_LIST* lpErrDiffMode;
    VALUE_LIST* lpJobMode;
    VALUE_LIST* lpOhpIntlvType;
    VALUE_LIST* lpPrintCADMode;
    VALUE_LIST* lpParam240;
    VALUE_LIST* lpPDLType;
    VALUE_LIST* lpMarginMode;
    VALUE_LIST* lpParam100; // lies in the attached area
    VALUE_LIST* lpBookletMode;
    VALUE_LIST* lpPunchHoles;
    OPTION_LIST* lpBorder2;
    OPTION_LIST* lpBooklet2;
    OPTION_LIST* lpEngBooklet;
    OPTION_LIST* lpPunch;
    OPTION_LIST* lpOutputOrder;
    OPTION_LIST* lpBindMargin;
    OPTION_LIST* lpFrontCoverTray;
    OPTION_LIST* lpBackCoverTray;
    OPTION_LIST* lpFrontPITray;
    OPTION_LIST* lpBackPITray;
    OPTION_LIST* lpInsertPITray;
    OPTION_LIST* lpInterSheetList;
    OPTION_LIST* lpPOD_OnePerSheet;
    OPTION_LIST* lpPOD_Booklet;
    OPTION_LIST* lpCenterFinish;
    OPTION_LIST* lpTandemMode;
    OPTION_LIST* lpParam242;
    OPTION_LIST* lpParam243;
    OPTION_LIST* lpFinisher;
    OPTION_LIST* lpLargeCapacityTray;
    OPTION_LIST* lpCoverSheetTray;
    OPTION_LIST* lpTrimmer;
    OPTION_LIST* lpPunchKit;
    OPTION_LIST* lpPunchZFold;
    OPTION_LIST* lpFoldUnit;
    OPTION_LIST* lpEngine;
    OPTION_LIST* lpCopierHardDisk;
    OPTION_LIST* lpAutoDuplexUnit;
    OPTION_LIST* lpSaddleUnit;
    OPTION_LIST* lpResolution;
    OPTION_LIST* lpTandem;
    OPTION_LIST* lpOIPaperTray;
    OPTION_LIST* lpOutputMethod;
    OPTION_LIST* lpJobCombType;
    VALUE_LIST* lpJobModeSpl;
    RANGE_VALUE Density;
    RANGE_VALUE fMargin;
    RANGE_VALUE bMargin;
    RANGE_VALUE TimerHour;
    RANGE_VALUE TimerMinute;
    WCHAR szSecureId[11];
    WCHAR szSecurePassword[11]; // each unit stored inverted
    WCHAR szUserId[11];
    WCHAR szBoxNumber[10];

    // 9. Constraint engine.
    SHORT wResolveMode;
    SHORT wSubDialogId;
    DWORD bNoticeShown;
    RULE_INDEX* pRuleIndex;

    // 10. User paper sizes and the fax cover-sheet switches.
    OPTION_LIST* lpUDPaperType;
    RANGE_VALUE UDPaperWidth;
    RANGE_VALUE UDPaperLength;
    VALUE_LIST* lpUDPaperUnit;
    OPTION_LIST* lpUDMediaType;
    RANGE_VALUE UDMediaWidth;
    RANGE_VALUE UDMediaLength;
    VALUE_LIST* lpUDMediaUnit;
    OPTION_LIST* lpParam142;
    RANGE_VALUE Param155;
    RANGE_VALUE Param156;
    CHECK_VALUE FaxCover_Subject;
    CHECK_VALUE FaxCover_ReceiveName;
    CHECK_VALUE FaxCover_ReceiveCompany1;
    CHECK_VALUE FaxCover_ReceiveCompany2;
    CHECK_VALUE FaxCover_ReceiveSetup;
    CHECK_VALUE FaxCover_ReceivePersonal;
    CHECK_VALUE FaxCover_ReceiveFaxnum;
    CHECK_VALUE FaxCover_SenderName;
    CHECK_VALUE FaxCover_SenderCompany1;
    CHECK_VALUE FaxCover_SenderCompany2;
    CHECK_VALUE FaxCover_SenderTelnum;
    CHECK_VALUE FaxCover_SenderFaxnum;
    CHECK_VALUE FaxCover_SenderEmail;
    CHECK_VALUE FaxCover_Date;
    CHECK_VALUE FaxCover_Pagenum;
    CHECK_VALUE FaxCover_Image;
    CHECK_VALUE FaxCover_Zoom;
    CHECK_VALUE FaxCover_A4PFix;

    // 11. Fax recipients.
    LONG nRecipients;
    LONG nRecipientsLoaded;
    WCHAR szRecipientName[kRecipientCapacity][kRecipientTextChars];
    WCHAR szRecipientFaxNumber[kRecipientCapacity][kRecipientTextChars];
    WCHAR szRecipientCompany[kRecipientCapacity][kRecipientTextChars];
    WCHAR szRecipientDepartment[kRecipientCapacity][kRecipientTextChars];
    CHECK_VALUE RecipientEcm[kRecipientCapacity];
    CHECK_VALUE RecipientOverseas[kRecipientCapacity];
    CHECK_VALUE RecipientV34[kRecipientCapacity];

    // 12. Fax slots, page lists, printing-defaults flag, owner and output slots.
    CHECK_VALUE EcmTab;
    CHECK_VALUE IntlComTab;
    CHECK_VALUE FaxV34_CheckTab;
    CHECK_VALUE SenderID;
    WCHAR szSenderID[21];
    CHECK_VALUE SubAddress;
    WCHAR szSubAddress[21];
    BYTE bTimeH;
    BYTE bTimeM;
    PAGE_LISTS pagenumStr;
    DWORD bPrintingDefaults;
    WCHAR szBoxText[11];
    DWORD OwnerNameSum;
    DWORD OwnerNameSum2;
    BYTE OwnerNameLength;
    BYTE OwnerNameLength2;
    WCHAR szOwnerName[66];
    SHORT TVOutputPaperSize;
    SHORT wParam231;
    BYTE bZoomFitted;

    // 13. Inserted sheets, image shift, parameter 233 and the keyless checks.
    BYTE* lpInterSheetEntries; // 128 inserted-sheet records in the attached area
    BYTE* lpInterSheetEdit;    // 540-byte edit record in the attached area
    SHORT InterSheetListData_nCurrent;
    SHORT InterSheetListData_PageListNum;
    SHORT InterSheetListData_Mixplex;
    OPTION_LIST* lpInterSheetListPRNType;
    OPTION_LIST* lpInterSheetListTray;
    OPTION_LIST* lpInterSheetListBinding;
    CHECK_VALUE PrnTabIndex;
    OPTION_LIST* lpPrnTabIndexNo; // lies in the attached area
    OPTION_LIST* lpTabTextOrient;
    OPTION_LIST* lpTabTextAlign;
    WCHAR TabTextFontName[32];
    OPTION_LIST* lpTabTextFontStyle;
    RANGE_VALUE TabTextFontSize;
    CHECK_VALUE Mixplex_Check;
    OPTION_LIST* lpTabPaperSize; // lies in the attached area
    OPTION_LIST* lpTabIndexNum;  // lies in the attached area
    RANGE_VALUE TabTopMargin;
    RANGE_VALUE TabBottomMargin;
    RANGE_VALUE TabIndexSpace;
    RANGE_VALUE TabTextPosition;
    VALUE_LIST* lpImgShiftMode;
    VALUE_LIST* lpImgShiftDirectLRF;
    VALUE_LIST* lpImgShiftDirectUDF;
    VALUE_LIST* lpImgShiftDirectLRB;
    VALUE_LIST* lpImgShiftDirectUDB;
    RANGE_VALUE ImgShiftValueLRF;
    RANGE_VALUE ImgShiftValueUDF;
    RANGE_VALUE ImgShiftPageIntervalF;
    RANGE_VALUE ImgShiftValueLRB;
    RANGE_VALUE ImgShiftValueUDB;
    RANGE_VALUE ImgShiftPageIntervalB;
    CHECK_VALUE ImgShiftBackAuto_Check;
    VALUE_LIST* lpWidePaperPos;
    DWORD Param233;
    CHECK_VALUE Param177_Check;
    CHECK_VALUE Param178_Check;
    CHECK_VALUE Param179_Check;
    CHECK_VALUE Param180_Check;
    CHECK_VALUE Param181_Check;
    CHECK_VALUE Param182_Check;
    CHECK_VALUE Param183_Check;

    // 14. Driver directory, without the trailing backslash.
    WCHAR szDriverDirectory[MAX_PATH];

    // 15. Printer handle and the last keyless slots.
    HANDLE hPrinter;
    CHECK_VALUE Param234_Check;
    SHORT bParam235;
    CHECK_VALUE Param238_Check;
    SHORT bParam239;

    // 16. Bookkeeping.
    DWORD dwTotalSize;    // fixed part, list area and attached area
    DWORD dwContextSize;  // fixed part and list area
    DWORD dwAttachedSize; // attached area
    BYTE* pAttached;
    BLOCK_SET* pBlockSet;
    PARAM_ENTRY* pParamEntries;
    SHORT nParamEntries;
    BLOCK_DEFS BlockDefs;
    KEY_ENTRY* pKeyEntries;
    SHORT nKeyEntries;
    BYTE* pDefaultsSnapshot;
    BYTE* pBlockDefaultsSnapshot;
};

static_assert(sizeof(UI_CONTEXT) == kUiContextFixedSize, "the list area starts at 48,188");
static_assert(offsetof(UI_CONTEXT, lpShortPrinterName) == 0);
