// Bitmap objects: the handle table, resource conversion, and the GDI object
// calls for bitmaps.
#include "module/bitmap.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace w32::bitmap {
namespace {

std::mutex g_mutex;
// The key is the bitmap's own address. The map holds pointers, so a rehash moves no Bitmap and
// handles stay valid until Delete.
std::unordered_map<HGDIOBJ, std::unique_ptr<Bitmap>> g_bitmaps;

} // namespace

HBITMAP Register(std::unique_ptr<Bitmap> bitmap) {
    if (!bitmap) return nullptr;
    // The address must be taken before the move below empties the pointer.
    HBITMAP h = reinterpret_cast<HBITMAP>(bitmap.get());
    std::lock_guard<std::mutex> lock(g_mutex);
    g_bitmaps[h] = std::move(bitmap);
    return h;
}

// The table keeps ownership, and the lock ends with the call: the pointer is good only until the
// handle is deleted.
Bitmap* Lookup(HGDIOBJ handle) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_bitmaps.find(handle);
    return it == g_bitmaps.end() ? nullptr : it->second.get();
}

bool Delete(HGDIOBJ handle) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_bitmaps.erase(handle) != 0;
}

bool Describe(HGDIOBJ handle, BITMAP* out) {
    // The lock is held while the fields are copied, so a Delete on another thread cannot free the
    // bitmap halfway.
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_bitmaps.find(handle);
    if (it == g_bitmaps.end()) return false;
    const Bitmap& b = *it->second;
    out->bmType = 0;
    out->bmWidth = b.width;
    out->bmHeight = b.height;
    out->bmWidthBytes = b.widthBytes;
    out->bmPlanes = 1;
    out->bmBitsPixel = b.bitsPixel;
    out->bmBits = nullptr; // device-dependent bitmaps do not show their bits
    return true;
}

std::unique_ptr<Bitmap> FromResource(const W32_RESOURCE_BITMAP& res) {
    auto b = std::make_unique<Bitmap>();
    const bool topDown = res.height < 0;
    const LONG height = topDown ? -res.height : res.height;
    b->width = res.width;
    b->height = height;
    b->bitsPixel = 32;
    b->widthBytes = RowBytes(res.width, 32);
    b->bits.assign(size_t(b->widthBytes) * size_t(height), 0);
    // Without pixel data the result is still a bitmap of full size, all black from the zero fill.
    if (!res.bits) return b;
    // Resource rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, so (120 + 31) / 32 *
    // 4 = 16 bytes.
    const size_t srcRow = ((size_t(res.width) * res.bitCount + 31) / 32) * 4;
    for (LONG y = 0; y < height; ++y) {
        // A positive height means the rows are stored bottom-up: with height 3, output row 0 reads
        // stored row 2.
        const BYTE* src = res.bits + srcRow * size_t(topDown ? y : height - 1 - y);
        BYTE* dst = &b->bits[size_t(b->widthBytes) * size_t(y)];
        for (LONG x = 0; x < res.width; ++x) {
            DWORD rgb = 0;
            switch (res.bitCount) {
            case 1:
            case 4:
            case 8: {
                const size_t bit = size_t(x) * res.bitCount;
                // The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 2 starts
                // at bit 8, so byte 1 is shifted by 4; x = 3 starts at bit 12 and shifts by 0.
                const unsigned shift = 8 - res.bitCount - unsigned(bit % 8);
                const unsigned index = (src[bit / 8] >> shift) & ((1u << res.bitCount) - 1);
                rgb = res.colors ? res.colors[index] & 0xFFFFFF : (index ? 0xFFFFFF : 0);
                break;
            }
            case 16: { // 5-5-5
                const unsigned v = src[x * 2] | (src[x * 2 + 1] << 8);
                const unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, bl = v & 31;
                // Repeating the top bits at the bottom stretches 0..31 over the full 0..255: 31
                // becomes 248 | 7 = 255, where a plain shift would stop at 248.
                rgb = ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (bl << 3 | bl >> 2);
                break;
            }
            case 24:
                rgb = src[x * 3] | (src[x * 3 + 1] << 8) | (DWORD(src[x * 3 + 2]) << 16);
                break;
            default:
                rgb = (src[x * 4] | (src[x * 4 + 1] << 8) | (DWORD(src[x * 4 + 2]) << 16));
                break;
            }
            std::memcpy(dst + x * 4, &rgb, 4);
        }
    }
    return b;
}

} // namespace w32::bitmap

// These answer for bitmaps only; the graphics family's objects take them over
// (its definitions replace these).
W32API __attribute__((weak)) int WINAPI GetObjectW(HGDIOBJ h, int c, LPVOID pv) {
    BITMAP bm;
    if (!w32::bitmap::Describe(h, &bm)) return 0;
    // A null buffer asks for the size needed, whatever c is; an unknown handle has already
    // returned 0.
    if (!pv) return int(sizeof(BITMAP));
    if (c <= 0) return 0;
    // A short buffer gets only the first c bytes of the structure, and the result is the count
    // copied.
    const int n = c < int(sizeof(BITMAP)) ? c : int(sizeof(BITMAP));
    std::memcpy(pv, &bm, size_t(n));
    return n;
}

W32API __attribute__((weak)) BOOL WINAPI DeleteObject(HGDIOBJ ho) {
    return w32::bitmap::Delete(ho) ? TRUE : FALSE;
}
