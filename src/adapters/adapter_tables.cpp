/*
 * Turns a platform's compiled-in JSON document into typed, named values and lets a workspace file
 * replace some of them. load() runs built_in() first and then apply_override() if the workspace
 * file exists, so the built-in document settles which names exist and what kind each one has.
 * names_ keeps the document's order while values_ serves lookup by name, and both are filled
 * together. The typed readers go through find(), and those for lists and texts hand out references
 * into values_, so the object must outlive them. A bad built-in document or a wrong request by
 * calling code raises Error, a bad entry in the workspace file ValidationError.
 */
#include "adapters/adapter_tables.h"

#include <climits>
#include <cmath>

#include <QFile>

#include "core/errors.h"
#include "core/local_paths.h"

namespace qc {

namespace fs = std::filesystem;

namespace {

// What a JSON value is, in the words of the error messages.
std::string json_kind_text(const Json& value) {
    switch (value.type()) {
        case Json::value_t::array: return "a list";
        case Json::value_t::string: return "a text";
        // Whole numbers have two JSON types: the parser makes 5 unsigned and -5 signed. Users see
        // one wording for both.
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "a whole number";
        case Json::value_t::number_float: return "a number";
        case Json::value_t::boolean: return "true or false";
        case Json::value_t::object: return "an object";
        default: return "null";
    }
}

// The size test comes first: for a text shorter than the ending, the subtraction would wrap around
// and compare() would throw.
bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A poll interval of zero would poll forever.
bool must_be_positive(const std::string& name) { return ends_with(name, "_INTERVAL_SECONDS"); }

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

// ---- documents and files ----

std::string AdapterTables::resource_path(PublishPlatform platform) {
    return ":/adapters/tables/" + to_text(platform) + ".json";
}

// Only asks whether the resource exists; a malformed document shows up when built_in() parses it.
bool AdapterTables::has_built_in(PublishPlatform platform) {
    return QFile::exists(QString::fromStdString(resource_path(platform)));
}

std::vector<PublishPlatform> AdapterTables::built_in_platforms() {
    std::vector<PublishPlatform> platforms;
    for (auto platform : ALL_PLATFORMS)
        if (has_built_in(platform)) platforms.push_back(platform);
    return platforms;
}

fs::path AdapterTables::override_path(PublishPlatform platform, const fs::path& workspace_root) {
    return get_local_paths(workspace_root).config / "adapters" / (to_text(platform) + ".json");
}

fs::path AdapterTables::override_path(PublishPlatform platform) {
    return override_path(platform, get_local_paths().root);
}

std::string AdapterTables::kind_text(Kind kind) {
    switch (kind) {
        case Kind::Strings: return "a list of texts";
        case Kind::Text: return "a text";
        case Kind::Integer: return "a whole number";
        case Kind::Number: return "a number";
    }
    // Reached only if a Kind holds a value outside the enumeration, since each case above returns.
    return "a value";
}

// The first bad value throws, so a partly filled object never leaves here. The JSON type of each
// value settles the kind of its table: 3 makes an Integer table, 3.0 a Number table.
AdapterTables AdapterTables::built_in(PublishPlatform platform) {
    const std::string resource = resource_path(platform);
    QFile file(QString::fromStdString(resource));
    if (!file.open(QIODevice::ReadOnly))
        throw Error("this build has no adapter tables for " + to_text(platform) + " (" + resource + ")");
    const QByteArray bytes = file.readAll();
    OrderedJson document;
    try {
        // OrderedJson keeps the keys in the order of the file, and names_ takes that order over in
        // the loop below.
        document = OrderedJson::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const nlohmann::json::exception& e) {
        throw Error(resource + ": invalid JSON: " + e.what());
    }
    if (!document.is_object()) throw Error(resource + ": the document is not a JSON object");

    AdapterTables tables(platform);
    for (const auto& [name, value] : document.items()) {
        auto bad = [&](const std::string& why) { return Error(resource + ": table " + quoted(name) + " " + why); };
        Value parsed;
        if (value.is_array()) {
            std::vector<std::string> items;
            for (const auto& item : value) {
                if (!item.is_string()) throw bad("holds " + json_kind_text(item) + " in its list");
                items.push_back(item.get<std::string>());
            }
            parsed = std::move(items);
        } else if (value.is_string()) {
            parsed = value.get<std::string>();
        } else if (value.is_number_unsigned()) {
            // Only whole numbers without a minus sign are parsed as unsigned, so -3 misses this
            // branch and the next and is refused below.
            parsed = value.get<long long>();
        } else if (value.is_number_float() && std::isfinite(value.get<double>()) && value.get<double>() >= 0) {
            parsed = value.get<double>();
        } else {
            throw bad("is " + json_kind_text(value) + "; tables are lists of texts, texts or non-negative numbers");
        }
        // The name goes into both containers in the same pass; to_json() relies on finding each
        // entry of names_ in values_.
        tables.names_.push_back(name);
        tables.values_[name] = std::move(parsed);
    }
    return tables;
}

AdapterTables AdapterTables::load(PublishPlatform platform) { return load(platform, get_local_paths().root); }

AdapterTables AdapterTables::load(PublishPlatform platform, const fs::path& workspace_root) {
    AdapterTables tables = built_in(platform);
    tables.override_file_ = override_path(platform, workspace_root);
    std::error_code ec;
    // With the error_code argument exists() returns false instead of throwing when the path cannot
    // be examined, and the built-in tables then stand alone.
    if (fs::exists(tables.override_file_, ec)) tables.apply_override(tables.override_file_);
    return tables;
}

// Works in two phases: the loop checks and converts the entries into `replaced`, and values_ and
// overridden_ are touched only after it. Since the first fault throws, nine good entries beside
// one bad one are not applied either.
void AdapterTables::apply_override(const fs::path& file) {
    const std::string source = path_text(file);
    const Json document = parse_json_text(read_file_bytes(file), source);
    const std::string how_to_fix = " Correct or remove it, then run again.";
    if (!document.is_object())
        throw ValidationError(source + ": an adapter tables file must be a JSON object of table names and values, not " +
                              json_kind_text(document) + "." + how_to_fix);

    std::map<std::string, Value> replaced;
    for (const auto& [name, value] : document.items()) {
        // Must come before kind(), which would raise the plain Error meant for calling code
        // instead of a message the user can act on.
        if (!has(name))
            throw ValidationError(source + ": unknown table " + quoted(name) + " for " + to_text(platform_) +
                                  "; `quillcast adapter-tables --platform " + to_text(platform_) +
                                  "` lists the table names." + how_to_fix);
        const Kind expected = kind(name);
        auto wrong = [&](const std::string& why) {
            return ValidationError(source + ": table " + quoted(name) + " " + why + "." + how_to_fix);
        };
        auto wrong_kind = [&] { return wrong("must be " + kind_text(expected) + ", not " + json_kind_text(value)); };
        switch (expected) {
            case Kind::Strings: {
                if (!value.is_array()) throw wrong_kind();
                std::vector<std::string> items;
                for (size_t i = 0; i < value.size(); ++i) {
                    // The message counts items from 1, so a wrong value at index 0 is reported as
                    // item 1.
                    if (!value[i].is_string())
                        throw wrong("must be a list of texts, but item " + std::to_string(i + 1) + " is " +
                                    json_kind_text(value[i]));
                    items.push_back(value[i].get<std::string>());
                }
                replaced[name] = std::move(items);
                break;
            }
            case Kind::Text:
                if (!value.is_string()) throw wrong_kind();
                replaced[name] = value.get<std::string>();
                break;
            case Kind::Integer: {
                // True for signed and unsigned whole numbers but not for floats: 30 passes, 30.0
                // is refused.
                if (!value.is_number_integer()) throw wrong_kind();
                // Whole-number tables are read as int (seconds, counts, lengths).
                if (value.is_number_unsigned()) {
                    // Compared as unsigned, before the conversion to long long below, because a
                    // value beyond the range of long long would not survive that conversion. With
                    // a 32-bit int, 3000000000 is refused here.
                    if (value.get<unsigned long long>() > static_cast<unsigned long long>(INT_MAX))
                        throw wrong("is too large (at most " + std::to_string(INT_MAX) + ")");
                } else if (value.get<long long>() < 0) {
                    throw wrong("must not be negative");
                }
                const long long number = value.get<long long>();
                if (number == 0 && must_be_positive(name)) throw wrong("must be at least 1");
                replaced[name] = number;
                break;
            }
            case Kind::Number: {
                // Whole numbers are accepted too and stored as double: an override of 2 becomes
                // 2.0, so the table keeps its kind.
                if (!value.is_number()) throw wrong_kind();
                const double number = value.get<double>();
                if (!std::isfinite(number) || number < 0) throw wrong("must not be negative");
                if (number == 0 && must_be_positive(name)) throw wrong("must be greater than 0");
                replaced[name] = number;
                break;
            }
        }
    }
    // Only a wholly valid file changes anything.
    for (auto& [name, value] : replaced) values_[name] = std::move(value);
    // Only the values were moved out, so the keys of `replaced` still answer count(). Walking
    // names_ gives document order, whereas the map is sorted by name.
    for (const auto& name : names_)
        if (replaced.count(name)) overridden_.push_back(name);
}

// ---- reading tables ----

const AdapterTables::Value& AdapterTables::find(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) throw Error("the adapter tables of " + to_text(platform_) + " have no table " + name);
    return it->second;
}

AdapterTables::Kind AdapterTables::kind(const std::string& name) const {
    // The variant's alternatives stand in the same order as the enumerators of Kind, so the index
    // is the kind. Reordering or inserting in one without the other would mislabel tables.
    return static_cast<Kind>(find(name).index());
}

namespace {

// Value is private to the class, so this free function spells the variant out and must list the
// same types in the same order. get_if() gives null for another alternative, which becomes an
// Error naming the table and the wanted kind.
template <typename T>
const T& held(const std::variant<std::vector<std::string>, std::string, long long, double>& value,
              const std::string& name, PublishPlatform platform, AdapterTables::Kind wanted) {
    if (const T* found = std::get_if<T>(&value)) return *found;
    throw Error("the adapter table " + name + " of " + to_text(platform) + " is not " +
                AdapterTables::kind_text(wanted));
}

}  // namespace

const std::vector<std::string>& AdapterTables::strings(const std::string& name) const {
    return held<std::vector<std::string>>(find(name), name, platform_, Kind::Strings);
}

const std::string& AdapterTables::text(const std::string& name) const {
    return held<std::string>(find(name), name, platform_, Kind::Text);
}

long long AdapterTables::integer(const std::string& name) const {
    return held<long long>(find(name), name, platform_, Kind::Integer);
}

double AdapterTables::number(const std::string& name) const {
    const Value& value = find(name);
    // A whole number in the document makes an Integer table even where a fraction would be
    // allowed, so 3 is read here as 3.0.
    if (const long long* whole = std::get_if<long long>(&value)) return static_cast<double>(*whole);
    return held<double>(value, name, platform_, Kind::Number);
}

Json AdapterTables::value(const std::string& name) const {
    // The JSON type follows the held type: a list becomes an array, a long long a whole number.
    // The caller gets a copy.
    return std::visit([](const auto& held_value) { return Json(held_value); }, find(name));
}

bool AdapterTables::is_overridden(const std::string& name) const {
    for (const auto& replaced : overridden_)
        if (replaced == name) return true;
    return false;
}

OrderedJson AdapterTables::to_json() const {
    OrderedJson document = OrderedJson::object();
    // Goes through names_ because values_ is sorted by name; OrderedJson then keeps the order of
    // insertion.
    for (const auto& name : names_)
        std::visit([&](const auto& held_value) { document[name] = held_value; }, values_.at(name));
    return document;
}

}  // namespace qc
