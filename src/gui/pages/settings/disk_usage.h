#pragma once
// How much space the workspace's folders take, summed on a worker thread,
// and the size text the settings page shows.

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QThread>
#include <filesystem>
#include <optional>

namespace qc::gui {

// The byte counts by key: "videos", "materials", "covers", "logs",
// "screenshots", "profiles" and "total" (the sum of the six).
using SizeMap = QMap<QString, qint64>;

// The storage rows' keys in order.
inline const QStringList STORAGE_KEYS = {QStringLiteral("videos"),      QStringLiteral("materials"),
                                         QStringLiteral("covers"),      QStringLiteral("logs"),
                                         QStringLiteral("screenshots"), QStringLiteral("profiles")};

// _fmt_size: " GB" and " MB" with one decimal, " KB" and " B" with none;
// halves round to the even digit (1536 and 2560 bytes both give "2 KB").
QString format_size(double bytes);

// _dir_size: the bytes of all regular files below `folder`, at any depth; 0
// for a missing folder. An error during the walk ends it with the sum so far,
// as does a request to stop the calling thread.
qint64 dir_size(const std::filesystem::path& folder);

// The sizes of videos, materials and covers under `root`, and of the logs,
// screenshots and profiles subfolders of each folder in root/platforms.
SizeMap measure_workspace(const std::filesystem::path& root);

// The drive or mount point that holds `root` ("D:\" on Windows) and its free
// bytes; nothing when that cannot be read (a drive that does not exist).
struct FreeSpace {
    QString drive;
    qint64 bytes = 0;
};
std::optional<FreeSpace> free_space_of(const std::filesystem::path& root);

// Sums the workspace under the root given at construction and reports once.
class DiskUsageWorker : public QThread {
    Q_OBJECT
public:
    explicit DiskUsageWorker(std::filesystem::path root, QObject* parent = nullptr);

signals:
    void result_ready(const qc::gui::SizeMap& sizes);
    void free_space_ready(const QString& drive, qint64 bytes, bool known);

protected:
    void run() override;

private:
    std::filesystem::path root_;
};

}  // namespace qc::gui

Q_DECLARE_METATYPE(qc::gui::SizeMap)
