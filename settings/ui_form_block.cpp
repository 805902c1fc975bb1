// The overlay form block: the file names for creating and printing with a
// form, the list of up to 100 registered form files and the three
// confirmation prompts, stored under the printer key as "Form".
#include <cstring>

#include "settings/driver_services.h"
#include "settings/feature_switches.h"
#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "settings/typed_value.h"

namespace {

bool Enabled() {
    return IsBlockEnabled(kBlockForm) != 0;
}

// MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL.
constexpr DWORD kPromptStyle = 0x1024;

// Caption and message string ids of the three prompts (0: no caption).
constexpr UINT kPromptCaptionIds[kFormPromptCount] = {0, 29541, 29542};
constexpr UINT kPromptMessageIds[kFormPromptCount] = {29543, 29544, 29545};

void CopyText(WCHAR* target, int targetChars, LPCWSTR source) {
    int i = 0;
    for (; source != nullptr && i < targetChars - 1 && source[i] != 0; ++i)
        target[i] = source[i];
    for (; i < targetChars; ++i)
        target[i] = 0;
}

int Serialize(FORM_BLOCK* block, const BLOCK_DEF_PART* part, LPCWSTR printerName, int mode) {
    if (!Enabled()) return 1;
    if (block == nullptr || part == nullptr || printerName == nullptr) return 0;
    BLOCK_SET set{};
    set.form = block;
    return SerializeBlock(&set, part, kBlockForm, printerName, mode);
}

} // namespace

FORM_PATH* AllocFormList() {
    if (!Enabled()) return nullptr;
    return static_cast<FORM_PATH*>(AllocLockedBlock(kFormListCapacity * sizeof(FORM_PATH)));
}

FORM_PROMPT* AllocFormPrompts() {
    if (!Enabled()) return nullptr;
    return static_cast<FORM_PROMPT*>(AllocLockedBlock(kFormPromptCount * sizeof(FORM_PROMPT)));
}

FORM_BLOCK* AllocFormBlock() {
    if (!Enabled()) return nullptr;
    auto* block = static_cast<FORM_BLOCK*>(AllocLockedBlock(sizeof(FORM_BLOCK)));
    if (block == nullptr) return nullptr;
    block->formList = AllocFormList();
    block->prompts = block->formList != nullptr ? AllocFormPrompts() : nullptr;
    if (block->prompts == nullptr) FreeFormBlock(&block);
    return block;
}

void FreeFormBuffer(void** buffer) {
    if (buffer == nullptr) return;
    FreeLockedBlock(*buffer);
    *buffer = nullptr;
}

void FreeFormBlock(FORM_BLOCK** block) {
    if (!Enabled() || block == nullptr || *block == nullptr) return;
    FreeLockedBlock((*block)->formList);
    FreeLockedBlock((*block)->prompts);
    FreeLockedBlock(*block);
    *block = nullptr;
}

void CopyFormList(FORM_PATH* destination, const FORM_PATH* source) {
    if (destination == nullptr || source == nullptr) return;
    std::memcpy(destination, source, kFormListCapacity * sizeof(FORM_PATH));
}

void CopyFormPrompts(FORM_PROMPT* destination, const FORM_PROMPT* source) {
    if (destination == nullptr || source == nullptr) return;
    std::memcpy(destination, source, kFormPromptCount * sizeof(FORM_PROMPT));
}

void CopyFormBlock(FORM_BLOCK* destination, const FORM_BLOCK* source) {
    if (!Enabled() || destination == nullptr || source == nullptr || destination == source) return;
    FORM_PATH* list = destination->formList;
    FORM_PROMPT* prompts = destination->prompts;
    std::memcpy(destination, source, sizeof(FORM_BLOCK));
    destination->formList = list;
    destination->prompts = prompts;
    CopyFormList(list, source->formList);
    CopyFormPrompts(prompts, source->prompts);
}

