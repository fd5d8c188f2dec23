/*
 * Turns payloads into printed text and run results into exit codes. Each emit chooses between
 * json_form and humanize and passes the string to print_line, which does the writing. Ordered
 * payloads keep their insertion order, so they go through sorted() before the JSON form is made.
 * Both humanize overloads share the template humanize_any, which falls back to the JSON form when
 * it knows no shorter one.
 */
#include "cli/output.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "cli/exit_codes.h"
#include "core/text.h"

namespace qc::cli {

// A status without a case of its own exits OK, so a new status that has to signal trouble needs a
// case here.
int exit_for_status(TaskStatus status) {
    switch (status) {
        case TaskStatus::WAITING_USER: return EXIT_WAITING_USER;
        case TaskStatus::FAILED:
        case TaskStatus::CANCELLED: return EXIT_FAILURE;
        default: return EXIT_OK;
    }
}

// Pads by characters: "抖音" is 6 bytes but 2 characters, so width 6 adds 4 blanks. Longer text is
// returned whole, not cut.
std::string pad_right(const std::string& text, int width) {
    // UTF-8: every byte but the continuation bytes (10xxxxxx) starts a character.
    const auto length = static_cast<int>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    // Without the max, a negative difference would become a huge count in the cast to size_t.
    return text + std::string(static_cast<size_t>(std::max(0, width - length)), ' ');
}

// The order of the tests decides: of 3 tasks with 1 published, no failure gives the waiting-user
// code, but a single failure gives the failure code even if another task waits.
int exit_for_summary(const PublishSummary& summary) {
    if (summary.published() == summary.total()) return EXIT_OK;
    if (summary.failed() == 0) return EXIT_WAITING_USER;
    return EXIT_FAILURE;
}

namespace {

// A copy of an ordered payload with every object's keys sorted.
Json sorted(const OrderedJson& value) {
    switch (value.type()) {
        case OrderedJson::value_t::object: {
            Json out = Json::object();
            for (auto it = value.begin(); it != value.end(); ++it) out[it.key()] = sorted(it.value());
            return out;
        }
        case OrderedJson::value_t::array: {
            Json out = Json::array();
            for (const auto& item : value) out.push_back(sorted(item));
            return out;
        }
        case OrderedJson::value_t::string: return value.get<std::string>();
        case OrderedJson::value_t::boolean: return value.get<bool>();
        case OrderedJson::value_t::number_integer: return value.get<std::int64_t>();
        // Kept apart from signed integers so that values above the int64 maximum survive the copy.
        case OrderedJson::value_t::number_unsigned: return value.get<std::uint64_t>();
        case OrderedJson::value_t::number_float: return value.get<double>();
        default: return nullptr;
    }
}

// This pair lets humanize_any serve both JSON types: Json is sorted already and passes by
// reference, while OrderedJson gets a sorted copy.
const Json& as_sorted(const Json& payload) { return payload; }
Json as_sorted(const OrderedJson& payload) { return sorted(payload); }

// A member's value as plain text: strings as they are, null empty.
template <typename J>
std::string member_text(const J& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return "";
    return it->is_string() ? it->template get<std::string>() : it->dump();
}

// The task form is tested first, so a payload with both a task and "paths" prints the task line.
// Trimming removes the blank left after the colon when there is no message.
template <typename J>
std::string humanize_any(const J& payload) {
    if (payload.is_object() && payload.contains("task_id") && payload.contains("status"))
        return trim_unicode(member_text(payload, "task_id") + " " + member_text(payload, "status") + ": " +
                            member_text(payload, "message"));
    if (payload.is_object() && payload.contains("paths") && payload["paths"].is_object()) {
        std::string lines;
        const auto& paths = payload["paths"];
        for (auto it = paths.begin(); it != paths.end(); ++it) {
            if (!lines.empty()) lines += "\n";
            lines += it.key() + ": " + member_text(paths, it.key().c_str());
        }
        return lines;
    }
    return json_form(as_sorted(payload));
}

// Writing by size keeps any zero byte in the text, and the flush puts the line out before the
// handler goes on.
void print_line(const std::string& text) {
    std::string line = text + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

// The replace handler substitutes invalid UTF-8 where dump would otherwise throw, so an error
// message holding raw bytes can still be printed.
std::string json_form(const Json& payload) {
    return payload.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string humanize(const Json& payload) { return humanize_any(payload); }
std::string humanize(const OrderedJson& payload) { return humanize_any(payload); }

void emit(const Json& payload, bool json_output) {
    print_line(json_output ? json_form(payload) : humanize(payload));
}

// Only the JSON form is sorted beforehand; humanize gets the original, so "paths" lines keep their
// insertion order.
void emit(const OrderedJson& payload, bool json_output) {
    print_line(json_output ? json_form(sorted(payload)) : humanize(payload));
}

// This payload has neither a task nor "paths", so it prints as JSON in the text form too.
int emit_error(const std::string& message, bool json_output, int exit_code) {
    emit(Json{{"status", "error"}, {"error", message}, {"code", exit_code}}, json_output);
    return exit_code;
}

}  // namespace qc::cli
