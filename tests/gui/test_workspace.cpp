/*
 * Redirects the program's root and home folders into a temporary directory for as long as one
 * object lives. The constructor saves the old environment before setting the new values, and the
 * destructor puts it back and clears the desktop override. Other methods build their paths from
 * base(), so they stay inside that directory. The environment belongs to the whole process, so the
 * object must exist before the tested code reads it.
 */
#include "test_workspace.h"

#include "core/local_paths.h"
#include "gui/desktop_paths.h"

#include <QDir>
#include <fstream>
#include <string>

namespace {

// The variable the program reads its home folder from on this system.
#ifdef _WIN32
constexpr const char* HOME_VARIABLE = "USERPROFILE";
#else
constexpr const char* HOME_VARIABLE = "HOME";
#endif

// qgetenv returns an empty array for an unset variable as well as for an empty one, so was_set has
// to decide between writing and removing.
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
    // dir_ is declared first in the class, so the temporary folder already exists when root() and
    // home() are used here.
    std::filesystem::create_directories(root());
    std::filesystem::create_directories(home());
    qputenv("PUBLISHER_LOCAL_HOME", QByteArray::fromStdString(root().string()));
    qputenv(HOME_VARIABLE, QByteArray::fromStdString(home().string()));
    qc::gui::override_desktop_data_root(root());
}

TestWorkspace::~TestWorkspace() {
    restore("PUBLISHER_LOCAL_HOME", had_root_, saved_root_);
    restore(HOME_VARIABLE, true, saved_home_);
    // The body runs before dir_ is destroyed, so the override is dropped while the folder still
    // exists.
    qc::gui::override_desktop_data_root({});
}

// The temporary folder in the system's own form (Qt writes "C:/Users/...").
std::filesystem::path TestWorkspace::base() const {
    return qc::path_from_text(QDir::toNativeSeparators(dir_.path()).toStdString());
}

std::filesystem::path TestWorkspace::root() const { return base() / "root"; }

std::filesystem::path TestWorkspace::home() const { return base() / "home"; }

// `relative` must not be absolute, since operator/ would then discard the root.
std::filesystem::path TestWorkspace::make_file(const std::filesystem::path& relative, std::size_t bytes) const {
    std::filesystem::path path = root() / relative;
    path.make_preferred();  // "videos/1.1.mp4" is written as the system writes paths
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary, so the file is flushed and closed before the path is returned.
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
    return path;
}

void TestWorkspace::log_in(const char* platform_value) const {
    std::filesystem::create_directories(root() / "platforms" / platform_value / "profiles" / "Default");
}
