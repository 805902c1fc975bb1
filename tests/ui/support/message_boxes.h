// The message boxes shown since the last ClearMessageBoxes, as the tests
// compare them: their texts, or their texts with their captions.
#pragma once

#include <w32/testing.h>

#include <string>
#include <vector>

namespace uitest {

// Each box's text, oldest first (the stand-in's texts carry their ids).
inline std::vector<std::u16string> BoxTexts() {
    std::vector<std::u16string> texts;
    for (const auto& box : w32test::MessageBoxes())
        texts.push_back(box.text);
    return texts;
}

// Each box as "text/caption", oldest first.
inline std::vector<std::u16string> BoxTextsWithCaptions() {
    std::vector<std::u16string> shown;
    for (const auto& box : w32test::MessageBoxes())
        shown.push_back(box.text + u"/" + box.caption);
    return shown;
}

} // namespace uitest
