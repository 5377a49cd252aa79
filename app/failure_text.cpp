/*
 * Builds the message for a failed tool or wallpaper by switching on the recorded cause and adding
 * details as further lines. A wallpaper failure caused by a tool is handed from
 * WallpaperFailureText to ToolFailureText, so both kinds read alike. Causes without a text of
 * their own give an empty string, which callers have to expect.
 */
#include "app/failure_text.h"

#include "app/messages.h"

namespace morvi {

std::string ToolFailureText(const ToolFailure& failure) {
  // The list may be empty, and front() on an empty vector is undefined, so the name then stays
  // blank.
  const std::string tool = failure.tools.empty() ? std::string() : failure.tools.front();
  std::string text;
  switch (failure.how) {
    case ToolFailure::How::None:
      return {};
    case ToolFailure::How::NotInstalled:
      // The whole list is named here, not just its first tool, and the early return skips the
      // tool's output added below.
      return messages::ToolNotInstalled(failure.tools);
    case ToolFailure::How::NotStarted:
      text = messages::ToolNotStarted(tool);
      break;
    case ToolFailure::How::TimedOut:
      text = messages::ToolTimedOut(tool);
      break;
    case ToolFailure::How::Crashed:
      text = messages::ToolCrashed(tool);
      break;
    // Exit code 1 with some output gives two parts, ToolExited's text and ToolSaid's; without
    // output the first stands alone, with no line break after it.
    case ToolFailure::How::Exited:
      text = messages::ToolExited(tool, failure.exitCode);
      break;
  }
  // The tool's own words, in whatever language it speaks here.
  if (!failure.said.empty()) text += messages::kNewLine + messages::ToolSaid(tool, failure.said);
  return text;
}

std::string WallpaperFailureText(const WallpaperResult& result) {
  // Tested before the switch, so a refused name wins over whatever problem is also set.
  if (result.refusedName)
    return messages::kWallpaperNameNotUtf8 + std::string(messages::kNewLine) + result.subject;
  switch (result.problem) {
    case WallpaperProblem::Tool:
      return ToolFailureText(result.tool);
    case WallpaperProblem::PictureMissing:
      return messages::kWallpaperPictureMissing + std::string(messages::kNewLine) + result.subject;
    case WallpaperProblem::NoCopyFolder:
      return messages::kWallpaperNoCopyFolder;
    case WallpaperProblem::CopyFailed: {
      std::string text = messages::kWallpaperCopyFailed;
      // The line break is added only together with a reason, so the text never ends in an empty
      // line.
      if (const std::string why = messages::WriteFailureText(result.copy); !why.empty())
        text += messages::kNewLine + why;
      return text;
    }
    case WallpaperProblem::NoDesktop:
      return messages::kNoDesktop;
    case WallpaperProblem::UnknownDesktop:
      return messages::UnknownDesktop(result.subject);
    case WallpaperProblem::TurnedOff:
      return messages::kWallpaperTurnedOff;
    case WallpaperProblem::NotKept:
      return messages::WallpaperNotKept(result.subject);
    // Up to three parts: the message, the subject, and the write's reason, which is read from
    // result.copy here as well.
    case WallpaperProblem::SettingsFailed: {
      std::string text =
          messages::kWallpaperSettingsFailed + std::string(messages::kNewLine) + result.subject;
      if (const std::string why = messages::WriteFailureText(result.copy); !why.empty())
        text += messages::kNewLine + why;
      return text;
    }
    case WallpaperProblem::NoDesktopRunning:
      return messages::NoDesktopRunning(result.subject);
    case WallpaperProblem::PathUnfit:
      return messages::kWallpaperPathUnfit + std::string(messages::kNewLine) + result.subject;
    case WallpaperProblem::FormatUnfit:
      return messages::WallpaperFormatUnfit(result.subject);
    case WallpaperProblem::NoSessionBus:
      return messages::kNoSessionBus;
    case WallpaperProblem::NoPortal:
      return messages::kNoPortal;
    case WallpaperProblem::PortalRefused:
      return messages::kPortalRefused;
    case WallpaperProblem::PortalNoAnswer:
      return messages::kPortalNoAnswer;
    case WallpaperProblem::PortalDeclined:
      return messages::kPortalDeclined;
    // Leaves the switch for the empty text below.
    case WallpaperProblem::Other:
      break;
  }
  return {};
}

}  // namespace morvi
