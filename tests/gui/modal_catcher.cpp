/*
 * Polls every 5 ms for the active modal widget; the timer keeps firing inside the nested event
 * loop of exec(), so a box is recorded and answered while its caller is still blocked.
 */
#include "modal_catcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>

ModalCatcher::ModalCatcher(QMessageBox::StandardButton answer) : button(answer) {
    connect(&timer_, &QTimer::timeout, this, &ModalCatcher::poll);
    timer_.start(5);
}

void ModalCatcher::poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        const auto* icon_label = box->findChild<QWidget*>(QStringLiteral("qt_msgboxex_icon_label"));
        // Recorded before the click, because the click closes the box.
        boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->size(),
                         icon_label ? icon_label->width() : 0});
        QAbstractButton* chosen = box->button(button);
        // A box without the wanted button gets its first one clicked.
        if (!chosen) chosen = box->buttons().value(0);
        chosen->click();
        return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        if (on_dialog)
            on_dialog(dialog);
        else
            dialog->reject();
    }
}
