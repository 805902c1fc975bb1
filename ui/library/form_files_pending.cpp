// Placeholder for the Form page's form-file list service, which is not in
// this tree yet. It is weak: the page's own definition replaces it. Until
// then a recall of the form file list copies the stored list over the
// sheet's without clearing it first.
#include "ui/library/library_services.h"

#define PENDING __attribute__((weak))

PENDING int ClearFormFileList(UI_CONTEXT*) {
    return 1;
}
