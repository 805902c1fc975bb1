// The parameter descriptors and the parameter table. Each parameter's
// descriptor is its own function, made from its row of the description table;
// the few value rules that do more than read a field are written out below.
#include "settings/param_descriptors.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "settings/drv_devmode.h"
#include "settings/option_lists.h"
#include "settings/tables/uiparam_descriptions.h"
#include "settings/ui_context.h"

constexpr const PARAM_DESCRIPTION* g_ParamDescriptions = uiparam::kRows;

namespace {

// DRV_DEVMODE offsets read by the value rules.
constexpr WORD kOffPaperSize = 78;    // dmPaperSize
constexpr WORD kOffPaperLength = 80;  // dmPaperLength
constexpr WORD kOffPaperWidth = 82;   // dmPaperWidth
constexpr WORD kOffDuplex = 94;       // dmDuplex
constexpr WORD kOffKeptDuplex = 1427; // lpDuplex: the duplex direction kept while one-sided
constexpr WORD kOffFrontCover = 1570; // lpFrontCover
constexpr WORD kOffBackCover = 1573;  // lpBackCover

BYTE ReadByte(const DRV_DEVMODE* devmode, WORD offset) {
    return reinterpret_cast<const BYTE*>(devmode)[offset];
}

void WriteByte(DRV_DEVMODE* devmode, WORD offset, BYTE value) {
    reinterpret_cast<BYTE*>(devmode)[offset] = value;
}

SHORT ReadInt16(const DRV_DEVMODE* devmode, WORD offset) {
    SHORT value;
    std::memcpy(&value, reinterpret_cast<const BYTE*>(devmode) + offset, sizeof value);
    return value;
}

bool IsUserPaperCode(SHORT paper) {
    return paper == 256 || (paper >= 513 && paper <= 521);
}

// The parameter's PARAM_ENTRY in the context: the request's row when it
// holds the id, else the first row with the id; null when there is none.
const PARAM_ENTRY* FindEntry(const UI_CONTEXT* context, WORD paramId, WORD row) {
    if (context == nullptr) return nullptr;
    const LONG found = FindParamRow(context->pParamEntries, context->nParamEntries, paramId, row);
    return found >= 0 ? &context->pParamEntries[found] : nullptr;
}

// The default of the parameter's option list, through an option library
// opened and closed around the query. The list id comes from the context's
// copy of the parameter row when there is one, else from the table.
SHORT ListDefault(const PARAM_DESCRIPTION& d, const PARAM_REQUEST* request) {
    WORD listId = d.optionListId;
    if (const PARAM_ENTRY* entry = FindEntry(request->context, d.paramId, request->row))
        listId = entry->optionListId;
    OPTION_LIB lib = OpenOptionLibrary();
    LONG value = GetOptionDefault(lib, static_cast<SHORT>(listId));
    CloseOptionLibrary(lib);
    return static_cast<SHORT>(value);
}

// The value of a value parameter (types 1, 2, 4, 8) as stored in the DEVMODE;
// the rules of 11, 21 and 23 repair that DEVMODE first.
SHORT ReadValue(const PARAM_DESCRIPTION& d, const PARAM_REQUEST* request) {
    DRV_DEVMODE* devmode = request->devmodeValues;
    switch (d.rule) {
    case ValueRule::Layout: {
        BYTE pages = ReadByte(devmode, d.devmodeOffset);
        if (pages == 1 || pages == 2) WriteByte(devmode, d.devmodeOffset, 8);
        return ReadByte(devmode, d.devmodeOffset);
    }
    case ValueRule::Duplex: {
        SHORT duplex = ReadInt16(devmode, kOffDuplex);
        return duplex == 1 ? static_cast<SHORT>(ReadByte(devmode, kOffKeptDuplex)) : duplex;
    }
    case ValueRule::FrontCheck:
        return ReadByte(devmode, kOffFrontCover) != 1 ? 1 : 0;
    case ValueRule::BackCheck:
        return ReadByte(devmode, kOffBackCover) != 1 ? 1 : 0;
    case ValueRule::FrontCover:
    case ValueRule::BackCover:
        if (ReadByte(devmode, d.devmodeOffset) == 1) WriteByte(devmode, d.devmodeOffset, 2);
        return ReadByte(devmode, d.devmodeOffset);
    case ValueRule::UserPaperWidth:
        return IsUserPaperCode(ReadInt16(devmode, kOffPaperSize)) ? ReadInt16(devmode, kOffPaperWidth)
                                                                  : ReadInt16(devmode, d.devmodeOffset);
    case ValueRule::UserPaperLength:
        return IsUserPaperCode(ReadInt16(devmode, kOffPaperSize)) ? ReadInt16(devmode, kOffPaperLength)
                                                                  : ReadInt16(devmode, d.devmodeOffset);
    case ValueRule::ListDefault:
        return ListDefault(d, request);
    case ValueRule::None:
        break;
    }
    if (d.devmodeKind == DevmodeKind::Byte) return ReadByte(devmode, d.devmodeOffset);
    return ReadInt16(devmode, d.devmodeOffset);
}

bool IsValueType(DWORD type) {
    return type == kTypeOptionList || type == kTypeValueList || type == kTypeCheck || type == kTypeRange;
}

void DescribeDevmode(const PARAM_DESCRIPTION& d, PARAM_REQUEST* request) {
    if (IsValueType(d.type)) {
        // The lists that live only in the context (100, 184 to 186) have no
        // DEVMODE value to report.
        if (d.devmodeKind == DevmodeKind::None && d.rule == ValueRule::None) return;
        if (request->value != nullptr) *request->value = ReadValue(d, request);
        return;
    }
    if (d.devmodeKind != DevmodeKind::Field) return;
    DRV_DEVMODE* devmode =
        request->devmodeAddresses != nullptr ? request->devmodeAddresses : request->devmodeValues;
    if (request->devmodeField != nullptr)
        *request->devmodeField = reinterpret_cast<BYTE*>(devmode) + d.devmodeOffset;
    if (request->devmodeSize != nullptr) *request->devmodeSize = d.devmodeSize;
    if (request->devmodeCode != nullptr) *request->devmodeCode = d.devmodeCode;
}

// Points the parameter's pointer slot at its place in this context (list
// area) or in its attached area. A list that was never laid out in the list
// area (offset 0, no option library at layout time) gets a null pointer, and
// so does every attached-area pointer of a context without an attached area.
void Rebase(const PARAM_DESCRIPTION& d, PARAM_REQUEST* request, BYTE* pointerSlot) {
    const PARAM_ENTRY* entry = FindEntry(request->context, d.paramId, request->row);
    if (entry == nullptr) return;
    BYTE* target = nullptr;
    if (d.slotKind == SlotKind::List) {
        if (entry->listOffset > 0) target = reinterpret_cast<BYTE*>(request->context) + entry->listOffset;
    } else if (request->context->pAttached != nullptr) {
        target = request->context->pAttached + entry->listOffset;
    }
    std::memcpy(pointerSlot, &target, sizeof target);
}

void DescribeContext(const PARAM_DESCRIPTION& d, PARAM_REQUEST* request) {
    BYTE* slot = reinterpret_cast<BYTE*>(request->context) + d.slotOffset;
    switch (d.slotKind) {
    case SlotKind::List:
    case SlotKind::AttachedList:
    case SlotKind::AttachedArea: {
        if (request->rebase != 0) Rebase(d, request, slot);
        void* pointer;
        std::memcpy(&pointer, slot, sizeof pointer);
        if (request->slot != nullptr) *request->slot = pointer;
        if (d.slotKind == SlotKind::AttachedArea) {
            if (request->slotSize != nullptr) *request->slotSize = d.slotSize;
            if (request->slotCode != nullptr) *request->slotCode = d.slotCode;
        }
        return;
    }
    case SlotKind::Check:
    case SlotKind::Range:
        if (request->slot != nullptr) *request->slot = slot;
        return;
    case SlotKind::Field:
        if (request->slot != nullptr) *request->slot = slot;
        if (request->slotSize != nullptr) *request->slotSize = d.slotSize;
        if (request->slotCode != nullptr) *request->slotCode = d.slotCode;
        return;
    }
}

int Describe(const PARAM_DESCRIPTION& d, PARAM_REQUEST* request) {
    if (request == nullptr) return 0;
    if (request->devmodeValues != nullptr) DescribeDevmode(d, request);
    if (request->context != nullptr) DescribeContext(d, request);
    return 1;
}

// The descriptor of the parameter in row `Row` of the parameter table.
template <size_t Row> int DescribeParam(PARAM_REQUEST* request) {
    return Describe(uiparam::kRows[Row], request);
}

template <size_t... Rows>
constexpr std::array<PARAM_DESCRIPTOR, sizeof...(Rows)> MakeDescriptors(std::index_sequence<Rows...>) {
    return {&DescribeParam<Rows>...};
}

constexpr std::array<PARAM_DESCRIPTOR, kDescriptorRowCount> kDescriptors =
    MakeDescriptors(std::make_index_sequence<kDescriptorRowCount>{});

constexpr std::array<UIPARAM_ROW, kUiParamRowCount + 1> MakeParamRows() {
    std::array<UIPARAM_ROW, kUiParamRowCount + 1> rows{};
    size_t n = 0;
    for (size_t i = 0; i < kDescriptorRowCount; ++i, ++n) {
        const PARAM_DESCRIPTION& d = uiparam::kRows[i];
        rows[n] = {d.paramId, d.optionListId, 0, d.keyId, d.type, 0, kDescriptors[i]};
    }
    for (const uiparam::BlockItemParam& b : uiparam::kBlockItemRows)
        rows[n++] = {b.paramId, kNoList, b.blockItemId, b.keyId, kTypeLocated, 0, nullptr};
    return rows; // the last row stays all zero: the end row
}

constexpr std::array<UIPARAM_ROW, kUiParamRowCount + 1> kParamRows = MakeParamRows();

// The ids of the parameter table with their rows, sorted by id, for a
// binary search: (id << 16 | row).
constexpr std::array<DWORD, kUiParamRowCount> MakeRowsById() {
    std::array<DWORD, kUiParamRowCount> pairs{};
    for (size_t i = 0; i < pairs.size(); ++i)
        pairs[i] = DWORD(kParamRows[i].paramId) << 16 | DWORD(i);
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}
constexpr std::array<DWORD, kUiParamRowCount> kRowsById = MakeRowsById();

// No two rows share an id: the row of an id is the first row with it.
constexpr bool IdsUnique() {
    for (size_t i = 1; i < kRowsById.size(); ++i)
        if (kRowsById[i] >> 16 == kRowsById[i - 1] >> 16) return false;
    return kRowsById[0] >> 16 != 0;
}
static_assert(IdsUnique(), "a parameter id names one row");

} // namespace

