// Settings-library entries for the tests of the library's menu and dialogs:
// a user entry stored from the sheet's current settings, a standard file in
// the driver directory, and the display names the stored library lists.
#pragma once

#include <gtest/gtest.h>
#include <w32/windows.h>

#include "settings/ui_context.h"
#include "support/machine_file.h"
#include "ui/support/sheet_context.h"
#include "settings/ui_settings_text.h"
#include "ui/library/settings_library.h"

#include <string>
#include <vector>

namespace uitest {

inline const std::u16string kLibraryFolder = u"C:\\Settings";

// A new file at `path` holding the settings of a fresh sheet as a set file
// holds them. The export (slow: one profile write a key) is made once per
// test program and its bytes written again for every file.
inline void WriteSheetSettings(UI_CONTEXT* context, const std::u16string& path) {
    static std::string exported;
    if (exported.empty()) {
        const char16_t* once = u"C:\\sheet-settings.txt";
        ASSERT_EQ(ExportSettingsFile(context, once), 1);
        exported = machine::ReadMachineFile(once);
        ASSERT_FALSE(exported.empty()) << "the exported settings could not be read";
        DeleteFileW(once);
    }
    machine::PutMachineFile(path, exported);
}

// A sheet's context with the settings library opened on it (by the test,
// through Reopen); the library is closed when the test ends.
class LibraryTest : public SheetContextTest {
  protected:
    void TearDown() override {
        CloseSettingsLibrary(library);
        SheetContextTest::TearDown();
    }
    // Closes the library and opens it again on the context, loading as mode
    // says.
    SETTINGS_LIBRARY* Reopen(BYTE mode = kLoadWithSettings) {
        CloseSettingsLibrary(library);
        library = CreateSettingsLibrary(nullptr, context, mode);
        return library;
    }

    SETTINGS_LIBRARY* library = nullptr;
};

// Stores the sheet's current settings as a user entry in kLibraryFolder.
inline void SaveLibraryEntry(UI_CONTEXT* context, const std::u16string& name,
                             const std::u16string& comment = u"") {
    SETTINGS_LIBRARY* library = OpenSettingsLibrary(nullptr, context);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(
        AddLibraryEntryFromCurrent(library, context, kLibraryFolder.c_str(), name.c_str(), comment.c_str()),
        1);
    EXPECT_EQ(SaveSettingsLibrary(library), 1);
    CloseSettingsLibrary(library);
}

// A standard file of this driver (attributes 0, the sheet's settings) in the
// driver directory; the
// library lists it when its index is first made.
inline void WriteStandardFile(UI_CONTEXT* context, const std::u16string& stem) {
    const std::u16string path = std::u16string(context->szDriverDirectory) + u"\\" + stem + u".vsf";
    WriteSheetSettings(context, path);
    const std::pair<const char16_t*, const char16_t*> info[] = {{u"manufacture", u"TESSALY VARROW"},
                                                                {u"product", u"TESSALY VARROW TVPDL Driver"},
                                                                {u"system", u"MS Windows 2000"},
                                                                {u"model", u"TESSALY VARROW QR-586 TVPDL2 V"},
                                                                {u"version", u"04.04"},
                                                                {u"attributes", u"0"}};
    for (const auto& [key, value] : info)
        ASSERT_TRUE(WritePrivateProfileStringW(u"QR_SETTING LIBRARY DRIVERINFO", key, value, path.c_str()));
}

// The display names of the stored library, in display order.
inline std::vector<std::u16string> StoredLibraryNames(UI_CONTEXT* context) {
    std::vector<std::u16string> names;
    SETTINGS_LIBRARY* library = OpenSettingsLibrary(nullptr, context);
    if (library == nullptr) return names;
    for (LONG i = 0; i < library->count; ++i)
        names.push_back(library->slots[library->displayOrder[i]]->displayName);
    CloseSettingsLibrary(library);
    return names;
}

} // namespace uitest
