#pragma once
// POSIX functions the tests use (setenv, unsetenv, gmtime_r) for Windows' C
// runtime, which names them differently. Included into every test source of
// a Windows build.

#ifdef _WIN32
#include <cstdlib>
#include <ctime>

inline int setenv(const char* name, const char* value, int overwrite) {
    if (!overwrite && std::getenv(name)) return 0;
    return _putenv_s(name, value);
}

// An empty value removes the variable from Windows' C runtime environment.
inline int unsetenv(const char* name) { return _putenv_s(name, ""); }

inline std::tm* gmtime_r(const std::time_t* when, std::tm* parts) {
    return gmtime_s(parts, when) == 0 ? parts : nullptr;
}
#endif
