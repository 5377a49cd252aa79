/*
 * Runs a private Xorg on the dummy driver and reads back the pixels it shows. The constructor
 * checks that the programs exist, Start() launches the server and learns its display number, and
 * Arrange() then gives each output its mode and place through xrandr. A failure at any of these
 * stages leaves display_ empty, which is what running() tests, and the reason in error_. PixelAt()
 * opens an X connection of its own for each reading, and PixelOnceShown() repeats it until a
 * colour appears.
 */
#include "tests/output/desktop/dummy_xserver.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <thread>
#include <utility>

#include "output/process_run.h"
#include "tests/output/desktop/desktop_fixture.h"

namespace morvi::test {
namespace {

constexpr const char* kXorg = "/usr/lib/xorg/Xorg";
constexpr const char* kDummyDriver = "/usr/lib/xorg/modules/drivers/dummy_drv.so";
constexpr const char* kSystemPath = "/usr/bin:/bin";

// Outputs of equal size share a name, which lets Arrange() create each mode only once.
std::string ModeName(const XOutput& output) {
  return "morvi-" + std::to_string(output.width) + "x" + std::to_string(output.height);
}

// A 60 Hz mode of the output's size as xrandr --newmode takes it: the blanking within the
// driver's clock and sync ranges.
std::vector<std::string> NewMode(const XOutput& output) {
  const int w = output.width;
  const int h = output.height;
  char clock[32];
  // The pixel clock in MHz is total width times total height times 60. For 1920x1080 that is 2080
  // * 1110 * 60 = 138528000, printed as 138.53.
  std::snprintf(clock, sizeof clock, "%.2f", (w + 160.0) * (h + 30.0) * 60 / 1e6);
  std::vector<std::string> args{"--newmode", ModeName(output), clock};
  // Display size, sync start, sync end and total, first across and then down. The totals w + 160
  // and h + 30 must match those in the clock above, or the rate is no longer 60 Hz.
  for (int n : {w, w + 48, w + 80, w + 160, h, h + 3, h + 8, h + 30})
    args.push_back(std::to_string(n));
  return args;
}

// The virtual screen must hold all outputs, so it is their bounding box measured from (0, 0). Two
// 1920x1080 outputs side by side need 3840x1080; 640x480 is the least, also for an empty list.
std::string Config(const std::vector<XOutput>& outputs) {
  int right = 0;
  int bottom = 0;
  for (const XOutput& o : outputs) {
    right = std::max(right, o.x + o.width);
    bottom = std::max(bottom, o.y + o.height);
  }
  // With device detection off, the server does not take over the machine's real keyboard and
  // mouse.
  return "Section \"ServerFlags\"\n"
         "  Option \"AutoAddDevices\" \"false\"\n"
         "  Option \"AutoEnableDevices\" \"false\"\n"
         "  Option \"DontVTSwitch\" \"true\"\n"
         "EndSection\n"
         "Section \"Device\"\n"
         "  Identifier \"card\"\n"
         "  Driver \"dummy\"\n"
         "  VideoRam 256000\n"
         "EndSection\n"
         "Section \"Monitor\"\n"
         "  Identifier \"monitor\"\n"
         "  HorizSync 5.0-1000.0\n"
         "  VertRefresh 5.0-200.0\n"
         "EndSection\n"
         "Section \"Screen\"\n"
         "  Identifier \"screen\"\n"
         "  Device \"card\"\n"
         "  Monitor \"monitor\"\n"
         "  DefaultDepth 24\n"
         "  SubSection \"Display\"\n"
         "    Depth 24\n"
         "    Virtual " +
         std::to_string(std::max(right, 640)) + " " + std::to_string(std::max(bottom, 480)) +
         "\n"
         "  EndSubSection\n"
         "EndSection\n";
}

}  // namespace

DummyXServer::DummyXServer(const std::vector<XOutput>& outputs) {
  if (!std::filesystem::exists(kXorg) || !std::filesystem::exists(kDummyDriver) ||
      FindTool("xrandr", kSystemPath).empty()) {
    error_ =
        "Xorg with its dummy driver is not installed (Debian packages xserver-xorg-core, "
        "xserver-xorg-video-dummy, x11-xserver-utils)";
    return;
  }
  // Start() has already set display_ when Arrange() fails, so it is cleared here to make running()
  // false.
  if (!Start(outputs) || !Arrange(outputs)) display_.clear();
}

// The server is ended before the members go, while its configuration and log folder still exists.
DummyXServer::~DummyXServer() { EndProcess(server_); }

bool DummyXServer::Start(const std::vector<XOutput>& outputs) {
  WriteFile(dir_ / "xorg.conf", Config(outputs));
  std::filesystem::create_directories(dir_ / "xorg.conf.d");
  // Replaces the whole environment, so the DISPLAY and other settings of the test's session do not
  // reach the server.
  QProcessEnvironment environment;
  environment.insert("PATH", kSystemPath);
  server_.setProcessEnvironment(environment);
  // A file keeps the messages for error_ below and cannot fill up and block the server as an
  // unread pipe could.
  server_.setStandardErrorFile(QString::fromStdString((dir_ / "server.err").string()));
  // Its own configuration folder, log and display number; no listening on TCP, no VT.
  server_.start(
      kXorg, {"-displayfd", "1", "-config", QString::fromStdString((dir_ / "xorg.conf").string()),
              "-configdir", QString::fromStdString((dir_ / "xorg.conf.d").string()), "-logfile",
              QString::fromStdString((dir_ / "xorg.log").string()), "-nolisten", "tcp", "-noreset",
              "-novtswitch", "-sharevts"});
  if (!server_.waitForStarted(10000)) {
    error_ = "Xorg could not be started";
    return false;
  }
  // With -displayfd the server picks a free display and prints its number once it is ready, so a
  // full line also means that clients can connect. The wait ends early if the server exits.
  while (!server_.canReadLine() && server_.waitForReadyRead(30000)) {
  }
  const QByteArray number = server_.readLine().trimmed();
  if (number.isEmpty()) {
    error_ = "Xorg did not start: " + ReadFile(dir_ / "server.err");
    return false;
  }
  display_ = ":" + number.toStdString();
  return true;
}

// Each output its mode and place; the server then lists them as its RandR monitors.
bool DummyXServer::Arrange(const std::vector<XOutput>& outputs) {
  const std::filesystem::path xrandr = FindTool("xrandr", kSystemPath);
  const std::map<std::string, std::string> env{{"DISPLAY", display_}, {"PATH", kSystemPath}};
  auto run = [&](const std::vector<std::string>& args) {
    const ProcessRun done = RunTool(xrandr, args, env, std::chrono::milliseconds(30000));
    if (!done.Succeeded()) error_ = "xrandr failed: " + done.err;
    return done;
  };
  std::set<std::string> made;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const std::string name = "DUMMY" + std::to_string(i);
    const XOutput& o = outputs[i];
    // The insert succeeds only for a size not seen before; xrandr would refuse a second mode of
    // the same name. Two 800x600 outputs thus need one --newmode but two --addmode calls.
    if (made.insert(ModeName(o)).second && !run(NewMode(o)).Succeeded()) return false;
    if (!run({"--addmode", name, ModeName(o)}).Succeeded()) return false;
    if (!run({"--output", name, "--mode", ModeName(o), "--pos",
              std::to_string(o.x) + "x" + std::to_string(o.y)})
             .Succeeded())
      return false;
  }
  const ProcessRun listed = run({"--listmonitors"});
  // The newline is part of the match, so that the whole number is compared.
  if (listed.out.find("Monitors: " + std::to_string(outputs.size()) + "\n") == std::string::npos) {
    error_ = "the dummy server did not make the outputs monitors: " + listed.out;
    return false;
  }
  return true;
}

