// The engine's objects that drivers and the graphics calls are handed
// (surfaces, palettes, brushes, paths, transforms, fonts, strings) carry
// their kind's magic number and stand in their family's list while they
// live, so that a stale or foreign pointer or handle is refused instead of
// read. Any thread may make, find and free objects at once: each list keeps
// its own lock. An object itself belongs to the thread that uses it (as a DC
// and what is drawn on it belong to one thread at a time); a family whose
// handles any thread may use while another frees them (regions) uses its
// objects through UseLive, under the list's lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <type_traits>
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
    // The list's lock, held by the caller as long as it keeps the answer: no
    // object of the list is freed meanwhile (the same thread may take it
    // again).
    [[nodiscard]] std::unique_lock<std::recursive_mutex> Hold() const { return std::unique_lock(mutex_); }

  private:
    mutable std::recursive_mutex mutex_;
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

// use(object) for the object a handle names, run under the list's lock so
// that no other thread frees the object meanwhile; otherwise when the
// handle names no live object of the kind. use must not free the object.
template <typename T, typename Use>
auto UseLive(const LiveSet& live, const void* handle, uint32_t magic, std::invoke_result_t<Use, T&> otherwise,
             Use use) {
    auto hold = live.Hold();
    T* object = FindLive<T>(live, handle, magic);
    return object ? use(*object) : otherwise;
}

// Takes an object off the list, clears its number and frees it (null is
// ignored). Once off the list no UseLive reaches it, and none still runs on
// it: taking it off waits for the lock.
template <typename T> void DeleteLive(LiveSet& live, T* object) {
    if (!object) return;
    live.Erase(object);
    object->magic = 0;
    delete object;
}

} // namespace w32::engine
