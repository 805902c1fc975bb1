// The test hook of the feature switches. Only test programs link this file:
// the switch lookups find the overrides through a weak reference, which a
// driver library never resolves.
#include "settings/feature_switches_testing.h"

namespace {

// Indexed by feature id (1..7); -1 keeps the table's switch.
int g_overrides[8] = {-1, -1, -1, -1, -1, -1, -1, -1};

} // namespace

const int* FeatureSwitchOverridesForTesting() {
    return g_overrides;
}

void OverrideFeatureSwitchForTesting(WORD featureId, int value) {
    if (featureId < 1 || featureId > 7) return;
    g_overrides[featureId] = value < 0 ? -1 : (value != 0 ? 1 : 0);
}
