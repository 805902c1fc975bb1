// The engine's objects that drivers and the graphics calls are handed
// (surfaces, palettes, brushes, paths, transforms, fonts, strings) carry
// their kind's magic number and stand in their family's list while they
// live, so that a stale or foreign pointer or handle is refused instead of
// read. Any thread may make, find and free objects at once: each list keeps
// its own lock. An object itself belongs to the thread that uses it (as a DC
// and what is drawn on it belong to one thread at a time).
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_set>

namespace w32::engine {

// A set of live objects under a lock of its own.
class LiveSet {
  public:
    void Insert(const void* object) {
        std::lock_guard lock(mutex_);
        live_.insert(object);
    }
    void Erase(const void* object) {
        std::lock_guard lock(mutex_);
        live_.erase(object);
    }
    bool Contains(const void* object) const {
        std::lock_guard lock(mutex_);
        return live_.count(object) != 0;
    }

  private:
    mutable std::mutex mutex_;
    std::unordered_set<const void*> live_;
};

// Marks a new object with its kind's number and lists it; answers it.
template <typename T> T* AddLive(LiveSet& live, T* object, uint32_t magic) {
    object->magic = magic;
    live.Insert(object);
    return object;
}

// The object a pointer or handle names when the list holds it and it
// carries the kind's number; else null.
template <typename T> T* FindLive(const LiveSet& live, const void* handle, uint32_t magic) {
    if (!handle || !live.Contains(handle)) return nullptr;
    auto* object = static_cast<T*>(const_cast<void*>(handle));
    return object->magic == magic ? object : nullptr;
}

// Takes an object off the list, clears its number and frees it (null is
// ignored).
template <typename T> void DeleteLive(LiveSet& live, T* object) {
    if (!object) return;
    live.Erase(object);
    object->magic = 0;
    delete object;
}

} // namespace w32::engine
