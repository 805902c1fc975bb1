/*
 * Formats the job's language, paper-size, ini and form-language lines from the device settings and
 * prints them straight to the output stream; nothing is kept between calls, so the caller's order
 * of calls is the order of the lines.
 */
#include "render/pdl/tgcmn/job_language.h"

#include "render/customnt/tvddigfx/pdev.h"
#include "render/pdl/tgcmn/streamnt.h"

void WriteEnterLanguage(PDEV* pdev) {
    if (!pdev) return;
    const char* name = "error";
    switch (pdev->devmode.lpPDLType) {
    case 0:
        name = "TVPDL";
        break;
    case 1:
        name = "PCL";
        break;
    case 2:
    case 3:
        name = "PCLXL";
        break;
    // An unknown type still gets the line, with the word error as its language.
    default:
        break;
    }
    StreamPrintf(pdev, "@PJL ENTER LANGUAGE = %s\n", name);
}

void WriteUserDefinedSizes(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job || pdev->devmode.lpPDLType == 0) return;
    for (LONG i = 0; i < 10; ++i) {
        // Pair i holds its width at element 2i and its height at 2i + 1.
        LONG width = static_cast<SHORT>(job->userSizes[2 * i] / 10);
        LONG height = static_cast<SHORT>(job->userSizes[2 * i + 1] / 10);
        StreamPrintf(pdev, "@PJL SET USERDEF%d = %d %d MANUAL\n", i, width, height);
    }
}

void WriteIni(PDEV* pdev) {
    if (!pdev) return;
    const DEVMODEW& mirror = pdev->devmode.PublicMirror;
    StreamPrintf(pdev, "ini %d %d %s;\n", static_cast<LONG>(static_cast<SHORT>(mirror.dmYResolution)),
                 static_cast<LONG>(static_cast<SHORT>(mirror.dmCopies)), "S");
}

void WriteFormLanguage(PDEV* pdev) {
    if (!pdev) return;
    // Types other than 1, 2 and 3 write nothing.
    const BYTE language = pdev->devmode.lpPDLType;
    if (language == 1) StreamPrintf(pdev, "\x1b&f16Y\n");
    if (language == 2 || language == 3) StreamPrintf(pdev, ") HP-PCL XL\n");
}
