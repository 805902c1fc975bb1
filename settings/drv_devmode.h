// DRV_DEVMODE: the driver's device-mode record, 2615 bytes, the one record
// that carries every print setting across the boundaries of the system
// (applications, the spooler, the graphics engine, the printer data value
// "QXING NT"). Its layout is an external format: the public DEVMODEW part,
// then DRV_EXTRA (1196 bytes at 220) and ENV_EXTRA (1199 bytes at 1416),
// packed and little-endian, with many fields at odd offsets.
//
// Scalars are read and written through the members (the compiler knows they
// are packed). Arrays of the private parts may lie at odd offsets: copy them
// with memcpy or the byte-wise helpers, never through a WCHAR* or LONG* that
// is dereferenced as aligned.
#pragma once

#include <cstddef>
#include <w32/windows.h>

#include "settings/option_lists.h"

#define DRV_DEVMODE_SIZE 2615
#define DRV_PUBLIC_SIZE 220
#define DRV_EXTRA_OFFSET 220
#define DRV_EXTRA_SIZE 1196
#define ENV_EXTRA_OFFSET 1416
#define ENV_EXTRA_SIZE 1199
#define DRV_SPEC_VERSION 0x401
#define DRV_DRIVER_EXTRA 2395
#define DRV_DRIVER_VERSION 0x8404
#define DRV_VERSION_MASK 0x3FFF
#define DRV_ENV_SIGNATURE 0x31323334UL
#define DRV_ENV_TRAILER 0x34333231UL
#define DRV_MODEL_TAG "586QB"
#define DRV_DEVICE_NAME_CHARS 31 // dmDeviceName keeps at most 31 characters and a terminator

// dmFields of a fresh record: the stamp's bits, and those added outside the
// spreadsheet host (or inside it unless its BookMode status is 1).
#define DRV_FIELDS_BASE 0x203UL        // DM_ORIENTATION | DM_PAPERSIZE | DM_DEFAULTSOURCE
#define DRV_FIELDS_PRINT 0x3500UL      // DM_COPIES | DM_PRINTQUALITY | DM_DUPLEX | DM_YRESOLUTION
#define DRV_FIELDS_HOST_PRINT 0x1100UL // DM_COPIES | DM_DUPLEX

// Paper codes of the driver beside the DMPAPER values.
#define DRV_PAPER_SAME_AS_DOCUMENT 257 // an output paper that follows dmPaperSize
#define DRV_PAPER_ROTATED 0x800        // the rotated form of a paper in the paper lists

#pragma pack(push, 1)
struct DRV_DEVMODE {
    DEVMODEW dmPublic;

    // DRV_EXTRA (1196 bytes at 220)
    DEVMODEW PublicMirror; // copy of the public part, made by the validation
    WCHAR PrivateMarker[4];
    BYTE Reserved448[328];
    SHORT lpOutputPaper;
    BYTE lpGraphicsMode;
    BYTE bPrintMode;
    BYTE bGraphicsModeCode;
    BYTE Layout_Check;
    BYTE lpLayout;
    BYTE lpOrder;
    BYTE bSheetState[4];
    BYTE bStoreOrder;
    SHORT wBookletLayout;
    LONG PaperPrintArea[4];
    LONG PaperPrintAreaDots[4];
    LONG OutputPrintAreaDots[4];
    LONG PaperSizeDots[2];
    LONG OutputSizeDots[2];
    BYTE Reserved855[16];
    SHORT MaxCopies;
    BYTE ZoomCheck;
    SHORT Zoom;
    SHORT lpBorder;
    BYTE lpBooklet;
    BYTE lpOverlay;
    BYTE bOverlayIndex;
    BYTE OverlayPrompt;
    WCHAR szOverlayFile[260];
    LONG OverlayFileSize;
    BYTE lpWatermarkOrder;
    BYTE Watermark_Use;
    BYTE bWatermarkIndex;
    BYTE FirstPageOnly;
    BYTE lpPDLType;
    BYTE FontUseFlg;
    DWORD FontSubstList;

