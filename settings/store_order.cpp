/*
 * Writes both booklet fields of a DRV_DEVMODE on every call, so a non-booklet layout also clears
 * what an earlier booklet choice left there.
 */
#include "settings/store_order.h"

#include "settings/drv_devmode.h"

namespace {

constexpr SHORT kBookletLayoutKind = 2;
constexpr BYTE kBookletOrder = 4;
constexpr BYTE kPassThroughOrder = 1;

} // namespace

void SetStoreOrder(DRV_DEVMODE* devmode, bool layoutOn, SHORT layoutKind) {
    if (devmode == nullptr) return;
    const bool booklet = layoutOn && layoutKind == kBookletLayoutKind;
    devmode->bStoreOrder = booklet ? kBookletOrder : kPassThroughOrder;
    devmode->wBookletLayout = booklet ? 1 : 0;
}
