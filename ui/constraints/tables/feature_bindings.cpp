// The mappings of the owning dialogs from feature to the setting's record in
// a UI_CONTEXT: the Setting column of the feature registry. Restore-defaults
// buttons have no setting and are not listed.
#include <cstddef>
#include <type_traits>

#include "settings/ui_context.h"
#include "ui/constraints/feature_registry.h"

namespace {

// Picks the slot form from the declared type of a context member, entirely at compile time. The
// match is exact: a pointer to a list and a list record embedded in the context are different
// types and get different forms, and a const-qualified variant of a listed type matches none of
// them.
template <class T> constexpr BYTE SlotForm() {
    // The byte-array branch accepts only the length ValueListBytes(2); an array of another length
    // falls through to the static_assert. That assertion depends on T, so it fires only when a
    // member of an unlisted type is bound. A new record type therefore needs its own branch here
    // before a row can use it.
    if constexpr (std::is_same_v<T, OPTION_LIST*>)
        return kSlotOptionList;
    else if constexpr (std::is_same_v<T, VALUE_LIST*>)
        return kSlotValueList;
    else if constexpr (std::is_same_v<T, CHECK_VALUE>)
        return kSlotCheck;
    else if constexpr (std::is_same_v<T, RANGE_VALUE>)
        return kSlotRange;
    else if constexpr (std::is_same_v<T, BYTE[ValueListBytes(2)]>)
        return kSlotValueBytes;
    else
        static_assert(!sizeof(T), "not a value record of the context");
}

} // namespace

// A macro because offsetof and decltype both need the bare member name. Offset and form come from
// the same member, so they cannot disagree, and a member moved or retyped in UI_CONTEXT is
// followed on the next build. For a pointer member the offset locates the pointer inside the
// context, not the list it points to.
#define Bind(owner, feature, member)                                                                         \
    FEATURE_BINDING {                                                                                        \
        owner, feature, offsetof(UI_CONTEXT, member), SlotForm<decltype(UI_CONTEXT::member)>()               \
    }

// Several features may share one member: 401, 402 and 403 all bind lpOverlay, and g_RadioValues
// tells them apart by the values 1, 2 and 3. Likewise 156 on owner 100 and 2304 on owner 2300 both
// reach lpBindMargin, so a change through one shows in the other. Owner and feature repeat the
// pair in g_FeatureRegistry and must be changed together with it. The rows hold offsets, not
// addresses, so one constant table serves every context and thread. New rows go before the
// all-zero end row.
const FEATURE_BINDING g_FeatureBindings[] = {
    Bind(100, 125, lpLayout),
    Bind(100, 127, lpOrder),
    Bind(100, 129, lpBorder2),
    Bind(100, 103, Copies),
    Bind(100, 116, Zoom),
    Bind(100, 106, lpOrientation),
    Bind(100, 107, lpOrientation),
    Bind(100, 111, lpMediaSize),
    Bind(100, 114, lpOutputPaper),
    Bind(100, 120, lpMediaSource),
    Bind(100, 122, lpMediaType),
    Bind(100, 123, Layout_Check2),
    Bind(100, 131, lpStaple),
    Bind(100, 133, lpDuplex),
    Bind(100, 139, lpOutputTray),
    Bind(100, 142, Sort_Check),
    Bind(100, 143, Collate_Check),
    Bind(100, 157, PaperLess_Check),
    Bind(100, 144, Password_Check),
    Bind(100, 124, Nup_Check),
    Bind(100, 130, Staple_Check),
    Bind(100, 132, Duplex_Check),
    Bind(100, 155, BindMargin_Check),
    Bind(100, 156, lpBindMargin),
    Bind(2300, 2304, lpBindMargin),
    Bind(2300, 2306, fMargin),
    Bind(2300, 2310, bMargin),
    Bind(2300, 2301, lpMarginMode),
    Bind(2300, 2302, lpMarginMode),
    Bind(2300, 2315, MarginEqual_Check),
    Bind(100, 163, PreviewViewList),
    Bind(100, 164, PreviewViewList),
    Bind(200, 201, Front_Check),
    Bind(200, 202, lpFrontCover),
    Bind(200, 203, lpFrontCover),
    Bind(200, 205, Back_Check),
    Bind(200, 206, lpBackCover),
    Bind(200, 207, lpBackCover),
    Bind(400, 401, lpOverlay),
    Bind(400, 402, lpOverlay),
    Bind(400, 403, lpOverlay),
    Bind(400, 404, OverlayPrompt),
    Bind(400, 405, OverlayOrder_Check),
    Bind(500, 501, Watermark_Use),
    Bind(500, 504, lpWatermarkOrder),
    Bind(500, 505, lpWatermarkOrder),
    Bind(500, 506, FirstPageOnly),
    Bind(600, 603, lpDitherType),
    Bind(600, 604, lpDitherType),
    Bind(600, 605, lpDither),
    Bind(600, 606, lpDither),
    Bind(600, 607, lpDither),
    Bind(600, 611, lpGraphicsMode),
    Bind(600, 612, lpGraphicsMode),
    Bind(600, 602, SaveToner),
    Bind(600, 634, EngSaveToner_Check),
    Bind(600, 625, lpResolution),
    Bind(600, 637, PrintCAD_Check),
    Bind(600, 638, lpPrintCADMode),
    Bind(600, 639, lpPrintCADMode),
    Bind(600, 640, f1Plane1Bit_Check),
    Bind(700, 701, FontUseFlg),
    Bind(800, 844, lpPDLType),
    Bind(800, 845, lpPDLType),
    Bind(800, 846, PdlChangeMarker),
    Bind(100, 134, Booklet_Check),
    Bind(100, 135, lpBooklet2),
    Bind(100, 159, EngBooklet_Check),
    Bind(100, 160, lpEngBooklet),
    Bind(2760, 2762, lpBookletMode),
    Bind(2760, 2761, lpBookletMode),
    Bind(200, 210, lpCoverSource),
    Bind(600, 608, Intensity),
    Bind(600, 614, lpSmoothing),
    Bind(800, 802, lpSourceUnit),
    Bind(800, 804, lpOutputUnit),
    Bind(800, 806, lpHardDisk),
    Bind(800, 808, lpFAXUnit),
    Bind(800, 810, lpMemory),
    Bind(800, 812, lpNetworkCard),
    Bind(900, 902, lpOutput),
    Bind(900, 903, lpOutput),
    {0, 0, 0, 0},
};
