#pragma once
// A program's command-line arguments as UTF-8.

#include <string>
#include <vector>

namespace qc {

// The arguments after the program name, as UTF-8. On Windows argv is in the
// ANSI code page, which cannot hold Chinese titles, paths or account names;
// the wide command line can.
std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace qc
