// Text routines the settings library's files share: bounded copies and
// appends into fixed buffers of wide characters.
#pragma once

#include <w32/windows.h>

// Appends part to out (length characters so far, capacity with the
// terminator); false, with what fitted kept, when it does not fit whole.
inline bool Append(LPWSTR out, int capacity, int& length, LPCWSTR part) {
    for (; *part != 0; ++part) {
        if (length + 1 >= capacity) return false;
        out[length++] = *part;
    }
    out[length] = 0;
    return true;
}

// Copies text into out, cut to capacity with the terminator; a null text is
// empty.
inline void CopyText(LPWSTR out, int capacity, LPCWSTR text) {
    int n = 0;
    if (text != nullptr)
        for (; n + 1 < capacity && text[n] != 0; ++n)
            out[n] = text[n];
    out[n] = 0;
}

// A null or empty text.
inline bool IsEmpty(LPCWSTR text) {
    return text == nullptr || text[0] == 0;
}
