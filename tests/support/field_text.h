// Texts of fixed-size fields as the tests compare them.
#pragma once

#include <w32/windows.h>

#include <string>

namespace fields {

// The text of a wide field of `units` characters, up to its first zero (the
// whole field when it has none). The field is copied whole first: fields of
// the packed records may lie at odd addresses.
inline std::u16string FieldText(const WCHAR* field, size_t units) {
    const std::u16string text(field, units);
    return text.substr(0, text.find(u'\0'));
}

// A zero-terminated wide text of ASCII characters as a narrow string (each
// unit cut to its low byte).
inline std::string Narrow(const char16_t* text) {
    std::string out;
    for (; *text != 0; ++text)
        out += static_cast<char>(*text);
    return out;
}

} // namespace fields
