#include "render/pdl/tgcmn/jobheader.h"

#include <cstring>

#include "render/customnt/tvddigfx/pdev.h"
#include "render/pdl/tgcmn/job_language.h"
#include "render/pdl/tgcmn/pdl_links.h"
#include "render/pdl/tgcmn/pjl_options.h"
#include "render/pdl/tgcmn/streamnt.h"

const char* GetModelNameA() {
    return "TESSALY VARROW QR-586";
}

const char* GetPdlNameA() {
    return "TVPDL2 V";
}

const char* GetDriverVersionA() {
    return "04.04";
}

void WriteUel(PDEV* pdev) {
    StreamPrintf(pdev, "\x1b%%-12345X");
}

namespace {

// The document name as safe 8-bit text of at most maxBytes bytes into
// destination (maxBytes + 1 bytes), or the no-name title.
void TitleText(char* destination, LPCWSTR documentName, int maxBytes) {
    if (documentName) {
        WideToAnsi(destination, documentName, maxBytes + 1);
        MakePjlSafeText(destination);
    } else {
        std::strcpy(destination, JOB_TITLE_NO_NAME);
    }
}

} // namespace

void WriteJobHeader(PDEV* pdev, LPCWSTR documentName) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job || job->jobWrapperOff == 1 || job->headerWritten == 1) return;
    WriteUel(pdev);
    StreamPrintf(pdev, "@PJL\n");
    StreamPrintf(pdev, "@PJL COMMENT HEADER %s %s\n", GetModelNameA(), GetPdlNameA());
    char title[JOB_TITLE_COMMENT_BYTES + 1];
    TitleText(title, documentName, JOB_TITLE_COMMENT_BYTES);
    char stored[sizeof job->documentTitle] = {};
    TitleText(stored, documentName, JOB_TITLE_STORED_BYTES);
    std::memcpy(job->documentTitle, stored, sizeof stored);
    StreamPrintf(pdev, "@PJL COMMENT Title : %s ;\n", title);
    StreamPrintf(pdev, "@PJL COMMENT Driver version : %s\n", GetDriverVersionA());
    SetOptionPJL(pdev);
    WriteUserDefinedSizes(pdev);
    WriteEnterLanguage(pdev);
    WriteIni(pdev);
    job->headerWritten = 1;
}

void EnsureJobHeader(PDEV* pdev, LPCWSTR documentName) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job) return;
    if (job->jobWrapperOff != 1) {
        WriteJobHeader(pdev, documentName);
        return;
    }
    // A form being made has no job header: it opens with the line that
    // names its page language (the device layer asks at its first page).
    WriteFormLanguage(pdev);
}

int WriteJobTrailer(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job || !IsTrailerDue(pdev) || job->jobWrapperOff != 0) return 0;
    WriteUel(pdev);
    return 1;
}
