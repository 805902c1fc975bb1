// Every property page opened without its context: a sheet whose page record
// carries no parameter, or one pointing at no context, still opens the page
// and closes it again; the page simply has nothing to show.
#include "ui/support/sheet_context.h"
#include "ui/support/single_page.h"

#include <w32/testing.h>

#include "settings/ui_context.h"
#include "ui/pages/pages.h"

namespace {

struct PAGE_CASE {
    const char* name;
    WORD templateId;
    DLGPROC procedure;
};

// The pages whose code registers its own template in this program (the
// Setup page's comes with the built library only).
constexpr PAGE_CASE kPages[] = {
    {"cover", kCoverPageTemplate, CoverPageProc},
    {"form", kFormPageTemplate, FormPageProc},
    {"watermark", kWatermarkPageTemplate, WatermarkPageProc},
    {"image", kImagePageTemplate, ImagePageProc},
    {"font", kFontPageTemplate, FontPageProc},
    {"device options", kDeviceOptionsPageTemplate, DeviceOptionsPageProc},
    {"fax", kFaxPageTemplate, FaxPageProc},
    {"version", kVersionPageTemplate, VersionPageProc},
};

class PageWithoutContext : public uitest::SheetContextTest {};

TEST_F(PageWithoutContext, OpensAndClosesWithNothingToShow) {
    UI_CONTEXT* noContext = nullptr;
    for (const PAGE_CASE& page : kPages) {
        for (UI_CONTEXT** parameter : {static_cast<UI_CONTEXT**>(nullptr), &noContext}) {
            SCOPED_TRACE(testing::Message()
                         << page.name << (parameter == nullptr ? ", no parameter" : ", no context"));
            bool opened = false;
            const INT_PTR result = uitest::RunSinglePage(
                page.templateId, page.procedure, parameter,
                [&](HWND, HWND window) { opened = IsWindow(window) != FALSE; }, PSBTN_CANCEL);
            EXPECT_TRUE(opened);
            EXPECT_EQ(result, 0);
        }
    }
}

} // namespace
