#pragma once
// What a page may ask of the window that hosts it: its sibling pages by id
// and switching the page on screen.

#include <QString>

class QWidget;

namespace qc::gui {

class PageHost {
public:
    virtual ~PageHost() = default;
    // The page with that id, or null.
    virtual QWidget* page(const QString& page_id) const = 0;
    // Shows the page with that id and checks its navigation button alone.
    virtual void _switch_page(const QString& page_id) = 0;
};

// The first ancestor of `widget` that hosts pages, or null.
PageHost* find_page_host(const QWidget* widget);

}  // namespace qc::gui
