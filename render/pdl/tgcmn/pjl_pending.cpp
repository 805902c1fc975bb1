// TEMPORARY: weak stand-in for the sheet-plan service the PJL options read,
// until its owning writer is in this tree. It gives the answer for a job
// without a sheet plan; the real definition replaces it at link time. Delete
// this file once it is defined.
#include "render/customnt/tvddigfx/pdev.h"
#include "render/pdl/tgcmn/pjl_options.h"

#define PENDING __attribute__((weak))

PENDING WORD CountInsertedSidesBefore(PDEV*, LONG) {
    return 0;
}
