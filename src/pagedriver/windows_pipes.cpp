/*
 * Makes the two one-way named pipes for talking to the browser and keeps their four handles in
 * WindowsPipes. Both ends of a pipe are opened here, so the browser only has to inherit its two
 * handles and learn their values from browser_switch(). The struct closes nothing by itself:
 * close_browser_ends() covers the browser's pair, and the owner must close the other two.
 */
#include "pagedriver/windows_pipes.h"

#ifdef _WIN32

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "pagedriver/errors.h"

namespace pagedriver {

namespace {

std::wstring unique_pipe_name(const wchar_t* direction) {
    static std::atomic<unsigned> counter{0};
    return L"\\\\.\\pipe\\quillcast-devtools-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(counter++) + L"-" + direction;
}

std::string last_error_text() { return "Windows error " + std::to_string(GetLastError()); }

// Our server end (overlapped) and the browser's client end (inheritable) of
// one pipe. `inbound`: data flows from the browser to us.
void create_pipe(bool inbound, void*& ours, void*& browsers) {
    // The names take the browser's side: what is inbound for us is its "out".
    const std::wstring name = unique_pipe_name(inbound ? L"out" : L"in");
    const DWORD access = (inbound ? PIPE_ACCESS_INBOUND : PIPE_ACCESS_OUTBOUND) | FILE_FLAG_OVERLAPPED |
                         FILE_FLAG_FIRST_PIPE_INSTANCE;
    const DWORD buffer = 1 << 16;
    HANDLE server = CreateNamedPipeW(name.c_str(), access, PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                     1, buffer, buffer, 0, nullptr);
    if (server == INVALID_HANDLE_VALUE)
        throw LaunchError("Could not create the browser's DevTools pipe (" + last_error_text() + ")");
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // Opening the client at once takes up the pipe's single instance. Without FILE_FLAG_OVERLAPPED
    // this end is synchronous.
    HANDLE client = CreateFileW(name.c_str(), inbound ? GENERIC_WRITE : GENERIC_READ, 0, &inheritable,
                                OPEN_EXISTING, 0, nullptr);
    if (client == INVALID_HANDLE_VALUE) {
        // Read before CloseHandle, which may change the last error.
        const std::string error = last_error_text();
        CloseHandle(server);
        throw LaunchError("Could not open the browser's end of its DevTools pipe (" + error + ")");
    }
    ours = server;
    browsers = client;
}

void close_handle(void*& handle) {
    if (handle) CloseHandle(handle);
    handle = nullptr;
}

}  // namespace

std::string WindowsPipes::browser_switch() const {
    // An inherited handle has the same value in the child process, so these numbers are valid
    // there.
    return "--remote-debugging-io-pipes=" + std::to_string(reinterpret_cast<std::uintptr_t>(browser_read)) + "," +
           std::to_string(reinterpret_cast<std::uintptr_t>(browser_write));
}

void WindowsPipes::close_browser_ends() {
    close_handle(browser_read);
    close_handle(browser_write);
}

WindowsPipes create_devtools_pipes() {
    WindowsPipes pipes;
    create_pipe(false, pipes.to_browser, pipes.browser_read);
    try {
        create_pipe(true, pipes.from_browser, pipes.browser_write);
    } catch (...) {
        // A failed create_pipe leaves its two outputs null, so only the first pipe's handles are
        // closed.
        close_handle(pipes.to_browser);
        pipes.close_browser_ends();
        throw;
    }
    return pipes;
}

}  // namespace pagedriver

#endif
