#include "pagedriver/locator.h"

#include "pagedriver/errors.h"
#include "pagedriver/page.h"
#include "pagedriver/page_session.h"
#include "pagedriver/polling.h"

namespace pagedriver {

namespace {

// Immediate engine calls answer from the page as it is; while the page
// changes documents they wait for the new one (within the default time-out).
nlohmann::json call_now(PageSession& session, const std::string& operation, const nlohmann::json& args,
                        const std::string& what) {
    Deadline deadline(kDefaultTimeoutMs);
    for (;;) {
        if (auto answer = session.call_engine(operation, args, std::max(deadline.remaining(), 1000))) return *answer;
        if (deadline.expired())
            throw TimeoutError(what + ": Timeout " + std::to_string(kDefaultTimeoutMs) +
                               "ms exceeded: the page kept navigating");
        session.wait_for_load_state(LoadState::DomContentLoaded, std::min(deadline.remaining(), 1000));
        session.sleep(std::min(20, deadline.remaining()));
    }
}

}  // namespace

Locator::Locator(Page& page, std::vector<Step> steps) : page_(&page), steps_(std::move(steps)) {}

Locator Locator::first() const { return nth(0); }
Locator Locator::last() const { return nth(-1); }

Locator Locator::nth(int index) const {
    std::vector<Step> steps = steps_;
    // Narrowing a narrowed locator picks from its (single or empty) match.
    if (steps.back().nth)
        steps.push_back(Step{":scope-self", index});
    else
        steps.back().nth = index;
    return Locator(*page_, steps);
}

Locator Locator::locator(const std::string& selector) const {
    std::vector<Step> steps = steps_;
    steps.push_back(Step{selector, std::nullopt});
    return Locator(*page_, steps);
}

bool Locator::narrowed() const { return !steps_.empty() && steps_.back().nth.has_value(); }

std::string Locator::description() const {
    std::string text;
    for (const auto& step : steps_) {
        if (step.selector != ":scope-self") {
            if (!text.empty()) text += " >> ";
            text += step.selector;
        }
        if (step.nth) text += " >> nth=" + std::to_string(*step.nth);
    }
    return "locator(\"" + text + "\")";
}

namespace {

nlohmann::json steps_json(const std::vector<Locator::Step>& steps) {
    auto list = nlohmann::json::array();
    for (const auto& step : steps) {
        list.push_back({{"selector", step.selector},
                        {"nth", step.nth ? nlohmann::json(*step.nth) : nlohmann::json()}});
    }
    return list;
}

}  // namespace

int Locator::count() const {
    auto& session = page_->session();
    return call_now(session, "count", nlohmann::json::array({steps_json(steps_)}), "locator.count").get<int>();
}

void Locator::wait_for(WaitState state, int timeout_ms) const {
    wait_for_state(page_->session(), steps_json(steps_), !narrowed(), state, timeout_ms, "locator.wait_for",
                   description());
}

bool Locator::is_visible() const {
    auto& session = page_->session();
    auto answer = call_now(session, "state", nlohmann::json::array({steps_json(steps_), !narrowed()}),
                           "locator.is_visible");
    if (answer.contains("strict"))
        throw StrictModeError("locator.is_visible: strict mode violation: " + description() + " resolved to " +
                              answer["strict"].get<std::string>());
    return answer.value("visible", false);
}

void Locator::click(int timeout_ms) const {
    auto& session = page_->session();
    Deadline deadline(timeout_ms);
    auto point = poll_engine(session, "clickPoint", nlohmann::json::array({steps_json(steps_), !narrowed()}),
                             timeout_ms, "locator.click", description());
    (void)deadline;
    page_->mouse().click(point["x"].get<double>(), point["y"].get<double>());
}

void Locator::fill(const std::string& text, int timeout_ms) const {
    auto& session = page_->session();
    auto answer = poll_engine(session, "prepareFill", nlohmann::json::array({steps_json(steps_), !narrowed(), text}),
                              timeout_ms, "locator.fill", description());
    if (!answer.value("insert", false)) return;
    if (text.empty())
        page_->keyboard().press("Delete");
    else
        page_->keyboard().insert_text(text);
}

void Locator::press(const std::string& key_or_chord, int timeout_ms) const {
    poll_engine(page_->session(), "focus", nlohmann::json::array({steps_json(steps_), !narrowed()}), timeout_ms,
                "locator.press", description());
    page_->keyboard().press(key_or_chord);
}

void Locator::type(const std::string& text, int delay_ms, int timeout_ms) const {
    poll_engine(page_->session(), "focus", nlohmann::json::array({steps_json(steps_), !narrowed()}), timeout_ms,
                "locator.type", description());
    page_->keyboard().type(text, delay_ms);
}

std::string Locator::input_value(int timeout_ms) const {
    auto answer = poll_engine(page_->session(), "inputValue", nlohmann::json::array({steps_json(steps_), !narrowed()}),
                              timeout_ms, "locator.input_value", description());
    return answer.value("value", "");
}

std::string Locator::inner_text(int timeout_ms) const {
    auto answer = poll_engine(page_->session(), "innerText", nlohmann::json::array({steps_json(steps_), !narrowed()}),
                              timeout_ms, "locator.inner_text", description());
    return answer["value"].is_string() ? answer["value"].get<std::string>() : std::string();
}

std::string Locator::inner_text_with_shadow_roots(int timeout_ms) const {
    auto answer = poll_engine(page_->session(), "innerTextWithShadowRoots",
                              nlohmann::json::array({steps_json(steps_), !narrowed()}), timeout_ms,
                              "locator.inner_text_with_shadow_roots", description());
    return answer["value"].is_string() ? answer["value"].get<std::string>() : std::string();
}

namespace {

// Waits for the element an engine operation returns as a remote object in the
// isolated world; returns its objectId.
std::string wait_for_element_object(PageSession& session, const std::string& operation, const nlohmann::json& args,
                                    int timeout_ms, const std::string& what, const std::string& target) {
    Deadline deadline(timeout_ms);
    for (int attempt = 0;; ++attempt) {
        if (attempt > 0) session.sleep(std::min(attempt < 3 ? 50 : 100, deadline.remaining()));
        std::optional<nlohmann::json> object;
        try {
            object = session.call_engine(operation, args, deadline.remaining() + 1000, false);
        } catch (const StrictModeError& error) {
            std::string text = error.what();
            throw StrictModeError(what + ": strict mode violation: " + target + " resolved to " +
                                  text.substr(text.find("resolved to ") + 12));
        } catch (const ElementError& error) {
            std::string text = error.what();
            throw ElementError(what + ": " + target + ": " + text.substr(text.find(": ") + 2));
        }
        if (object && object->contains("objectId")) return (*object)["objectId"].get<std::string>();
        if (deadline.expired())
            throw TimeoutError(what + ": Timeout " + std::to_string(timeout_ms) + "ms exceeded waiting for " + target);
    }
}

}  // namespace

nlohmann::json Locator::evaluate(const std::string& script, const nlohmann::json& arg, int timeout_ms) const {
    auto& session = page_->session();
    std::string isolated = wait_for_element_object(session, "element",
                                                   nlohmann::json::array({steps_json(steps_), !narrowed()}), timeout_ms,
                                                   "locator.evaluate", description());
    // The caller's script runs in the page's own world, where the page's
    // globals are; the element is carried over by its backend node id.
    auto node = session.send("DOM.describeNode", {{"objectId", isolated}});
    session.post("Runtime.releaseObject", {{"objectId", isolated}});
    auto resolved = session.send("DOM.resolveNode", {{"backendNodeId", node["node"]["backendNodeId"]}});
    std::string element = resolved["object"]["objectId"].get<std::string>();
    auto reply = session.send("Runtime.callFunctionOn", {{"functionDeclaration", script},
                                                         {"objectId", element},
                                                         {"arguments", nlohmann::json::array({{{"objectId", element}},
                                                                                              {{"value", arg}}})},
                                                         {"returnByValue", true},
                                                         {"awaitPromise", true},
                                                         {"userGesture", true}});
    session.post("Runtime.releaseObject", {{"objectId", element}});
    if (reply.contains("exceptionDetails")) throw_script_error(reply["exceptionDetails"], "locator.evaluate");
    const auto& result = reply["result"];
    return result.contains("value") ? result["value"] : nlohmann::json();
}

void Locator::set_input_files(const std::vector<std::filesystem::path>& paths, int timeout_ms) const {
    auto files = nlohmann::json::array();
    for (const auto& path : paths) {
        std::error_code error;
        auto absolute = std::filesystem::absolute(path, error);
        if (error || !std::filesystem::is_regular_file(absolute, error))
            throw Error("locator.set_input_files: file not found: " + path.string());
        files.push_back(absolute.string());
    }
    auto& session = page_->session();
    std::string input = wait_for_element_object(session, "fileInput",
                                                nlohmann::json::array({steps_json(steps_), !narrowed()}), timeout_ms,
                                                "locator.set_input_files", description());
    session.send("DOM.setFileInputFiles", {{"files", files}, {"objectId", input}});
    session.post("Runtime.releaseObject", {{"objectId", input}});
}

void Locator::set_input_files(const std::filesystem::path& path, int timeout_ms) const {
    set_input_files(std::vector<std::filesystem::path>{path}, timeout_ms);
}

void Locator::scroll_into_view_if_needed(int timeout_ms) const {
    poll_engine(page_->session(), "scrollIntoView", nlohmann::json::array({steps_json(steps_), !narrowed()}),
                timeout_ms, "locator.scroll_into_view_if_needed", description());
}

std::optional<BoundingBox> Locator::bounding_box() const {
    auto answer = call_now(page_->session(), "boundingBox", nlohmann::json::array({steps_json(steps_), !narrowed()}),
                           "locator.bounding_box");
    if (answer.contains("strict"))
        throw StrictModeError("locator.bounding_box: strict mode violation: " + description() + " resolved to " +
                              answer["strict"].get<std::string>());
    const auto& box = answer["box"];
    if (!box.is_object()) return std::nullopt;
    return BoundingBox{box["x"].get<double>(), box["y"].get<double>(), box["width"].get<double>(),
                       box["height"].get<double>()};
}

Page& Locator::page() const { return *page_; }

}  // namespace pagedriver
