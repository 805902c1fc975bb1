// Appends to the result of a resolution, within the room of its arrays.
#include "ui/constraints/change_list.h"

void AppendChange(CHANGE_LIST* list, WORD feature, void* storage, SHORT value, SHORT kind) {
    if (list == nullptr || list->items == nullptr || list->count >= kChangeListRoom) return;
    list->items[list->count++] = CHANGE_ITEM{feature, storage, value, kind};
}

void AppendBlocker(CHANGE_LIST* list, WORD feature, SHORT value) {
    if (list == nullptr || list->blockers == nullptr || list->blockerCount >= kChangeListRoom) return;
    list->blockers[list->blockerCount++] = BLOCKER_ITEM{feature, value};
}
