// Test hook of the feature switches. It lives in its own object of the
// settings model's static library, which only a program that calls the hook
// links: the driver libraries neither call, export nor contain it, so their
// switches stay those of the table. Test programs use it to run the code of
// a switched-off feature.
#pragma once

#include <w32/windows.h>

// The overrides, indexed by feature id (1..7); -1 keeps the table's switch.
// The switch lookups reach them through a weak reference.
const int* FeatureSwitchOverridesForTesting();

// Forces the feature's switch to `value` (0 or 1) for every lookup until it
// is restored; a negative value restores the table's switch. Ids outside
// 1..7 are ignored.
void OverrideFeatureSwitchForTesting(WORD featureId, int value);

// Restores a feature's switch when it goes out of scope.
class ScopedFeatureSwitch {
  public:
    ScopedFeatureSwitch(WORD featureId, int value) : featureId_(featureId) {
        OverrideFeatureSwitchForTesting(featureId, value);
    }
    ~ScopedFeatureSwitch() { OverrideFeatureSwitchForTesting(featureId_, -1); }
    ScopedFeatureSwitch(const ScopedFeatureSwitch&) = delete;
    ScopedFeatureSwitch& operator=(const ScopedFeatureSwitch&) = delete;

  private:
    WORD featureId_;
};
