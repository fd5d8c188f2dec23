#pragma once
// The settings page.

#include "gui/pages/titled_page.h"

namespace qc::gui {

class SettingsPage : public TitledPage {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent = nullptr);
};

}  // namespace qc::gui
