// Test-facing side of the message boxes: every MessageBoxW is recorded with
// its answer; a test may queue the answers of the next boxes.
#pragma once

#include <w32/types.h>

#include <string>
#include <vector>

namespace w32test {

struct MessageBoxRecord {
    HWND owner;
    std::u16string caption;
    std::u16string text;
    unsigned type; // MB_ flags as given
    int answer;    // what MessageBoxW returned
};

// The boxes shown since the machine started (or since ClearMessageBoxes),
// oldest first: a copy, taken at once, that boxes shown later on other
// threads leave alone.
std::vector<MessageBoxRecord> MessageBoxes();
// Forgets the recorded boxes and the queued answers.
void ClearMessageBoxes();
// The next box answers this (IDOK, IDCANCEL, IDYES, IDNO, ...); answers are
// used in the order queued. Without a queued answer a box answers its
// default button (MB_DEFBUTTON1 to MB_DEFBUTTON4 of its type).
void PushMessageBoxAnswer(int answer);
int DefaultMessageBoxAnswer(unsigned type);

} // namespace w32test
