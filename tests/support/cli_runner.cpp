/*
 * Runs the quillcast executable as a child process against a temporary workspace and hands back
 * its exit code and output. A test can prepare files with write, call run, then inspect results
 * with read; all three work under the same root_. Each run starts a fresh process, so state
 * carries over between runs only through files on disk.
 */
#include "cli_runner.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <QProcess>
#include <QProcessEnvironment>

namespace qc::testing {

namespace {

// Windows writes text with CRLF line ends (its console and the records);
// tests compare with "\n".
std::string lf_line_ends(std::string text) {
#ifdef _WIN32
    std::string out;
    out.reserve(text.size());
    // Drops a "\r" only when "\n" follows: "a\r\nb" becomes "a\nb", while a lone or final "\r"
    // stays.
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out.push_back(text[i]);
    return out;
#else
    return text;
#endif
}

}  // namespace

std::string quillcast_executable() { return QUILLCAST_EXECUTABLE; }

CliWorkspace::CliWorkspace() {
    if (!dir_.isValid()) throw std::runtime_error("cannot create a temporary folder");
    // Only the path is set here; the "workspace" folder itself is not created.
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
    // Closes the child's standard input, so a command that reads it sees end of file instead of
    // waiting until the timeout.
    process.closeWriteChannel();
    CliOutcome outcome;
    if (!process.waitForFinished(timeout_ms)) {
        process.kill();
        process.waitForFinished();
        outcome.err = "timed out";
        return outcome;
    }
    // A crash has no usable exit code, so it gives -1, the same value a timeout leaves.
    outcome.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.out = lf_line_ends(process.readAllStandardOutput().toStdString());
    outcome.err = lf_line_ends(process.readAllStandardError().toStdString());
    return outcome;
}

std::filesystem::path CliWorkspace::path(const std::string& relative) const {
    // Going through u8string makes the path decode as UTF-8 rather than the system's narrow
    // encoding, which matters for non-ASCII names on Windows.
    return root_ / std::filesystem::path(std::u8string(relative.begin(), relative.end())).make_preferred();
}

std::string CliWorkspace::read(const std::string& relative) const {
    std::ifstream in(path(relative), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path(relative).string());
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return lf_line_ends(buffer.str());
}

void CliWorkspace::write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::create_directories(path(relative).parent_path());
    std::ofstream out(path(relative), std::ios::binary);
    out << bytes;
}

}  // namespace qc::testing
