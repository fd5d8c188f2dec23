#pragma once
// Shared helpers of the materials tests: a scratch folder and checks of
// refusals by kind and exact message.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <QTemporaryDir>

#include "core/errors.h"

namespace materials_test {

namespace fs = std::filesystem;

class ScratchFolder {
public:
    ScratchFolder() : path_(dir_.path().toStdString()) {}
    const fs::path& path() const { return path_; }

private:
    QTemporaryDir dir_;
    fs::path path_;
};

inline void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Runs `action` and expects an error of type E whose message is `message`.
template <typename E, typename F>
void expect_error(F&& action, const std::string& message) {
    try {
        action();
        ADD_FAILURE() << "expected " << message;
    } catch (const E& error) {
        EXPECT_EQ(error.what(), message);
    }
}

template <typename F>
void expect_refusal(F&& action, const std::string& message) {
    expect_error<qc::ValidationError>(std::forward<F>(action), message);
}

// A valid episode file body for `id`.
inline std::string episode_json(const std::string& id, const std::string& title = "标题") {
    return R"({"video_id": ")" + id + R"(", "title": ")" + title +
           R"(", "description": "简介", "tags": ["a", "b", "c", "d", "e"]})";
}

}  // namespace materials_test
