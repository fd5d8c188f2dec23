#pragma once
// setenv and unsetenv, which the tests use to set up their environment, for
// Windows' C runtime (it has _putenv_s only). Included into every test
// source of a Windows build.

#ifdef _WIN32
#include <cstdlib>

inline int setenv(const char* name, const char* value, int overwrite) {
    if (!overwrite && std::getenv(name)) return 0;
    return _putenv_s(name, value);
}

// An empty value removes the variable from Windows' C runtime environment.
inline int unsetenv(const char* name) { return _putenv_s(name, ""); }
#endif
