// A test tool: writes COUNT keys PREFIX1..PREFIXCOUNT (value: the key's number) into SECTION
// of FILE, one read-change-write each, as another Morvi process would. Exit 1 on any failure.
//   profile_writer FILE SECTION PREFIX COUNT

#include <iostream>
#include <string>

#include "profiles/ini_file.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: profile_writer FILE SECTION PREFIX COUNT\n";
    return 2;
  }
  const int count = std::stoi(argv[4]);
  for (int i = 1; i <= count; ++i) {
    const std::string key = argv[3] + std::to_string(i);
    const morvi::WriteResult written =
        morvi::WriteProfileString(argv[2], key, std::to_string(i), argv[1]);
    if (!written.ok) {
      std::cerr << key << ": " << written.reason << '\n';
      return 1;
    }
  }
  return 0;
}
