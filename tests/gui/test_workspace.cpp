#include "test_workspace.h"

#include <fstream>
#include <string>

namespace {

// The variable the program reads its home folder from on this system.
#ifdef _WIN32
constexpr const char* HOME_VARIABLE = "USERPROFILE";
#else
constexpr const char* HOME_VARIABLE = "HOME";
#endif

void restore(const char* name, bool was_set, const QByteArray& value) {
    if (was_set)
        qputenv(name, value);
    else
        qunsetenv(name);
}

}  // namespace

TestWorkspace::TestWorkspace()
    : saved_root_(qgetenv("PUBLISHER_LOCAL_HOME")),
      saved_home_(qgetenv(HOME_VARIABLE)),
      had_root_(qEnvironmentVariableIsSet("PUBLISHER_LOCAL_HOME")) {
    std::filesystem::create_directories(root());
    std::filesystem::create_directories(home());
    qputenv("PUBLISHER_LOCAL_HOME", QByteArray::fromStdString(root().string()));
    qputenv(HOME_VARIABLE, QByteArray::fromStdString(home().string()));
}

TestWorkspace::~TestWorkspace() {
    restore("PUBLISHER_LOCAL_HOME", had_root_, saved_root_);
    restore(HOME_VARIABLE, true, saved_home_);
}

std::filesystem::path TestWorkspace::root() const { return std::filesystem::path(dir_.path().toStdString()) / "root"; }

std::filesystem::path TestWorkspace::home() const { return std::filesystem::path(dir_.path().toStdString()) / "home"; }

std::filesystem::path TestWorkspace::make_file(const std::filesystem::path& relative, std::size_t bytes) const {
    const std::filesystem::path path = root() / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
    return path;
}

void TestWorkspace::log_in(const char* platform_value) const {
    std::filesystem::create_directories(root() / "platforms" / platform_value / "profiles" / "Default");
}
