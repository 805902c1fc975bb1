// Lines of a job read back with the job reader, picked out by how they start,
// and pages told apart by the x their drawing carries.
#pragma once

#include <string>
#include <vector>

#include "tools/jobreader/jobreader.h"

namespace joblines {

// The lines that start with prefix, in order.
inline std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

// The PJL lines of a job's header that start with prefix.
inline std::vector<std::string> PjlLinesStarting(const jobreader::Job& job, const std::string& prefix) {
    return Starting(jobreader::PjlLines(job), prefix);
}

// Whether one of the page's commands carries x as an operand between blanks:
// the tests draw each page's rectangle at an x of its own to tell the pages
// apart.
inline bool PageHasX(const jobreader::Page& page, int x) {
    for (const std::string& text : jobreader::CommandTexts(page))
        if (text.find(" " + std::to_string(x) + " ") != std::string::npos) return true;
    return false;
}

// The text of the page's first command of that name ("pps A4 P"); "(no
// NAME)" when the page has none.
inline std::string CommandText(const jobreader::Page& page, const std::string& name) {
    for (const jobreader::Item& item : page.items)
        if (item.kind == jobreader::ItemKind::Command && item.name == name) return item.text;
    return "(no " + name + ")";
}

// How a job records its overlay macro, wherever in the job it stands: the
// texts of its macro type and record commands ("mct 0", "mcr 1 120") and the
// recorded bytes, in order.
inline std::vector<std::string> MacroRecords(const jobreader::Job& job) {
    std::vector<std::string> found;
    bool afterRecord = false;
    const auto take = [&](const std::vector<jobreader::Item>& items) {
        for (const jobreader::Item& item : items) {
            const bool command = item.kind == jobreader::ItemKind::Command;
            if ((command && (item.name == "mct" || item.name == "mcr")) ||
                (afterRecord && item.kind == jobreader::ItemKind::Binary))
                found.push_back(item.text);
            afterRecord = command && item.name == "mcr";
        }
    };
    take(job.header);
    for (const jobreader::Page& page : job.pages)
        take(page.items);
    return found;
}

} // namespace joblines
