// What the jobs that keep temporary files while they print need: a phone
// list of two destinations, each with a cover page of its own (a fax with a
// cover sheet keeps its batch and common files), and pages that draw little
// or more than the page buffer holds (blank-page suppression then keeps the
// page in its spill file).
#pragma once

#include <w32/windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "settings/drv_devmode.h"
#include "settings/printer_state.h"
#include "ui/support/phone_list_file.h"

namespace uitest {

// The phone-list file of the id with `count` destinations.
inline void WriteDestinationsOf(DWORD phoneListId, int count) {
    auto block = std::make_unique<PHONEBOOK_BLOCK>();
    std::memset(block.get(), 0, sizeof *block);
    block->count = count;
    for (int i = 0; i < count; ++i) {
        PHONEBOOK_ENTRY& e = block->entries[i];
        const std::string name = "Dest" + std::to_string(i), number = "0310000" + std::to_string(i);
        std::memcpy(e.name, name.data(), name.size());
        std::memcpy(e.faxNumber, number.data(), number.size());
        e.ecm = 1;
    }
    WritePhoneListFile(phoneListId, *block);
}

// The phone-list file of the id with two destinations.
inline void WriteTwoDestinations(DWORD phoneListId) {
    WriteDestinationsOf(phoneListId, 2);
}

// A fax with a cover sheet for each destination: one batch per destination.
inline void EditCoverSheets(DRV_DEVMODE& dm) {
    dm.CoverSheet = 1;
    dm.FaxCover_ReceiveSetup = 1;
    dm.FaxCover_ReceivePersonal = 1;
    dm.FaxCover_ReceiveName = 1;
}

// A booklet keeps its pages in the page store and replays them in sheet
// order when the job ends.
inline void EditBooklet(DRV_DEVMODE& dm) {
    dm.lpGraphicsMode = 2;
    dm.Layout_Check = 1;
    dm.lpLayout_Select = 2;
    dm.bStoreOrder = 4;
}

// A form made from the document, under the name of a form file (a string
// constant), without asking.
template <size_t N> void EditFormCreation(DRV_DEVMODE& dm, const char16_t (&formFile)[N]) {
    static_assert(N * sizeof(char16_t) <= sizeof dm.szOverlayFile);
    dm.lpGraphicsMode = 2;
    dm.lpOverlay = 2;
    dm.OverlayPrompt = 0;
    std::memcpy(dm.szOverlayFile, formFile, sizeof formFile);
}

// The printer's stored settings given the fax unit and a page language that
// drops blank pages, as the device sheet leaves them; then the user's
// DEVMODE for the printer, as an application asks for it. False when any
// step failed.
inline bool InstallFaxUnitAndPclXl(HANDLE printer, LPCWSTR printerName, DRV_DEVMODE& dm) {
    alignas(8) DRV_DEVMODE stored{};
    DWORD type = 0, needed = 0;
    if (GetPrinterDataW(printer, STORED_DEVMODE_VALUE, &type, reinterpret_cast<LPBYTE>(&stored),
                        sizeof stored, &needed) != ERROR_SUCCESS)
        return false;
    stored.lpFAXUnit = 2;
    stored.lpPDLType = 2;
    if (SetPrinterDataW(printer, STORED_DEVMODE_VALUE, REG_BINARY, reinterpret_cast<LPBYTE>(&stored),
                        sizeof stored) != ERROR_SUCCESS)
        return false;
    return DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(printerName), &dm.dmPublic, nullptr,
                               DM_OUT_BUFFER) == IDOK;
}

// Printed on paper in raster mode, in a page language that drops blank
// pages: a page is held until it is known to have ink.
inline void EditSuppressingBlankPages(DRV_DEVMODE& dm) {
    dm.lpOutput = 2;
    dm.PhoneListId = 0;
    dm.lpGraphicsMode = 2;
    dm.lpPDLType = 2;
    dm.PaperLess_Check = 1;
}

inline void DrawRectangle(HDC dc, int page) {
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, 200 + 200 * page, 100, 400 + 200 * page, 300);
}

// A zigzag line across the page, about five bytes of job per point: about
// 1.3 MB of job, more than the page buffer.
inline void DrawLongPolyline(HDC dc, int page) {
    constexpr int kPoints = 200000;
    SelectObject(dc, GetStockObject(BLACK_PEN));
    std::vector<POINT> line(kPoints);
    for (int i = 0; i < kPoints; ++i)
        line[size_t(i)] = POINT{100 + (i % 2) * 900 + i % 7 + page, 100 + (i / 2) % 3000};
    Polyline(dc, line.data(), kPoints);
}

} // namespace uitest
