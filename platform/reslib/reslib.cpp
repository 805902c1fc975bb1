// The stand-in resource library V586QBT3. It exports nothing: a static
// initialiser registers its resources with the stand-in when it is loaded.
// Texts and pictures are made on first use and kept while the library is
// loaded.
#include "platform/reslib/reslib.h"

#include <w32/module.h>

#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

std::mutex g_mutex;
std::unordered_map<UINT, std::u16string> g_texts;

struct Picture {
    W32_RESOURCE_BITMAP res{};
    std::vector<BYTE> bits;
};
std::unordered_map<UINT, Picture> g_pictures;

LPCWSTR FindString(UINT id) {
    if (id < reslib::kFirstString || id > reslib::kLastString) return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_texts.find(id);
    if (it == g_texts.end()) it = g_texts.emplace(id, reslib::StringText(id)).first;
    return it->second.c_str();
}

// A 24-bit bottom-up picture: a black frame around BitmapColor(id).
const W32_RESOURCE_BITMAP* FindBitmap(UINT id) {
    if (id < reslib::kFirstBitmap || id > reslib::kLastBitmap) return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_pictures.find(id);
    if (it != g_pictures.end()) return &it->second.res;
    Picture& p = g_pictures[id];
    const SIZE size = reslib::BitmapSize(id);
    const COLORREF color = reslib::BitmapColor(id);
    const LONG row = ((size.cx * 24 + 31) / 32) * 4;
    p.bits.assign(size_t(row) * size_t(size.cy), 0);
    for (LONG y = 1; y + 1 < size.cy; ++y) {
        for (LONG x = 1; x + 1 < size.cx; ++x) {
            BYTE* px = &p.bits[size_t(row) * size_t(y) + size_t(x) * 3];
            px[0] = GetBValue(color);
            px[1] = GetGValue(color);
            px[2] = GetRValue(color);
        }
    }
    p.res.id = id;
    p.res.width = size.cx;
    p.res.height = size.cy;
    p.res.bitCount = 24;
    p.res.colors = nullptr;
    p.res.bits = p.bits.data();
    return &p.res;
}

constexpr W32_RESOURCE_ICON kCursors[] = {
    {reslib::kHoverCursor, 32, 32, 16, 16, nullptr},
    {reslib::kDragCursor, 32, 32, 16, 16, nullptr},
};

constexpr W32_RESOURCE_TABLE kTable = {
    nullptr,    0,                                      // strings: all through FindString
    nullptr,    0,                                      // bitmaps: all through FindBitmap
    kCursors,   sizeof(kCursors) / sizeof(kCursors[0]), // cursors
    nullptr,    0,                                      // icons
    nullptr,    0,                                      // items
    FindString, FindBitmap,
};

const bool g_registered = W32RegisterModuleResources(&g_registered, &kTable);

} // namespace
