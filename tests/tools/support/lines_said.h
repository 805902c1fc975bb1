// What a text for people (the README, a tool's help) says of the lines a
// text page holds on a paper.
#pragma once

#include <string>
#include <vector>

namespace toolstest {

// Every figure the text gives for the paper, in its order: "62 lines a page
// on A4", "62 lines of 101 columns on A4" or, in a list after one of these,
// "41 on A5"; the text read with its line breaks and indents as blanks. A
// paper's name is taken whole: "A4" is not "A4 landscape".
std::vector<int> LinesSaid(const std::string& text, const std::string& paper);

} // namespace toolstest