    // ENV_EXTRA (1199 bytes at 1416)
    DWORD EnvSignature;
    BYTE lpLayout_Select;
    BYTE Sort_Check;
    BYTE Collate_Check;
    BYTE Layout_Check2;
    BYTE Nup_Check;
    BYTE lpBorder2;
    BYTE Duplex_Check;
    BYTE lpDuplex;
    BYTE Staple_Check;
    BYTE lpStaple;
    BYTE Punch_Check;
    BYTE lpPunch;
    BYTE lpPunchHoles;
    BYTE Booklet_Check;
    BYTE lpBookletMode;
    BYTE EngBooklet_Check;
    BYTE lpEngBooklet;
    BYTE lpBooklet2;
    BYTE BindMargin_Check;
    BYTE fMargin;
    BYTE lpBindMargin;
    BYTE bMargin;
    BYTE MarginEqual_Check;
    BYTE lpMarginMode;
    BYTE lpWaitMode;
    BYTE lpErrDiffMode;
    BYTE lpJobMode;
    BYTE lpOhpIntlvType;
    BYTE lpParam100;
    BYTE UnDisplayPassword_Check;
    BYTE Password_Check;
    WCHAR szSecureId[11];
    WCHAR szSecurePassword[11];
    WCHAR szUserId[11];
    WCHAR szBoxNumber[10];
    SHORT LastPaperSize;
    BYTE PaperLess_Check;
    BYTE TimerHour;
    BYTE TimerMinute;
    BYTE lpWidePaperPos;
    SHORT MediaSource;
    SHORT lpOutputTray;
    SHORT OutputPaperWidth;
    SHORT OutputPaperLength;
    SHORT UDPaperWidth;
    SHORT UDPaperLength;
    BYTE lpUDPaperUnit;
    SHORT UDMediaWidth;
    SHORT UDMediaLength;
    BYTE lpUDMediaUnit;
    BYTE lpOutputOrder;
    SHORT lpOIPaperTray;
    SHORT lpUDPaperType;
    SHORT lpUDMediaType;
    BYTE lpOutputMethod;
    BYTE Set_CenterFinish_Check;
    BYTE lpFrontCover;
    SHORT lpFrontCoverTray;
    BYTE lpBackCover;
    SHORT lpBackCoverTray;
    BYTE lpMediaType;
    BYTE lpCoverMediaType;
    SHORT lpCoverSource;
    BYTE Param27_Check;
    SHORT lpParam28;
    BYTE InterSheet_Check;
    BYTE FrontCoverSheet_Check;
    SHORT lpFrontPITray;
    BYTE BackCoverSheet_Check;
    SHORT lpBackPITray;
    BYTE InsertCoverSheet_Check;
    SHORT lpInsertPITray;
    BYTE Mixplex_Check;
    BYTE lpCoverSheetTray;
    BYTE pagenumStr[488];
    BYTE lpInterSheetList;
    BYTE lpInterSheetListPRNType;
    SHORT lpInterSheetListTray;
    BYTE lpInterSheetListBinding;
    BYTE PrnTabIndex;
    BYTE bTabListIndex;
    BYTE lpTabTextOrient;
    BYTE lpTabTextAlign;
    BYTE POD_Check;
    BYTE POD_Nup_Check;
    BYTE POD_OnePerSheet_Check;
    BYTE lpPOD_OnePerSheet;
    BYTE POD_Duplex_Check;
    BYTE POD_Booklet_Check;
    BYTE lpPOD_Booklet;
    BYTE Chapter_Check;
    BYTE POD_BindMargin_Check;
    BYTE CenterFinish_Check;
    BYTE lpCenterFinish;
    BYTE POD_Staple_Check;
    BYTE POD_Punch_Check;
    BYTE WaitMode_Check;
    BYTE TandemMode_Check;
    BYTE lpTandemMode;
    BYTE JobComb_Check;
    BYTE UnDisplayJob_Check;
    WCHAR szBoxText[11];
    BYTE lpJobCombType;
    BYTE lpJobModeSpl;
    BYTE ImageShift_Check;
    BYTE lpImgShiftMode;
    BYTE lpImgShiftDirectLRF;
    BYTE lpImgShiftDirectUDF;
    SHORT ImgShiftValueLRF;
    SHORT ImgShiftValueUDF;
    SHORT ImgShiftPageIntervalF;
    BYTE lpImgShiftDirectLRB;
    BYTE lpImgShiftDirectUDB;
    SHORT ImgShiftValueLRB;
    SHORT ImgShiftValueUDB;
    SHORT ImgShiftPageIntervalB;
    BYTE ImgShiftBackAuto_Check;
    BYTE OverlayOrder_Check;
    BYTE lpDither;
    BYTE SaveToner;
    SHORT Intensity;
    BYTE lpSmoothing;
    BYTE EngSaveToner_Check;
    BYTE lpDitherType;
    BYTE PrintCAD_Check;
    BYTE lpPrintCADMode;
    BYTE f1Plane1Bit_Check;
    SHORT Density;
    BYTE lpParam240;
    BYTE lpOutput;
    SHORT lpQuality;
    BYTE CoverSheet;
    BYTE PcFaxPas_Check;
    BYTE DelaySend_Check;
    WCHAR szFaxText[18];
    SHORT wRecipientCount;
    DWORD PhoneListId;
    BYTE EcmTab;
    BYTE IntlComTab;
    BYTE FaxV34_CheckTab;
    BYTE SubAddress;
    WCHAR szSubAddress[21];
    BYTE SenderID;
    WCHAR szSenderID[21];
    BYTE bTimeH;
    BYTE bTimeM;
    BYTE FaxCover_Subject;
    BYTE FaxCover_ReceiveName;
    BYTE FaxCover_ReceiveCompany1;
    BYTE FaxCover_ReceiveCompany2;
    BYTE FaxCover_ReceiveSetup;
    BYTE FaxCover_ReceivePersonal;
    BYTE FaxCover_ReceiveFaxnum;
    BYTE FaxCover_SenderName;
    BYTE FaxCover_SenderCompany1;
    BYTE FaxCover_SenderCompany2;
    BYTE FaxCover_SenderTelnum;
    BYTE FaxCover_SenderFaxnum;
    BYTE FaxCover_SenderEmail;
    BYTE FaxCover_Date;
    BYTE FaxCover_Pagenum;
    BYTE FaxCover_Image;
    BYTE FaxCover_Zoom;
    BYTE FaxCover_A4PFix;
    BYTE lpSourceUnit;
    BYTE lpOutputUnit;
    BYTE lpHardDisk;
    BYTE lpFAXUnit;
    BYTE lpMemory;
    BYTE lpNetworkCard;
    BYTE lpCopierHardDisk;
    BYTE lpFoldUnit;
    BYTE lpAutoDuplexUnit;
    BYTE lpSaddleUnit;
    BYTE lpTandem;
    BYTE lpEngine;
    BYTE lpFinisher;
    BYTE lpTrimmer;
    BYTE lpLargeCapacityTray;
    BYTE lpPunchKit;
    BYTE lpPunchZFold;
    WCHAR szNetworkAddress[16];
    LONG UserPaperPrintAreaDots[4];
    BYTE Reserved2389[18];
    LONG OutputPrintArea[4];
    SHORT TVOutputPaperSize;
    SHORT wParam231;
    WCHAR szOwnerName[66];
    LONG OwnerNameSum;
    BYTE OwnerNameLength;
    BYTE bZoomFitted;
    SHORT lpResolution;
    DWORD Param233;
    BYTE Param177_Check;
    BYTE Param178_Check;
    BYTE Param179_Check;
    BYTE Param180_Check;
    BYTE Param181_Check;
    BYTE Param182_Check;
    BYTE Param183_Check;
    BYTE Param234_Check;
    BYTE bParam235;
    BYTE Param238_Check;
    BYTE bParam239;
    BYTE lpParam242;
    BYTE lpParam243;
    BYTE Param241_Check;
    BYTE Reserved2585[8];
    BYTE ModelTag[18];
    DWORD EnvTrailer;
};
#pragma pack(pop)

