/*
 * Starts the quillcast executable as a child process, collects its exit code and both output
 * streams once it ends, and picks the last JSON object out of printed text.
 */
#include "quillcast_process.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace qc::testing {

CommandOutcome run_quillcast(const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QString::fromUtf8(QUILLCAST_EXECUTABLE), arguments);
    EXPECT_TRUE(process.waitForStarted(10000));
    EXPECT_TRUE(process.waitForFinished(240000)) << "quillcast did not finish";
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

Json last_printed_json(const std::string& out) {
    // In "step\n{...}" the match is the newline, hence the added one; text that opens with the
    // object has no such newline.
    size_t start = out.rfind("\n{");
    start = start == std::string::npos ? out.find('{') : start + 1;
    if (start == std::string::npos) return nullptr;
    return Json::parse(out.substr(start), nullptr, false);
}

}  // namespace qc::testing
