// The overlay form block: the file names for creating and printing with a
// form, the list of up to 100 registered form files and the three
// confirmation prompts, stored under the printer key as "Form".
#include "settings/block_parts.h"
#include "settings/res_library.h"
#include "settings/typed_value.h"

namespace {

// Guards the allocators, the block functions and the item lookup. CopyFormList, CopyFormPrompts
// and FreeFormBuffer work on bare buffers and do not ask it.
bool Enabled() {
    return IsBlockEnabled(kBlockForm) != 0;
}

// MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL.
constexpr DWORD kPromptStyle = 0x1024;

// Caption and message string ids of the three prompts (0: no caption).
constexpr UINT kPromptCaptionIds[kFormPromptCount] = {0, 29541, 29542};
constexpr UINT kPromptMessageIds[kFormPromptCount] = {29543, 29544, 29545};

// Ties the block's place in BLOCK_SET and its id to its allocate, defaults and free functions, so
// that loading, saving and writing defaults can run through the shared helpers.
constexpr BLOCK_KIND<FORM_BLOCK> kKind{&BLOCK_SET::form, kBlockForm, AllocFormBlock, SetFormDefaults,
                                       FreeFormBlock};

} // namespace

FORM_PATH* AllocFormList() {
    if (!Enabled()) return nullptr;
    return AllocLockedArray<FORM_PATH>(kFormListCapacity);
}

FORM_PROMPT* AllocFormPrompts() {
    if (!Enabled()) return nullptr;
    return AllocLockedArray<FORM_PROMPT>(kFormPromptCount);
}

// Two buffers hang from the block, the form list and the prompts. A buffer added here also has to
// be named in FreeFormBlock and CopyFormBlock, or it would be leaked or shared between two blocks.
FORM_BLOCK* AllocFormBlock() {
    if (!Enabled()) return nullptr;
    return AllocBlockWithBuffers(BLOCK_BUFFER{&FORM_BLOCK::formList, AllocFormList},
                                 BLOCK_BUFFER{&FORM_BLOCK::prompts, AllocFormPrompts});
}

void FreeFormBuffer(void** buffer) {
    FreeLockedBuffer(buffer);
}

void FreeFormBlock(FORM_BLOCK** block) {
    if (!Enabled()) return;
    FreeBlockWithBuffers(block, &FORM_BLOCK::formList, &FORM_BLOCK::prompts);
}

void CopyFormList(FORM_PATH* destination, const FORM_PATH* source) {
    CopyLockedArray(destination, source, kFormListCapacity);
}

void CopyFormPrompts(FORM_PROMPT* destination, const FORM_PROMPT* source) {
    CopyLockedArray(destination, source, kFormPromptCount);
}

// The plain fields go first, then the content of both lists. The destination keeps working on its
// own buffers, so it must come from AllocFormBlock or own equal ones.
void CopyFormBlock(FORM_BLOCK* destination, const FORM_BLOCK* source) {
    if (!Enabled() || destination == nullptr || source == nullptr || destination == source) return;
    CopyBlockFields(destination, source, &FORM_BLOCK::formList, &FORM_BLOCK::prompts);
    CopyFormList(destination->formList, source->formList);
    CopyFormPrompts(destination->prompts, source->prompts);
}

// listIndex counts for item 10 and promptIndex for items 5 to 7; for other items they are ignored
// and may hold any value. A block without its form list gives 0 for every item, the prompts
// included.
int DescribeFormItem(WORD itemId, LONG listIndex, LONG promptIndex, void** address, LONG* size, SHORT* code,
                     FORM_BLOCK* block) {
    if (!Enabled()) return 1;
    if (block == nullptr || block->formList == nullptr) return 0;
    BYTE* at = nullptr;
    LONG bytes = 0;
    SHORT width = 0;
    bool prompt = itemId == 5 || itemId == 6 || itemId == 7;
    // Checked ahead of the switch because cases 5 to 7 index the prompts directly. Items that do
    // not concern prompts still work when the prompts are missing.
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
        // Item 8 reports 8 raw bytes that start at the count, while item 9 reports the count alone
        // as a number. Moving FormListNum or the fields behind it changes what item 8 covers.
        at = reinterpret_cast<BYTE*>(&block->FormListNum), bytes = 8, width = kWidthBytes;
        break;
    case 9:
        at = reinterpret_cast<BYTE*>(&block->FormListNum), bytes = sizeof block->FormListNum;
        width = kWidthI16;
        break;
    case 10:
        // Bounded by the capacity and not by FormListNum, so a caller that wants registered files
        // only has to compare with the count itself.
        if (listIndex < 0 || listIndex >= kFormListCapacity) return 0;
        at = reinterpret_cast<BYTE*>(block->formList[listIndex]), bytes = sizeof(FORM_PATH);
        width = kWidthText;
        break;
    default:
        return 0; // item 2 (the Overlays key) has no description
    }
    return ReportBlockItem(at, bytes, width, address, size, code);
}

// Resolves the item first and passes the outcome on with its address, size and width. The locals
// are preset because a block that is switched off gives 1 without filling them.
int AccessFormItem(WORD itemId, void* buffer, LONG* bufferSize, SHORT wantedCode, LONG listIndex,
                   LONG promptIndex, void** address, LONG* size, SHORT* code, FORM_BLOCK* block) {
    void* at = nullptr;
    LONG bytes = 0;
    SHORT width = 0;
    const int described = DescribeFormItem(itemId, listIndex, promptIndex, &at, &bytes, &width, block);
    return CopyDescribedItem(described, at, bytes, width, buffer, bufferSize, wantedCode, address, size,
                             code);
}

// Unlike saving, loading passes the count field and the capacity as well, since FormListNum comes
// from stored data and tells how many paths of the list are in use.
int LoadFormBlock(FORM_BLOCK* block, const BLOCK_DEF_PART* part, LPCWSTR printerName) {
    return LoadCountedBlock(kKind, block, part, printerName, &FORM_BLOCK::FormListNum, kFormListCapacity);
}

int SaveFormBlock(FORM_BLOCK* block, const BLOCK_DEF_PART* part, LPCWSTR printerName) {
    return SerializeOneBlock(kKind, block, part, printerName, kSerializeWrite);
}

// Needs the prompts but not the form list. A count of 0 empties the list without clearing the
// paths in it, and CreateFileName and PrintFileName are left as they are.
int SetFormDefaults(FORM_BLOCK* block) {
    if (!Enabled()) return 1;
    if (block == nullptr || block->prompts == nullptr) return 0;
    block->FormListNum = 0;
    for (int i = 0; i < kFormPromptCount; ++i) {
        FORM_PROMPT& p = block->prompts[i];
        // Id 0 stands for no caption and becomes an empty text instead of a resource lookup. So
        // prompt 0 gets an empty caption with message 29543, and prompt 1 gets caption 29541 with
        // message 29544.
        CopyTextPadded(p.caption, kFormPromptChars,
                       kPromptCaptionIds[i] != 0 ? GetResString(kPromptCaptionIds[i]) : u"");
        CopyTextPadded(p.message, kFormPromptChars, GetResString(kPromptMessageIds[i]));
        p.style = kPromptStyle;
    }
    return 1;
}

int WriteFormDefaults(const BLOCK_DEF_PART* part, LPCWSTR printerName) {
    return WriteOneBlockDefaults(kKind, part, printerName);
}
