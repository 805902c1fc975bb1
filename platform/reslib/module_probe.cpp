// MODPROBE.DLL: a small library that the module tests load. Its entry point
// reports every call as a debug line "probe <reason> <module path>" and
// refuses to attach when its file name contains "REFUSE"; it exports one
// function and registers resources from static tables.
#include <w32/windows.h>

#include <string>

namespace {

const W32_RESOURCE_STRING kStrings[] = {{100, u"probe text"}, {101, u""}};
const DWORD kPalette[2] = {0x000000, 0xFF0000};
// 8 x 2 pixels, 1 bit each, bottom-up rows of 4 bytes: the bottom row is red
// on its left half, the top row on its right half.
const BYTE kBits[8] = {0xF0, 0, 0, 0, 0x0F, 0, 0, 0};
const W32_RESOURCE_BITMAP kBitmaps[] = {{200, 8, 2, 1, kPalette, kBits}};
const char kData[] = "probe data";
const W32_RESOURCE_ITEM kItems[] = {{RT_RCDATA, 300, kData, sizeof kData}};
const W32_RESOURCE_ICON kIcons[] = {{400, 16, 16, 0, 0, nullptr}};
const W32_RESOURCE_TABLE kTable = {kStrings, 2, kBitmaps, 1, nullptr, 0,
                                   kIcons,   1, kItems,   1, nullptr, nullptr};

const bool g_registered = W32RegisterModuleResources(&g_registered, &kTable);

} // namespace

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    WCHAR path[MAX_PATH];
    DWORD n = GetModuleFileNameW(instance, path, MAX_PATH);
    std::u16string line = u"probe ";
    line += char16_t(u'0' + reason);
    line += u' ';
    line.append(path, n);
    line += u'\n';
    OutputDebugStringW(line.c_str());
    return reason == DLL_PROCESS_ATTACH && line.find(u"REFUSE") != std::u16string::npos ? FALSE : TRUE;
}

extern "C" __attribute__((visibility("default"))) int ProbeAnswer() {
    return 42;
}
