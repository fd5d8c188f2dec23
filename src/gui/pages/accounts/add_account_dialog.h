#pragma once
// The "添加账号" dialog: a platform and a name for a further account of it.

#include <QDialog>
#include <string>

#include "core/platform.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace qc::gui {

class AddAccountDialog : public QDialog {
public:
    explicit AddAccountDialog(QWidget* parent = nullptr);

    QComboBox* platform_box = nullptr;
    QLineEdit* name_edit = nullptr;

    PublishPlatform platform() const;
    // The name as typed, trimmed.
    std::string name() const;
};

}  // namespace qc::gui
