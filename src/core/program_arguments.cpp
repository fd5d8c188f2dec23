/*
 * Collects the arguments after the program name, on Windows from the wide command line so that
 * they arrive as UTF-8.
 */
#include "core/program_arguments.h"

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#endif

namespace qc {

namespace {

#ifdef _WIN32
std::string utf8_text(const wchar_t* wide) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    // The size includes the terminating null: "ab" gives 3, and 1 means empty text. Failure gives
    // 0.
    if (size <= 1) return {};
    std::string text(static_cast<size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    return text;
}
#endif

}  // namespace

std::vector<std::string> program_arguments(int argc, char** argv) {
#ifdef _WIN32
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide) {
        std::vector<std::string> args;
        for (int i = 1; i < count; ++i) args.push_back(utf8_text(wide[i]));
        LocalFree(wide);
        return args;
    }
#endif
    // On Windows this is reached only when splitting the command line failed.
    return {argv + 1, argv + argc};
}

}  // namespace qc
