/*
 * Turns a stored chain of selector steps into actions and answers on a page. Each operation builds
 * a fresh LocatorQuery from the steps, so no element is remembered between calls. Immediate
 * answers make one engine call, while actions and reads poll until the engine is content or the
 * time runs out. Real input then goes through the page's mouse and keyboard, whereas scripts and
 * files use a remote object obtained in the session that owns the element. Points and boxes found
 * inside frames are converted to page coordinates before use.
 */
#include "pagedriver/locator.h"

#include <QByteArray>

#include "pagedriver/errors.h"
#include "pagedriver/locator_query.h"
#include "pagedriver/page.h"
#include "pagedriver/page_session.h"
#include "pagedriver/polling.h"
#include "pagedriver/selector_chain.h"

namespace pagedriver {

// The page is held by plain pointer and not owned, so it must outlive this locator and those
// derived from it.
Locator::Locator(Page& page, std::vector<Step> steps) : page_(&page), steps_(std::move(steps)) {}

Locator Locator::first() const { return nth(0); }
Locator Locator::last() const { return nth(-1); }

// Works on a copy, so this locator is unchanged; the chain must not be empty because its last step
// is read. Example: on "li", nth(2) sets that step's nth to 2. A following first() adds a
// ":scope-self" step with nth 0, and the description reads li >> nth=2 >> nth=0.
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
    append_selector_chain(steps, selector);
    return Locator(*page_, steps);
}

// Looks at the last step only: "a >> nth=0 >> b" is not narrowed, so several matches of b still
// count as a violation. Callers pass the negated result as the query's strict flag.
bool Locator::narrowed() const { return !steps_.empty() && steps_.back().nth.has_value(); }

std::string Locator::description() const { return "locator(\"" + chain_text(steps_) + "\")"; }

namespace {

// For the immediate answers, where a violation arrives as a "strict" entry in the reply and has to
// be turned into an exception here.
[[noreturn]] void throw_strict(const std::string& what, const std::string& target, const nlohmann::json& answer) {
    throw StrictModeError(what + ": strict mode violation: " + target + " resolved to " +
                          answer["strict"].get<std::string>());
}

}  // namespace

int Locator::count() const {
    // Not strict, since several matches are a valid result here. The same flag makes a frame or
    // shadow host with several matches resolve to its first one.
    LocatorQuery query(page_->session(), steps_, false);
    auto answer = call_now(query, "count", nlohmann::json::array(), "locator.count");
    return answer ? answer->get<int>() : 0;
}

void Locator::wait_for(WaitState state, int timeout_ms) const {
    LocatorQuery query(page_->session(), steps_, !narrowed());
    wait_for_state(query, state, timeout_ms, "locator.wait_for", description());
}

bool Locator::is_visible() const {
    LocatorQuery query(page_->session(), steps_, !narrowed());
    auto answer = call_now(query, "state", nlohmann::json::array(), "locator.is_visible");
    // No reply covers a frame or host on the way that is absent, which counts as not visible. The
    // strict check must come next, because a violation reply would otherwise fall through to the
    // default of false.
    if (!answer) return false;
    if (answer->contains("strict")) throw_strict("locator.is_visible", description(), *answer);
    return answer->value("visible", false);
}

void Locator::click(int timeout_ms) const {
    LocatorQuery query(page_->session(), steps_, !narrowed());
    // The point must be the element's in its own document, and each frame
    // on the way must receive it in the document around it.
    auto point = poll_engine(query, "clickPoint", nlohmann::json::array(), timeout_ms, "locator.click", description(),
                             [&](nlohmann::json& answer, int remaining_ms) -> std::optional<std::string> {
                                 std::string retry;
                                 // The engine's point is relative to the document that holds the
                                 // element. If a frame on the way cannot supply its position, the
                                 // reason in retry is returned instead of accepting the point.
                                 auto page_point = query.to_page(answer["x"].get<double>(), answer["y"].get<double>(),
                                                                 "hit", remaining_ms, &retry);
                                 if (!page_point) return retry;
                                 // Replaces the frame's coordinates with the page's, which the
                                 // mouse below needs. For example, (10, 10) in a frame whose
                                 // content begins at (100, 50) becomes (110, 60).
                                 answer = {{"x", page_point->first}, {"y", page_point->second}};
                                 return std::nullopt;
                             });
    page_->mouse().click(point["x"].get<double>(), point["y"].get<double>());
}

void Locator::fill(const std::string& text, int timeout_ms) const {
    LocatorQuery query(page_->session(), steps_, !narrowed());
    // The engine receives the text before anything is typed and decides through "insert" whether
    // keyboard input is still needed.
    auto answer = poll_engine(query, "prepareFill", nlohmann::json::array({text}), timeout_ms, "locator.fill",
                              description());
    if (!answer.value("insert", false)) return;
    // Inserting an empty string would leave the selected content in place, so a key press removes
    // it.
    if (text.empty())
        page_->keyboard().press("Delete");
    else
        page_->keyboard().insert_text(text);
}

