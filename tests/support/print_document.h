// A document printed on a printer DC the way an application prints one.
#pragma once

#include <gtest/gtest.h>
#include <w32/windows.h>

namespace printing {

// StartDocW for a document of that title (no output file, no data type): the
// print job's id, or SP_ERROR.
inline int StartDocument(HDC dc, const char16_t* title) {
    DOCINFOW info{sizeof info, title, nullptr, nullptr, 0};
    return StartDocW(dc, &info);
}

// Prints the document `title` of `pages` blank pages on dc: StartDocW, then
// StartPage and EndPage for each page, then EndDoc, each of which must
// succeed (a job id, then 1). A call that fails fails the test and stops the
// printing there; true when every call succeeded. The DC stays the caller's.
inline bool PrintBlankPages(HDC dc, const char16_t* title, int pages = 1) {
    const int job = StartDocument(dc, title);
    EXPECT_GT(job, 0) << "StartDocW";
    if (job <= 0) return false;
    for (int page = 0; page < pages; ++page) {
        const int started = StartPage(dc);
        EXPECT_EQ(started, 1) << "StartPage of page " << page + 1;
        if (started != 1) return false;
        const int ended = EndPage(dc);
        EXPECT_EQ(ended, 1) << "EndPage of page " << page + 1;
        if (ended != 1) return false;
    }
    const int done = EndDoc(dc);
    EXPECT_EQ(done, 1) << "EndDoc";
    return done == 1;
}

} // namespace printing
