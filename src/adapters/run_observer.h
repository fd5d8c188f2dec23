#pragma once
// What a caller learns of a run while it goes on: its console lines and the
// steps it reaches. Calls come from the run's own thread; an observer shared
// by runs on several threads must guard its own state.

#include <string>

namespace qc {

class RunObserver {
public:
    virtual ~RunObserver() = default;
    // One console line of the run, without its line end.
    virtual void line(const std::string& text) = 0;
    // The run wrote the step-log event `event` (e.g. "browser_launch_started").
    virtual void step(const std::string& event) = 0;
    // The video upload reached `percent` (0..100), reported at most once per
    // 5 points, after the run wrote its video_upload_progress step.
    virtual void upload_progress(int percent) { (void)percent; }
};

}  // namespace qc
