#pragma once
// The help page.

#include "gui/pages/titled_page.h"

namespace qc::gui {

class HelpPage : public TitledPage {
    Q_OBJECT
public:
    explicit HelpPage(QWidget* parent = nullptr);
};

}  // namespace qc::gui
