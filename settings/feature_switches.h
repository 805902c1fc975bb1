// Feature switches: which setting blocks and which groups of settings-file
// keys exist in this build. A switched-off feature's code is present but
// does nothing and reports success or an empty result.
#pragma once

#include <w32/windows.h>

// One feature: its id (1..7) and twelve switch columns (1 on, 0 off), of
// which only the first is in force.
struct FEATURE_SWITCH {
    WORD featureId;
    DWORD switches[12];
};

// A block or a key group and the feature that switches it.
struct FEATURE_ASSIGNMENT {
    SHORT id;
    SHORT featureId;
};

// How the settings text writes a multi-line text value.
struct TEXT_TYPE {
    WORD keyId;
    DWORD numberedLines; // 1: each line under its own key "0", "1", ...
    DWORD tabsToBlanks;  // 1: every tab becomes a blank
    WORD guardType;      // 2: "*" before each line, 3: after it, 4: before and after
};

enum : WORD {
    kFeaturePlainParameters = 1,
    kFeatureInterSheet = 2,
    kFeatureForm = 3,
    kFeatureWaterMark = 4,
    kFeatureFontSubstitution = 5,
    kFeatureFax = 6,
    kFeatureUserPaper = 7,
};

// The tables, each ended by an all-zero row.
extern const FEATURE_SWITCH g_FeatureSwitches[];
extern const FEATURE_ASSIGNMENT g_BlockFeatures[];
extern const FEATURE_ASSIGNMENT g_KeyGroupFeatures[];
extern const TEXT_TYPE g_TextTypes[];

// The first switch column of the feature's row; 0 for an id not in the table.
DWORD GetFeatureSwitch(WORD featureId);
// The same as GetFeatureSwitch.
DWORD IsFeatureEnabled(WORD featureId);
// The switch of the feature that switches the block; 0 for any other id.
DWORD IsBlockEnabled(WORD blockId);
// The switch of the feature that switches the key group; 0 for any other group.
DWORD IsKeyGroupEnabled(WORD featureGroup);
// The text-type row of a key, or null.
const TEXT_TYPE* FindTextType(WORD keyId);
