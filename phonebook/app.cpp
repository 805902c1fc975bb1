// The library's single application object, made when the library is loaded
// and gone when it is unloaded.
#include "phonebook/phonebook.h"

namespace phonebook {

CPB_App::CPB_App() : appName_(u"TVPBK") {
    // The profile lives under HKEY_CURRENT_USER\Software\Tessaly\TVPBK.
    SetRegistryKey(u"Tessaly");
}

CPB_App::~CPB_App() = default;

CPB_App& App() {
    static CPB_App app;
    return app;
}

namespace {
// Constructed at load like the class library's application object.
[[maybe_unused]] const CPB_App& g_app = App();
} // namespace

} // namespace phonebook
