#pragma once
// The facts of the settings page's "系统信息" group: operating system, free
// memory, drives (read from wmic's output on Windows), the browser and the
// data folder. Gathering runs outside commands, so the page does it
// on a worker thread.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/asset_path.h"

namespace qc::gui {

struct SystemInfoEntry {
    QString label;  // e.g. "操作系统:"
    QString value;
};

inline const QString UNKNOWN_VALUE = QStringLiteral("未知");

// Name, release and machine type separated by blanks ("Windows 10 AMD64").
QString os_description();

// Standard output of `wmic ARGS` run with a 10-second time-out; nothing when
// the command is missing, fails or times out.
std::optional<QString> run_wmic(const QStringList& arguments);

// The text of wmic's output: UTF-16 when it starts with that byte-order mark
// (as wmic writes on some hosts), else the system's code page.
QString wmic_text(const QByteArray& output);

// "12345 MB" from the output of `wmic os get FreePhysicalMemory` (the second
// non-blank line, in KB); UNKNOWN_VALUE when it cannot be read.
QString free_memory_text(const std::optional<QString>& output);

// One "磁盘 C::" entry per drive line of `wmic logicaldisk get
// size,freespace,caption` ("Caption FreeSpace Size"): "12 GB 可用 / 100 GB".
// Lines with fewer than three fields are skipped; a line whose numbers cannot
// be read ends the list.
std::vector<SystemInfoEntry> drive_entries(const std::optional<QString>& output);

// "12345 MB" from the text of /proc/meminfo (its MemAvailable line, in kB);
// UNKNOWN_VALUE when it cannot be read.
QString available_memory_text(const std::optional<QString>& meminfo);

// The memory free for programs, asked of the system itself: on Windows from
// `wmic` (free_memory_text), on Linux from /proc/meminfo, on macOS from the
// kernel's page counts; UNKNOWN_VALUE elsewhere or when it cannot be read.
QString system_free_memory_text(bool windows = is_windows());

// On Windows "Microsoft Edge（已安装）" or "未检测到 Edge，可能影响发布功能";
// elsewhere the browser publishing will use ("Chromium（已安装：/usr/bin/chromium）")
// or, when there is none, that publishing needs one and how to install it.
QString browser_text(bool windows = is_windows());

// Every entry in order: 操作系统, 可用内存, the drives, 浏览器, 数据目录.
// `windows` chooses the Windows rules (tests use it to try them anywhere).
std::vector<SystemInfoEntry> gather_system_info(const QString& data_root, bool windows = is_windows());

}  // namespace qc::gui
