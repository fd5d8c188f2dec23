// Workspace paths and the rule for local file paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <QTemporaryDir>

#include "core/asset_path.h"
#include "core/errors.h"
#include "core/local_paths.h"

using namespace qc;
namespace fs = std::filesystem;

namespace {

// Turns the validator's outcome into text that a table can compare: the message of a
// ValidationError, or an empty string when the path is accepted. An exception of another type is
// not caught here and fails the test.
std::string refusal(const std::string& value, bool must_exist, bool windows_ok) {
    try {
        validate_local_asset_path(value, must_exist, windows_ok);
    } catch (const ValidationError& error) {
        return error.what();
    }
    return "";
}

// Sets an environment variable for the scope of a test.
class ScopedEnv {
public:
    // Keeps the name pointer itself, not a copy, because the destructor needs it again. The name
    // must outlive this object, as a string literal does.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before the change, since the text getenv points to may not
        // survive a later setenv.
        if (const char* old = std::getenv(name)) old_ = old;
        // A null value removes the variable; an empty string is passed on as a value.
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { old_.empty() ? unsetenv(name_) : setenv(name_, old_.c_str(), 1); }

private:
    const char* name_;
    std::string old_;
};

}  // namespace

TEST(LooksLikeWindowsPath, RecognisesDriveAndShareRoots) {
    // Either slash and either case of drive letter count, and a bare drive root is enough.
    for (const char* yes : {"C:\\videos\\1.1.mp4", "c:/videos/1.1.mp4", "\\\\nas\\share\\1.1.mp4", "D:\\"})
        EXPECT_TRUE(looks_like_windows_path(yes)) << yes;
    // "C:videos" has no separator after the colon, so it is relative to the drive's current
    // folder. "\\nas" names a server but no share.
    for (const char* no : {"", "C:videos\\1.1.mp4", "\\videos\\1.1.mp4", "/home/u/1.1.mp4", "videos\\1.1.mp4", "\\\\nas"})
        EXPECT_FALSE(looks_like_windows_path(no)) << no;
}

TEST(ValidateLocalAssetPath, AppliesTheFirstRuleThatMatches) {
    QTemporaryDir dir;
    std::string existing = dir.path().toStdString() + "/v.mp4";
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // validator looks for it.
    std::ofstream(existing) << "x";
    std::string missing = dir.path().toStdString() + "/none.mp4";
    struct Case { std::string value; bool must_exist; bool windows_ok; std::string message; };
    const Case cases[] = {
        {"", false, false, "path is required"},
        // A drive-letter path is a local path on Windows; elsewhere it is
        // refused unless the caller allows it, and then not looked for.
        {"D:\\videos\\1.1.mp4", false, false,
         is_windows() ? "" : "Windows path requires Windows runtime or --windows-paths-ok: D:\\videos\\1.1.mp4"},
        {"D:\\videos\\1.1.mp4", true, true, is_windows() ? "local file does not exist: D:\\videos\\1.1.mp4" : ""},
        {"videos/1.1.mp4", false, false, "path must be absolute: videos/1.1.mp4"},
        {missing, false, false, ""},
        {missing, true, false, "local file does not exist: " + missing},
        {existing, true, false, ""},
        {dir.path().toStdString(), true, false, ""},
    };
    // The whole message is compared, so a case also shows which rule answered. The last case is a
    // folder: with must_exist set, it is enough that something exists at the path.
    for (const auto& c : cases) EXPECT_EQ(refusal(c.value, c.must_exist, c.windows_ok), c.message) << c.value;
}

TEST(ValidateLocalAssetPath, ExpandsHomeButNamesThePathAsGiven) {
    QTemporaryDir home;
    // The bytes from toUtf8 live only until this statement ends. That is long enough, because the
    // constructor hands them to setenv and does not keep the pointer.
    ScopedEnv env(is_windows() ? "USERPROFILE" : "HOME", home.path().toUtf8().constData());
    EXPECT_EQ(refusal("~/v.mp4", true, false), "local file does not exist: ~/v.mp4");
    std::ofstream(home.path().toStdString() + "/v.mp4") << "x";
    // The same call now passes, which proves that "~" was resolved through the variable set above.
    EXPECT_EQ(refusal("~/v.mp4", true, false), "");
}

TEST(LocalPaths, RootFromEnvironmentOrHome) {
    {
        // The inner block puts the variable back before the next setting is tried.
        ScopedEnv env("PUBLISHER_LOCAL_HOME", "/srv/ws");
        EXPECT_EQ(default_root(), fs::path("/srv/ws"));
    }
    // The home folder and the default workspace of each system.
#ifdef _WIN32
    ScopedEnv home("USERPROFILE", "C:\\Users\\u");
    ScopedEnv local_app_data("LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local");
    const fs::path home_path = "C:\\Users\\u";
    const fs::path default_workspace = "C:\\Users\\u\\AppData\\Local\\Brennaway";
#else
    ScopedEnv home("HOME", "/home/u");
    const fs::path home_path = "/home/u";
    const fs::path default_workspace = "/home/u/.brennaway";
#endif
    {
        ScopedEnv env("PUBLISHER_LOCAL_HOME", "");
        EXPECT_EQ(default_root(), default_workspace) << "empty counts as unset";
    }
    ScopedEnv env("PUBLISHER_LOCAL_HOME", "~/pub");
    EXPECT_EQ(default_root(), home_path / "pub");
    // A root given as an argument wins over PUBLISHER_LOCAL_HOME, which still says "~/pub" here;
    // "~" is expanded in it as well.
    LocalPaths paths = get_local_paths(std::string("~/x"));
    EXPECT_EQ(paths.handoff_outgoing, home_path / "x" / "handoff" / "outgoing");
    EXPECT_EQ(paths.as_dict().begin().key(), "root");
    EXPECT_EQ(paths.as_path_list().size(), 10u);
}

TEST(LocalPaths, EnsureCreatesAllFoldersAndReportsBlockedOnes) {
    QTemporaryDir dir;
    LocalPaths paths = get_local_paths(dir.path().toStdString() + "/ws");
    paths.ensure();
    for (const auto& folder : paths.as_path_list()) EXPECT_TRUE(fs::is_directory(folder)) << folder;
    paths.ensure();  // existing folders are fine

    LocalPaths blocked = get_local_paths(dir.path().toStdString() + "/blocked");
    // The root is made by hand because an ofstream does not create missing folders. The file can
    // then take the place of the tasks folder before ensure runs.
    fs::create_directories(blocked.root);
    std::ofstream(blocked.tasks) << "a file where a folder belongs";
    EXPECT_THROW(blocked.ensure(), FileSystemError);
}
