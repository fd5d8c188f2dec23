/*
 * Gathers facts about the computer as label and value pairs for the settings page.
 * gather_system_info joins the parts in display order; each part either asks Qt or the system
 * directly, or runs wmic and hands its output to a parser. The parsers take text, or nothing when
 * the command or file gave none, so they work without the system they describe. A failed reading
 * becomes UNKNOWN_VALUE, or no drive entries, and does not stop the others. Running wmic blocks
 * the calling thread, but ends early when the background work is cancelled.
 */
#include "gui/pages/settings/system_info.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>

#include "core/asset_path.h"
#include "gui/browser_locations.h"
#include "gui/environment_check.h"
#include "gui/pages/shared/background_work.h"

#if defined(__APPLE__)
#include <mach/mach.h>
#endif

namespace qc::gui {

namespace {

// Applies to the start of the command and then again to its run.
constexpr int WMIC_TIMEOUT_MS = 10000;
constexpr int WAIT_STEP_MS = 100;
// 1024 * 1024 * 1024.
constexpr double BYTES_PER_GB = 1073741824.0;

// wmic ends its lines with "\r\r\n".
QStringList non_blank_lines(const QString& text) {
    // "FreePhysicalMemory\r\r\n8123456\r\r\n\r\r\n" gives two lines: the heading and the number.
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();  // also drops the carriage returns
        if (!trimmed.isEmpty()) lines << trimmed;
    }
    return lines;
}

// Windows names its 64-bit x86 machines AMD64.
QString machine_type() {
    const QString architecture = QSysInfo::currentCpuArchitecture();
    if (is_windows() && architecture == QLatin1String("x86_64")) return QStringLiteral("AMD64");
    return architecture;
}

QString system_name() {
    if (is_windows()) return QStringLiteral("Windows");
    QString kernel = QSysInfo::kernelType();
    if (kernel == QLatin1String("darwin")) return QStringLiteral("Darwin");
    // Turns "linux" into "Linux". The test is needed because an empty string has no first
    // character to change.
    if (!kernel.isEmpty()) kernel[0] = kernel[0].toUpper();
    return kernel;
}

QString system_release() { return is_windows() ? QSysInfo::productVersion() : QSysInfo::kernelVersion(); }

#if defined(__APPLE__)
// Free and inactive pages, which the system hands to programs on demand.
QString mac_free_memory_text() {
    // The count goes in as the room in the structure and comes back as the part that was filled.
    vm_statistics64_data_t pages{};
    mach_msg_type_number_t count = HOST_VM_INFO64_COUNT;
    if (host_statistics64(mach_host_self(), HOST_VM_INFO64, reinterpret_cast<host_info64_t>(&pages), &count) !=
        KERN_SUCCESS)
        return UNKNOWN_VALUE;
    // 65536 pages of 16384 bytes make 1073741824 bytes, shown as "1024 MB".
    const auto bytes = static_cast<qulonglong>(pages.free_count + pages.inactive_count) *
                       static_cast<qulonglong>(vm_page_size);
    return QString::number(bytes / (1024 * 1024)) + QStringLiteral(" MB");
}
#endif

}  // namespace

// One part that is missing or unknown makes the whole text UNKNOWN_VALUE, so no half description
// is shown.
QString os_description() {
    const QStringList parts = {system_name(), system_release(), machine_type()};
    for (const QString& part : parts)
        if (part.isEmpty() || part == QLatin1String("unknown")) return UNKNOWN_VALUE;
    return parts.join(QLatin1Char(' '));
}

std::optional<QString> run_wmic(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("wmic"), arguments);
    if (!process.waitForStarted(WMIC_TIMEOUT_MS)) return std::nullopt;
    // Ends the command's standard input, so that it cannot wait for input that never comes.
    process.closeWriteChannel();
    // Short waits, so that a page closing meanwhile does not wait for the time-out.
    QElapsedTimer clock;
    clock.start();
    // waitForFinished also returns false when the process has already ended, so the state is
    // checked again before a false result is taken as time passing.
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(WAIT_STEP_MS)) {
        if (process.state() == QProcess::NotRunning) break;
        if (clock.elapsed() >= WMIC_TIMEOUT_MS || background_work_cancelled()) {
            process.kill();
            // Lets the killed process end before the QProcess is destroyed, which must not happen
            // while it runs.
            process.waitForFinished();
            return std::nullopt;
        }
    }
    // The exit code means something only after a normal exit, so the status is tested first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
    return wmic_text(process.readAllStandardOutput());
}

QString wmic_text(const QByteArray& output) {
    if (!output.startsWith("\xFF\xFE")) return QString::fromLocal8Bit(output);
    // The two bytes of the mark are dropped. The length is then given in 16-bit units, not bytes:
    // 10 bytes are 5 units.
    const QByteArray units = output.mid(2);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(units.constData()), units.size() / 2);
}

