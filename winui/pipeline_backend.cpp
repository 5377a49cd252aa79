/*
 * Joins the window's plain interface to the drop pipeline. Construction loads the application
 * state once; Styles lists the style files and remembers them; Run turns a WindowDrop into a
 * request from that state and list, and passes it to RunDrop with a bridge that carries messages
 * back to the window. State, board and style list last from one drop to the next.
 */
#include "winui/pipeline_backend.h"

#include <utility>
#include <vector>

#include "app/drop_request.h"
#include "app/startup.h"
#include "app/style_list.h"
#include "compose/board.h"
#include "files/path_text.h"

namespace morvi {
namespace {

class ReporterBridge : public DropReporter {
 public:
  explicit ReporterBridge(WindowReporter& window) : window_(window) {}
  void ShowMessage(const DropMessage& message) override {
    window_.ShowMessage(message.icon, message.text);
  }
  void SetBusy(bool busy) override { window_.SetBusy(busy); }

 private:
  WindowReporter& window_;
};

class PipelineBackend : public WindowBackend {
 public:
  explicit PipelineBackend(PipelineServices services) : services_(std::move(services)) {
    const StartupReport report = InitApplication(state_, services_.layout, services_.today());
    // Kept for StartupMessage, since no window is at hand here to show it.
    if (report.holidayMessage) startupMessage_ = *report.holidayMessage;
  }

  Settings& settings() override { return state_.settings; }
  const std::filesystem::path& settingsPath() const override { return state_.SettingsPath; }
  std::string StartupMessage() const override { return startupMessage_; }

  std::vector<WindowStyle> Styles() override {
    // Run gives this list to MakeDropRequest, so Styles must have been called before a drop for
    // the list to hold anything.
    listed_ = ListStyles(state_.layout.StyleFolders());
    std::vector<WindowStyle> styles;
    for (const StyleListEntry& entry : listed_)
      styles.push_back({entry.fileName, entry.path, entry.info});
    return styles;
  }

  void Run(const WindowDrop& drop, WindowReporter& reporter) override {
    DropChoices choices;
    for (const std::string& file : drop.files) choices.files.push_back(PathOfText(file));
    choices.widthText = drop.widthText;
    choices.heightText = drop.heightText;
    choices.keepRatio = drop.keepRatio;
    choices.fill = drop.fill;
    choices.panelAuto = drop.panelAuto;
    choices.drawPoint = drop.drawPoint;
    choices.styleFile = drop.styleFile;  // empty: no style listed, the built-in one
    choices.wallpaper = drop.wallpaper;
    choices.preview = drop.preview;
    choices.panelPercent = drop.panelPercent;
    // As on Linux: a wallpaper drop covers every monitor while the boxes hold the primary's
    // size, and a board of the primary's size gets its calendar at the primary's scale.
    const MonitorLayout detected = services_.monitors ? services_.monitors() : MonitorLayout{};
    // Worked out for every drop, whether or not it sets the wallpaper.
    choices.scale = BoardScale(detected, choices.widthText, choices.heightText);
    // A disabled box keeps its tick, so the tick alone does not ask for a wallpaper; without both,
    // choices.monitors keeps its default.
    if (drop.wallpaper && drop.wallpaperEnabled)
      choices.monitors = MonitorsForDrop(detected, choices.widthText, choices.heightText);
    const DropRequest request = MakeDropRequest(choices, state_, listed_);
    ReporterBridge bridge(reporter);
    // The date is asked for again at each drop, so a program left open past midnight uses the new
    // day. The desktop is dereferenced here and must not be null.
    DropContext context{state_,
                        board_,
                        services_.documentsFolder,
                        services_.today(),
                        bridge,
                        *services_.desktop,
                        &settingsWarned_,
                        services_.text};
    RunDrop(request, context);
  }

 private:
  PipelineServices services_;
  AppState state_;
  Board board_;
  std::vector<StyleListEntry> listed_;
  std::string startupMessage_;
  // Handed to each run by address, so what one run sets the next one sees.
  bool settingsWarned_ = false;
};

}  // namespace

std::unique_ptr<WindowBackend> MakePipelineBackend(PipelineServices services) {
  return std::make_unique<PipelineBackend>(std::move(services));
}

}  // namespace morvi