static_assert(sizeof(DRV_DEVMODE) == DRV_DEVMODE_SIZE);

// Every field of the record at its offset in the external layout.
#define DRV_FIELD_AT(member, off) static_assert(offsetof(DRV_DEVMODE, member) == (off), #member)
DRV_FIELD_AT(dmPublic.dmDeviceName, 0);
DRV_FIELD_AT(dmPublic.dmSpecVersion, 64);
DRV_FIELD_AT(dmPublic.dmDriverVersion, 66);
DRV_FIELD_AT(dmPublic.dmSize, 68);
DRV_FIELD_AT(dmPublic.dmDriverExtra, 70);
DRV_FIELD_AT(dmPublic.dmFields, 72);
DRV_FIELD_AT(dmPublic.dmOrientation, 76);
DRV_FIELD_AT(dmPublic.dmPaperSize, 78);
DRV_FIELD_AT(dmPublic.dmPaperLength, 80);
DRV_FIELD_AT(dmPublic.dmPaperWidth, 82);
DRV_FIELD_AT(dmPublic.dmScale, 84);
DRV_FIELD_AT(dmPublic.dmCopies, 86);
DRV_FIELD_AT(dmPublic.dmDefaultSource, 88);
DRV_FIELD_AT(dmPublic.dmPrintQuality, 90);
DRV_FIELD_AT(dmPublic.dmColor, 92);
DRV_FIELD_AT(dmPublic.dmDuplex, 94);
DRV_FIELD_AT(dmPublic.dmYResolution, 96);
DRV_FIELD_AT(dmPublic.dmTTOption, 98);
DRV_FIELD_AT(dmPublic.dmCollate, 100);
DRV_FIELD_AT(dmPublic.dmFormName, 102);
DRV_FIELD_AT(dmPublic.dmLogPixels, 166);
DRV_FIELD_AT(dmPublic.dmBitsPerPel, 168);
DRV_FIELD_AT(dmPublic.dmPelsWidth, 172);
DRV_FIELD_AT(dmPublic.dmPelsHeight, 176);
DRV_FIELD_AT(dmPublic.dmDisplayFlags, 180);
DRV_FIELD_AT(dmPublic.dmDisplayFrequency, 184);
DRV_FIELD_AT(dmPublic.dmICMMethod, 188);
DRV_FIELD_AT(dmPublic.dmICMIntent, 192);
DRV_FIELD_AT(dmPublic.dmMediaType, 196);
DRV_FIELD_AT(dmPublic.dmDitherType, 200);
DRV_FIELD_AT(dmPublic.dmReserved1, 204);
DRV_FIELD_AT(dmPublic.dmReserved2, 208);
DRV_FIELD_AT(dmPublic.dmPanningWidth, 212);
DRV_FIELD_AT(dmPublic.dmPanningHeight, 216);
DRV_FIELD_AT(PublicMirror, 220);
DRV_FIELD_AT(PrivateMarker, 440);
DRV_FIELD_AT(Reserved448, 448);
DRV_FIELD_AT(lpOutputPaper, 776);
DRV_FIELD_AT(lpGraphicsMode, 778);
DRV_FIELD_AT(bPrintMode, 779);
DRV_FIELD_AT(bGraphicsModeCode, 780);
DRV_FIELD_AT(Layout_Check, 781);
DRV_FIELD_AT(lpLayout, 782);
DRV_FIELD_AT(lpOrder, 783);
DRV_FIELD_AT(bSheetState, 784);
DRV_FIELD_AT(bStoreOrder, 788);
DRV_FIELD_AT(wBookletLayout, 789);
DRV_FIELD_AT(PaperPrintArea, 791);
DRV_FIELD_AT(PaperPrintAreaDots, 807);
DRV_FIELD_AT(OutputPrintAreaDots, 823);
DRV_FIELD_AT(PaperSizeDots, 839);
DRV_FIELD_AT(OutputSizeDots, 847);
DRV_FIELD_AT(Reserved855, 855);
DRV_FIELD_AT(MaxCopies, 871);
DRV_FIELD_AT(ZoomCheck, 873);
DRV_FIELD_AT(Zoom, 874);
DRV_FIELD_AT(lpBorder, 876);
DRV_FIELD_AT(lpBooklet, 878);
DRV_FIELD_AT(lpOverlay, 879);
DRV_FIELD_AT(bOverlayIndex, 880);
DRV_FIELD_AT(OverlayPrompt, 881);
DRV_FIELD_AT(szOverlayFile, 882);
DRV_FIELD_AT(OverlayFileSize, 1402);
DRV_FIELD_AT(lpWatermarkOrder, 1406);
DRV_FIELD_AT(Watermark_Use, 1407);
DRV_FIELD_AT(bWatermarkIndex, 1408);
DRV_FIELD_AT(FirstPageOnly, 1409);
DRV_FIELD_AT(lpPDLType, 1410);
DRV_FIELD_AT(FontUseFlg, 1411);
DRV_FIELD_AT(FontSubstList, 1412);
DRV_FIELD_AT(EnvSignature, 1416);
DRV_FIELD_AT(lpLayout_Select, 1420);
DRV_FIELD_AT(Sort_Check, 1421);
DRV_FIELD_AT(Collate_Check, 1422);
DRV_FIELD_AT(Layout_Check2, 1423);
DRV_FIELD_AT(Nup_Check, 1424);
DRV_FIELD_AT(lpBorder2, 1425);
DRV_FIELD_AT(Duplex_Check, 1426);
DRV_FIELD_AT(lpDuplex, 1427);
DRV_FIELD_AT(Staple_Check, 1428);
DRV_FIELD_AT(lpStaple, 1429);
DRV_FIELD_AT(Punch_Check, 1430);
DRV_FIELD_AT(lpPunch, 1431);
DRV_FIELD_AT(lpPunchHoles, 1432);
DRV_FIELD_AT(Booklet_Check, 1433);
DRV_FIELD_AT(lpBookletMode, 1434);
DRV_FIELD_AT(EngBooklet_Check, 1435);
DRV_FIELD_AT(lpEngBooklet, 1436);
DRV_FIELD_AT(lpBooklet2, 1437);
DRV_FIELD_AT(BindMargin_Check, 1438);
DRV_FIELD_AT(fMargin, 1439);
DRV_FIELD_AT(lpBindMargin, 1440);
DRV_FIELD_AT(bMargin, 1441);
DRV_FIELD_AT(MarginEqual_Check, 1442);
DRV_FIELD_AT(lpMarginMode, 1443);
DRV_FIELD_AT(lpWaitMode, 1444);
DRV_FIELD_AT(lpErrDiffMode, 1445);
DRV_FIELD_AT(lpJobMode, 1446);
DRV_FIELD_AT(lpOhpIntlvType, 1447);
DRV_FIELD_AT(lpParam100, 1448);
DRV_FIELD_AT(UnDisplayPassword_Check, 1449);
DRV_FIELD_AT(Password_Check, 1450);
DRV_FIELD_AT(szSecureId, 1451);
DRV_FIELD_AT(szSecurePassword, 1473);
DRV_FIELD_AT(szUserId, 1495);
DRV_FIELD_AT(szBoxNumber, 1517);
DRV_FIELD_AT(LastPaperSize, 1537);
DRV_FIELD_AT(PaperLess_Check, 1539);
DRV_FIELD_AT(TimerHour, 1540);
DRV_FIELD_AT(TimerMinute, 1541);
DRV_FIELD_AT(lpWidePaperPos, 1542);
DRV_FIELD_AT(MediaSource, 1543);
DRV_FIELD_AT(lpOutputTray, 1545);
DRV_FIELD_AT(OutputPaperWidth, 1547);
DRV_FIELD_AT(OutputPaperLength, 1549);
DRV_FIELD_AT(UDPaperWidth, 1551);
DRV_FIELD_AT(UDPaperLength, 1553);
DRV_FIELD_AT(lpUDPaperUnit, 1555);
DRV_FIELD_AT(UDMediaWidth, 1556);
DRV_FIELD_AT(UDMediaLength, 1558);
DRV_FIELD_AT(lpUDMediaUnit, 1560);
DRV_FIELD_AT(lpOutputOrder, 1561);
DRV_FIELD_AT(lpOIPaperTray, 1562);
DRV_FIELD_AT(lpUDPaperType, 1564);
DRV_FIELD_AT(lpUDMediaType, 1566);
DRV_FIELD_AT(lpOutputMethod, 1568);
DRV_FIELD_AT(Set_CenterFinish_Check, 1569);
DRV_FIELD_AT(lpFrontCover, 1570);
DRV_FIELD_AT(lpFrontCoverTray, 1571);
DRV_FIELD_AT(lpBackCover, 1573);
DRV_FIELD_AT(lpBackCoverTray, 1574);
DRV_FIELD_AT(lpMediaType, 1576);
DRV_FIELD_AT(lpCoverMediaType, 1577);
DRV_FIELD_AT(lpCoverSource, 1578);
DRV_FIELD_AT(Param27_Check, 1580);
DRV_FIELD_AT(lpParam28, 1581);
DRV_FIELD_AT(InterSheet_Check, 1583);
DRV_FIELD_AT(FrontCoverSheet_Check, 1584);
DRV_FIELD_AT(lpFrontPITray, 1585);
DRV_FIELD_AT(BackCoverSheet_Check, 1587);
DRV_FIELD_AT(lpBackPITray, 1588);
DRV_FIELD_AT(InsertCoverSheet_Check, 1590);
DRV_FIELD_AT(lpInsertPITray, 1591);
DRV_FIELD_AT(Mixplex_Check, 1593);
DRV_FIELD_AT(lpCoverSheetTray, 1594);
DRV_FIELD_AT(pagenumStr, 1595);
DRV_FIELD_AT(lpInterSheetList, 2083);
DRV_FIELD_AT(lpInterSheetListPRNType, 2084);
DRV_FIELD_AT(lpInterSheetListTray, 2085);
DRV_FIELD_AT(lpInterSheetListBinding, 2087);
DRV_FIELD_AT(PrnTabIndex, 2088);
DRV_FIELD_AT(bTabListIndex, 2089);
DRV_FIELD_AT(lpTabTextOrient, 2090);
DRV_FIELD_AT(lpTabTextAlign, 2091);
DRV_FIELD_AT(POD_Check, 2092);
DRV_FIELD_AT(POD_Nup_Check, 2093);
DRV_FIELD_AT(POD_OnePerSheet_Check, 2094);
DRV_FIELD_AT(lpPOD_OnePerSheet, 2095);
DRV_FIELD_AT(POD_Duplex_Check, 2096);
DRV_FIELD_AT(POD_Booklet_Check, 2097);
DRV_FIELD_AT(lpPOD_Booklet, 2098);
DRV_FIELD_AT(Chapter_Check, 2099);
DRV_FIELD_AT(POD_BindMargin_Check, 2100);
DRV_FIELD_AT(CenterFinish_Check, 2101);
DRV_FIELD_AT(lpCenterFinish, 2102);
DRV_FIELD_AT(POD_Staple_Check, 2103);
DRV_FIELD_AT(POD_Punch_Check, 2104);
DRV_FIELD_AT(WaitMode_Check, 2105);
DRV_FIELD_AT(TandemMode_Check, 2106);
DRV_FIELD_AT(lpTandemMode, 2107);
DRV_FIELD_AT(JobComb_Check, 2108);
DRV_FIELD_AT(UnDisplayJob_Check, 2109);
DRV_FIELD_AT(szBoxText, 2110);
DRV_FIELD_AT(lpJobCombType, 2132);
DRV_FIELD_AT(lpJobModeSpl, 2133);
DRV_FIELD_AT(ImageShift_Check, 2134);
DRV_FIELD_AT(lpImgShiftMode, 2135);
DRV_FIELD_AT(lpImgShiftDirectLRF, 2136);
DRV_FIELD_AT(lpImgShiftDirectUDF, 2137);
DRV_FIELD_AT(ImgShiftValueLRF, 2138);
DRV_FIELD_AT(ImgShiftValueUDF, 2140);
DRV_FIELD_AT(ImgShiftPageIntervalF, 2142);
DRV_FIELD_AT(lpImgShiftDirectLRB, 2144);
DRV_FIELD_AT(lpImgShiftDirectUDB, 2145);
DRV_FIELD_AT(ImgShiftValueLRB, 2146);
DRV_FIELD_AT(ImgShiftValueUDB, 2148);
DRV_FIELD_AT(ImgShiftPageIntervalB, 2150);
DRV_FIELD_AT(ImgShiftBackAuto_Check, 2152);
DRV_FIELD_AT(OverlayOrder_Check, 2153);
DRV_FIELD_AT(lpDither, 2154);
DRV_FIELD_AT(SaveToner, 2155);
DRV_FIELD_AT(Intensity, 2156);
DRV_FIELD_AT(lpSmoothing, 2158);
DRV_FIELD_AT(EngSaveToner_Check, 2159);
DRV_FIELD_AT(lpDitherType, 2160);
DRV_FIELD_AT(PrintCAD_Check, 2161);
DRV_FIELD_AT(lpPrintCADMode, 2162);
DRV_FIELD_AT(f1Plane1Bit_Check, 2163);
DRV_FIELD_AT(Density, 2164);
DRV_FIELD_AT(lpParam240, 2166);
DRV_FIELD_AT(lpOutput, 2167);
DRV_FIELD_AT(lpQuality, 2168);
DRV_FIELD_AT(CoverSheet, 2170);
DRV_FIELD_AT(PcFaxPas_Check, 2171);
DRV_FIELD_AT(DelaySend_Check, 2172);
DRV_FIELD_AT(szFaxText, 2173);
DRV_FIELD_AT(wRecipientCount, 2209);
DRV_FIELD_AT(PhoneListId, 2211);
DRV_FIELD_AT(EcmTab, 2215);
DRV_FIELD_AT(IntlComTab, 2216);
DRV_FIELD_AT(FaxV34_CheckTab, 2217);
DRV_FIELD_AT(SubAddress, 2218);
DRV_FIELD_AT(szSubAddress, 2219);
DRV_FIELD_AT(SenderID, 2261);
DRV_FIELD_AT(szSenderID, 2262);
DRV_FIELD_AT(bTimeH, 2304);
DRV_FIELD_AT(bTimeM, 2305);
DRV_FIELD_AT(FaxCover_Subject, 2306);
DRV_FIELD_AT(FaxCover_ReceiveName, 2307);
DRV_FIELD_AT(FaxCover_ReceiveCompany1, 2308);
DRV_FIELD_AT(FaxCover_ReceiveCompany2, 2309);
DRV_FIELD_AT(FaxCover_ReceiveSetup, 2310);
DRV_FIELD_AT(FaxCover_ReceivePersonal, 2311);
DRV_FIELD_AT(FaxCover_ReceiveFaxnum, 2312);
DRV_FIELD_AT(FaxCover_SenderName, 2313);
DRV_FIELD_AT(FaxCover_SenderCompany1, 2314);
DRV_FIELD_AT(FaxCover_SenderCompany2, 2315);
DRV_FIELD_AT(FaxCover_SenderTelnum, 2316);
DRV_FIELD_AT(FaxCover_SenderFaxnum, 2317);
DRV_FIELD_AT(FaxCover_SenderEmail, 2318);
DRV_FIELD_AT(FaxCover_Date, 2319);
DRV_FIELD_AT(FaxCover_Pagenum, 2320);
DRV_FIELD_AT(FaxCover_Image, 2321);
DRV_FIELD_AT(FaxCover_Zoom, 2322);
DRV_FIELD_AT(FaxCover_A4PFix, 2323);
DRV_FIELD_AT(lpSourceUnit, 2324);
DRV_FIELD_AT(lpOutputUnit, 2325);
DRV_FIELD_AT(lpHardDisk, 2326);
DRV_FIELD_AT(lpFAXUnit, 2327);
DRV_FIELD_AT(lpMemory, 2328);
DRV_FIELD_AT(lpNetworkCard, 2329);
DRV_FIELD_AT(lpCopierHardDisk, 2330);
DRV_FIELD_AT(lpFoldUnit, 2331);
DRV_FIELD_AT(lpAutoDuplexUnit, 2332);
DRV_FIELD_AT(lpSaddleUnit, 2333);
DRV_FIELD_AT(lpTandem, 2334);
DRV_FIELD_AT(lpEngine, 2335);
DRV_FIELD_AT(lpFinisher, 2336);
DRV_FIELD_AT(lpTrimmer, 2337);
DRV_FIELD_AT(lpLargeCapacityTray, 2338);
DRV_FIELD_AT(lpPunchKit, 2339);
DRV_FIELD_AT(lpPunchZFold, 2340);
DRV_FIELD_AT(szNetworkAddress, 2341);
DRV_FIELD_AT(UserPaperPrintAreaDots, 2373);
DRV_FIELD_AT(Reserved2389, 2389);
DRV_FIELD_AT(OutputPrintArea, 2407);
DRV_FIELD_AT(TVOutputPaperSize, 2423);
DRV_FIELD_AT(wParam231, 2425);
DRV_FIELD_AT(szOwnerName, 2427);
DRV_FIELD_AT(OwnerNameSum, 2559);
DRV_FIELD_AT(OwnerNameLength, 2563);
DRV_FIELD_AT(bZoomFitted, 2564);
DRV_FIELD_AT(lpResolution, 2565);
DRV_FIELD_AT(Param233, 2567);
DRV_FIELD_AT(Param177_Check, 2571);
DRV_FIELD_AT(Param178_Check, 2572);
DRV_FIELD_AT(Param179_Check, 2573);
DRV_FIELD_AT(Param180_Check, 2574);
DRV_FIELD_AT(Param181_Check, 2575);
DRV_FIELD_AT(Param182_Check, 2576);
DRV_FIELD_AT(Param183_Check, 2577);
DRV_FIELD_AT(Param234_Check, 2578);
DRV_FIELD_AT(bParam235, 2579);
DRV_FIELD_AT(Param238_Check, 2580);
DRV_FIELD_AT(bParam239, 2581);
DRV_FIELD_AT(lpParam242, 2582);
DRV_FIELD_AT(lpParam243, 2583);
DRV_FIELD_AT(Param241_Check, 2584);
DRV_FIELD_AT(Reserved2585, 2585);
DRV_FIELD_AT(ModelTag, 2593);
DRV_FIELD_AT(EnvTrailer, 2611);
#undef DRV_FIELD_AT
static_assert(offsetof(DRV_DEVMODE, PublicMirror) == DRV_EXTRA_OFFSET);
static_assert(offsetof(DRV_DEVMODE, EnvSignature) == ENV_EXTRA_OFFSET);
static_assert(ENV_EXTRA_OFFSET - DRV_EXTRA_OFFSET == DRV_EXTRA_SIZE);
static_assert(DRV_DEVMODE_SIZE - ENV_EXTRA_OFFSET == ENV_EXTRA_SIZE);
static_assert(DRV_EXTRA_SIZE + ENV_EXTRA_SIZE == DRV_DRIVER_EXTRA);

