// The dialog templates of the property pages, registered as the library's
// RT_DIALOG resources: 350 by 230 dialog units (the Setup page 354) in
// "ＭＳ Ｐゴシック" 9. Each page's controls join its template with the page;
// a page whose code registers its own template is not listed here.
#include "ui/pages/pages.h"

namespace {

const W32_DIALOG_TEMPLATE& kSetup = g_SetupPageTemplate;

const W32_RESOURCE_ITEM kItems[] = {
    {RT_DIALOG, kSetupPageTemplate, &kSetup, 0},
};

const W32_RESOURCE_TABLE kTable = {nullptr, 0,       nullptr, 0,      nullptr,
                                   0,       nullptr, 0,       kItems, sizeof(kItems) / sizeof(kItems[0]),
                                   nullptr, nullptr};

const bool g_registered = W32RegisterModuleResources(&g_registered, &kTable);

} // namespace
