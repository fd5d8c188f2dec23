#pragma once
// Chinese text in Simplified Chinese glyph forms, from one named font.
//
// The interface is Chinese, but the system's default font is usually a Latin
// one, and Chinese text comes from whatever fallback the system offers:
// outside a Chinese locale fontconfig picks the Japanese variant of the CJK
// fonts (Noto Sans CJK JP), whose glyph forms differ from the Chinese ones.
// Naming an installed Simplified Chinese family after the default family
// keeps Latin text as it was and takes Chinese text from that family.

#include <QString>

class QApplication;

namespace qc::gui {

// The first installed family of a fixed list of Simplified Chinese interface
// fonts (Windows, macOS, then Linux ones); empty when none is installed.
QString installed_chinese_family();

// Appends that family to the application font's families, when there is one.
void prefer_chinese_font(QApplication& app);

}  // namespace qc::gui
