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
    // Inflated a row at a time into the picture: no copy of the whole
    // stream is held beside it.
    const std::size_t width = d.pixels.width;
    std::string row(width + 1, '\0');
    d.pixels.gray.reserve(width * std::size_t(d.pixels.height));
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return d.failure = "the IDAT data does not inflate", d;
    z.next_in = reinterpret_cast<Bytef*>(compressed.data());
    z.avail_in = uInt(compressed.size());
    int status = Z_OK;
    std::size_t inflated = 0;
    for (int y = 0; y < d.pixels.height && status == Z_OK; ++y) {
        z.next_out = reinterpret_cast<Bytef*>(row.data());
        z.avail_out = uInt(row.size());
        status = inflate(&z, Z_SYNC_FLUSH);
        inflated += row.size() - z.avail_out;
        if (z.avail_out != 0) break;
        if (row[0] != 0) {
            inflateEnd(&z);
            return d.failure = "row " + std::to_string(y) + " filtered", d;
        }
        d.pixels.gray.insert(d.pixels.gray.end(), row.begin() + 1, row.end());
    }
    // The stream must end with the last row, and nothing follow it.
    if (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(row.data());
        z.avail_out = 1;
        status = inflate(&z, Z_SYNC_FLUSH);
        inflated += 1 - z.avail_out;
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END) return d.failure = "the IDAT data does not inflate", d;
    if (inflated != (width + 1) * std::size_t(d.pixels.height))
        return d.failure = std::to_string(inflated) + " bytes inflated", d;
    d.ok = true;
    return d;
}

} // namespace toolstest
