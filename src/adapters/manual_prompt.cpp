/*
 * Reads a person's answer from standard input and maps a typed digit to a status string. The
 * reader strips only the line end, so spaces around the digit must be trimmed before
 * manual_choice_status, which compares exactly.
 */
#include "adapters/manual_prompt.h"

#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace qc {

bool StandardPromptInput::is_interactive() {
#ifdef _WIN32
    int fd = _fileno(stdin);
    return fd >= 0 && _isatty(fd);
#else
    int fd = fileno(stdin);
    return fd >= 0 && isatty(fd);
#endif
}

std::optional<std::string> StandardPromptInput::read_line() {
    std::string line;
    if (!std::getline(std::cin, line)) return std::nullopt;
    // getline drops only the "\n"; the "\r" of a CRLF line would make "1\r" match no choice.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::optional<std::string> manual_choice_status(const std::string& choice) {
    if (choice == "1") return "published";
    if (choice == "2") return "drafted";
    if (choice == "3") return "waiting_user";
    if (choice == "4") return "failed";
    return std::nullopt;
}

}  // namespace qc
