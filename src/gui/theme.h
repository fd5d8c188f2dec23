#pragma once
// The application's dark palette, style sheet and colour properties.

#include <QColor>
#include <QString>

class QApplication;
class QPalette;

namespace qc::gui {

// The named colours of the theme.
namespace colors {
inline const QColor BG_DARK{30, 30, 46};        // #1e1e2e
inline const QColor BG_MID{45, 45, 65};         // #2d2d41
inline const QColor BG_LIGHT{60, 60, 85};       // #3c3c55
inline const QColor ACCENT{137, 180, 250};      // #89b4fa
inline const QColor ACCENT_HOVER{166, 200, 255};  // #a6c8ff
inline const QColor TEXT_PRIMARY{205, 214, 244};  // #cdd6f4
inline const QColor TEXT_SECONDARY{147, 153, 178};  // #9399b2
inline const QColor TEXT_DIM{108, 112, 134};    // #6c7086
inline const QColor SUCCESS{166, 227, 161};     // #a6e3a1
inline const QColor DANGER{243, 139, 168};       // #f38ba8
inline const QColor WARNING{249, 226, 175};     // #f9e2af
inline const QColor BORDER{70, 70, 100};        // #464664
}  // namespace colors

// The palette the whole application uses.
QPalette dark_palette();

// The one application style sheet; widgets opt in through their object names.
QString application_style_sheet();

// Sets the palette, the style sheet and the properties color_accent,
// color_success, color_error and color_warning on `app`.
void apply_dark_theme(QApplication& app);

}  // namespace qc::gui
