#include "gui/font_warmup.h"

#ifdef QC_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace qc::gui {

FontConfigWarmup::FontConfigWarmup() {
#ifdef QC_HAVE_FONTCONFIG
    // FcInit is safe to call from several threads: whoever comes second uses
    // the configuration the first one loaded.
    thread_ = std::thread([] { FcInit(); });
#endif
}

FontConfigWarmup::~FontConfigWarmup() { wait(); }

void FontConfigWarmup::wait() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace qc::gui
