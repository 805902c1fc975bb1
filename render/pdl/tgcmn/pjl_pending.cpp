// TEMPORARY: weak stand-ins for the tray and sheet-plan services the PJL
// options read, until their owning writers are in this tree. Each gives
// the answer for a job without a sheet plan; the real definition replaces it
// at link time. Delete this file once every one of them is defined.
#include "render/customnt/tvddigfx/pdev.h"
#include "render/pdl/tgcmn/pjl_options.h"

#define PENDING __attribute__((weak))

PENDING SHORT GetPaperTray(PDEV* pdev) {
    const DRV_DEVMODE& dm = pdev->devmode;
    SHORT tray = dm.MediaSource;
    if (dm.lpMediaType == 127 && tray == 4) {
        tray = dm.lpOIPaperTray;
    } else if (dm.lpCoverMediaType == 127 &&
               (((dm.lpFrontCover == 2 || dm.lpFrontCover == 3) && dm.lpFrontCoverTray == 4) ||
                ((dm.lpBackCover == 2 || dm.lpBackCover == 3) && dm.lpBackCoverTray == 4))) {
        tray = dm.lpOIPaperTray;
    }
    return tray;
}

PENDING WORD CountInsertedSidesBefore(PDEV*, LONG) {
    return 0;
}
