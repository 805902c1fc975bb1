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
