// Clipping, raster operations and ink tests of the TVPDL writer: the clip
// update every drawing writer makes first ("cpc", "cpp", "cpb"/"csr"/"cpe",
// "cps"), the cached "rop 2" and "rop 3" commands, rectangle scaling to the
// drawing scale, and the tests that tell blank-page suppression whether a
// drawing leaves the page without ink.
//
// Clip numbers: 0 the whole page, 1 a single rectangle, 3 the clip path
// (path 3), 4 a rectangle list.
#pragma once

#include <w32/windows.h>

struct PDEV;

constexpr LONG CLIP_PAGE = 0;
constexpr LONG CLIP_RECT = 1;
constexpr LONG CLIP_PATH = 3;
constexpr LONG CLIP_RECT_LIST = 4;

// Brings the printer's clip up to date for a drawing clipped by clip (null:
// the whole page). target is the fill target of the browser host's
// workaround (null for every other caller). 1, or 0 when the engine gives
// no clip path or the clip has a mode other than rectangles or path (then
// no "cps" is written). Nothing at all while a clip path is being defined.
int UpdateClip(PDEV* pdev, CLIPOBJ* clip, RECTL* target);
// "cps" when clipNumber is not the current clip.
void WriteClipState(PDEV* pdev, LONG clipNumber);

// "rop 2 #XX" with the mix's low byte when the whole mix differs from the
// cached one; "rop 3 #XX" when rop3 differs from its cache. Both 1.
int WriteRop2(PDEV* pdev, ULONG mix);
int WriteRop3(PDEV* pdev, ULONG rop3);
// The low byte of the cached mix; 0 without a job state.
ULONG GetCurrentRop2(PDEV* pdev);
// 0 for the operations that ignore the destination (R2_BLACK, R2_NOTCOPYPEN,
// R2_COPYPEN, R2_WHITE; the sixteen ternary ones made of source and pattern
// alone), 1 for every other value.
int Rop2UsesDestination(ULONG rop2);
int Rop3UsesDestination(ULONG rop3);
// Whether the ternary operation leaves a white destination white where the
// source has the colour (0xRRGGBB), whatever the pattern: a white source
// needs the result bits of source 1 on destination 1, a black one those of
// source 0, any other colour both (its bits are of either value). SRCCOPY
// and SRCAND keep white for a white source, SRCPAINT and the destination
// itself for any.
bool Rop3KeepsWhite(ULONG rop3, ULONG sourceColor);

// A coordinate the job carries: within +-2^30, so that a command's sizes
// and offsets between two of them stay within 32 bits.
constexpr LONG kMaxJobCoordinate = 1 << 30;
// v x scale / 10000 + offset, worked out in 64 bits and held within
// +-kMaxJobCoordinate (a point beyond lies far off every page).
LONG ScaleCoordinate(LONG v, LONG scale, LONG offset);

// Each edge through ScaleCoordinate (x offset for left and right, y for
// top and bottom), at every scale. The non-empty form then widens a
// collapsed rectangle to one pixel.
void ScaleRect(PDEV* pdev, RECTL* rect);
void ScaleRectNonEmpty(PDEV* pdev, RECTL* rect);

// 1 when the application is "iexplore.exe" (any case, at most 31
// characters compared).
int IsBrowserHost(PDEV* pdev);

// The rectangle-list clip cache: forgotten at the command-state resets
// (references dropped, blocks left to the pool; the clip rectangle table is
// forgotten with it, so every page defines its clips again) and released
// at the end of the document.
void ForgetClipCache(PDEV* pdev);
void ClearClipCache(PDEV* pdev);

// Ink tests: true when the drawing leaves the page blank. Each is false
// without a job state or once the page has ink, and true while the
// watermark is drawn; the caller clears the page-blank flag on false. The
// images are ink-free when every colour they lay down leaves the white page
// white under the current ternary operation (Rop3KeepsWhite): a raster
// page's band ANDed onto the page is ink-free when it is all white.
bool IsInkFreeBrush(PDEV* pdev, BRUSHOBJ* brushA, BRUSHOBJ* brushB);
bool IsInkFreeChar(PDEV* pdev, ULONG charCode);
bool IsInkFree1BitImage(PDEV* pdev, const BYTE* rows, LONG stride, LONG rowBytes, LONG rowCount);
bool IsInkFree8BitImage(PDEV* pdev, const BYTE* bytes, DWORD count);

// Blank characters (a space, an ideographic or no-break space, a tab) lay
// down nothing, whatever their colour: a glyph is blank when its 1-bit image
// (1 bits ink, rows of stride bytes, the leftmost pixel in the top bit) has
// no set pixel within its width. IsBlankGlyph asks the font for the image at
// full size and is false when the font gives none.
bool IsBlankGlyphImage(const BYTE* rows, LONG stride, LONG width, LONG height);
bool IsBlankGlyph(FONTOBJ* pfo, HGLYPH hg);

// Text puts no pixel on the page where nothing of it can show: the same
// test decides in every page language. VisibleArea is what a drawing on the
// surface can show, the clip's bounds (the whole surface for a trivial clip
// or none) cut to the surface. GlyphTouches is false when the glyph's image
// at its position lies wholly outside it (a glyph whose image the font does
// not give may show); RectTouches when the rectangle does, and
// RectsTouch for a list that ends with an all-zero rectangle.
RECTL VisibleArea(SURFOBJ* pso, CLIPOBJ* pco);
bool GlyphTouches(FONTOBJ* pfo, const GLYPHPOS& pos, const RECTL& visible);
bool RectTouches(const RECTL& r, const RECTL& visible);
bool RectsTouch(const RECTL* rects, const RECTL& visible);

// White brushes: no brush counts as white; a solid brush is white when its
// colour is 0xFFFFFF. IsWhiteBrush also takes realized brushes: a hatch is
// white when both its colours are, a realized solid when its foreground is,
// a brush without realization counts as white, dither and pattern brushes
// are not.
bool IsWhiteBrush(BRUSHOBJ* brush);
bool IsWhiteSolidBrush(BRUSHOBJ* brush);
