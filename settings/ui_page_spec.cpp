// The page-specification text of a UI context's page lists.
#include "settings/page_lists.h"
#include "settings/ui_context.h"

void FormatPageSpec(const UI_CONTEXT* context, WCHAR* text) {
    if (context == nullptr) {
        if (text != nullptr) text[0] = 0;
        return;
    }
    FormatPageSpec(&context->pagenumStr, text);
}

void ParsePageSpec(UI_CONTEXT* context, WCHAR* text) {
    if (context == nullptr) return;
    ParsePageSpec(&context->pagenumStr, text);
}
