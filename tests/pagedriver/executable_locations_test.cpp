// Where the browser is looked for on Windows: the machine-wide and per-user
// install folders, with simulated installs in a temporary folder.
#include <gtest/gtest.h>

#ifdef _WIN32

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QTemporaryDir>

#include "pagedriver/launch_options.h"

using namespace pagedriver;
namespace fs = std::filesystem;

namespace {

// Sets a variable for the test's duration, wide so that Chinese folder
// names survive; the old value comes back afterwards.
class ScopedWideEnv {
public:
    // Only the pointer to the name is kept, so the name must outlive this object; the literals
    // used below do. The old value is copied before the variable is changed, and stays empty if
    // the variable was not set.
    ScopedWideEnv(const wchar_t* name, const std::wstring& value) : name_(name) {
        if (const wchar_t* old = _wgetenv(name)) old_ = old;
        _wputenv_s(name, value.c_str());
    }
    // On Windows an empty value removes the variable, so one that was unset before is unset again.
    ~ScopedWideEnv() { _wputenv_s(name_, old_.c_str()); }

private:
    const wchar_t* name_;
    std::wstring old_;
};

// Member order matters: the temporary folder must exist before the paths are built from it, and
// the paths before the variables are set. Destruction runs the other way, so the environment is
// restored before the folder is deleted.
class ExecutableLocations : public ::testing::Test {
protected:
    fs::path folder(const std::wstring& name) const { return fs::path(dir_.path().toStdWString()) / name; }

    fs::path install(const fs::path& root, const fs::path& relative) const {
        const fs::path executable = root / relative;
        fs::create_directories(executable.parent_path());
        // The stream is a temporary, so the file is closed and on disk before the path is
        // returned.
        std::ofstream(executable) << "MZ";
        return executable;
    }

    QTemporaryDir dir_;
    const fs::path program_files = folder(L"Program Files");
    const fs::path program_files_x86 = folder(L"Program Files (x86)");
    const fs::path user_local = folder(L"李雷\\AppData\\Local");
    ScopedWideEnv env_a{L"ProgramFiles", program_files.wstring()};
    ScopedWideEnv env_b{L"ProgramFiles(x86)", program_files_x86.wstring()};
    ScopedWideEnv env_c{L"LOCALAPPDATA", user_local.wstring()};
};

const fs::path kChrome = fs::path("Google") / "Chrome" / "Application" / "chrome.exe";
const fs::path kEdge = fs::path("Microsoft") / "Edge" / "Application" / "msedge.exe";

// The variables point to empty folders, so a browser really installed on the machine must not be
// found through them.
TEST_F(ExecutableLocations, NothingInstalledIsNotFound) {
    EXPECT_FALSE(resolve_executable(Channel::Msedge).has_value());
    EXPECT_FALSE(resolve_executable(Channel::Chrome).has_value());
}

// The 64-bit folder holds no Edge here, so the search has to go on to the second one.
TEST_F(ExecutableLocations, EdgeInTheThirtyTwoBitFolderIsFound) {
    const fs::path edge = install(program_files_x86, kEdge);
    EXPECT_EQ(resolve_executable(Channel::Msedge), edge);
}

TEST_F(ExecutableLocations, APerUserChromeUnderAChineseNameIsFound) {
    const fs::path chrome = install(user_local, kChrome);
    EXPECT_EQ(resolve_executable(Channel::Chrome), chrome);
}

TEST_F(ExecutableLocations, TheMachineWideInstallComesFirst) {
    // The per-user copy is installed first, so the result cannot be explained by the order in
    // which the files were created.
    install(user_local, kChrome);
    const fs::path machine_wide = install(program_files, kChrome);
    EXPECT_EQ(resolve_executable(Channel::Chrome), machine_wide);
}

}  // namespace

#endif