std::optional<std::uint32_t> DummyXServer::PixelAt(int x, int y) const {
  // xcb_connect returns an object even on failure, so the error is tested separately and the
  // disconnect below runs in both cases.
  xcb_connection_t* connection = xcb_connect(display_.c_str(), nullptr);
  std::optional<std::uint32_t> colour;
  if (!xcb_connection_has_error(connection)) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    // The root window's image holds what every window on it shows.
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root,
                      static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 1, 1, ~0u),
        nullptr);
    // No reply comes for a point outside the screen. At depth 24 the four bytes are read as blue,
    // green, red and padding: 33 22 11 00 in hex gives 0x112233.
    if (image && xcb_get_image_data_length(image) >= 4 && image->depth == 24) {
      const std::uint8_t* bgrx = xcb_get_image_data(image);
      colour = std::uint32_t{bgrx[2]} << 16 | std::uint32_t{bgrx[1]} << 8 | bgrx[0];
    }
    std::free(image);
  }
  xcb_disconnect(connection);
  return colour;
}

std::optional<std::uint32_t> DummyXServer::PixelOnceShown(int x, int y,
                                                          std::uint32_t colour) const {
  std::optional<std::uint32_t> shown;
  const auto deadline = std::chrono::steady_clock::now() + kHangDeadline;
  do {
    shown = PixelAt(x, y);
    // An empty result equals no colour, so a failed reading is simply tried again.
    if (shown == colour) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < deadline);
  return shown;
}

}  // namespace morvi::test