int DescribeFormItem(WORD itemId, LONG listIndex, LONG promptIndex, void** address, LONG* size, SHORT* code,
                     FORM_BLOCK* block) {
    if (!Enabled()) return 1;
    if (block == nullptr || block->formList == nullptr) return 0;
    BYTE* at = nullptr;
    LONG bytes = 0;
    SHORT width = 0;
    bool prompt = itemId == 5 || itemId == 6 || itemId == 7;
    if (prompt && (block->prompts == nullptr || promptIndex < 0 || promptIndex >= kFormPromptCount)) return 0;
    switch (itemId) {
    case 1:
        at = reinterpret_cast<BYTE*>(block), bytes = sizeof(FORM_BLOCK), width = kWidthBytes;
        break;
    case 3:
        at = reinterpret_cast<BYTE*>(block->CreateFileName), bytes = sizeof block->CreateFileName;
        width = kWidthText;
        break;
    case 4:
        at = reinterpret_cast<BYTE*>(block->PrintFileName), bytes = sizeof block->PrintFileName;
        width = kWidthText;
        break;
    case 5:
        at = reinterpret_cast<BYTE*>(block->prompts[promptIndex].caption);
        bytes = sizeof(FORM_PROMPT::caption), width = kWidthText;
        break;
    case 6:
        at = reinterpret_cast<BYTE*>(block->prompts[promptIndex].message);
        bytes = sizeof(FORM_PROMPT::message), width = kWidthText;
        break;
    case 7:
        at = reinterpret_cast<BYTE*>(&block->prompts[promptIndex].style), bytes = 4, width = kWidthU32;
        break;
    case 8:
        at = reinterpret_cast<BYTE*>(&block->FormListNum), bytes = 8, width = kWidthBytes;
        break;
    case 9:
        at = reinterpret_cast<BYTE*>(&block->FormListNum), bytes = sizeof block->FormListNum;
        width = kWidthI16;
        break;
    case 10:
        if (listIndex < 0 || listIndex >= kFormListCapacity) return 0;
        at = reinterpret_cast<BYTE*>(block->formList[listIndex]), bytes = sizeof(FORM_PATH);
        width = kWidthText;
        break;
    default:
        return 0; // item 2 (the Overlays key) has no description
    }
    return ReportBlockItem(at, bytes, width, address, size, code);
}

int AccessFormItem(WORD itemId, void* buffer, LONG* bufferSize, SHORT wantedCode, LONG listIndex,
                   LONG promptIndex, void** address, LONG* size, SHORT* code, FORM_BLOCK* block) {
    void* at = nullptr;
    LONG bytes = 0;
    SHORT width = 0;
    const int described = DescribeFormItem(itemId, listIndex, promptIndex, &at, &bytes, &width, block);
    return CopyDescribedItem(described, at, bytes, width, buffer, bufferSize, wantedCode, address, size,
                             code);
}

int LoadFormBlock(FORM_BLOCK* block, const BLOCK_DEF_PART* part, LPCWSTR printerName) {
    int result = Serialize(block, part, printerName, kSerializeRead);
    if (Enabled() && result == 1) ClampStoredCount(&block->FormListNum, kFormListCapacity);
    return result;
}

int SaveFormBlock(FORM_BLOCK* block, const BLOCK_DEF_PART* part, LPCWSTR printerName) {
    return Serialize(block, part, printerName, kSerializeWrite);
}

int SetFormDefaults(FORM_BLOCK* block) {
    if (!Enabled()) return 1;
    if (block == nullptr || block->prompts == nullptr) return 0;
    block->FormListNum = 0;
    for (int i = 0; i < kFormPromptCount; ++i) {
        FORM_PROMPT& p = block->prompts[i];
        CopyText(p.caption, kFormPromptChars,
                 kPromptCaptionIds[i] != 0 ? GetResString(kPromptCaptionIds[i]) : u"");
        CopyText(p.message, kFormPromptChars, GetResString(kPromptMessageIds[i]));
        p.style = kPromptStyle;
    }
    return 1;
}

int WriteFormDefaults(const BLOCK_DEF_PART* part, LPCWSTR printerName) {
    if (!Enabled()) return 1;
    if (part == nullptr || printerName == nullptr) return 0;
    FORM_BLOCK* block = AllocFormBlock();
    if (block == nullptr) return 0;
    SetFormDefaults(block);
    BLOCK_SET set{};
    set.form = block;
    SerializeBlock(&set, part, kBlockForm, printerName, kSerializeDefaults);
    FreeFormBlock(&block);
    return 1;
}
