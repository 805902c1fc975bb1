// Where the job's DRV_EXTRA and ENV_EXTRA lie inside a JOB_SETTINGS_BLOCK.
#include <cstring>

#include "settings/printer_state.h"

LPBYTE GetJobDrvExtra(LPVOID jobSettings) {
    if (jobSettings == nullptr) return nullptr;
    return static_cast<LPBYTE>(jobSettings) + JOB_DRV_EXTRA_OFFSET;
}

LPBYTE GetJobEnvExtra(LPVOID jobSettings) {
    if (jobSettings == nullptr) return nullptr;
    WORD offset = 0;
    std::memcpy(&offset, static_cast<const BYTE*>(jobSettings) + JOB_ENV_OFFSET_FIELD, sizeof offset);
    return static_cast<LPBYTE>(jobSettings) + offset;
}
