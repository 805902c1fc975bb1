#include "tools/support/lines_said.h"

#include <regex>

namespace toolstest {

std::vector<int> LinesSaid(const std::string& text, const std::string& paper) {
    const std::string flat = std::regex_replace(text, std::regex("\\s+"), " ");
    const std::regex said("(\\d+) (?:lines a page |lines of \\d+ columns )?on " + paper +
                          "(?=[,.;:)]| and )");
    std::vector<int> figures;
    for (auto it = std::sregex_iterator(flat.begin(), flat.end(), said); it != std::sregex_iterator(); ++it)
        figures.push_back(std::stoi((*it)[1].str()));
    return figures;
}

} // namespace toolstest
