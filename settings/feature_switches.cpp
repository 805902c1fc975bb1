// The feature-switch table and its lookups.
#include "settings/feature_switches.h"

// The test hook's overrides (feature_switches_testing.cpp). The reference is
// weak and hidden: a library that does not link the hook, as no driver
// library does, resolves it to null when it is linked and never imports it,
// so its switches are those of the table.
const int* FeatureSwitchOverridesForTesting() __attribute__((weak, visibility("hidden")));

constexpr FEATURE_SWITCH g_FeatureSwitches[] = {
    {1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}, {2, {0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 1, 1}},
    {3, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}, {4, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {5, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}, {6, {1, 0, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1}},
    {7, {0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1}}, {0, {}},
};

constexpr FEATURE_ASSIGNMENT g_BlockFeatures[] = {
    {4097, 2}, {4098, 3}, {4099, 4}, {4100, 5}, {4101, 6}, {8198, 7}, {0, 0},
};

constexpr FEATURE_ASSIGNMENT g_KeyGroupFeatures[] = {
    {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 6}, {8, 7}, {0, 0},
};

constexpr TEXT_TYPE g_TextTypes[] = {
    {246, 1, 1, 2}, // "%d" of section "Faxcoversheet Comment": tabs become blanks
    {256, 0, 0, 4}, // "Name%d" of section "ISListName"
    {248, 0, 0, 2}, // "%d" of section "User Defined Name"
    {0, 0, 0, 0},
};

namespace {

DWORD LookUpAssigned(const FEATURE_ASSIGNMENT* table, WORD id) {
    for (const FEATURE_ASSIGNMENT* row = table; row->id != 0 || row->featureId != 0; ++row)
        if (static_cast<WORD>(row->id) == id) return GetFeatureSwitch(static_cast<WORD>(row->featureId));
    return 0;
}

} // namespace

DWORD GetFeatureSwitch(WORD featureId) {
    for (const FEATURE_SWITCH* row = g_FeatureSwitches; row->featureId != 0; ++row) {
        if (row->featureId != featureId) continue;
        if (FeatureSwitchOverridesForTesting != nullptr) {
            int forced = FeatureSwitchOverridesForTesting()[featureId];
            if (forced >= 0) return static_cast<DWORD>(forced);
        }
        return row->switches[0];
    }
    return 0;
}

DWORD IsFeatureEnabled(WORD featureId) {
    return GetFeatureSwitch(featureId);
}

DWORD IsBlockEnabled(WORD blockId) {
    return LookUpAssigned(g_BlockFeatures, blockId);
}

DWORD IsKeyGroupEnabled(WORD featureGroup) {
    return LookUpAssigned(g_KeyGroupFeatures, featureGroup);
}

const TEXT_TYPE* FindTextType(WORD keyId) {
    for (const TEXT_TYPE* row = g_TextTypes; row->keyId != 0; ++row)
        if (row->keyId == keyId) return row;
    return nullptr;
}
