/*
 * Hands AtomicWait's waits and the notify calls to Windows' address-wait functions.
 */
#include <windows.h>

#include "threads/atomic_wait.h"

namespace morvi::detail {

void WaitOnAddressOnce(const void* address, const void* old, std::size_t size) {
  // INFINITE sets no timeout, so a sleeping thread depends on a wake.
  WaitOnAddress(const_cast<void*>(address), const_cast<void*>(old), size, INFINITE);
}

void WakeAllAt(const void* address) { WakeByAddressAll(const_cast<void*>(address)); }

void WakeOneAt(const void* address) { WakeByAddressSingle(const_cast<void*>(address)); }

}  // namespace morvi::detail
