// The roads a person or an application takes through the settings library,
// as callable bodies for the fault sweeps: each operation of the store as
// the dialogs make it (the library opened, one change, the save), and each
// library dialog driven as a person drives it. All of them start from the
// library SeedLibrary makes.
#pragma once

#include <gtest/gtest.h>
#include <w32/windows.h>

#include <string>
#include <vector>

struct UI_CONTEXT;
struct SETTINGS_LIBRARY;

namespace libroads {

// The folder of the library's sets, and another folder a set is exported
// to and imported from.
inline constexpr char16_t kFolder[] = u"C:\\Settings";
inline constexpr char16_t kOtherFolder[] = u"C:\\Other";

// The display position of the entry of that name; -1 when none has it.
int PositionOf(SETTINGS_LIBRARY* library, const std::u16string& name);

// A library of one user entry, "Existing" (comment "a note", the sheet's
// settings with stapling switched on), in kFolder beside the standard
// ones; a settings file "Spare" in kOtherFolder that no entry names; the
// save and organise dialogs set to start in kFolder. The context is left
// with stapling off, so that a recall of "Existing" shows.
void SeedLibrary(UI_CONTEXT* context);

// An operation of the store as the dialogs make it: the library opened
// with the load mode, one change, the save (unless the operation stores
// nothing, as a recall).
struct Operation {
    const char* name;
    BYTE loadMode;
    int (*change)(SETTINGS_LIBRARY* library, UI_CONTEXT* context);
    bool saves;
};

// Add, Comment, Rename, Overwrite, Delete (the first five, in this order),
// then Import, Export and Recall.
extern const std::vector<Operation> kOperations;
const Operation& OperationNamed(const std::string& name);

// 1 when the whole operation reported success.
int Perform(const Operation& operation, UI_CONTEXT* context);

// A road of the library's dialogs and menu as a person takes it: what it
// does, and the result it ends with when it did it (a dialog's result, or
// the menu's quick recall's).
struct DialogRoad {
    const char* name;
    // A dialog: its template and procedure, and the person's script.
    WORD dialog;
    DLGPROC proc;
    void (*script)(HWND dialog);
    INT_PTR done;
    // A road without a dialog of its own, in place of the three above.
    INT_PTR (*run)(UI_CONTEXT* context) = nullptr;
};

// The save dialog (a new set "Added"), the recall dialog (OK on
// "Existing"), the organise dialog renaming "Existing", changing its
// comment, deleting it, and registering "Spare", each closed with its close
// button, and the settings menu's quick recall of "Existing".
extern const std::vector<DialogRoad> kDialogRoads;

// Runs the dialog of the template with proc on the context while the
// script plays the person (queued only when no earlier script waits: a
// dialog that never opened leaves its script for the next); the dialog's
// result.
INT_PTR RunDialog(WORD dialog, DLGPROC proc, void (*script)(HWND dialog), UI_CONTEXT* context);

inline INT_PTR RunDialogRoad(const DialogRoad& road, UI_CONTEXT* context) {
    return road.run != nullptr ? road.run(context) : RunDialog(road.dialog, road.proc, road.script, context);
}

} // namespace libroads