void Locator::press(const std::string& key_or_chord, int timeout_ms) const {
    LocatorQuery query(page_->session(), steps_, !narrowed());
    // Keyboard input is sent to the page, not to an element, so the focus must be in place before
    // the key goes out.
    poll_engine(query, "focus", nlohmann::json::array(), timeout_ms, "locator.press", description());
    page_->keyboard().press(key_or_chord);
}

void Locator::type(const std::string& text, int delay_ms, int timeout_ms) const {
    LocatorQuery query(page_->session(), steps_, !narrowed());
    poll_engine(query, "focus", nlohmann::json::array(), timeout_ms, "locator.type", description());
    page_->keyboard().type(text, delay_ms);
}

std::string Locator::input_value(int timeout_ms) const {
    LocatorQuery query(page_->session(), steps_, !narrowed());
    auto answer = poll_engine(query, "inputValue", nlohmann::json::array(), timeout_ms, "locator.input_value",
                              description());
    return answer.value("value", "");
}

std::string Locator::inner_text(int timeout_ms) const {
    LocatorQuery query(page_->session(), steps_, !narrowed());
    auto answer = poll_engine(query, "innerText", nlohmann::json::array(), timeout_ms, "locator.inner_text",
                              description());
    // A missing, null or otherwise non-string value becomes an empty text instead of a JSON type
    // error.
    return answer["value"].is_string() ? answer["value"].get<std::string>() : std::string();
}

std::string Locator::inner_text_with_shadow_roots(int timeout_ms) const {
    LocatorQuery query(page_->session(), steps_, !narrowed());
    auto answer = poll_engine(query, "innerTextWithShadowRoots", nlohmann::json::array(), timeout_ms,
                              "locator.inner_text_with_shadow_roots", description());
    return answer["value"].is_string() ? answer["value"].get<std::string>() : std::string();
}

namespace {

// Waits for the element an engine operation returns as a remote object in the
// isolated world; returns its objectId (an object of query.scope_session()).
std::string wait_for_element_object(LocatorQuery& query, const std::string& operation, int timeout_ms,
                                    const std::string& what, const std::string& target) {
    Deadline deadline(timeout_ms);
    for (int attempt = 0;; ++attempt) {
        // The first attempt runs at once, the next two follow after 50 ms each and later ones
        // after 100 ms. The pause is cut to the time left, so it does not run past the deadline.
        if (attempt > 0) query.page_session().sleep(std::min(attempt < 3 ? 50 : 100, deadline.remaining()));
        std::optional<nlohmann::json> object;
        try {
            // The extra second lets an attempt begun near the deadline still receive its reply.
            // The final false asks for an object handle instead of a JSON copy.
            object = query.call(operation, nlohmann::json::array(), deadline.remaining() + 1000, false);
        } catch (const StrictModeError& error) {
            std::string text = error.what();
            // Keeps what follows "resolved to ", which is 12 characters long, and puts the
            // operation and full locator in front. The wording of the original message is
            // therefore relied on here.
            throw StrictModeError(what + ": strict mode violation: " + target + " resolved to " +
                                  text.substr(text.find("resolved to ") + 12));
        } catch (const ElementError& error) {
            std::string text = error.what();
            // Drops the leading prefix up to the first ": ", such as the "locator: " that
            // LocatorQuery writes, so that the operation's own name takes its place.
            throw ElementError(what + ": " + target + ": " + text.substr(text.find(": ") + 2));
        }
        // A reply without an objectId means no match yet. Success is tested before the deadline,
        // so an element found by the last attempt still counts.
        if (object && object->contains("objectId")) return (*object)["objectId"].get<std::string>();
        if (deadline.expired()) {
            // Names the frame or shadow host that held up the search; empty when the chain was
            // entered completely and only the final element was absent.
            std::string state = query.missing().empty() ? "" : " (" + query.missing() + ")";
            throw TimeoutError(what + ": Timeout " + std::to_string(timeout_ms) + "ms exceeded waiting for " + target +
                               state);
        }
    }
}

}  // namespace

nlohmann::json Locator::evaluate(const std::string& script, const nlohmann::json& arg, int timeout_ms) const {
    LocatorQuery query(page_->session(), steps_, !narrowed());
    std::string isolated = wait_for_element_object(query, "element", timeout_ms, "locator.evaluate", description());
    // Object ids are valid only in the session that issued them, and the element may live in an
    // out-of-process frame. All calls below therefore use this session and not the page's.
    PageSession& session = query.scope_session();
    // The caller's script runs in the page's own world, where the page's
    // globals are; the element is carried over by its backend node id.
    auto node = session.send("DOM.describeNode", {{"objectId", isolated}});
    session.post("Runtime.releaseObject", {{"objectId", isolated}});
    auto resolved = session.send("DOM.resolveNode", {{"backendNodeId", node["node"]["backendNodeId"]}});
    std::string element = resolved["object"]["objectId"].get<std::string>();
    // The element is passed twice, as the function's this and as its first argument. A promise
    // returned by the script is awaited before its result is copied back as JSON.
    auto reply = session.send("Runtime.callFunctionOn", {{"functionDeclaration", script},
                                                         {"objectId", element},
                                                         {"arguments", nlohmann::json::array({{{"objectId", element}},
                                                                                              {{"value", arg}}})},
                                                         {"returnByValue", true},
                                                         {"awaitPromise", true},
                                                         {"userGesture", true}});
    session.post("Runtime.releaseObject", {{"objectId", element}});
    // Checked after the handle is released, so a throwing script does not leave the element held
    // in the browser.
    if (reply.contains("exceptionDetails")) throw_script_error(reply["exceptionDetails"], "locator.evaluate");
    const auto& result = reply["result"];
    // A script that returns undefined has no "value" in its result, which becomes JSON null.
    return result.contains("value") ? result["value"] : nlohmann::json();
}

