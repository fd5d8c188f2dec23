#pragma once
// Runs the real quillcast executable in a temporary workspace and captures
// what it prints, for command-line tests.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <QTemporaryDir>

namespace qc::testing {

struct CliOutcome {
    int exit_code = -1;
    // Standard output and error as printed, with Windows' CRLF line ends
    // given as "\n" so that tests compare the same text on every system.
    std::string out;
    std::string err;
};

// A temporary workspace root used as PUBLISHER_LOCAL_HOME.
class CliWorkspace {
public:
    CliWorkspace();

    const std::filesystem::path& root() const { return root_; }

    // Runs quillcast with `args`; `extra_env` adds or replaces variables
    // (an empty value removes the variable).
    CliOutcome run(const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& extra_env = {},
                   int timeout_ms = 120000) const;

    // Path under the workspace root: `relative` is UTF-8 with "/" between
    // names, turned into the system's own form (on Windows "\").
    std::filesystem::path path(const std::string& relative) const;
    // A file's text, with CRLF line ends given as "\n" as for `out`.
    std::string read(const std::string& relative) const;
    void write(const std::string& relative, const std::string& bytes) const;

private:
    QTemporaryDir dir_;
    std::filesystem::path root_;
};

// Path of the quillcast executable under test.
std::string quillcast_executable();

}  // namespace qc::testing
