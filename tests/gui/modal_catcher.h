#pragma once
// Answers the modal dialogs a widget opens during a test and records what
// they showed, so code that calls QMessageBox::exec can be driven headless.

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QSize size;            // the box as shown
    int icon_width = 0;    // the column the icon stands in
};

class ModalCatcher : public QObject {
    Q_OBJECT
public:
    // Each message box is answered with `button`; any other dialog is handed
    // to `on_dialog` (rejected when it is not set).
    explicit ModalCatcher(QMessageBox::StandardButton button = QMessageBox::Ok);

    std::vector<SeenBox> boxes;
    QMessageBox::StandardButton button;
    std::function<void(QDialog*)> on_dialog;

private:
    void poll();
    QTimer timer_;
};
