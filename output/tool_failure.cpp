#include "output/tool_failure.h"

#include <utility>

namespace morvi {

ToolFailure NotInstalled(std::vector<std::string> tools) {
  ToolFailure failure;
  failure.how = ToolFailure::How::NotInstalled;
  failure.tools = std::move(tools);
  return failure;
}

std::string ToolFailure::English() const {
  const std::string tool = tools.empty() ? std::string("the tool") : tools.front();
  std::string text;
  switch (how) {
    case How::None:
      return {};
    case How::NotInstalled:
      if (tools.size() == 1) return tool + " is not installed";
      text = "neither ";
      for (std::size_t i = 0; i < tools.size(); ++i)
        text += (i == 0 ? "" : i + 1 == tools.size() ? " nor " : ", ") + tools[i];
      return text + " is installed";
    case How::NotStarted:
      text = tool + " could not be started";
      break;
    case How::TimedOut:
      text = tool + " did not finish in time and was stopped";
      break;
    case How::Crashed:
      text = tool + " crashed";
      break;
    case How::Exited:
      text = tool + " exited with status " + std::to_string(exitCode);
      break;
  }
  if (!said.empty()) text += ": " + said;
  return text;
}

}  // namespace morvi
