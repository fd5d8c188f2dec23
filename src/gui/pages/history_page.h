#pragma once
// The publishing history page.

#include "gui/pages/titled_page.h"

namespace qc::gui {

class HistoryPage : public TitledPage {
    Q_OBJECT
public:
    explicit HistoryPage(QWidget* parent = nullptr);
};

}  // namespace qc::gui
