#include "materials/json_maps.h"

#include "core/errors.h"
#include "core/json_values.h"
#include "materials/tags.h"
#include "materials/unicode_text.h"

namespace qc::materials {

Json read_json_object(const std::filesystem::path& path) {
    Json value = parse_json_text(read_file_bytes(path), path_text(path));
    if (!value.is_object()) throw ValidationError("expected object: " + path_text(path));
    return value;
}

std::map<std::string, std::string> load_string_map(const std::filesystem::path& path) {
    const Json object = read_json_object(path);
    std::map<std::string, std::string> map;
    for (auto entry = object.begin(); entry != object.end(); ++entry)
        map.emplace_hint(map.end(), entry.key(), json_to_text(entry.value()));
    return map;
}

std::map<std::string, std::vector<std::string>> load_tags_map(const std::filesystem::path& path) {
    const Json object = read_json_object(path);
    std::map<std::string, std::vector<std::string>> map;
    for (auto entry = object.begin(); entry != object.end(); ++entry)
        map.emplace_hint(map.end(), entry.key(), normalize_tags(entry.value()));
    return map;
}

}  // namespace qc::materials
