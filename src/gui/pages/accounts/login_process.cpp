/*
 * Starts a login child detached from the desktop and afterwards knows it only by its process id.
 * Because no QProcess object is kept, the state, stop and kill calls all go through that id, and
 * copies of a LoginProcess refer to the same child.
 */
#include "gui/pages/accounts/login_process.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include "core/local_paths.h"
#include "core/platform.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace qc::gui {

namespace {

// Returned by reference so that set_program can write to it; the static is created on first use.
QString& program_override() {
    static QString program;
    return program;
}

}  // namespace

QString LoginProcess::program() {
    return program_override().isEmpty() ? QCoreApplication::applicationFilePath() : program_override();
}

void LoginProcess::set_program(const QString& program) { program_override() = program; }

// On failure the result has pid 0, so started() is false, and the reason goes to error unless that
// is null.
LoginProcess LoginProcess::start(const std::filesystem::path& data_root, PublishPlatform platform, QString* error,
                                 const std::string& account) {
    const QString root = QString::fromStdString(path_text(data_root));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A variable that is set but empty counts as not set; a value already present is kept.
    if (environment.value(QString::fromLatin1(ENV_HOME)).isEmpty())
        environment.insert(QString::fromLatin1(ENV_HOME), root);

    QProcess process;
    process.setProgram(program());
    // Passed as separate items, so a root path with spaces needs no quoting here.
    QStringList arguments = {QStringLiteral("ensure-logins"), QStringLiteral("--root"), root,
                             QStringLiteral("--platform"), QString::fromStdString(to_text(platform))};
    if (!account.empty()) arguments << QStringLiteral("--account") << QString::fromStdString(account);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    // The child can outlive the desktop, so its streams are tied to the null device and not to the
    // desktop's own.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
#ifdef _WIN32
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* arguments) { arguments->flags |= CREATE_NO_WINDOW; });
#endif
    LoginProcess child;
    qint64 pid = 0;
    if (!process.startDetached(&pid) || pid <= 0) {
        if (error) *error = process.errorString();
        return child;
    }
    child.pid_ = pid;
    return child;
}

bool LoginProcess::running() const { return process_running(pid_); }

void LoginProcess::request_stop() const {
    // Checked first so that no request goes to a child that has already ended.
    if (running()) request_process_stop(pid_);
}

void LoginProcess::kill() const {
    if (running()) kill_process(pid_);
}

}  // namespace qc::gui