QString free_memory_text(const std::optional<QString>& output) {
    if (!output) return UNKNOWN_VALUE;
    const QStringList lines = non_blank_lines(*output);
    // The first line is the column heading, so a number needs a second one.
    if (lines.size() < 2) return UNKNOWN_VALUE;
    bool ok = false;
    const qlonglong kilobytes = lines[1].toLongLong(&ok);
    if (!ok) return UNKNOWN_VALUE;
    // Whole division drops the rest: 8123456 KB give "7933 MB".
    return QString::number(kilobytes / 1024) + QStringLiteral(" MB");
}

std::vector<SystemInfoEntry> drive_entries(const std::optional<QString>& output) {
    std::vector<SystemInfoEntry> entries;
    if (!output) return entries;
    const QStringList lines = non_blank_lines(*output);
    // Starts at 1 to pass over the heading. wmic prints the columns in alphabetical order whatever
    // order was asked for, hence caption, free space, size.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A drive without a medium, such as an empty card reader, has a caption but no numbers.
        if (fields.size() < 3) continue;
        bool free_ok = false;
        bool size_ok = false;
        const double free_bytes = fields[1].toDouble(&free_ok);
        const double size_bytes = fields[2].toDouble(&size_ok);
        if (!free_ok || !size_ok) break;
        // "C: 53687091200 107374182400" gives "50 GB 可用 / 100 GB". The caption brings its own
        // colon, and the label adds another.
        entries.push_back({QStringLiteral("磁盘 ") + fields[0] + QLatin1Char(':'),
                           QStringLiteral("%1 GB 可用 / %2 GB")
                               .arg(QString::number(free_bytes / BYTES_PER_GB, 'f', 0),
                                    QString::number(size_bytes / BYTES_PER_GB, 'f', 0))});
    }
    return entries;
}

QString available_memory_text(const std::optional<QString>& meminfo) {
    if (!meminfo) return UNKNOWN_VALUE;
    // The multiline option lets ^ and $ match at each line, as the wanted line stands amid others.
    // Being static, the pattern is built once.
    static const QRegularExpression available(QStringLiteral("^MemAvailable:\\s*(\\d+)\\s*kB\\s*$"),
                                              QRegularExpression::MultilineOption);
    const auto match = available.match(*meminfo);
    if (!match.hasMatch()) return UNKNOWN_VALUE;
    bool ok = false;
    const qlonglong kilobytes = match.captured(1).toLongLong(&ok);
    if (!ok) return UNKNOWN_VALUE;
    return QString::number(kilobytes / 1024) + QStringLiteral(" MB");
}

// The argument is tested at run time but the other systems are chosen at compile time, so the
// Windows branch can run anywhere; without wmic it gives UNKNOWN_VALUE.
QString system_free_memory_text(bool windows) {
    if (windows)
        return free_memory_text(
            run_wmic({QStringLiteral("os"), QStringLiteral("get"), QStringLiteral("FreePhysicalMemory")}));
#if defined(__APPLE__)
    return mac_free_memory_text();
#else
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly)) return UNKNOWN_VALUE;
    return available_memory_text(QString::fromLatin1(meminfo.readAll()));
#endif
}

QString browser_text(bool windows) {
    // Looks at the first of Edge's system paths, so that list must not be empty.
    if (windows)
        return any_file_exists({edge_system_paths().front()}) ? QStringLiteral("Microsoft Edge（已安装）")
                                                              : QStringLiteral("未检测到 Edge，可能影响发布功能");
    const EnvironmentCheck check = check_environment();
    if (!check.browser_found)
        return QStringLiteral("未找到 Chrome、Chromium 或 Edge，发布功能无法使用（") + browser_install_text() +
               QStringLiteral("）");
    return check.browser_name + QStringLiteral("（已安装：") + check.browser_path + QStringLiteral("）");
}

std::vector<SystemInfoEntry> gather_system_info(const QString& data_root, bool windows) {
    std::vector<SystemInfoEntry> entries;
    entries.push_back({QStringLiteral("操作系统:"), os_description()});
    entries.push_back({QStringLiteral("可用内存:"), system_free_memory_text(windows)});
    // Not tied to `windows`: where wmic cannot be started the list is empty and no drive rows
    // appear. The returned list lives until the loop ends, so its entries can be moved out.
    for (SystemInfoEntry& drive : drive_entries(run_wmic(
             {QStringLiteral("logicaldisk"), QStringLiteral("get"), QStringLiteral("size,freespace,caption")})))
        entries.push_back(std::move(drive));
    entries.push_back({QStringLiteral("浏览器:"), browser_text(windows)});
    entries.push_back({QStringLiteral("数据目录:"), data_root});
    return entries;
}

}  // namespace qc::gui
