#pragma once
// A page that shows its heading; the base of pages whose content comes later.

#include <QWidget>

class QVBoxLayout;

namespace qc::gui {

class TitledPage : public QWidget {
    Q_OBJECT
public:
    explicit TitledPage(const QString& title, QWidget* parent = nullptr);

protected:
    QVBoxLayout* page_layout() const { return layout_; }

private:
    QVBoxLayout* layout_;
};


}  // namespace qc::gui
