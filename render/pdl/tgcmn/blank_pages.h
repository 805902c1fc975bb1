// Blank-page suppression for the page languages other than TVPDL: each page's
// bytes are held back in the page buffer (and, beyond its size, in the spill
// file the user-interface library supplies) and sent at the page end only
// when a drawing call put ink on the page. The mark steps that the
// page-language entry layer runs before each drawing writer decide that with
// the ink tests below. TVPDL leaves a blank page out by its eject alone, on
// the page-blank flag that the drawing writers clear.
//
// Declared beside their callers: AllocPageBuffer and FreePageBuffer
// (job_links.h), PageBufferWrite (output_links.h), the mark steps
// (pdl_links.h); IsWhiteBrush and IsWhiteSolidBrush (tvclip.h).
#pragma once

#include <w32/windows.h>

struct PDEV;

// The page buffer holds this many bytes before it empties into the spill file.
constexpr DWORD PAGE_BUFFER_SIZE = 1024000;

// Empties the page buffer: into the spill file while a page is open (the
// first append of a page creates the file anew), else to the output. An open
// page whose bytes the spill file cannot take (no spill file, or a failed
// write) is released: what it holds goes out in order and the rest of it
// follows unheld, so the page is printed whole even if it stays blank.
void FlushPageBuffer(PDEV* pdev);
// Sends the spill file when it holds bytes of this page; 1. A spill file that
// cannot be read back lost those bytes: the output is marked failed.
int SendSpillFile(PDEV* pdev);

// The buffered-page-blank flag; a missing job state reads 0.
void SetBufferedPageBlank(PDEV* pdev, int value);
int GetBufferedPageBlank(PDEV* pdev);

// A buffered page opens: what was written before it goes out, the spill file
// starts anew and the page set-up and printed-page number are noted.
void BeginBufferedPage(PDEV* pdev);
// A buffered page ends (after its eject was written): a page that stayed
// blank is forgotten with its set-up (the noted set-up and printed-page
// number come back), any other page is sent whole.
void EndBufferedPage(PDEV* pdev);
// The document ends: what is still held goes out.
void EndBufferedDocument(PDEV* pdev);

// The first step of every ink test: 1 no ink (no valid PDEV, failed output,
// or the watermark is being drawn), 0 ink (the page already has ink), 2 the
// call's own test decides.
int InkPreCheck(PDEV* pdev);
// true when a drawing with these brushes and the ROP2 in the low byte of
// mix leaves the page white.
bool IsWhiteDrawing(PDEV* pdev, BRUSHOBJ* brushA, BRUSHOBJ* brushB, ULONG mix);

// The ink tests of the drawing calls: 0 when the call puts ink on the page, 1
// when it does not.
int InkTestStretchBlt(PDEV* pdev, SURFOBJ* psoDest, SURFOBJ* psoSrc, RECTL* prclDest);
int InkTestCopyBits(PDEV* pdev, SURFOBJ* psoDest, SURFOBJ* psoSrc, RECTL* prclDest);
// Text is no ink where nothing of it can show: off the page or outside the
// clip.
int InkTestTextOut(PDEV* pdev, SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                   RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, MIX mix);
// A transfer of a source is no ink when its operation leaves a white page
// white for every source colour, or for white and the source is white all
// over the transferred rectangle (a raster page's blank band ANDed onto the
// page): 1-bit sources through their two colours, 24 and 32-bit sources
// without a translation; any other source counts as ink.
int InkTestBitBlt(PDEV* pdev, SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                  RECTL* prclTrg, POINTL* pptlSrc, BRUSHOBJ* pbo, ROP4 rop4);
int InkTestFillPath(PDEV* pdev, BRUSHOBJ* pbo, MIX mix, FLONG options);
int InkTestStrokePath(PDEV* pdev, BRUSHOBJ* pbo, MIX mix);
int InkTestStrokeAndFillPath(PDEV* pdev, BRUSHOBJ* pboStroke, BRUSHOBJ* pboFill, MIX mixFill, FLONG options);
