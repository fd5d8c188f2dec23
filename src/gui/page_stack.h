#pragma once
// The main window's stack of pages, sized by the page on screen alone.
//
// A plain stacked widget asks every page for its size hints whenever the
// window is laid out, which lays out the text of pages nobody sees (at start
// that is most of the start-up time). The window has a fixed minimum size and
// every page fits or scrolls inside it, so only the page shown decides; a
// page's hints are first computed when it is first shown.

#include <QStackedWidget>

namespace qc::gui {

class PageStack : public QStackedWidget {
    Q_OBJECT
public:
    explicit PageStack(QWidget* parent = nullptr);

    // Adds a page at `index`. The first page added is shown at once and lays
    // itself out, so every page first takes the stack's size. A page added
    // behind it is styled when it is first shown: Qt would otherwise style
    // every widget of the page before the window next paints.
    void insert_page(int index, QWidget* page);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The stack takes the height the window gives it, whatever its width:
    // pages taller than that scroll. Trading height for width would make
    // the layout ask every page how tall it is at each width.
    bool hasHeightForWidth() const override { return false; }

private:
    // Takes back the styling requests Qt queued for the page's widgets when
    // they were made; showing the page styles them all the same.
    static void drop_polish_requests(QWidget* page);
};

}  // namespace qc::gui
