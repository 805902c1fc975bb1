// The automatic zoom of a job and the geometry it rests on: printable sizes
// of the built-in papers, the margins of user-defined sizes, the zoom that
// fits the document's printable area into the output paper's (fit zoom), the
// zoom that also leaves room for a binding margin (binding zoom), and the
// combined layout mode. Lengths are in 0.01 mm, zooms in per cent. Everything
// read and written lives in the UI_CONTEXT.
#pragma once

#include <w32/windows.h>

struct UI_CONTEXT;

// The two user-size geometry records of the context (UserSizeGeometry) and
// the order of their six values.
enum : int {
    kUserSizeDocument = 0, // the document size (feature 111)
    kUserSizeOutput = 1,   // the output paper (feature 114)
};
enum : int {
    kGeometryWidth = 0,
    kGeometryLength,
    kGeometryLeft,
    kGeometryTop,
    kGeometryRight,
    kGeometryBottom,
};

// The printable width and length of a built-in paper from the paper option
// list; the first item's when the code is not listed; 0 by 0 when the option
// library cannot be opened or the value buffer cannot be had.
void GetPrintableSize(SHORT paperCode, LONG* width, LONG* length);

// Zoom := the fit zoom of the document's printable area into the output
// paper's (not bounded; 100 for an empty document size).
void ComputeAutoFitZoom(UI_CONTEXT* context);

// The binding zoom and the sizes it rests on; every out may be null and
// nothing in the context is written. The margin is in whole millimetres, the
// sizes as they stand after the orientation swap, the binding deduction and
// the near-equal step.
void ComputeZoomAndSizes(UI_CONTEXT* context, SHORT* bindingMarginMm, SHORT* zoom, LONG* sourceWidth,
                         LONG* sourceLength, LONG* targetWidth, LONG* targetLength);

// Zoom := the binding zoom.
void ApplyBindingZoom(UI_CONTEXT* context);

// Recomputes the automatic zoom when the changed control calls for it, and
// shows Zoom in the Setup page's zoom edit (116) of `window` while the
// context's current dialog is the Setup page.
void UpdateAutoZoomAfterChange(HWND window, UI_CONTEXT* context, WORD control);

// The same decision without a changed control and without a window.
void UpdateAutoZoom(UI_CONTEXT* context);

// Layout_Check and lpLayout_Select from the layout switches; lpBorder and
// lpBooklet from lpBorder2 and lpBooklet2 (current values).
void UpdateLayoutMode(UI_CONTEXT* context);

// The user-size geometry record of feature 111 (document) or any other
// feature (output paper) for a user-defined paper code; nothing for other
// codes.
void ComputeUserSizeMargins(UI_CONTEXT* context, WORD feature, SHORT paperCode);
