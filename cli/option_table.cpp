/*
 * Writes a verb's help and splits its command line from the same option rows, so that the two
 * agree. VerbUsage lays out the usage lines, notes and options through AddOption; SplitOptions
 * finds each option's row, hands its value to a callback and collects the rest as operands.
 * StartPlainVerb serves verbs that take neither, by calling StartVerb with no rows.
 */
#include "cli/option_table.h"

#include <algorithm>

namespace morvi::cli {
namespace {

constexpr std::size_t kHelpColumn = 24;  // where the help texts start

void AddOption(std::string& text, std::string_view names, std::string_view help) {
  std::string line = "  " + std::string(names);
  // A long name gets its help on the lines below.
  if (line.size() + 2 > kHelpColumn) {
    text += line + '\n';
    line.clear();
  }
  for (std::size_t start = 0; start <= help.size();) {
    const std::size_t end = std::min(help.find('\n', start), help.size());
    // Pads the name on the first line and an empty string on the others, so all help lines start
    // in the same column.
    line.resize(kHelpColumn, ' ');
    text += line + std::string(help.substr(start, end - start)) + '\n';
    line.clear();
    start = end + 1;
  }
}

}  // namespace

std::string VerbUsage(std::string_view verb, std::string_view synopsis,
                      std::span<const OptionText> options, std::string_view notes) {
  std::string text;
  for (std::size_t start = 0; start <= synopsis.size();) {
    const std::size_t end = std::min(synopsis.find('\n', start), synopsis.size());
    // Both strings are seven characters wide, which aligns the lines. An empty synopsis still
    // gives one usage line.
    text += (start == 0 ? "Usage: " : "       ");
    const std::string_view line = synopsis.substr(start, end - start);
    text += "morvi-cli " + std::string(verb) + (line.empty() ? "" : " ") + std::string(line) + '\n';
    start = end + 1;
  }
  if (!notes.empty()) text += "\n" + std::string(notes);
  text += "\nOptions:\n";
  for (const OptionText& option : options) {
    std::string names(option.name);
    if (!option.value.empty()) names += " " + std::string(option.value);
    AddOption(text, names, option.help);
  }
  // Added here because it has no row; SplitOptions would call it unknown, so it has to be caught
  // before that.
  AddOption(text, "--help", "show this text");
  return text;
}

std::optional<std::string> SplitOptions(
    const Args& args, std::span<const OptionText> texts,
    const std::function<std::optional<std::string>(std::size_t row, const std::string& value)>&
        apply,
    std::vector<std::string>& operands) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument are operands, and so is whatever follows "--".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Only names with two dashes split at '=': "--size=800x600" gives "--size" and the value,
    // while "-a=b" stays whole.
    const std::size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, equals);
    std::size_t row = 0;
    while (row < texts.size() && texts[row].name != name) ++row;
    if (row == texts.size()) return "unknown option: " + name;
    std::string value;
    if (texts[row].value.empty()) {
      if (equals != std::string::npos) return name + " takes no value";
    } else if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is taken whatever it looks like, so "--out --fill" makes "--fill" the
      // value.
      value = args[++i];
    } else {
      return name + " needs a value";
    }
    // Applied as they are read: a repeated option calls its setter again, and options before a
    // faulty one have already taken effect.
    if (std::optional<std::string> error = apply(row, value)) return error;
  }
  return std::nullopt;
}

std::optional<int> StartPlainVerb(std::string_view verb, std::string_view notes, const Args& args) {
  struct NoOptions {};
  NoOptions none;
  return StartVerb<NoOptions>(
      verb, "", std::span<const OptionRow<NoOptions>>(), notes, args, none,
      [](const std::vector<std::string>& operands) -> std::optional<std::string> {
        if (operands.empty()) return std::nullopt;
        return "takes no arguments: " + operands.front();
      });
}

}  // namespace morvi::cli