// ---------------------------------------------------------------------------
// Identity, defaults and the bounded copy.
//
// The user-interface library's builders test the host process ("EXCEL.EXE")
// and its BookMode status; the rendering library's builders (suffix Render)
// do neither. Both libraries carry both sets through this one model library.

// The size of ENV_EXTRA (1199), the answer of the TV_GetEnvExtraSize export.
DWORD GetEnvExtraSize();

// Stamps the public part and the identity fields: header, private marker,
// dmFields, dmScale, dmCollate, dmTTOption, the device name (at most 31
// characters, when given), the cleared form name and display fields, the
// model tag. Every other field stays as it was. Returns the address of
// ModelTag. The user-interface variant takes dmFields 0x3703 outside the
// spreadsheet host, inside it 0x1303, or 0x203 when the printer's BookMode
// status is 1 (printer name: the given device name, else the record's own).
BYTE* InitPublicDevmode(DRV_DEVMODE* dm, LPCWSTR deviceName);
// The rendering library's stamp: dmFields is always 0x3703.
BYTE* InitPublicDevmodeRender(DRV_DEVMODE* dm, LPCWSTR deviceName);

// Fills all 2615 bytes with the driver defaults. Without a device name the
// user-interface variant asks the printer for its name (at most 31
// characters); the rendering variant leaves dmDeviceName empty. A null
// OPTION_LIB makes every option default 0. Returns 1.
BOOL InitDefaultDevmode(OPTION_LIB lib, DRV_DEVMODE* dm, LPCWSTR deviceName, HANDLE printer);
BOOL InitDefaultDevmodeRender(OPTION_LIB lib, DRV_DEVMODE* dm, LPCWSTR deviceName, HANDLE printer);

