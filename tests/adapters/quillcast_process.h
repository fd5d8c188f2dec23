#pragma once
// Runs the real quillcast executable with the test's environment (workspace,
// browser switches, time scale). Standard input is closed, so a run that
// reaches the manual question takes the non-interactive path.

#include <string>

#include <QStringList>

#include "core/json_files.h"

namespace qc::testing {

struct CommandOutcome {
    int exit_code = -1;  // -1 when the process crashed or did not finish
    std::string out;
    std::string err;
};

CommandOutcome run_quillcast(const QStringList& arguments);

// The JSON object a command printed last (progress lines come before it);
// null when there is none.
Json last_printed_json(const std::string& out);

}  // namespace qc::testing