LONG ParamTableRow(WORD paramId) {
    const DWORD* at = std::lower_bound(kRowsById.begin(), kRowsById.end(), DWORD(paramId) << 16);
    return at != kRowsById.end() && *at >> 16 == paramId ? static_cast<LONG>(*at & 0xFFFF) : -1;
}

LONG FindParamRow(const PARAM_ENTRY* params, LONG count, WORD paramId, LONG hint) {
    if (params == nullptr || paramId == 0) return -1;
    if (hint >= 0 && hint < count && params[hint].paramId == paramId) return hint;
    // A working table is a copy of the parameter table: the id's row there.
    const LONG row = ParamTableRow(paramId);
    if (row >= 0 && row < count && params[row].paramId == paramId) return row;
    for (LONG i = 0; params[i].paramId != 0; ++i)
        if (params[i].paramId == paramId) return i;
    return -1;
}

// The parameter table: the descriptor rows in the order of the description
// table, then the block-item rows, then the end row.
constexpr const UIPARAM_ROW* g_UiParamRows = kParamRows.data();

const UIPARAM_ROW* FindUiParamRow(WORD paramId) {
    const LONG row = ParamTableRow(paramId);
    return row >= 0 ? g_UiParamRows + row : nullptr;
}

const PARAM_DESCRIPTION* FindParamDescription(WORD paramId) {
    // The descriptor rows come first in the parameter table, in the order of
    // the descriptions.
    const LONG row = ParamTableRow(paramId);
    return row >= 0 && row < kDescriptorRowCount ? &uiparam::kRows[row] : nullptr;
}

int IsDynamicListParameter(const PARAM_REQUEST* request) {
    if (request == nullptr) return 0;
    WORD id = request->paramId;
    return (id == 100 || id == 138 || id == 184 || id == 185 || id == 186 || (id >= 204 && id <= 209) ||
            id == 214 || id == 215 || id == 216 || id == 233)
               ? 1
               : 0;
}