void Locator::set_input_files(const std::vector<std::filesystem::path>& paths, int timeout_ms) const {
    auto files = nlohmann::json::array();
    // All paths are checked before the page is touched, so one bad path leaves the input as it
    // was. They are made absolute because the browser process may have a different working
    // directory.
    for (const auto& path : paths) {
        std::error_code error;
        auto absolute = std::filesystem::absolute(path, error);
        if (error || !std::filesystem::is_regular_file(absolute, error))
            throw Error("locator.set_input_files: file not found: " + path.string());
        files.push_back(absolute.string());
    }
    LocatorQuery query(page_->session(), steps_, !narrowed());
    std::string input = wait_for_element_object(query, "fileInput", timeout_ms, "locator.set_input_files",
                                                description());
    PageSession& session = query.scope_session();
    session.send("DOM.setFileInputFiles", {{"files", files}, {"objectId", input}});
    session.post("Runtime.releaseObject", {{"objectId", input}});
}

void Locator::set_input_files(const std::filesystem::path& path, int timeout_ms) const {
    set_input_files(std::vector<std::filesystem::path>{path}, timeout_ms);
}

void Locator::scroll_into_view_if_needed(int timeout_ms) const {
    LocatorQuery query(page_->session(), steps_, !narrowed());
    poll_engine(query, "scrollIntoView", nlohmann::json::array(), timeout_ms, "locator.scroll_into_view_if_needed",
                description());
}

namespace {

// The element's box, moved out of its frames into the page's viewport.
std::optional<BoundingBox> page_box(LocatorQuery& query, const nlohmann::json& answer, const std::string& mode,
                                    int timeout_ms, std::string* retry) {
    const auto& box = answer["box"];
    // Leaves retry untouched when there is no box, so a caller can preset the message for an
    // element that is not rendered.
    if (!box.is_object()) return std::nullopt;
    BoundingBox result{box["x"].get<double>(), box["y"].get<double>(), box["width"].get<double>(),
                       box["height"].get<double>()};
    // Only the top left corner is converted; width and height are kept as the engine reported
    // them.
    auto origin = query.to_page(result.x, result.y, mode, timeout_ms, retry);
    if (!origin) return std::nullopt;
    result.x = origin->first;
    result.y = origin->second;
    return result;
}

}  // namespace

std::optional<BoundingBox> Locator::bounding_box() const {
    LocatorQuery query(page_->session(), steps_, !narrowed());
    auto answer = call_now(query, "boundingBox", nlohmann::json::array(), "locator.bounding_box");
    if (!answer) return std::nullopt;
    if (answer->contains("strict")) throw_strict("locator.bounding_box", description(), *answer);
    std::string retry;
    // The reason in retry is dropped because this method does not wait: a frame that cannot be
    // mapped gives no box.
    return page_box(query, *answer, "offset", kDefaultTimeoutMs, &retry);
}

void Locator::screenshot(const std::filesystem::path& path, int timeout_ms) const {
    LocatorQuery query(page_->session(), steps_, !narrowed());
    BoundingBox box;
    poll_engine(query, "scrollIntoView", nlohmann::json::array(), timeout_ms, "locator.screenshot", description(),
                [&](nlohmann::json&, int remaining_ms) -> std::optional<std::string> {
                    // Measured after scrolling, since scrolling moves the element. This call walks
                    // the chain again from the page, so the box and its frame crossings belong to
                    // the same lookup.
                    auto answer = query.call("boundingBox", nlohmann::json::array(), remaining_ms);
                    if (!answer) return std::string("the page navigated");
                    std::string retry = "waiting for the element to be visible";
                    auto found = page_box(query, *answer, "scroll", remaining_ms, &retry);
                    // An empty area cannot be captured. A box of 0 by 20, for example, keeps the
                    // preset message as the reason to go on waiting.
                    if (!found || found->width <= 0 || found->height <= 0) return retry;
                    box = *found;
                    return std::nullopt;
                });
    page_->screenshot_area(path, box, timeout_ms);
}

Page& Locator::page() const { return *page_; }

}  // namespace pagedriver
