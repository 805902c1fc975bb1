// The mapping of a DC: how its logical coordinates become the device's
// pixels. Every drawing call of a printer, memory or window DC passes its
// coordinates and sizes through here:
//   device = (logical - window origin) * viewport extent / window extent
//            + viewport origin,
// each axis rounded to the nearest pixel (halves upwards). MM_TEXT maps one
// unit to one pixel; the metric and English modes and MM_TWIPS take their
// extents from the device's physical size and resolution, with y upwards;
// MM_ISOTROPIC keeps one unit the same physical length on both axes by
// shrinking one viewport extent; MM_ANISOTROPIC takes the extents as given.
#pragma once

#include "gdi/printdc.h"

namespace w32::gdi {

// A logical point on the device. Results beyond a LONG are held at its
// bounds (the drawing calls refuse such coordinates).
POINTL ToDevice(const PrinterDC* dc, LONG x, LONG y);
// A device point in logical units.
POINTL ToLogical(const PrinterDC* dc, LONG x, LONG y);
// The rectangle of two logical corners on the device, ordered.
RECTL ToDeviceRect(const PrinterDC* dc, LONG left, LONG top, LONG right, LONG bottom);
// A logical length along x or y in device pixels, and a device length in
// logical units, by the magnitude of the axis's scale (the sign of the
// length is kept).
LONG DeviceWidth(const PrinterDC* dc, LONG width);
LONG DeviceHeight(const PrinterDC* dc, LONG height);
LONG LogicalWidth(const PrinterDC* dc, LONG width);
LONG LogicalHeight(const PrinterDC* dc, LONG height);

} // namespace w32::gdi
