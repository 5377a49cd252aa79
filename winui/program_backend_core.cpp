// The program's backend while the drop pipeline does not build for Windows: the settings and
// the styles beside the executable, as the pipeline's start-up finds them there, and a drop
// that says it cannot be composed.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "files/path_text.h"
#include "text/ascii_case.h"
#include "winui/program_folder.h"
#include "winui/window_backend.h"

namespace morvi {
namespace {

namespace fs = std::filesystem;

class CoreBackend : public WindowBackend {
 public:
  CoreBackend() : folder_(win::ProgramFolder()) {
    settingsPath_ = folder_ / "Morvi.ini";
    settings_ = LoadSettings(settingsPath_);
  }
  Settings& settings() override { return settings_; }
  const std::filesystem::path& settingsPath() const override { return settingsPath_; }
  std::vector<WindowStyle> Styles() override {
    std::vector<WindowStyle> styles;
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code typeError;
      const std::string name = PathText(it->path().filename());
      if (!it->is_regular_file(typeError) || !LowerAscii(name).ends_with(".style")) continue;
      WindowStyle style{name, it->path(), {}};
      if (ReadStyleInfo(it->path(), style.info)) styles.push_back(std::move(style));
    }
    std::sort(styles.begin(), styles.end(), [](const WindowStyle& a, const WindowStyle& b) {
      const std::string la = LowerAscii(a.fileName), lb = LowerAscii(b.fileName);
      return la != lb ? la < lb : a.fileName < b.fileName;
    });
    return styles;
  }
  void Run(const WindowDrop&, WindowReporter& reporter) override {
    reporter.ShowMessage(MessageIcon::Error, messages::kComposeUnavailable);
  }

 private:
  fs::path folder_;
  fs::path settingsPath_;
  Settings settings_;
};

}  // namespace

std::unique_ptr<WindowBackend> MakeProgramBackend() { return std::make_unique<CoreBackend>(); }

}  // namespace morvi
