// A resolution's request and result as the resolution cycle hands them to
// the rule steps: the user's own items first (the built count), room for 100
// changes and 100 blockers.
#pragma once

#include <initializer_list>
#include <vector>

#include "ui/constraints/change_list.h"

namespace uitest {

struct Resolution {
    std::vector<REQUEST_ITEM> items;
    CHANGE_REQUEST request{};
    CHANGE_ITEM changes[kChangeListRoom]{};
    BLOCKER_ITEM blockers[kChangeListRoom]{};
    CHANGE_LIST list{};

    explicit Resolution(std::initializer_list<REQUEST_ITEM> own) : items(own) {
        request.items = items.data();
        request.count = static_cast<WORD>(items.size());
        request.builtCount = request.count;
        request.changedControl = items.empty() ? 0 : static_cast<SHORT>(items.front().feature);
        list.items = changes;
        list.blockers = blockers;
    }
    Resolution(const Resolution&) = delete;

    std::vector<CHANGE_ITEM> Changes() const { return {changes, changes + list.count}; }
    std::vector<BLOCKER_ITEM> Blockers() const { return {blockers, blockers + list.blockerCount}; }
};

} // namespace uitest
