#pragma once
// Unicode helpers shared by the materials code. Text travels as UTF-8
// std::string; white space is Unicode white space (QChar::isSpace), so the
// ideographic space U+3000 and no-break spaces count.

#include <filesystem>
#include <string>
#include <string_view>

#include <QString>

namespace qc::materials {

QString to_qstring(std::string_view utf8);
std::string to_utf8(const QString& text);

// `text` without Unicode white space at either end; no copy is made.
std::string_view trim_view(std::string_view text);

// True when `text` is empty or white space only.
bool is_blank(std::string_view text);

// `text` without every leading "#".
std::string_view strip_leading_hashes(std::string_view text);

// A path as UTF-8 text, for messages and payloads, and back.
std::string path_text(const std::filesystem::path& path);
std::filesystem::path path_from_utf8(std::string_view text);

}  // namespace qc::materials
