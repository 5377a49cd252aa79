#pragma once
// A verb's options as one table that both reads the arguments and prints the verb's --help,
// so that no option is taken without being listed. The manual pages and the bash completion
// are checked against what --help lists (tests/packaging/cli_pages_test.sh).

#include <functional>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/verbs.h"

namespace morvi::cli {

// What --help shows of one option.
struct OptionText {
  std::string_view name;   // "--size"
  std::string_view value;  // "WxH"; empty for a switch
  std::string_view help;   // '\n' starts another line under the first
};

// One option of a verb whose options are an `Options`: its text and what it does to them,
// which is an error text when the value is wrong. `value` is empty for a switch.
template <class Options>
struct OptionRow {
  OptionText text;
  std::optional<std::string> (*apply)(Options& options, const std::string& value);
};

// A verb's usage: "Usage: morvi-cli VERB SYNOPSIS" (a further line per '\n' in `synopsis`),
// `notes` when not empty, then "Options:" with a line per option and --help at the end.
std::string VerbUsage(std::string_view verb, std::string_view synopsis,
                      std::span<const OptionText> options, std::string_view notes = {});

// Reads `args` against the options' `texts`, calling `apply` with the row and value of each
// option given, and collects the other arguments in `operands`. A value follows its option as the
// next argument or after '='; "--" ends the options, so that an operand may start with '-'. An
// error text for an unknown option, a switch given a value, a value missing, or what an option's
// `apply` refuses.
std::optional<std::string> SplitOptions(
    const Args& args, std::span<const OptionText> texts,
    const std::function<std::optional<std::string>(std::size_t row, const std::string& value)>&
        apply,
    std::vector<std::string>& operands);

template <class Options>
std::vector<OptionText> Texts(std::span<const OptionRow<Options>> rows) {
  std::vector<OptionText> texts;
  for (const OptionRow<Options>& row : rows) texts.push_back(row.text);
  return texts;
}

template <class Options>
std::optional<std::string> ReadOptions(const Args& args, std::span<const OptionRow<Options>> rows,
                                       Options& options, std::vector<std::string>& operands) {
  return SplitOptions(
      args, Texts(rows),
      [&](std::size_t row, const std::string& value) { return rows[row].apply(options, value); },
      operands);
}

// A verb with such a table: "--help" (or "-h") alone prints the usage and gives 0; arguments
// the table or `check` (given the operands) refuse print the reason and the usage and give 2;
// nullopt: go on.
template <class Options>
std::optional<int> StartVerb(
    std::string_view verb, std::string_view synopsis, std::span<const OptionRow<Options>> rows,
    std::string_view notes, const Args& args, Options& options,
    const std::function<std::optional<std::string>(const std::vector<std::string>&)>& check) {
  const std::string usage = VerbUsage(verb, synopsis, Texts(rows), notes);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << usage;
    return 0;
  }
  std::vector<std::string> operands;
  std::optional<std::string> error = ReadOptions(args, rows, options, operands);
  if (!error) error = check(operands);
  if (error) {
    std::cerr << "morvi-cli " << verb << ": " << *error << "\n\n" << usage;
    return 2;
  }
  return std::nullopt;
}

// StartVerb for a verb that takes no arguments but --help: `notes` tell what it does.
std::optional<int> StartPlainVerb(std::string_view verb, std::string_view notes, const Args& args);

}  // namespace morvi::cli
