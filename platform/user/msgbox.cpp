// Message boxes of the simulated machine. Nothing is shown: every box is
// recorded (owner, caption, text, style) and answered at once, by the next
// answer a test queued, else by the box's default button. Any thread may show
// a box: taking the answer and recording the box is one step under the
// family's lock, so that boxes of two threads each take their own answer and
// each leave their record.
#include "machine/machine.h"

#include <w32/testing/msgbox.h>
#include <w32/user.h>

#include <deque>
#include <utility>
#include <vector>

namespace {

struct State {
    std::vector<w32test::MessageBoxRecord> shown;
    std::deque<int> answers;
};

const w32::machine::PartState<State> TheState{"msgbox"};

// The buttons of a box type, in their order on the box.
std::vector<int> Buttons(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

std::u16string Text(LPCWSTR s) {
    return s ? std::u16string(s) : std::u16string();
}

} // namespace

namespace w32test {

int DefaultMessageBoxAnswer(unsigned type) {
    const std::vector<int> buttons = Buttons(type);
    const size_t index = (type & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons[0];
}

void PushMessageBoxAnswer(int answer) {
    TheState.Lock()->answers.push_back(answer);
}

std::vector<MessageBoxRecord> MessageBoxes() {
    return TheState.Lock()->shown;
}

void ClearMessageBoxes() {
    auto state = TheState.Lock();
    state->shown.clear();
    state->answers.clear();
}

} // namespace w32test

// A queued answer that is not one of the box's buttons is taken all the same,
// as a script may close a box in any way a person could (Escape gives IDCANCEL).
W32API int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
    // A null caption reads "Error", as the system's boxes do.
    w32test::MessageBoxRecord record{hWnd, lpCaption ? Text(lpCaption) : u"Error", Text(lpText), uType,
                                     w32test::DefaultMessageBoxAnswer(uType)};
    auto state = TheState.Lock();
    if (!state->answers.empty()) {
        record.answer = state->answers.front();
        state->answers.pop_front();
    }
    state->shown.push_back(std::move(record));
    return state->shown.back().answer;
}
