#include "tools/support/png_file.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>

namespace toolstest {

namespace {

std::uint32_t Be32At(const std::string& s, std::size_t at) {
    return std::uint32_t(std::uint8_t(s[at])) << 24 | std::uint32_t(std::uint8_t(s[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(s[at + 2])) << 8 | std::uint8_t(s[at + 3]);
}

} // namespace

DecodedPng DecodeGreyPng(const std::string& file) {
    DecodedPng d;
    if (file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return d.failure = "no PNG signature", d;
    std::string compressed, types;
    for (std::size_t at = 8; at < file.size();) {
        if (at + 12 > file.size()) return d.failure = "a chunk cut short", d;
        const std::uint32_t length = Be32At(file, at);
        if (at + 12 + length > file.size()) return d.failure = "a chunk longer than the file", d;
        const std::string type = file.substr(at + 4, 4), body = file.substr(at + 8, length);
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(file.data() + at + 4), uInt(4 + length));
        if (crc != Be32At(file, at + 8 + length)) return d.failure = "wrong CRC of " + type, d;
        types += type == "IDAT"
                     ? (types.size() >= 4 && types.substr(types.size() - 4) == "IDAT" ? "" : "IDAT")
                     : type;
        if (type == "IHDR") d.header = body;
        if (type == "IDAT") compressed += body;
        at += 12 + length;
    }
    if (types != "IHDRIDATIEND") return d.failure = "chunks " + types, d;
    if (d.header.size() != 13) return d.failure = "IHDR of " + std::to_string(d.header.size()) + " bytes", d;
    d.pixels.width = int(Be32At(d.header, 0));
    d.pixels.height = int(Be32At(d.header, 4));
    const std::size_t row = std::size_t(d.pixels.width) + 1;
    std::string raw(row * d.pixels.height + 1, '\0'); // one byte more: the stream must end before it
    uLongf rawSize = uLongf(raw.size());
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize,
                   reinterpret_cast<const Bytef*>(compressed.data()), uLong(compressed.size())) != Z_OK)
        return d.failure = "the IDAT data does not inflate", d;
    if (rawSize != row * d.pixels.height) return d.failure = std::to_string(rawSize) + " bytes inflated", d;
    for (int y = 0; y < d.pixels.height; ++y) {
        if (raw[y * row] != 0) return d.failure = "row " + std::to_string(y) + " filtered", d;
        d.pixels.gray.insert(d.pixels.gray.end(), raw.begin() + std::ptrdiff_t(y * row + 1),
                             raw.begin() + std::ptrdiff_t((y + 1) * row));
    }
    d.ok = true;
    return d;
}

} // namespace toolstest
