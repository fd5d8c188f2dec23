#pragma once
// The publish page: one video, its texts and the platforms to publish it to;
// runs the publishing on a PublishWorker and shows cards, progress and log.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <vector>

#include "core/platform.h"
#include "gui/pages/publish/publish_worker.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace qc::gui {

class PlatformCard;
class PlatformCardGrid;
class ScheduleField;
struct MaterialEntry;

class PublishPage : public QWidget {
    Q_OBJECT
public:
    explicit PublishPage(QWidget* parent = nullptr);
    ~PublishPage() override;

    // The values of a passed form check.
    struct FormCheck {
        QString video_path;
        QString title;
        std::vector<PublishPlatform> platforms;
        QStringList warnings;
    };

    // Form fields, also written by the materials page.
    QLineEdit* video_edit() const { return video_edit_; }
    QLineEdit* title_edit() const { return title_edit_; }
    QPlainTextEdit* description_edit() const { return description_edit_; }
    QLineEdit* tags_edit() const { return tags_edit_; }
    QLineEdit* cover_edit() const { return cover_edit_; }
    ScheduleField* schedule_field() const { return schedule_field_; }
    QLabel* video_size_label() const { return video_size_label_; }
    QLabel* title_counter() const { return title_counter_; }
    QLabel* short_title_label() const { return short_title_label_; }
    QLabel* tag_counter() const { return tag_counter_; }
    const std::vector<PlatformCard*>& cards() const { return cards_; }
    PlatformCardGrid* card_grid() const { return card_grid_; }
    PlatformCard* card(PublishPlatform platform) const;
    // Reads each platform's named accounts again into its card's account
    // choice (also done whenever the page is shown).
    void reload_accounts();
    // 同时发布的平台数 (1-5), kept in the workspace; a change is stored at once.
    QComboBox* parallel_choice() const { return parallel_choice_; }
    int parallel_count() const;
    QPushButton* publish_button() const { return publish_button_; }
    QPushButton* stop_button() const { return stop_button_; }
    QProgressBar* progress_bar() const { return progress_; }
    QPlainTextEdit* log_view() const { return log_; }
    QPushButton* intro_toggle() const { return intro_toggle_; }
    QGroupBox* intro_panel() const { return intro_panel_; }
    // The worker of the current run, null when idle.
    PublishWorker* worker() const { return worker_; }
    bool is_running() const { return worker_ != nullptr; }

    // Shows the size of the file at `path` beside the video field, or clears it.
    void _update_video_info(const QString& path);
    // Appends "[HH:MM:SS] message" to the log.
    void _log(const QString& message);
    // Adds or removes the red error border of a field.
    void _highlight_field(QWidget* field, bool marked);
    // Checks the form; shows the "无法发布" box and returns nothing on errors.
    std::optional<FormCheck> _validate_required();
    // Fills the form from one materials entry; empty values change nothing.
    // With `use_cover` the episode's cover image (if any) fills the cover
    // field; without it the cover field is left alone.
    void apply_material(const MaterialEntry& entry, bool use_cover = false);
    // Puts the cover image of episode `video_id` from the desktop's covers
    // folder into the cover field; false (nothing changed) when it has none.
    bool use_episode_cover(const QString& video_id);
    // How each task of future runs is run (tests use it; the default is the runner).
    void set_task_run(PublishWorker::TaskRun task_run) { task_run_ = std::move(task_run); }

public slots:
    void _start_publish();
    void _stop_publish();
    void _load_from_materials();
    void _select_all();
    void _deselect_all();
    void _toggle_intro();

    // The worker's reports.
    void _on_progress(const QString& text);
    // Shows "上传中 N%" on the platform's card and in the log.
    void _on_upload_progress(const QString& platform, int percent);
    void _on_platform_done(const QString& platform, const QString& status, double elapsed_seconds);
    void _on_all_done(const qc::gui::PlatformOutcomes& outcomes);
    void _on_store_failed(const QString& error);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* build_intro_panel();
    QWidget* build_video_group(QWidget* parent);
    QWidget* build_content_group(QWidget* parent);
    QWidget* build_platform_group(QWidget* parent);
    QWidget* build_action_row(QWidget* parent);
    QWidget* build_log_group(QWidget* parent);

    void _browse_video();
    void _browse_cover();
    void _update_title_count();
    void _update_short_title();
    void _update_tag_count();

    // Shows the stored 同时发布的平台数 and stores every later change.
    void load_parallel_choice();
    void save_parallel_choice();
    QStringList not_logged_in_names(const std::vector<PublishPlatform>& platforms) const;
    void enter_running_state();
    void return_to_idle(bool keep_progress);
    // Stops listening to the current worker; a running one is cancelled and
    // deleted once its thread ends.
    void release_worker();

    QLineEdit* video_edit_ = nullptr;
    QLabel* video_size_label_ = nullptr;
    QLineEdit* title_edit_ = nullptr;
    QLabel* title_counter_ = nullptr;
    QLabel* short_title_label_ = nullptr;
    QPlainTextEdit* description_edit_ = nullptr;
    QLineEdit* tags_edit_ = nullptr;
    QLabel* tag_counter_ = nullptr;
    QLineEdit* cover_edit_ = nullptr;
    ScheduleField* schedule_field_ = nullptr;
    QComboBox* parallel_choice_ = nullptr;
    std::vector<PlatformCard*> cards_;
    PlatformCardGrid* card_grid_ = nullptr;
    QPushButton* publish_button_ = nullptr;
    QPushButton* stop_button_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    QGroupBox* intro_panel_ = nullptr;
    QPushButton* intro_toggle_ = nullptr;
    bool intro_shown_ = true;

    PublishWorker* worker_ = nullptr;
    // Serial of the current run; reports of any other run are ignored.
    int run_serial_ = 0;
    PublishWorker::TaskRun task_run_;
};

}  // namespace qc::gui
