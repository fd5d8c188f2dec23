#include "cli_runner.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <QProcess>
#include <QProcessEnvironment>

namespace qc::testing {

std::string quillcast_executable() { return QUILLCAST_EXECUTABLE; }

CliWorkspace::CliWorkspace() {
    if (!dir_.isValid()) throw std::runtime_error("cannot create a temporary folder");
    root_ = std::filesystem::path(dir_.path().toStdString()) / "workspace";
}

CliOutcome CliWorkspace::run(const std::vector<std::string>& args, const std::map<std::string, std::string>& extra_env,
                             int timeout_ms) const {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PUBLISHER_LOCAL_HOME", QString::fromStdString(root_.string()));
    for (const auto& [name, value] : extra_env) {
        if (value.empty()) env.remove(QString::fromStdString(name));
        else env.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    process.setProcessEnvironment(env);
    QStringList arguments;
    for (const auto& arg : args) arguments << QString::fromStdString(arg);
    process.start(QString::fromStdString(quillcast_executable()), arguments);
    process.closeWriteChannel();
    CliOutcome outcome;
    if (!process.waitForFinished(timeout_ms)) {
        process.kill();
        process.waitForFinished();
        outcome.err = "timed out";
        return outcome;
    }
    outcome.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.out = process.readAllStandardOutput().toStdString();
    outcome.err = process.readAllStandardError().toStdString();
    return outcome;
}

std::string CliWorkspace::read(const std::string& relative) const {
    std::ifstream in(path(relative), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path(relative).string());
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void CliWorkspace::write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::create_directories(path(relative).parent_path());
    std::ofstream out(path(relative), std::ios::binary);
    out << bytes;
}

}  // namespace qc::testing
