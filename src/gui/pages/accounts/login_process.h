#pragma once
// A login browser in a child process: the program's own command line running
// `ensure-logins --root ROOT --platform P [--account NAME]`. The child runs on its own (it is
// not ended when the desktop application ends); the page only asks whether it
// still runs, and asks it to stop, which closes its browser.

#include <QString>
#include <filesystem>
#include <string>

#include "core/platform.h"
#include "core/process_stop.h"

namespace qc::gui {

class LoginProcess {
public:
    // Starts the child with the desktop's environment (PUBLISHER_LOCAL_HOME
    // set to `data_root` when it is not set) and no console window.
    // Returns an error text when the child cannot be started. A named
    // `account` logs that account in (its own browser profile).
    static LoginProcess start(const std::filesystem::path& data_root, PublishPlatform platform, QString* error,
                              const std::string& account = {});

    // The program started: this executable unless replaced by set_program.
    static QString program();
    // Replaces the program (tests start the built command line from a test
    // executable); an empty text restores the default.
    static void set_program(const QString& program);

    bool started() const { return pid_ > 0; }
    ProcessId pid() const { return pid_; }
    bool running() const;
    // Asks the child to stop; it closes its browser and exits.
    void request_stop() const;
    // Ends the child at once; only when it ignored the stop request.
    void kill() const;

private:
    ProcessId pid_ = 0;
};

}  // namespace qc::gui
