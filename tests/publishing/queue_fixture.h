/*
 * Gives queue tests a throwaway workspace on disk: helpers that write, read back and list files,
 * and a class that owns a temporary directory and fills it with videos and episode materials. Both
 * kinds of input lie under one root folder, which exists from construction on and goes away with
 * the object.
 */
#pragma once
// A temporary workspace root with videos and materials for queue tests.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "core/local_paths.h"
#include "materials/episode.h"

namespace qc::fixtures {

inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The names of the entries of `folder`, sorted.
inline std::vector<std::string> file_names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so without the sort a comparison with a fixed list
    // could fail at random.
    std::sort(names.begin(), names.end());
    return names;
}

class QueueWorkspace {
public:
    QueueWorkspace() : root_(std::filesystem::path(dir_.path().toStdString()) / "ws") {
        std::filesystem::create_directories(root_);
    }

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path materials() const { return root_ / "materials"; }

    std::filesystem::path add_video(const std::string& name) const {
        std::filesystem::path path = root_ / "videos" / name;
        // Five bytes of text are enough for a file that exists and is not empty; it cannot be
        // played.
        write_bytes(path, "video");
        return path;
    }

    void add_episode(const std::string& video_id, const std::string& title = "标题") const {
        materials::write_episode_file(materials(), {video_id, title, "简介", {"a", "b", "c", "d", "e"}});
    }

private:
    // Must stay above root_: members are initialised in declaration order, and root_ is built from
    // this directory's path.
    QTemporaryDir dir_;
    std::filesystem::path root_;
};

}  // namespace qc::fixtures
