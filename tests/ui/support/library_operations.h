// The settings library's operations as its dialogs make them: the library
// opened, one change, the save; on a library that lists the user's set
// "Existing" in C:\Settings. The library's fault sweeps and the fault
// matrix walk the same operations.
#pragma once

#include <w32/windows.h>

#include "settings/ui_context.h"
#include "ui/library/settings_library.h"

#include <string>

namespace uitest {

inline constexpr char16_t kOperationsFolder[] = u"C:\\Settings";

// The display position of the set of that name; -1 when it is not listed.
inline int LibraryPositionOf(SETTINGS_LIBRARY* library, const std::u16string& name) {
    for (LONG i = 0; i < library->count; ++i) {
        const LIBRARY_ENTRY* entry = library->slots[library->displayOrder[i]];
        if (entry != nullptr && entry->displayName == name) return int(i);
    }
    return -1;
}

struct LibraryOperation {
    const char* name;
    BYTE loadMode;
    int (*change)(SETTINGS_LIBRARY* library, UI_CONTEXT* context);
};

inline const LibraryOperation kLibraryOperations[] = {
    {"Add", kLoadHeadersOnly,
     [](SETTINGS_LIBRARY* library, UI_CONTEXT* context) {
         return AddLibraryEntryFromCurrent(library, context, kOperationsFolder, u"Added",
                                           u"a note\r\nof two lines");
     }},
    {"Comment", kLoadWithSettings,
     [](SETTINGS_LIBRARY* library, UI_CONTEXT*) {
         return SetLibraryEntryComment(library, LibraryPositionOf(library, u"Existing"), u"another note");
     }},
    {"Rename", kLoadWithSettings,
     [](SETTINGS_LIBRARY* library, UI_CONTEXT*) {
         return RenameLibraryEntry(library, LibraryPositionOf(library, u"Existing"), u"Renamed");
     }},
    {"Overwrite", kLoadHeadersOnly,
     [](SETTINGS_LIBRARY* library, UI_CONTEXT* context) {
         return AddLibraryEntryFromCurrent(library, context, kOperationsFolder, u"Existing", u"a new note");
     }},
    {"Delete", kLoadWithSettings,
     [](SETTINGS_LIBRARY* library, UI_CONTEXT*) {
         return MoveOrDeleteLibraryEntry(library, LibraryPositionOf(library, u"Existing"), kDeleteEntry);
     }},
};

// 1 when the whole operation reported success.
inline int PerformLibraryOperation(const LibraryOperation& operation, UI_CONTEXT* context) {
    SETTINGS_LIBRARY* library = CreateSettingsLibrary(nullptr, context, operation.loadMode);
    if (library == nullptr) return 0;
    const int ok = operation.change(library, context) && SaveSettingsLibrary(library);
    CloseSettingsLibrary(library);
    return ok;
}

} // namespace uitest
