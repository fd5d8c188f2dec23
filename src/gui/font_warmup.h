#pragma once
// Loads the system's font configuration on a second thread while the Qt
// application connects to the display.
//
// On Linux the first text Qt measures waits for fontconfig to read its
// configuration and font lists, a tenth of the desktop's start-up. That work
// needs nothing from Qt, so it can run beside the application's own set-up;
// Qt then finds it done. Elsewhere (Windows) this does nothing.

#include <thread>

namespace qc::gui {

class FontConfigWarmup {
public:
    FontConfigWarmup();
    ~FontConfigWarmup();
    FontConfigWarmup(const FontConfigWarmup&) = delete;
    FontConfigWarmup& operator=(const FontConfigWarmup&) = delete;

    // Waits until the configuration is loaded (at once when it already is).
    void wait();

private:
    std::thread thread_;
};

}  // namespace qc::gui
