#include "tests/cli/cli_fixture.h"

#include <stdexcept>

#include "app/startup.h"
#include "output/process_run.h"
#include "qt_text/qt_text_renderer.h"
#include "tests/app/app_test_support.h"

namespace morvi::test {

namespace fs = std::filesystem;

InstalledCli::InstalledCli() {
  for (const fs::path& folder : {cli().parent_path(), share(), config(), userStyles(), documents(),
                                 pictures(), fakeDir(), root() / "fakebin", root() / "run"})
    fs::create_directories(folder);
  fs::permissions(root() / "run", fs::perms::owner_all, fs::perm_options::replace);
  std::error_code ec;
  fs::create_hard_link(BinDir() / "morvi-cli", cli(), ec);
  if (ec) fs::copy_file(BinDir() / "morvi-cli", cli());
  for (const auto& entry : fs::directory_iterator(SourceDataDir()))
    fs::copy_file(entry.path(), share() / entry.path().filename());
  WriteStyle(smallStyle(), "Small", "u", "i", kSmallLayout);
}

std::map<std::string, std::string> InstalledCli::Vars() const {
  return {{"HOME", home().string()},
          {"XDG_CONFIG_HOME", config().string()},
          {"XDG_DATA_HOME", (home() / ".local" / "share").string()},
          {"XDG_CACHE_HOME", (home() / ".cache").string()}};
}

AppLayout InstalledCli::Layout() const {
  return ResolveAppLayout(cli().parent_path().string(), Vars());
}

CliResult InstalledCli::Run(const std::vector<std::string>& args,
                            const std::vector<std::string>& env) const {
  std::vector<std::string> vars;
  for (const auto& [name, value] : Vars()) vars.push_back(name + "=" + value);
  vars.insert(
      vars.end(),
      {"PATH=" + (root() / "fakebin").string(), "XDG_RUNTIME_DIR=" + (root() / "run").string(),
       "MORVI_FAKE_DIR=" + fakeDir().string(), "MORVI_DESKTOP=none", "QT_QPA_PLATFORM=offscreen",
       "DBUS_SESSION_BUS_ADDRESS=disabled:", "XDG_CURRENT_DESKTOP"});
  vars.insert(vars.end(), env.begin(), env.end());
  const ProgramRun run = RunProgram(cli(), args, vars);
  return {run.exitCode, run.out, run.err};
}

void InstalledCli::AddFake(const std::string& tool, const std::string& script) const {
  fs::create_symlink(FixturePath(script), root() / "fakebin" / tool);
}

bool InstalledCli::AddReal(const std::string& tool) const {
  const fs::path real = FindTool(tool, "/usr/bin:/bin");
  if (real.empty()) return false;
  std::error_code ec;
  fs::create_symlink(real, root() / "fakebin" / tool, ec);
  return true;
}

void InstalledCli::SetFakeExit(const std::string& tool, int status) const {
  WriteFile(fakeDir() / (tool + ".exit"), std::to_string(status));
}

std::vector<std::vector<std::string>> InstalledCli::Calls(const std::string& tool) const {
  return ReadToolCalls(fakeDir() / (tool + ".calls"));
}

namespace {

class DesktopOf : public DesktopService {
 public:
  explicit DesktopOf(const DesktopEnvironment& env) : env_(env) {}
  WallpaperResult SetWallpaper(const std::filesystem::path& file) override {
    return morvi::SetWallpaper(file.native(), env_);
  }
  bool OpenPreview(const std::filesystem::path&) override { return true; }

 private:
  const DesktopEnvironment& env_;
};

}  // namespace

DesktopEnvironment InstalledCli::Desktop(const std::vector<std::string>& env) const {
  DesktopEnvironment desktop;
  desktop.vars = Vars();
  desktop.vars["PATH"] = (root() / "fakebin").string();
  desktop.vars["XDG_RUNTIME_DIR"] = (root() / "run").string();
  desktop.vars["DBUS_SESSION_BUS_ADDRESS"] = "disabled:";
  for (const std::string& entry : env) {
    const auto equals = entry.find('=');
    if (equals != std::string::npos)
      desktop.vars[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  desktop.dataFolder = userStyles();
  desktop.toolTimeout = std::chrono::milliseconds(10000);
  return desktop;
}

DropOutcome DropOnTheWindow(const InstalledCli& tree, const WindowDrop& drop,
                            std::chrono::year_month_day today) {
  AppState state;
  InitApplication(state, tree.Layout(), today);
  state.style.PanelPercent = 60;
  state.style.panelAuto = drop.panelAuto;
  state.settings.PictureType = drop.pictureType;
  DropRequest request;
  const std::size_t x = drop.size.find('x');
  request.widthText = drop.size.substr(0, x);
  request.heightText = drop.size.substr(x + 1);
  request.files = {drop.picture};
  request.styleFile = drop.style;
  request.wallpaper = drop.wallpaper;
  request.keepRatio = false;
  request.fill = drop.fill;
  request.drawPoint = 2;
  Board board;
  EventLog log;
  RecordingReporter reporter(log);
  RecordingDesktop recording(log);
  std::unique_ptr<DesktopOf> real;
  if (drop.desktop) real = std::make_unique<DesktopOf>(*drop.desktop);
  DesktopService& desktop = real ? static_cast<DesktopService&>(*real) : recording;
  const std::string documents = tree.documents().string();
  DropContext context{state, board, [documents] { return documents; }, today, reporter, desktop};
  context.text = SystemTextRenderer();
  return RunDrop(request, context);
}

}  // namespace morvi::test
