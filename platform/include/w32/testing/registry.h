// Test-facing control of the registry: a key with everything below it taken
// as it is and put back later, for tests and fuzz targets whose every run
// must start from the same keys.
#pragma once

#include <w32/types.h>

#include <memory>
#include <string>

namespace w32test {

class RegistryCopy {
  public:
    // Takes root\path (a predefined root) with its subkeys and values as
    // they are now; a missing key (or a bad path) is taken as missing.
    RegistryCopy(HKEY root, const std::u16string& path);
    ~RegistryCopy();
    RegistryCopy(const RegistryCopy&) = delete;
    RegistryCopy& operator=(const RegistryCopy&) = delete;

    // Whether the key existed when it was taken.
    bool Taken() const;
    // Puts the key back as it was taken: the key as it is now goes with
    // everything below it (handles to it answer ERROR_KEY_DELETED), as
    // RegDeleteTree would leave it, and a copy of the one taken takes its
    // place, its missing parents made. A key that was missing stays
    // missing. A hive root is never replaced.
    void PutBack() const;

  private:
    HKEY root_;
    std::u16string path_;
    std::shared_ptr<const void> taken_;
};

} // namespace w32test
