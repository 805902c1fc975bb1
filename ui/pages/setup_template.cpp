// Dialog template 100: the Setup page, 354 by 230 dialog units. Controls
// 134/135 and 159/160 share one place; the page shows one pair.
#include "ui/pages/pages.h"

namespace {

constexpr WCHAR kStatic[] = u"STATIC";
constexpr WCHAR kButton[] = u"BUTTON";
constexpr WCHAR kEdit[] = u"EDIT";
constexpr WCHAR kCombo[] = u"COMBOBOX";
constexpr WCHAR kSpin[] = u"msctls_updown32";
constexpr WORD kNoId = 0xFFFF;

// clang-format off
const W32_DIALOG_ITEM kSetupItems[] = {
    {105, kStatic, u"用紙方向", 0x50020000, 10, 24, 32, 8},
    {106, kButton, u"縦(&P)", 0x50020009, 53, 18, 31, 8},
    {107, kButton, u"横(&L)", 0x50000009, 53, 30, 31, 8},
    {148, kButton, u"用紙", 0x50000007, 3, 5, 125, 138},
    {108, kStatic, nullptr, 0x40020009, 92, 17, 21, 22},
    {110, kStatic, u"原稿ｻｲｽﾞ(&G)", 0x50020000, 10, 47, 43, 9},
    {111, kCombo, nullptr, 0x50230103, 53, 43, 70, 200},
    {113, kStatic, u"出力用紙(&O)", 0x50020000, 10, 67, 43, 9},
    {114, kCombo, nullptr, 0x50230103, 53, 64, 70, 200},
    {115, kStatic, u"ｽﾞｰﾑ(&Z)", 0x50020000, 10, 88, 37, 9},
    {116, kEdit, nullptr, 0x50830080, 53, 85, 26, 13},
    {117, kSpin, u"SpinControl", 0x50020026, 79, 85, 9, 13},
    {118, kStatic, u"%", 0x50020000, 82, 91, 8, 9},
    {119, kStatic, u"給紙ﾄﾚｲ(&F)", 0x50020000, 10, 107, 36, 9},
    {120, kCombo, nullptr, 0x50230103, 53, 105, 70, 100},
    {121, kStatic, u"用紙種類(&M)", 0x50020000, 10, 126, 42, 9},
    {122, kCombo, nullptr, 0x50230103, 53, 124, 70, 100},
    {149, kButton, u"ﾚｲｱｳﾄ", 0x50000007, 132, 5, 123, 138},
    {124, kButton, u"ﾍﾟｰｼﾞ割付(&N)", 0x50030003, 137, 24, 52, 9},
    {125, kCombo, nullptr, 0x50230213, 190, 20, 60, 200},
    {126, kStatic, u"順序/境界(&J)", 0x50020000, 147, 47, 43, 10},
    {127, kCombo, nullptr, 0x50230213, 190, 43, 29, 200},
    {129, kCombo, nullptr, 0x50230213, 221, 43, 29, 200},
    {132, kButton, u"両面(&X)", 0x50030003, 137, 69, 43, 10},
    {133, kCombo, nullptr, 0x50230103, 190, 67, 60, 47},
    {159, kButton, u"小冊子(&2)", 0x50030003, 137, 88, 43, 10},
    {160, kCombo, nullptr, 0x50230103, 190, 86, 60, 44},
    {134, kButton, u"小冊子(&1)", 0x50030003, 137, 88, 43, 10},
    {135, kCombo, nullptr, 0x50230103, 190, 86, 60, 44},
    {130, kButton, u"ｽﾃｲﾌﾟﾙ(&S)", 0x50030003, 137, 107, 43, 10},
    {131, kCombo, nullptr, 0x50230103, 190, 105, 60, 70},
    {155, kButton, u"とじしろ(&H)", 0x50030003, 137, 126, 43, 10},
    {156, kCombo, nullptr, 0x50230103, 190, 124, 60, 100},
    {150, kButton, u"出力", 0x50000007, 3, 146, 252, 82},
    {101, kStatic, u"部数(&C)", 0x50020000, 10, 162, 30, 8},
    {103, kEdit, nullptr, 0x50830080, 53, 159, 30, 13},
    {104, kSpin, u"SpinControl", 0x500200A6, 79, 159, 9, 13},
    {102, kStatic, u"(1-999)", 0x50020000, 87, 162, 28, 9},
    {138, kStatic, u"排紙ﾄﾚｲ(&T)", 0x50020000, 10, 183, 42, 10},
    {139, kCombo, nullptr, 0x50230103, 53, 180, 70, 70},
    {145, kButton, u"ﾕｰｻﾞｰ設定(&B)...", 0x50030000, 6, 209, 54, 14},
    {144, kButton, u"親展出力(&W)", 0x50030003, 66, 212, 50, 8},
    {2362, kStatic, nullptr, 0x40020009, 113, 207, 18, 18},
    {kNoId, kButton, nullptr, 0x50000007, 132, 154, 58, 51},
    {142, kButton, u"ｿｰﾄ(&R)", 0x50030003, 137, 154, 33, 10},
    {146, kStatic, nullptr, 0x40020009, 139, 169, 44, 28},
    {kNoId, kButton, nullptr, 0x50000007, 193, 154, 58, 51},
    {143, kButton, u"仕分け(&Q)", 0x50030003, 198, 154, 42, 10},
    {147, kStatic, nullptr, 0x40020009, 206, 167, 30, 33},
    {157, kButton, u"白紙抑制(&3)", 0x50030003, 137, 212, 50, 8},
    {158, kStatic, nullptr, 0x40020009, 187, 207, 18, 18},
    {170, kButton, u"設定の保存／呼出(&K)...", 0x50030000, 263, 8, 84, 14},
    {165, kButton, nullptr, 0x58020000, 257, 27, 97, 179},
    {166, kButton, nullptr, 0x5002000B, 260, 43, 92, 98},
    {167, kButton, nullptr, 0x5002000B, 260, 143, 92, 58},
    {168, kStatic, u"ﾋﾞｭｰ：", 0x50020000, 262, 31, 19, 10},
    {163, kButton, u"用紙(&U)", 0x50020009, 281, 31, 34, 10},
    {164, kButton, u"本体(&V)", 0x50000009, 318, 31, 34, 10},
    {151, kButton, u"標準に戻す(&D)", 0x50030000, 279, 212, 53, 14},
    {154, kButton, nullptr, 0x5002000B, 1, 1, 1, 1},
};
// clang-format on

} // namespace

extern const W32_DIALOG_TEMPLATE g_SetupPageTemplate = {0x80C800C0,
                                                        u"ｾｯﾄｱｯﾌﾟ",
                                                        u"ＭＳ Ｐゴシック",
                                                        9,
                                                        0,
                                                        0,
                                                        354,
                                                        230,
                                                        kSetupItems,
                                                        sizeof(kSetupItems) / sizeof(kSetupItems[0])};
