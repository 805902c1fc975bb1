// What the fuzz targets share: one simulated machine per process with the
// QR-586 printer installed and set up, files of that machine written from a
// run's bytes, and a reader of a run's bytes piece by piece.
#pragma once

#include <w32/windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzing {

inline constexpr char16_t kPrinter[] = u"QR-586";
// A folder of the machine for the files a run writes.
inline constexpr char16_t kWorkFolder[] = u"C:\\fuzz";

// Starts the machine on the first call: the printer installed and set up by
// its interface library, the driver libraries kept mapped between loads (the
// coverage counters of a fuzzing build live in them), kWorkFolder made.
void StartPrinterMachine();

// Forgets what the machine records of a run for tests to look at (message
// boxes shown, finished print jobs, debug output, beeps, help calls,
// invalidated rectangles), so that nothing piles up from run to run: each
// run ends with it.
void EndRun();

// Replaces a file of the machine with the bytes; false when it cannot.
bool WriteMachineFile(const std::u16string& path, const uint8_t* data, size_t size);
inline bool WriteMachineFile(const std::u16string& path, const std::string& bytes) {
    return WriteMachineFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A run's bytes taken from the front: numbers and pieces; past the end,
// zeros and empty pieces.
class Input {
  public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t Word() { return uint16_t(Byte() | Byte() << 8); }
    uint32_t Dword() { return uint32_t(Word() | uint32_t(Word()) << 16); }
    // The next count bytes (fewer at the end).
    std::string Bytes(size_t count);
    // A piece whose length is the next byte.
    std::string Piece() { return Bytes(Byte()); }
    // Everything not taken yet.
    std::string Rest() { return Bytes(size_ - at_); }
    size_t Left() const { return size_ - at_; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

} // namespace fuzzing
