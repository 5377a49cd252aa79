#include "threads/atomic_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace morvi {
namespace {

// Four threads take turns raising one counter, each waiting for the value before its own turn:
// a single lost wake-up hangs them all (as std::atomic's wait did with MinGW's libstdc++). A
// watchdog ends the program should they not finish.
TEST(AtomicWait, ThreadsTakingTurnsNeverMissAWakeUp) {
  constexpr int kThreads = 4, kTurns = 20'000;
  std::atomic<int> turn = 0;
  std::atomic<bool> finished = false;
  std::thread watchdog([&finished] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!finished.load()) {
      if (std::chrono::steady_clock::now() > until) {
        std::fprintf(stderr, "HANG: the threads stopped taking turns\n");
        std::_Exit(3);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&turn, t] {
      for (int mine = t; mine < kThreads * kTurns; mine += kThreads) {
        for (int seen; (seen = turn.load()) != mine;) AtomicWait(turn, seen);
        turn.store(mine + 1);
        AtomicNotifyAll(turn);
      }
    });
  for (std::thread& t : threads) t.join();
  finished = true;
  watchdog.join();
  EXPECT_EQ(turn.load(), kThreads * kTurns);
}

// One waiter woken by notify-one once the value changed.
TEST(AtomicWait, NotifyOneWakesAWaiter) {
  std::atomic<int> value = 0;
  std::thread waiter([&value] { AtomicWait(value, 0); });
  value.store(1);
  AtomicNotifyOne(value);
  waiter.join();
  EXPECT_EQ(value.load(), 1);
}

}  // namespace
}  // namespace morvi