// 1 when a and b are equal on their low 14 bits.
BOOL IsSameDriverVersion(WORD a, WORD b);
// 1 when PrivateMarker holds the units V, D, R, V.
BOOL HasPrivateMarker(const DRV_DEVMODE* dm);
// Writes V, D, R, V (no terminator); nothing for null.
void SetPrivateMarker(DRV_DEVMODE* dm);
// 1 when the zero-terminated byte string at ModelTag (read within its 18
// bytes) is "586QB"; 0 for null.
BOOL HasModelTag(const DRV_DEVMODE* dm);
// 1 when the zero-terminated byte strings of both tags (each read within its
// 18 bytes) are equal; 0 when either record is null.
BOOL IsSameModelTag(const DRV_DEVMODE* a, const DRV_DEVMODE* b);
// Clears ModelTag and writes "586QB" at its start and the UTF-16 text "TVPBK"
// at its byte 8. Returns the field's address; null for null.
BYTE* SetModelTag(DRV_DEVMODE* dm);
// 1 for a record of this driver: dmSpecVersion 0x401, dmSize 220,
// dmDriverExtra 2395, the same driver version as 0x8404, marker and tag.
BOOL IsValidDevmode(const DRV_DEVMODE* dm);
// 1 when both records have equal dmSpecVersion, dmSize and dmDriverExtra,
// the same driver version, the first has the private marker, and the tags
// are equal. The private part of a is read only once its header has matched
// b's, so a foreign public-only DEVMODE may be passed as a.
BOOL IsSameDevmodeHeader(const DRV_DEVMODE* a, const DRV_DEVMODE* b);

