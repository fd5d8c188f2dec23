#pragma once
// The subcommand table: every subcommand, option, default, choice and help text.

#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/command_options.h"

namespace qc::cli {

// The platform text forms in platform order.
std::vector<std::string> platform_choices();
// "dry-run" and the five browser adapter names.
std::vector<std::string> adapter_choices();

// A parser that fills `options`; options.command names the chosen subcommand
// once parsing succeeded.
std::unique_ptr<CLI::App> build_parser(CommandOptions& options);

}  // namespace qc::cli
