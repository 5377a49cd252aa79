#pragma once
// The reasons of failed tools and wallpapers in the user's words (app/messages.h), for the
// window and morvi-cli alike. Lines are joined by messages::kNewLine; empty when nothing more
// can be said than the message's first line.

#include <string>

#include "output/desktop.h"
#include "output/tool_failure.h"

namespace morvi {

std::string ToolFailureText(const ToolFailure& failure);
std::string WallpaperFailureText(const WallpaperResult& result);

}  // namespace morvi
