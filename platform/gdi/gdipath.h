// Path brackets of device contexts (BeginPath .. EndPath) and the figures
// they collect.
#pragma once

#include "engine/paths.h"
#include "gdi/printdc.h"

#include <vector>

namespace w32::gdi {

// Draws records with the DC's pen and (when fillable) brush, as every figure
// of the DC is drawn (drawing.cpp).
BOOL DrawPathRecords(HDC hdc, std::vector<engine::PathRecord> records, bool fillable);

// Drops the DC's path, open or ended, as the DC ends: a DC made later at the
// same address starts without one.
void ForgetPath(const PrinterDC* dc);

} // namespace w32::gdi
