/*
 * Measures the workspace's folders and the free space of its disk on a background thread.
 * DiskUsageWorker::run() gets the sizes from measure_workspace(), which adds up dir_size() walks,
 * then the space from free_space_of(), and reports both by signal. The walks poll the thread's
 * interruption flag, so a request to stop takes effect in the middle of a large folder.
 */
#include "gui/pages/settings/disk_usage.h"

#include <QStorageInfo>
#include <cmath>
#include <system_error>

#include "core/asset_path.h"
#include "core/local_paths.h"

namespace qc::gui {

namespace {

constexpr double KB = 1024.0;
constexpr double MB = 1048576.0;
constexpr double GB = 1073741824.0;

// Rounds to `decimals` places, exact halves to the even digit.
QString rounded(double value, int decimals) {
    // With the default rounding mode, 1.25 to one place becomes 12.5, then 12, then "1.2".
    const double scale = std::pow(10.0, decimals);
    return QString::number(std::nearbyint(value * scale) / scale, 'f', decimals);
}

// The nearest folder of `path` (itself or an ancestor) that exists.
std::filesystem::path nearest_existing(std::filesystem::path path) {
    std::error_code error;
    while (!path.empty() && !std::filesystem::exists(path, error)) {
        const auto parent = path.parent_path();
        // A root is its own parent, so a missing root would loop forever without this; a relative
        // path runs out to empty instead.
        if (parent == path) break;
        path = parent;
    }
    return path;
}

}  // namespace

// The unit is chosen before rounding: 1048575 bytes is still below MB and shows as "1024 KB".
// Whole KB round halves to even, so 2560 bytes is "2 KB".
QString format_size(double bytes) {
    if (bytes >= GB) return rounded(bytes / GB, 1) + QStringLiteral(" GB");
    if (bytes >= MB) return rounded(bytes / MB, 1) + QStringLiteral(" MB");
    if (bytes >= KB) return rounded(bytes / KB, 0) + QStringLiteral(" KB");
    return rounded(bytes, 0) + QStringLiteral(" B");
}

// A missing folder sets the error and gives 0. Links to directories are not followed, which avoids
// cycles.
qint64 dir_size(const std::filesystem::path& folder) {
    qint64 total = 0;
    std::error_code error;
    std::filesystem::recursive_directory_iterator it(folder, error);
    for (const std::filesystem::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        // Leaves a partial total, which run() discards when it sees the same flag.
        if (QThread::currentThread()->isInterruptionRequested()) break;
        std::error_code file_error;
        if (!it->is_regular_file(file_error)) continue;
        const auto size = it->file_size(file_error);
        if (file_error) break;
        total += static_cast<qint64>(size);
    }
    return total;
}

SizeMap measure_workspace(const std::filesystem::path& root) {
    SizeMap sizes;
    // Gives every storage key an entry, even when its folder is missing.
    for (const QString& key : STORAGE_KEYS) sizes[key] = 0;
    for (const char* name : {"videos", "materials", "covers"}) sizes[QString::fromLatin1(name)] = dir_size(root / name);

    std::error_code error;
    for (std::filesystem::directory_iterator it(root / "platforms", error), end; !error && it != end;
         it.increment(error)) {
        std::error_code kind_error;
        if (!it->is_directory(kind_error)) continue;
        // Added across platforms: logs of 10 and 5 bytes give 15 under "logs".
        for (const char* name : {"logs", "screenshots", "profiles"})
            sizes[QString::fromLatin1(name)] += dir_size(it->path() / name);
    }
    qint64 total = 0;
    // Only names in STORAGE_KEYS count towards the total, so a newly measured folder must be
    // listed there too.
    for (const QString& key : STORAGE_KEYS) total += sizes[key];
    sizes[QStringLiteral("total")] = total;
    return sizes;
}

std::optional<FreeSpace> free_space_of(const std::filesystem::path& root) {
    if (is_windows()) {
        // For D:\work the root name is "D:"; the backslash makes it the drive's root.
        const QString drive = QString::fromStdString(path_text(root.root_name())) + QLatin1Char('\\');
        const QStorageInfo storage(drive);
        if (!storage.isValid() || !storage.isReady()) return std::nullopt;
        return FreeSpace{drive, storage.bytesAvailable()};
    }
    // The workspace may not exist yet, so its nearest existing ancestor stands for the disk.
    const QStorageInfo storage(QString::fromStdString(path_text(nearest_existing(root))));
    if (!storage.isValid() || !storage.isReady()) return std::nullopt;
    return FreeSpace{storage.rootPath(), storage.bytesAvailable()};
}

DiskUsageWorker::DiskUsageWorker(std::filesystem::path root, QObject* parent)
    : QThread(parent), root_(std::move(root)) {}

void DiskUsageWorker::run() {
    const SizeMap sizes = measure_workspace(root_);
    if (isInterruptionRequested()) return;
    const auto free = free_space_of(root_);
    // The last argument tells a full disk (0, true) from an unknown one (0, false).
    emit free_space_ready(free ? free->drive : QString(), free ? free->bytes : 0, free.has_value());
    emit result_ready(sizes);
}

}  // namespace qc::gui
