#pragma once
// What the verbs that run the drop pipeline share: the run itself and the reporter that turns
// its messages into lines on stderr.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/app_paths.h"
#include "app/drop_pipeline.h"
#include "app/drop_request.h"
#include "cli/verbs.h"

namespace morvi::cli {

// `text` with the message boxes' CR LF line breaks as plain LF.
std::string Plain(std::string text);

// Messages go to stderr as "<verb>: <text>"; the saved file's name is printed by the caller,
// alone on stdout, so the saved message is not repeated.
class CliReporter : public DropReporter {
 public:
  explicit CliReporter(std::string name) : name_(std::move(name)) {}
  void ShowMessage(const DropMessage& message) override;
  void SetBusy(bool) override {}

 private:
  std::string name_;
};

// One drop run by a verb.
struct CliDrop {
  const char* name;     // "morvi-cli compose", the prefix of every message
  bool offscreen;       // as StartDrawing takes it
  DropChoices choices;  // an empty size: the screen's
  CommandLinePolicy policy;
  // With no size: a picture per monitor when two or more are found, as a wallpaper drop.
  bool detectMonitors = false;
};

// Starts drawing (StartDrawing) and the program's state from `layout` (a broken holiday file is a
// warning on stderr), runs the drop with its messages on stderr and prints the written file's name
// alone on stdout (with several monitors every written picture, one per line, the primary first).
DropOutcome RunCliDrop(const CliDrop& drop, const AppLayout& layout,
                       std::chrono::year_month_day today);

}  // namespace morvi::cli
