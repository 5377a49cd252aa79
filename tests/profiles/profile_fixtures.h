#pragma once
// Helpers for the profile tests: CP932 fixture bytes written from UTF-8 literals, and
// running a check without root's right to write anywhere.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <functional>
#include <string>
#include <string_view>

#include "text/text_encoding.h"

namespace morvi::test {

// `utf8` as CP932 bytes; fails the test when a character has no CP932 form.
inline std::string Sjis(std::string_view utf8) {
  std::optional<std::string> bytes = Utf8ToCp932(utf8);
  EXPECT_TRUE(bytes.has_value()) << utf8;
  return bytes.value_or(std::string());
}

// Runs `check` as an unprivileged user when the tests run as root (as in CI), so that folder
// and file permissions bind. `check` returns an empty text when it passed, or what failed.
inline void RunUnprivileged(const std::function<std::string()>& check) {
#ifdef _WIN32
  // Windows has no root whose rights would hide a permission.
  EXPECT_EQ(check(), "");
#else
  if (::geteuid() != 0) {
    const std::string failure = check();
    EXPECT_EQ(failure, "");
    return;
  }
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(pipeFds[0]);
    std::string failure;
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) failure = "cannot drop root";
    if (failure.empty()) failure = check();
    if (!failure.empty()) (void)!::write(pipeFds[1], failure.data(), failure.size());
    ::close(pipeFds[1]);
    ::_exit(failure.empty() ? 0 : 1);
  }
  ::close(pipeFds[1]);
  std::string failure;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    failure.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << failure;
#endif
}

}  // namespace morvi::test
