// Fax destinations as the user-interface library holds them.
#pragma once

#include <w32/windows.h>

constexpr int kFaxDestinationChars = 44; // 43 characters and the terminator
constexpr DWORD kMaxFaxDestinations = 100;

struct FAX_DESTINATION {
    WCHAR name[kFaxDestinationChars];
    WCHAR faxNumber[kFaxDestinationChars];
    WCHAR company[kFaxDestinationChars];
    WCHAR department[kFaxDestinationChars];
    BYTE ecm;
    BYTE overseas;
    BYTE v34;
    BYTE spare;
};
static_assert(sizeof(FAX_DESTINATION) == 356);

struct FAX_DESTINATION_LIST {
    DWORD count; // at most 100; rows 0..count-1 in use
    FAX_DESTINATION rows[kMaxFaxDestinations];
};
