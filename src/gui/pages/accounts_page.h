#pragma once
// The platform accounts page.

#include "gui/pages/titled_page.h"

namespace qc::gui {

class AccountsPage : public TitledPage {
    Q_OBJECT
public:
    explicit AccountsPage(QWidget* parent = nullptr);
};

}  // namespace qc::gui
