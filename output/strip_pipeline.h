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

#include "threads/usable_cpus.h"

namespace morvi {

// Makes strips 0..count-1 with make(k) on up to `threads` workers (0: one per usable CPU, at
// most 16) and hands each to consume(k, strip) on the calling thread, in order, as soon as it is
// ready, so that writing overlaps the work. consume returning false stops the rest; the
// result is whether every strip was consumed. Without a thread to spare the calling thread
// makes them all.
template <class Strip, class Make, class Consume>
bool InOrderStrips(int count, unsigned threads, Make make, Consume consume) {
  if (threads == 0) threads = ThreadBudget(16);
  threads = std::clamp<unsigned>(threads, 1,
                                 std::min<unsigned>(16, static_cast<unsigned>(std::max(count, 1))));
  std::vector<std::optional<Strip>> strips(static_cast<std::size_t>(std::max(count, 0)));
  std::mutex mutex;
  std::condition_variable ready;
  std::atomic<int> next{0};
  std::atomic<bool> stop{false};
  // Workers stay at most two strips each ahead of the writing, so that the strips held at
  // once do not grow towards the size of the whole file when writing is the slower side.
  const int ahead = 2 * static_cast<int>(threads);
  int consumed = 0;  // guarded by `mutex`
  std::condition_variable room;
  auto work = [&](bool bounded) {
    for (int k; !stop && (k = next++) < count;) {
      if (bounded) {
        std::unique_lock lock(mutex);
        room.wait(lock, [&] { return stop || k < consumed + ahead; });
        if (stop) return;
      }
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
      workers.emplace_back(work, true);
    } catch (const std::system_error&) {
      break;
    }
  }
  if (workers.empty()) work(false);
  bool all = true;
  for (int k = 0; k < count; ++k) {
    std::unique_lock lock(mutex);
    ready.wait(lock, [&] { return strips[static_cast<std::size_t>(k)].has_value(); });
    Strip strip = std::move(*strips[static_cast<std::size_t>(k)]);
    strips[static_cast<std::size_t>(k)].reset();
    lock.unlock();
    const bool more = consume(k, std::move(strip));
    {
      const std::lock_guard guard(mutex);
      ++consumed;
      if (!more) stop = true;
    }
    room.notify_all();
    if (!more) {
      all = false;
      break;
    }
  }
  {
    const std::lock_guard guard(mutex);
    stop = true;
  }
  room.notify_all();
  for (std::thread& worker : workers) worker.join();
  return all;
}

}  // namespace morvi
