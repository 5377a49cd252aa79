#pragma once
// Waiting for an atomic to change, as std::atomic's wait and notify do. MinGW's libstdc++ 12
// builds those, lacking a futex, on a pool of its own that loses wake-ups: two threads handing
// a counter back and forth hang within a few turns. On Windows they are WaitOnAddress and
// WakeByAddressAll instead, the system's own; elsewhere std::atomic's (a futex on Linux).

#include <atomic>
#include <cstddef>

namespace morvi {

#ifdef _WIN32
namespace detail {
// One wait while the `size` bytes at `address` equal those at `old` (it may end early).
void WaitOnAddressOnce(const void* address, const void* old, std::size_t size);
void WakeAllAt(const void* address);
void WakeOneAt(const void* address);
}  // namespace detail

// Returns once `value` is no longer `old`.
template <typename T>
void AtomicWait(const std::atomic<T>& value, T old) {
  static_assert(sizeof(std::atomic<T>) == sizeof(T) && std::atomic<T>::is_always_lock_free);
  while (value.load() == old) detail::WaitOnAddressOnce(&value, &old, sizeof(T));
}
template <typename T>
void AtomicNotifyAll(std::atomic<T>& value) {
  detail::WakeAllAt(&value);
}
template <typename T>
void AtomicNotifyOne(std::atomic<T>& value) {
  detail::WakeOneAt(&value);
}
#else
template <typename T>
void AtomicWait(const std::atomic<T>& value, T old) {
  value.wait(old);
}
template <typename T>
void AtomicNotifyAll(std::atomic<T>& value) {
  value.notify_all();
}
template <typename T>
void AtomicNotifyOne(std::atomic<T>& value) {
  value.notify_one();
}
#endif

}  // namespace morvi
