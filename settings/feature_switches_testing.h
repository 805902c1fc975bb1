// Test hook of the feature switches. The function lives in the settings
// model's static library with hidden visibility: the driver libraries never
// export it and never call it, so their switches stay those of the table.
// Test programs that link the static library directly use it to run the code
// of a switched-off feature.
#pragma once

#include <w32/windows.h>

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
