#pragma once
// How a path is written for each desktop tool that parses its arguments again.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace morvi {

// A GVariant text-format string literal ('...' with \ and ' escaped), as gsettings and gdbus
// parse their values.
std::string GVariantString(std::string_view text);

// The text of a GVariant string as gsettings prints it ('...' or "...", backslash escapes,
// a trailing newline); nullopt when `printed` is not one.
std::optional<std::string> ParseGVariantString(std::string_view printed);

// The file URI of an absolute path, percent-encoded (file:///home/a%20b/x.bmp).
std::string FileUri(const std::filesystem::path& path);

// The local path of a file URI (percent-decoded); empty for anything else.
std::string LocalFileOfUri(std::string_view uri);

// A JavaScript string literal ("..."), for the Plasma shell script.
std::string JsString(std::string_view text);

// The path as one argument of a sway command (swaymsg output * bg <this> center): sway splits
// the command into words, keeping escaped bytes in theirs, then shell-expands the path with
// wordexp. Empty when the path holds a control character other than a tab, which cannot be
// carried through.
std::optional<std::string> SwayPathArgument(std::string_view path);

}  // namespace morvi
