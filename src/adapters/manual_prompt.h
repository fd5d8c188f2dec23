#pragma once
// Where the manual-outcome question of a browser run reads its answer.

#include <optional>
#include <string>

namespace qc {

class ManualPromptInput {
public:
    virtual ~ManualPromptInput() = default;
    // True when a person can answer (standard input is an interactive terminal).
    virtual bool is_interactive() = 0;
    // One line without its line end; nothing at end of input.
    virtual std::optional<std::string> read_line() = 0;
};

// Standard input: interactive only when it is present and is a terminal.
class StandardPromptInput : public ManualPromptInput {
public:
    bool is_interactive() override;
    std::optional<std::string> read_line() override;
};

// The answer a choice "1".."4" (already trimmed) stands for: "published",
// "drafted", "waiting_user", "failed"; nothing for anything else.
std::optional<std::string> manual_choice_status(const std::string& choice);

}  // namespace qc
