#pragma once
// One platform's card on the publish page: badge, name, status and tick box.

#include <QFrame>
#include <QString>

#include "core/platform.h"

class QCheckBox;
class QLabel;

namespace qc::gui {

class PlatformCard : public QFrame {
    Q_OBJECT
public:
    explicit PlatformCard(PublishPlatform platform, QWidget* parent = nullptr);

    PublishPlatform platform() const { return platform_; }
    QCheckBox* checkbox() const { return checkbox_; }
    QLabel* status_label() const { return status_; }
    QString status_text() const;

    // "publishing", "published", "failed", "ready"; any other key is shown as
    // it is. `elapsed_seconds` is shown for published and failed.
    void set_status(const QString& key, double elapsed_seconds = 0.0);

    // The badge letter of a platform ("?" for one without a badge).
    static QString badge_text(PublishPlatform platform);

private:
    PublishPlatform platform_;
    QLabel* status_ = nullptr;
    QCheckBox* checkbox_ = nullptr;
};

}  // namespace qc::gui
