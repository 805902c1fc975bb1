// TEMPORARY placeholders for the writer routines that the page-language entry
// layer calls and whose owning writer is not in this tree yet: text
// output. Each returns success and writes nothing. They are
// weak: the real definition of the owning writer replaces each one at link
// time (the driver library links the whole rendering core). Delete this file
// once every one of them is defined.
#include "render/customnt/tvddigfx/pdev.h"
#include "render/pdl/tgcmn/pdl_links.h"

#define PENDING __attribute__((weak))

// Text output: the font substitution declarations of the job.
PENDING void WriteFontSubstitutions(PDEV*) {}

// Text output: no text is drawn.
PENDING BOOL TextOutBody(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
                         MIX) {
    return TRUE;
}
