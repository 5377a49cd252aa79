#pragma once
// A fake xdg-desktop-portal with the Wallpaper interface, on a thread of its own (as a real
// one runs in a process of its own, so that the caller's blocking waits cannot hold up its
// answers). It answers as xdg-desktop-portal does: a request handle at once, the Response
// signal later, sent to the caller's connection only.

#include <QString>
#include <QThread>
#include <QVariantMap>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

namespace morvi::test {

class FakePortal;

// What the fake is to answer, and what it was asked; shared with the test's thread.
struct PortalScript {
  std::atomic<int> answer{0};  // the response code; -1: never answers
  std::atomic<int> delayMs{50};
  // Held: the answer waits for PortalThread::Release, as for a person who has not clicked yet.
  std::atomic<bool> held{false};
  std::atomic<int> asked{0};     // SetWallpaperURI calls so far
  std::atomic<int> answered{0};  // Response signals sent so far
  std::mutex mutex;
  QString uri;
  QVariantMap options;
};

class PortalThread : public QThread {
 public:
  // Without `wallpaper` the fake takes the portal's name but has no Wallpaper interface.
  PortalThread(std::string address, bool wallpaper, PortalScript& script);
  ~PortalThread() override;
  bool Start();  // true once it serves
  // Sends the answers held so far (PortalScript::held), now.
  void Release();

 protected:
  void run() override;

 private:
  std::string address_;
  bool wallpaper_;
  PortalScript& script_;
  std::mutex mutex_;
  std::condition_variable ready_;
  int state_ = 0;                 // 1 serving, 2 failed
  FakePortal* portal_ = nullptr;  // while serving
};

}  // namespace morvi::test
