#pragma once
// The DevTools pipe on Windows: two named pipes whose browser ends the
// browser inherits and finds through --remote-debugging-io-pipes, and whose
// own ends are opened for overlapped I/O so that reading can be stopped.

#ifdef _WIN32

#include <string>

namespace pagedriver {

struct WindowsPipes {
    // Ours: we write commands to to_browser and read messages from
    // from_browser (overlapped handles).
    void* to_browser = nullptr;
    void* from_browser = nullptr;
    // The browser's: it reads browser_read and writes browser_write
    // (inheritable, synchronous handles).
    void* browser_read = nullptr;
    void* browser_write = nullptr;

    // "--remote-debugging-io-pipes=<read>,<write>" for the browser.
    std::string browser_switch() const;
    // Closes the browser's ends, once the browser holds its own copies.
    void close_browser_ends();
};

// Makes both pipes. Each pipe has one instance and refuses remote clients;
// another local process that connects first makes this fail rather than
// listen in. Throws LaunchError.
WindowsPipes create_devtools_pipes();

}  // namespace pagedriver

#endif
