#pragma once
// Lays the platform cards out side by side, wrapping onto further rows when
// the page is too narrow for all of them, so no card is squeezed or cut off.

#include <QWidget>
#include <vector>

class QGridLayout;

namespace qc::gui {

class PlatformCard;

class PlatformCardGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int SPACING = 12;

    explicit PlatformCardGrid(QWidget* parent = nullptr);

    // Adds a card at the end; the grid takes ownership.
    void add_card(PlatformCard* card);
    // Cards per row at the current width.
    int columns() const { return columns_; }
    // Cards per row that fit into `width`: at least 1, at most all cards.
    int columns_for_width(int width) const;

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int widest_card() const;
    void arrange();

    QGridLayout* layout_;
    std::vector<PlatformCard*> cards_;
    int columns_ = 0;
};

}  // namespace qc::gui
