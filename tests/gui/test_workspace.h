#pragma once
// A temporary workspace root and home folder for one test, set through
// PUBLISHER_LOCAL_HOME and the system's home variable (HOME, or USERPROFILE
// on Windows), restored afterwards. The desktop's data root is the same
// folder for the test's life.

#include <QByteArray>
#include <QTemporaryDir>
#include <filesystem>

class TestWorkspace {
public:
    TestWorkspace();
    ~TestWorkspace();

    std::filesystem::path root() const;
    std::filesystem::path home() const;
    // Writes `bytes` bytes to `relative` under the root and returns its path.
    std::filesystem::path make_file(const std::filesystem::path& relative, std::size_t bytes = 16) const;
    // Creates root/platforms/<value>/profiles/Default.
    void log_in(const char* platform_value) const;

private:
    std::filesystem::path base() const;

    QTemporaryDir dir_;
    QByteArray saved_root_;
    QByteArray saved_home_;
    bool had_root_;
};
