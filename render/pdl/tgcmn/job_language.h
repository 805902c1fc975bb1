// The page-language lines at the end of the job header: the user-defined
// paper sizes for a page language other than TVPDL, the language switch and
// the TVPDL job start.
#pragma once

#include <w32/windows.h>

struct PDEV;

// "@PJL ENTER LANGUAGE = " and, by lpPDLType, "TVPDL" (0), "PCL" (1),
// "PCLXL" (2 and 3) or "error" (any other value), then a line feed. Nothing
// without a PDEV.
void WriteEnterLanguage(PDEV* pdev);

// For lpPDLType other than 0, the ten "@PJL SET USERDEF%d = %d %d MANUAL"
// lines: slot, width and height of the user size in millimetres (the
// JOB_STATE's 0.1 mm values divided by 10, each taken as 16 bits signed).
void WriteUserDefinedSizes(PDEV* pdev);

// "ini %d %d S;": the resolution (dmYResolution) and the copies (dmCopies) of
// PublicMirror, each 16 bits signed. Once per job, after the language switch.
void WriteIni(PDEV* pdev);

// The first bytes of an overlay form made in a page language other than
// TVPDL, so that the form is known as that language's when it is printed
// with: ESC "&f16Y" (lpPDLType 1) or ") HP-PCL XL" (2 and 3), then a line
// feed. A TVPDL form, and a form of any other lpPDLType, starts with its
// first command as before. Nothing without a PDEV.
void WriteFormLanguage(PDEV* pdev);