// Reads the printer's name (GetPrinterW level 1) into target: at most
// size - 1 characters and a terminator. 0 (target unchanged) for a null
// handle or target, size 0, no memory, or a failing spooler call.
BOOL GetPrinterNameFromHandle(HANDLE printer, LPWSTR target, DWORD size);

// Copies UTF-16 units from source to target, at most sizeBytes / 2 of them,
// and stops after a 0 unit; a source that fills the width gets no
// terminator. Byte-wise: either side may lie at an odd offset.
void CopyWideBounded(LPVOID target, LPCVOID source, DWORD sizeBytes);

// ---------------------------------------------------------------------------
// Loading, checking, merging and validation.

// How MatchListValue compares the source with the list's values.
enum : SHORT {
    MATCH_16 = 1, // a 16-bit value against the low 16 bits of each value
    MATCH_32 = 2, // a 32-bit value (0 means the same)
    MATCH_8 = 3,  // a byte against the low byte
};
// Entries a MatchListValue scratch buffer must hold (32-bit each); lists
// with more items are not searched.
#define MATCH_SCRATCH_ENTRIES 256

// The value when it lies within the range list's minimum and maximum (both
// inclusive, compared as signed 16-bit values), else the list's default.
SHORT ClampToRange(OPTION_LIB lib, SHORT listId, SHORT value);
// 1 and the 16-bit value copied to target when it lies within the range; 0
// and the target left alone otherwise. The target may lie at any address.
BOOL TakeIfInRange(OPTION_LIB lib, SHORT listId, SHORT value, LPVOID target);
// The index of the first item of the list whose value equals the source
// (compared as `match` says), the value then copied to the target in that
// width (2, 4 or 1 bytes; any address); -1 and no copy when none matches.
// `scratch` holds MATCH_SCRATCH_ENTRIES 32-bit entries.
SHORT MatchListValue(OPTION_LIB lib, LONG* scratch, SHORT listId, LONG value, LPVOID target, SHORT match);

