// Linked into the desktop application as the program starts it: saves the
// main window's first frame, as the display holds it once that frame is
// painted, and ends the program. For checking that a start-up change leaves
// the picture alone:
//   gui_first_frame_shot OUTPUT.png [WIDTHxHEIGHT]   (under Xvfb, see README)
// The window takes the given size (1280x800 by default) before it is first
// shown. Message boxes shown before it (the environment warning) are closed.

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdio>

namespace {

QSize requested_size() {
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3) return {1280, 800};
    const QStringList parts = arguments.at(2).split(QLatin1Char('x'));
    if (parts.size() != 2) return {1280, 800};
    return {parts.at(0).toInt(), parts.at(1).toInt()};
}

class FirstFrameShot : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (done_) return false;
        if (event->type() == QEvent::Show) {
            if (auto* window = qobject_cast<QMainWindow*>(watched); window && window->isWindow())
                window->resize(requested_size());
            return false;
        }
        if (event->type() != QEvent::Expose) return false;
        auto* window = qobject_cast<QWindow*>(watched);
        if (!window || !window->isExposed()) return false;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->windowHandle() != window) continue;
            if (auto* dialog = qobject_cast<QDialog*>(widget)) {
                QTimer::singleShot(0, dialog, &QDialog::accept);
                return false;
            }
            done_ = true;
            watched->event(event);  // paints the frame and hands it to the display
            const QString output = QCoreApplication::arguments().value(1, QStringLiteral("first-frame.png"));
            const bool saved = window->screen()->grabWindow(window->winId()).save(output);
            std::printf("%s %dx%d\n", saved ? "saved" : "could not save", widget->width(), widget->height());
            QTimer::singleShot(0, qApp, [saved] { QApplication::exit(saved ? 0 : 1); });
            return true;
        }
        return false;
    }

private:
    bool done_ = false;
};

void install_shot() { qApp->installEventFilter(new FirstFrameShot); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(install_shot)
