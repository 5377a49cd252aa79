#pragma once
// Encoders that work in strips: the strips are made on every core and handed on in order.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace morvi {

// Makes strips 0..count-1 with make(k) on up to `threads` workers (0: one per core, at most
// 16) and hands each to consume(k, strip) on the calling thread, in order, as soon as it is
// ready, so that writing overlaps the work. consume returning false stops the rest; the
// result is whether every strip was consumed. Without a thread to spare the calling thread
// makes them all.
template <class Strip, class Make, class Consume>
bool InOrderStrips(int count, unsigned threads, Make make, Consume consume) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  threads = std::clamp<unsigned>(threads, 1,
                                 std::min<unsigned>(16, static_cast<unsigned>(std::max(count, 1))));
  std::vector<std::optional<Strip>> strips(static_cast<std::size_t>(std::max(count, 0)));
  std::mutex mutex;
  std::condition_variable ready;
  std::atomic<int> next{0};
  std::atomic<bool> stop{false};
  auto work = [&] {
    for (int k; !stop && (k = next++) < count;) {
      Strip strip = make(k);
      {
        const std::lock_guard lock(mutex);
        strips[static_cast<std::size_t>(k)].emplace(std::move(strip));
      }
      ready.notify_all();
    }
  };
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads && threads > 1; ++t) {
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  if (workers.empty()) work();
  bool all = true;
  for (int k = 0; k < count; ++k) {
    std::unique_lock lock(mutex);
    ready.wait(lock, [&] { return strips[static_cast<std::size_t>(k)].has_value(); });
    Strip strip = std::move(*strips[static_cast<std::size_t>(k)]);
    strips[static_cast<std::size_t>(k)].reset();
    lock.unlock();
    if (!consume(k, std::move(strip))) {
      all = false;
      break;
    }
  }
  stop = true;
  for (std::thread& worker : workers) worker.join();
  return all;
}

}  // namespace morvi