// User paper codes: 256 and 513..521; their numbers 513..521 -> 1..9,
// 256 -> 10.
BOOL IsUserPaperCode(SHORT code);
SHORT UserPaperIndexFromCode(SHORT code);
// 514..521 for 2..9, 256 for 10, 513 for any other number.
SHORT UserPaperCodeFromIndex(SHORT number);
// Index of the first item of paper list 0 with that code; 0 when none and
// for a null OPTION_LIB.
SHORT FindPaperIndex(OPTION_LIB lib, SHORT code);
// Width and length in 0.1 mm of a user paper code: the built-in size, or the
// stored one while the user-paper feature is switched on. 0 by 0 for a code
// that is no user paper code.
void GetUserPaperSize(SHORT code, LONG* width, LONG* length, HANDLE printer);
// Margins of a user paper of W x H (0.01 mm) for a paper source and source
// unit, all in 0.01 mm: the excess over the largest printable size split
// with the odd unit to the left (top), then raised to the smallest margins.
void ComputeUserPaperMargins(SHORT key, SHORT variant, LONG width, LONG height, LONG* left, LONG* top,
                             LONG* right, LONG* bottom);
// Zoom percent that fits rectangle source (left, top, right, bottom) into
// target; 100 for a source of zero width or height.
SHORT ComputeFitZoom(const LONG* source, const LONG* target);
// Zoom percent that fits the paper's printable area into the output paper's
// less the binding margin.
SHORT ComputeBindingZoom(const DRV_DEVMODE* dm);

