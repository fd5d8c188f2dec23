#pragma once
// The "发布详情" dialog of one history record: its fields, up to six
// screenshots (loaded off the GUI thread), its raw JSON, and a button that
// opens the run's evidence folder.

#include <QDialog>
#include <QImage>
#include <QString>
#include <filesystem>
#include <vector>

#include "core/json_files.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qc::gui {

// At most this many evidence entries are looked at for previews.
inline constexpr int MAX_SCREENSHOTS = 6;

class ResultDetailDialog : public QDialog {
    Q_OBJECT
public:
    explicit ResultDetailDialog(OrderedJson record, QWidget* parent = nullptr);
    ~ResultDetailDialog() override;

    // The screenshots shown so far, in list order (empty until loaded).
    const std::vector<QLabel*>& screenshot_labels() const { return screenshot_labels_; }
    bool screenshots_loading() const { return screenshots_loading_; }
    // Null when the record names no evidence folder.
    QPushButton* evidence_button() const { return evidence_button_; }

    // The folder of the run's evidence: "evidence_dir", else the folder of
    // the first evidence file; empty when the record names neither.
    static QString evidence_folder(const OrderedJson& record);
    // The previews of the first MAX_SCREENSHOTS entries of "evidence_paths"
    // that are existing PNG, JPEG or WebP images, scaled to fit 480 x 270.
    static std::vector<QImage> load_previews(const OrderedJson& record);

    void _open_evidence_folder();

private:
    void add_fields(QVBoxLayout* layout);
    void add_screenshots(QVBoxLayout* layout);
    void add_raw_json(QVBoxLayout* layout);
    void show_previews(const std::vector<QImage>& previews);

    OrderedJson record_;
    QVBoxLayout* screenshots_layout_ = nullptr;
    QLabel* screenshots_pending_ = nullptr;
    std::vector<QLabel*> screenshot_labels_;
    QPushButton* evidence_button_ = nullptr;
    bool screenshots_loading_ = false;
};

}  // namespace qc::gui
