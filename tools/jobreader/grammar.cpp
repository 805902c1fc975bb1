// The TVPDL command grammar: every command the rendering library writes,
// with the shape of its operands and, for the commands that carry one, where
// the byte count of their binary block stands.
#include <cstring>

#include "tools/jobreader/jobreader.h"

namespace jobreader {

// Holds the table of commands and finds a command's row by its name. In a shape, "|" separates
// alternatives, "i" is an integer, "x" a hexadecimal code after "#", "d" a decimal after "%", "n"
// any text that is not empty, "c(...)" a count followed by that many groups, and "*" anything;
// other tokens are literal words separated by "/". The two numbers name operands, counted from 1,
// whose product is the block's length, with 0 for none: "bru" takes height times bytes per row.
const CommandShape kCommandShapes[] = {
    // Job and page set-up.
    {"ini", "i i S", 0, 0, "job start: resolution, copies"},
    {"org", "d d", 0, 0, "page origin x y"},
    {"pps", "n P/L | n d d d d d d P/L", 0, 0, "paper: name, [user size and margins], orientation"},
    {"ppt", "n", 0, 0, "paper tray"},
    {"ppd", "N/S/L", 0, 0, "duplex"},
    {"htn", "E/D i", 0, 0, "halftone"},
    {"prn", "", 0, 0, "print the page"},
    {"rct", "i i i i", 0, 0, "pattern rectangle"},
    {"rem", "*", 0, 0, "comment"},
    // Brushes and pens.
    {"brc", "i x", 0, 0, "brush colour"},
    {"brs", "i", 0, 0, "select brush"},
    {"brm", "i", 0, 0, "brush mode"},
    {"bri", "x x", 0, 0, "image colours"},
    {"bru", "i x x i i i", 5, 6, "pattern brush: number, colours, width, height, bytes per row"},
    {"lns", "i", 0, 0, "select pen"},
    {"lnc", "i i d F M d i", 0, 0, "cosmetic line"},
    {"lnp", "i i d i F M d i i | i i d i F M d i i c(i)", 0, 0, "styled line"},
    // Paths.
    {"phb", "i", 0, 0, "begin path"},
    {"mta", "i i", 0, 0, "move to"},
    {"ltr", "c(i i)", 0, 0, "line segments"},
    {"bzr", "c(i i i i i i)", 0, 0, "Bezier segments"},
    {"phc", "", 0, 0, "close subpath"},
    {"phe", "", 0, 0, "end path"},
    {"phd", " | i", 0, 0, "discard path"},
    {"phf", "e/n i i", 0, 0, "fill path"},
    {"phs", "i i", 0, 0, "stroke path"},
    // Clipping and raster operations.
    {"cpc", "i i i i i", 0, 0, "clip rectangle"},
    {"cpp", "i i e/n", 0, 0, "clip to path"},
    {"cpb", "i i i i i", 0, 0, "begin rectangle-list clip"},
    {"csr", "i i i | i i i i", 0, 0, "clip list rectangle"},
    {"cpe", "", 0, 0, "end rectangle-list clip"},
    {"cps", "i", 0, 0, "select clip"},
    {"rop", "2/3 x", 0, 0, "raster operation"},
    // Text.
    {"sba", "i i i | i i i i", 0, 0, "solid box"},
    {"foc", "n n i W1/WD/SJ i", 0, 0, "declare device font"},
    {"fos", "i", 0, 0, "select font"},
    {"fop", "d d", 0, 0, "font size"},
    {"for", "d", 0, 0, "font rotation"},
    {"fob", "i", 0, 0, "bold"},
    {"foi", "i", 0, 0, "italic"},
    {"txo", "x i i", 0, 0, "character"},
    // Images.
    {"imt", "1/8 i i i i", 5, 0, "packed image: bits, width, height, bytes per row, bytes"},
    {"imm", "1/8 i i i i", 5, 0, "raw image: bits, width, height, bytes per row, bytes"},
    {"bmt", "1/8 i i i i i i", 7, 0,
     "packed stretched image: bits, size, destination size, bytes per row, bytes"},
    {"bmm", "1/8 i i i i i i", 7, 0,
     "raw stretched image: bits, size, destination size, bytes per row, bytes"},
    {"rcr", "i i i i", 0, 0, "rectangle"},
    // Overlay macros.
    {"mct", "i", 0, 0, "macro type"},
    {"mcr", "i i", 2, 0, "record macro: number, bytes"},
    {"mcx", "i", 0, 0, "run macro"},
};
const int kCommandShapeCount = sizeof(kCommandShapes) / sizeof(kCommandShapes[0]);

namespace {

// Names are three lower-case letters; the index maps them to their row.
constexpr int kLetters = 26;
constexpr int kNoRow = -1;
// Reads the name as a number in base 26: "bru" is (1 * 26 + 17) * 26 + 20 = 1138. Other characters
// than a to z would give a key outside the index, so callers check them first.
int NameKey(char a, char b, char c) {
    return ((a - 'a') * kLetters + (b - 'a')) * kLetters + (c - 'a');
}
bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}

struct ShapeIndex {
    signed char rows[kLetters * kLetters * kLetters];
    ShapeIndex() {
        // Filling bytes with -1 works because each row entry is a single signed byte.
        std::memset(rows, kNoRow, sizeof rows);
        // The first row of a name wins, as a search in order finds it.
        for (int i = kCommandShapeCount - 1; i >= 0; --i) {
            // The loop runs backwards, so an earlier row overwrites a later one of the same name.
            const char* name = kCommandShapes[i].name;
            if (std::strlen(name) == 3 && IsLower(name[0]) && IsLower(name[1]) && IsLower(name[2]))
                rows[NameKey(name[0], name[1], name[2])] = static_cast<signed char>(i);
        }
    }
};
// A signed byte ends at 127; a longer table needs a wider entry type, and then another way to fill
// it.
static_assert(sizeof kCommandShapes / sizeof kCommandShapes[0] <= 127, "the index holds rows up to 127");

} // namespace

const CommandShape* FindCommandShape(std::string_view name) {
    // Built once, on the first call, and only read afterwards.
    static const ShapeIndex index;
    // These checks keep the key within the index; a name that fails them is answered like an
    // unknown one, with null.
    if (name.size() != 3 || !IsLower(name[0]) || !IsLower(name[1]) || !IsLower(name[2])) return nullptr;
    const int row = index.rows[NameKey(name[0], name[1], name[2])];
    return row == kNoRow ? nullptr : &kCommandShapes[row];
}

} // namespace jobreader
