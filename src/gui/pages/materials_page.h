#pragma once
// The materials page.

#include "gui/pages/titled_page.h"

namespace qc::gui {

class MaterialsPage : public TitledPage {
    Q_OBJECT
public:
    explicit MaterialsPage(QWidget* parent = nullptr);
};

}  // namespace qc::gui
