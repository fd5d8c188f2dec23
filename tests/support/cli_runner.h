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
    std::string out;  // standard output, bytes as printed
    std::string err;  // standard error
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

    // Convenience: path under the workspace root, and file helpers.
    std::filesystem::path path(const std::string& relative) const { return root_ / relative; }
    std::string read(const std::string& relative) const;
    void write(const std::string& relative, const std::string& bytes) const;

private:
    QTemporaryDir dir_;
    std::filesystem::path root_;
};

// Path of the quillcast executable under test.
std::string quillcast_executable();

}  // namespace qc::testing
