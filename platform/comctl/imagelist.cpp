// Image lists: a count of images of one size. The pictures themselves are not
// kept (nothing is drawn); a bitmap adds as many images as its width holds.
// The lists are the process's: any thread may make, use and destroy them.
#include "machine/machine.h"

#include <w32/comctl_views.h>
#include <w32/module.h>

#include <map>
#include <memory>

struct _IMAGELIST {
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    int count = 0;
};

namespace {

const w32::machine::PartState<std::map<HIMAGELIST, std::unique_ptr<_IMAGELIST>>> Lists{"comctl-imagelists"};

using Held = decltype(Lists.Lock());

_IMAGELIST* Find(const Held& lists, HIMAGELIST h) {
    auto it = lists->find(h);
    return it == lists->end() ? nullptr : it->second.get();
}

int AddBitmap(HIMAGELIST h, HBITMAP bitmap) {
    auto lists = Lists.Lock();
    _IMAGELIST* l = Find(lists, h);
    BITMAP bm{};
    if (!l || !bitmap || GetObjectW(bitmap, sizeof bm, &bm) != int(sizeof bm) || bm.bmWidth < l->cx)
        return -1;
    const int first = l->count;
    l->count += int(bm.bmWidth / l->cx);
    return first;
}

} // namespace

W32API HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int, int) {
    if (cx <= 0 || cy <= 0) return nullptr;
    auto l = std::make_unique<_IMAGELIST>();
    l->cx = cx;
    l->cy = cy;
    l->flags = flags;
    HIMAGELIST h = l.get();
    (*Lists.Lock())[h] = std::move(l);
    return h;
}

W32API BOOL WINAPI ImageList_Destroy(HIMAGELIST h) {
    return Lists.Lock()->erase(h) ? TRUE : FALSE;
}

W32API int WINAPI ImageList_Add(HIMAGELIST h, HBITMAP image, HBITMAP) {
    return AddBitmap(h, image);
}

W32API int WINAPI ImageList_AddMasked(HIMAGELIST h, HBITMAP image, COLORREF) {
    return AddBitmap(h, image);
}

W32API int WINAPI ImageList_GetImageCount(HIMAGELIST h) {
    auto lists = Lists.Lock();
    _IMAGELIST* l = Find(lists, h);
    return l ? l->count : 0;
}
