// The default/range table: defaults of the parameters whose default does not
// come from an option list, and the ranges the checks after a settings import
// apply (-1: no test).
#include "settings/setting_tables.h"

constexpr UIPARAM_RANGE g_UiParamRanges[] = {
    {204, u"", -1, -1, 0},
    {186, u"0", 0, 12, 0},
    {210, u"", -1, -1, 0},
    {211, u"", -1, -1, 0},
    {212, u"0", 0, 99, 0},
    {213, u"", -1, -1, 0},
    {214, u"0", 0, 50, 0},
    {215, u"0", 0, 50, 0},
    {216, u"0", 0, 50, 0},
    {217, u"0", -1, -1, 0},
    {218, u"0", -1, -1, 0},
    {219, u"", -1, -1, 0},
    {220, u"", -1, -1, 0},
    {221, u"", -1, -1, 0},
    {222, u"", -1, -1, 0},
    {224, u"", -1, -1, 0},
    {225, u"0", -1, -1, 0},
    {226, u"0", -1, -1, 0},
    {227, u"0", -1, -1, 0},
    {228, u"0", -1, -1, 0},
    {229, u"", -1, -1, 0},
    {230, u"257", -1, -1, 0},
    {231, u"0", -1, -1, 0},
    {232, u"0", -1, -1, 0},
    {235, u"0", -1, -1, 0},
    {207, u"1", 1, 10, 0},
    {208, u"0", 0, 127, 0},
    {209, u"0", 0, 1, 0},
    {138, u"ＭＳ Ｐゴシック", -1, -1, 0},
    {0, u"", -1, -1, 0},
};
static_assert(sizeof(g_UiParamRanges) / sizeof(g_UiParamRanges[0]) == kUiParamRangeCount + 1);

const UIPARAM_RANGE* FindUiParamRange(DWORD paramId) {
    return FindRowById(g_UiParamRanges, &UIPARAM_RANGE::paramId, paramId);
}
