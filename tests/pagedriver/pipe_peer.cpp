// Stands in for a browser on the DevTools pipe, with no browser needed: it
// reads NUL-terminated messages where a browser reads them (fd 3, or on
// Windows the handle named by --remote-debugging-io-pipes) and writes each
// back where a browser writes (fd 4, or the second handle). "exit" ends it
// at once, as a crashing browser would; the end of its input ends it too.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
HANDLE in_handle = nullptr;
HANDLE out_handle = nullptr;

bool open_pipes(int argc, char** argv) {
    const std::string prefix = "--remote-debugging-io-pipes=";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(prefix, 0) != 0) continue;
        const std::string value = arg.substr(prefix.size());
        const size_t comma = value.find(',');
        if (comma == std::string::npos) return false;
        in_handle = reinterpret_cast<HANDLE>(std::strtoull(value.substr(0, comma).c_str(), nullptr, 10));
        out_handle = reinterpret_cast<HANDLE>(std::strtoull(value.substr(comma + 1).c_str(), nullptr, 10));
        return true;
    }
    return false;
}

long read_some(char* buffer, size_t size) {
    DWORD got = 0;
    if (!ReadFile(in_handle, buffer, static_cast<DWORD>(size), &got, nullptr)) return -1;
    return static_cast<long>(got);
}

bool write_all(const char* data, size_t size) {
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(out_handle, data, static_cast<DWORD>(size), &written, nullptr)) return false;
        data += written;
        size -= written;
    }
    return true;
}
#else
bool open_pipes(int, char**) { return true; }

long read_some(char* buffer, size_t size) { return static_cast<long>(::read(3, buffer, size)); }

bool write_all(const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(4, data, size);
        if (written <= 0) return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    if (!open_pipes(argc, argv)) {
        std::fprintf(stderr, "pipe_peer: no --remote-debugging-io-pipes=<read>,<write>\n");
        return 2;
    }
    std::string message;
    char buffer[4096];
    for (long got; (got = read_some(buffer, sizeof buffer)) > 0;) {
        for (long i = 0; i < got; ++i) {
            if (buffer[i] != '\0') {
                message.push_back(buffer[i]);
                continue;
            }
            if (message == "exit") std::_Exit(0);
            if (!write_all(message.c_str(), message.size() + 1)) return 1;
            message.clear();
        }
    }
    return 0;
}
