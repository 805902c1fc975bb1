// The templates of the built library's pages and dialogs as a person meets
// them: every control that can take the focus finds its topic in the shared
// help id table (or its dialog deliberately offers none), and the labels of
// the settings library's dialogs name the fields beside them, each with an
// access key of its own.
#include "ui/support/ui_fixture.h"

#include "ui/pages/dialog_helpers.h"

#include <cwctype>
#include <map>
#include <set>
#include <string>

namespace uitest {
namespace {

// Every template of the library.
constexpr WORD kTemplates[] = {100,  200,  400,  500,  600,  700,  800,  900,  1000, 1100, 1235, 1236,
                               1237, 1238, 1800, 1810, 1820, 2000, 2001, 2020, 2200, 2300, 2320, 2355,
                               2400, 2430, 2450, 2500, 2520, 2540, 2560, 2720, 2760, 2770, 2790, 2800};

// Dialogs that answer no help request: the Version page, the fax layout
// check, the network address, image shift, print position, timer print and
// punch dialogs.
const std::set<WORD> kWithoutHelp = {1000, 1236, 1810, 2320, 2355, 2770, 2790};

// Controls without a topic of their own: the one-unit owner-drawn buttons
// that only show a pending notice when drawn, and the Image page's list box
// placed outside the page for the keyboard.
const std::set<WORD> kNoTopic = {154, 239, 415, 511, 636, 714, 848, 934, 1007, 2316, 2429, 616};

bool IsClass(LPCWSTR name, const char* wanted) {
    for (; *name && *wanted; ++name, ++wanted)
        if (std::towlower(wint_t(*name)) != std::towlower(wint_t(*wanted))) return false;
    return *name == 0 && *wanted == 0;
}

// A control a person can reach with the focus or the help pointer: shown,
// with an id of its own, not a label or a frame, not OK or Cancel (their
// topics are the system's).
bool IsReachable(const W32_DIALOG_ITEM& item) {
    if (!(item.style & WS_VISIBLE) || item.id == 0xFFFF || item.id == IDOK || item.id == IDCANCEL)
        return false;
    if (IsClass(item.className, "Static")) return false;
    return !(IsClass(item.className, "Button") && (item.style & 0xF) == BS_GROUPBOX);
}

class DialogTemplates : public UiLibraryTest {
  protected:
    const W32_DIALOG_TEMPLATE* Template(WORD id) {
        HRSRC resource = FindResourceW(library_, MAKEINTRESOURCEW(id), RT_DIALOG);
        if (resource == nullptr) return nullptr;
        return static_cast<const W32_DIALOG_TEMPLATE*>(LockResource(LoadResource(library_, resource)));
    }
};

TEST_F(DialogTemplates, EveryReachableControlHasAHelpTopic) {
    std::map<DWORD, DWORD> topics;
    for (int i = 0; i < g_helpIdPairCount; ++i)
        topics[g_helpIdTable[2 * i]] = g_helpIdTable[2 * i + 1];
    for (WORD id : kTemplates) {
        const W32_DIALOG_TEMPLATE* t = Template(id);
        ASSERT_NE(t, nullptr) << "template " << id;
        if (kWithoutHelp.count(id)) continue;
        for (UINT i = 0; i < t->itemCount; ++i) {
            const W32_DIALOG_ITEM& item = t->items[i];
            if (!IsReachable(item) || kNoTopic.count(item.id)) continue;
            EXPECT_TRUE(topics.count(item.id)) << "template " << id << " control " << item.id;
        }
    }
    // The Form page's controls, as its help topics group them.
    const std::pair<DWORD, DWORD> form[] = {{401, 301}, {402, 301}, {403, 301}, {414, 301}, {405, 302},
                                            {404, 303}, {406, 304}, {407, 305}, {417, 305}, {409, 306},
                                            {410, 306}, {411, 307}, {412, 308}};
    for (const auto& [control, topic] : form)
        EXPECT_EQ(topics[control], topic) << control;
}

// The access key of a text ("&&" is a plain ampersand), or 0.
WCHAR AccessKey(LPCWSTR text) {
    for (; text && *text; ++text) {
        if (*text != u'&') continue;
        if (text[1] != u'&') return WCHAR(std::towupper(wint_t(text[1])));
        ++text;
    }
    return 0;
}

TEST_F(DialogTemplates, SettingsLibraryLabelsNameTheirFieldsWithKeysOfTheirOwn) {
    const std::map<WORD, std::set<WORD>> labels = {
        {2500, {2502, 2504, 2506, 2508, 2511, 2512}},
        {2520, {2522, 2524, 2526, 2528, 2531, 2536}},
        {2560, {2562, 2564, 2566, 2568, 2573}},
    };
    for (const auto& [dialog, ids] : labels) {
        const W32_DIALOG_TEMPLATE* t = Template(dialog);
        ASSERT_NE(t, nullptr) << dialog;
        std::map<WCHAR, WORD> keys;
        for (UINT i = 0; i < t->itemCount; ++i) {
            const W32_DIALOG_ITEM& item = t->items[i];
            if (ids.count(item.id)) {
                EXPECT_TRUE(item.text && item.text[0]) << "dialog " << dialog << " label " << item.id;
            }
            const WCHAR key = AccessKey(item.text);
            if (key == 0) continue;
            const auto [at, fresh] = keys.emplace(key, item.id);
            EXPECT_TRUE(fresh) << "dialog " << dialog << ": " << item.id << " and " << at->second
                               << " share an access key";
        }
    }
}

// The least width of a label's text in dialog units of the 9-point
// proportional template font: 8 for a full-width character (the font's em),
// 3 for a half-width one (ASCII, half-width katakana; the narrowest, such as
// parentheses, take about that); the "&" that marks an access key takes no
// room.
int TextUnits(LPCWSTR text) {
    int units = 0;
    for (; text && *text; ++text) {
        if (*text == u'&' && *++text == 0) break;
        units += *text < 0x80 || (*text >= 0xFF61 && *text <= 0xFF9F) ? 3 : 8;
    }
    return units;
}

struct Box {
    int left, top, right, bottom;
};

// Where a control lies; a combo box by its closed field, not its list.
Box BoxOf(const W32_DIALOG_ITEM& item) {
    const int height = IsClass(item.className, "ComboBox") && item.cy > 12 ? 12 : item.cy;
    return {item.x, item.y, item.x + item.cx, item.y + height};
}

bool IsGroupBox(const W32_DIALOG_ITEM& item) {
    return IsClass(item.className, "Button") && (item.style & 0xF) == BS_GROUPBOX;
}

// Layouts of our own (those the product's description does not give): each
// shown label is as wide as its text, and each shown control lies wholly
// inside or wholly outside every group box. A check box may stand on a group
// box's top edge as its title.
TEST_F(DialogTemplates, OurLayoutsFitTheirTextsAndCrossNoFrame) {
    const std::pair<WORD, std::set<WORD>> layouts[] = {
        {1237, {1224}}, // cover sheet: the image check box is its section's title
        {2770, {}},     // timer print
    };
    for (const auto& [dialog, titles] : layouts) {
        const W32_DIALOG_TEMPLATE* t = Template(dialog);
        ASSERT_NE(t, nullptr) << dialog;
        for (UINT i = 0; i < t->itemCount; ++i) {
            const W32_DIALOG_ITEM& item = t->items[i];
            if (!(item.style & WS_VISIBLE)) continue;
            if (IsClass(item.className, "Static") && item.text != nullptr) {
                EXPECT_GE(item.cx, TextUnits(item.text)) << "dialog " << dialog << " label " << item.id;
            }
            const Box b = BoxOf(item);
            for (UINT g = 0; g < t->itemCount; ++g) {
                const W32_DIALOG_ITEM& group = t->items[g];
                if (g == i || !IsGroupBox(group) || !(group.style & WS_VISIBLE)) continue;
                const Box f = BoxOf(group);
                const bool inside =
                    b.left >= f.left && b.right <= f.right && b.top >= f.top && b.bottom <= f.bottom;
                const bool outside =
                    b.right <= f.left || b.left >= f.right || b.bottom <= f.top || b.top >= f.bottom;
                const bool title = titles.count(item.id) && b.top < f.top && b.bottom > f.top &&
                                   b.left > f.left && b.right < f.right;
                EXPECT_TRUE(inside || outside || title)
                    << "dialog " << dialog << ": control " << item.id << " crosses the frame of " << group.id;
            }
        }
    }
}

} // namespace
} // namespace uitest