// Copies the installed options, the network address and the page language
// from the stored record into the target. 0 when either is null.
BOOL CopyDeviceConfig(const DRV_DEVMODE* stored, DRV_DEVMODE* target);
// Whether an output unit (an "lpOutputUnit" value, read by
// ReadInstalledOption) staples: units 2, 3 and 4 do; 1 (none) and 129 do not.
BOOL OutputUnitStaples(BYTE unit);
// Whether a paper tray (a paper-source value) is there with the paper feed
// unit (an "lpSourceUnit" value, read by ReadInstalledOption): trays 3 and 4
// come with unit 2, tray 3 alone with unit 3; every other tray is the
// printer's own.
BOOL PaperTrayInstalled(BYTE sourceUnit, SHORT tray);
// Makes the job's settings ask for nothing the record's installed options
// lack, repairing them as the document sheet does: a paper or cover tray of
// a missing paper feed unit goes to automatic (cover: tray 1), an output tray
// the output unit lacks to the default tray, stapling off without a unit
// that staples, confidential output off without the hard disk.
void AgreeWithInstalledOptions(DRV_DEVMODE* dm);
// Merges the public fields of a foreign DEVMODE that dmFields names, each
// checked against its option list; a field is read only when it lies inside
// the input's dmSize. Nothing happens without an OPTION_LIB.
void MergePublicFields(OPTION_LIB lib, const DEVMODEW* input, DRV_DEVMODE* target);
// The same for a record of this driver, which also carries its colour mode
// (dmColor, which the driver's dmFields never names) when the colour list
// offers it.
void MergeOwnPublicFields(OPTION_LIB lib, const DEVMODEW* input, DRV_DEVMODE* target);
// Repairs the record so that every derived field agrees with the settings.
// Returns 1; 0 without an OPTION_LIB (the record then only gets the stamp).
// The rendering variant keeps a fax record a fax record and reads no
// BookMode status.
BOOL ValidateDevmodeSettings(OPTION_LIB lib, DRV_DEVMODE* dm, HANDLE printer);
BOOL ValidateDevmodeSettingsRender(OPTION_LIB lib, DRV_DEVMODE* dm, HANDLE printer);

// User-interface library only.

// The printer-data value that holds the printer's own DRV_DEVMODE.
#define STORED_DEVMODE_VALUE u"QXING NT"
// Reads the printer's stored record into target (its dmDeviceName replaced
// by the printer name); a missing, wrongly sized or foreign value is rebuilt
// from the defaults and stored again. 1; 0 for a null target, and 0 when the
// value could not be read for another reason than its absence: the target
// then holds the defaults, nothing is stored, and the thread's last error is
// the read's status.
BOOL LoadStoredDevmode(HANDLE printer, DRV_DEVMODE* target, LPCWSTR printerName, OPTION_LIB lib);
// MergeOwnPublicFields, then the input's private area over the target's (at
// most 2395 bytes). For an input that passes IsSameDevmodeHeader. 0 for a
// null argument, else 1.
BOOL MergeDevmode(OPTION_LIB lib, const DEVMODEW* input, DRV_DEVMODE* target);
// The directory of the printer driver's data file, ending in "\", in a new
// locked block of 260 characters that the caller frees with FreeLockedBlock;
// null on failure.
LPWSTR GetDriverDirectory(HANDLE printer);
// Kind 5: copies (mode 1) or appends (any other mode) "V586QBF1.DLL" into
// target, a field of MAX_PATH characters. 1 when written; 0 for another kind,
// a null target or a name that would not fit (target unchanged).
#define COMPANION_LIBRARY_KIND 5
BOOL GetCompanionFileName(LPWSTR target, int kind, int mode);
