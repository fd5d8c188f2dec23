/*
 * Resolves a chain of steps across frames and shadow roots and runs an engine operation on its
 * last part. The constructor cuts the chain at each control step; a call then walks the pieces
 * from the page's main document inwards, and the final piece is handed to the engine in the place
 * reached. That walk also records the frames crossed, which to_page needs, and the shadow root
 * handles, which stay alive until the next call or destruction. So to_page and scope_session
 * describe the latest call and must be used after it.
 */
#include "pagedriver/locator_query.h"

#include "pagedriver/errors.h"
#include "pagedriver/page_session.h"

namespace pagedriver {

// An absent nth is sent as JSON null, which keeps "not narrowed" apart from 0, the first match.
// The step kind is not sent, as the query has already taken the control steps out of its segments.
nlohmann::json engine_steps(const std::vector<Locator::Step>& steps) {
    auto list = nlohmann::json::array();
    for (const auto& step : steps)
        list.push_back({{"selector", step.selector}, {"nth", step.nth ? nlohmann::json(*step.nth) : nlohmann::json()}});
    return list;
}

std::string chain_text(const std::vector<Locator::Step>& steps) {
    std::string text;
    for (const auto& step : steps) {
        // ":scope-self" is a marker added by repeated narrowing, so only its nth is shown to the
        // reader of a message.
        if (step.selector != ":scope-self") {
            if (!text.empty()) text += " >> ";
            text += step.selector;
        }
        if (step.nth) text += " >> nth=" + std::to_string(*step.nth);
    }
    return text;
}

namespace {

bool narrowed(const std::vector<Locator::Step>& steps) { return !steps.empty() && steps.back().nth.has_value(); }

}  // namespace

LocatorQuery::LocatorQuery(PageSession& page, std::vector<Locator::Step> steps, bool strict)
    : page_(page), all_steps_(steps), strict_(strict) {
    // There is one more segment than there are entries: entries_[i] leads from segments_[i] into
    // segments_[i + 1]. For "iframe >> control=enter-frame >> input" the segments are {iframe} and
    // {input}, with the single entry EnterFrame.
    segments_.emplace_back();
    for (auto& step : steps) {
        if (step.kind == Locator::StepKind::Query) {
            segments_.back().push_back(std::move(step));
            continue;
        }
        entries_.push_back(step.kind);
        segments_.emplace_back();
    }
    if (segments_.back().empty())
        throw SelectorError("invalid selector: \"" + chain_text(all_steps_) +
                            "\": a frame or shadow root is entered, but no element inside it is named");
}

LocatorQuery::~LocatorQuery() { release_objects(); }

void LocatorQuery::release_objects() {
    // A closed session can no longer take messages, so its handles are merely forgotten.
    for (auto& [session, object] : held_)
        if (!session->closed()) session->post("Runtime.releaseObject", {{"objectId", object}});
    held_.clear();
}

// Falls back to the page's session before the first call and after a walk that stopped on the way.
PageSession& LocatorQuery::scope_session() const { return place_.session ? *place_.session : page_; }

std::optional<LocatorQuery::Json> LocatorQuery::call_parts(const std::string& operation, const Json& extra,
                                                           int timeout_ms, bool by_value) {
    // Every call starts again from the page, because a frame may have been replaced since the last
    // one. Leftover crossings would convert points through the wrong frames.
    release_objects();
    crossings_.clear();
    missing_.clear();
    place_ = Place{};
    Place place{page_.shared_from_this(), page_.target_id(), {}};
    for (size_t i = 0; i + 1 < segments_.size(); ++i) {
        auto inner = enter(place, segments_[i], entries_[i], timeout_ms);
        if (!inner) return std::nullopt;
        place = *inner;
    }
    // Set before the engine runs, so that scope_session names the owner of an object this
    // operation returns.
    place_ = place;
    // The engine's arguments are the steps, the strict flag and then the operation's own values;
    // for a fill, the text comes third.
    Json args = Json::array({engine_steps(segments_.back()), strict_});
    for (const auto& value : extra) args.push_back(value);
    return place.session->call_engine_in(place.frame_id, place.root_object, operation, args, timeout_ms, by_value);
}

std::optional<LocatorQuery::Json> LocatorQuery::call(const std::string& operation, const Json& extra, int timeout_ms,
                                                     bool by_value) {
    try {
        return call_parts(operation, extra, timeout_ms, by_value);
    } catch (const SelectorError& error) {
        // The engine names the part; the message names the whole chain too.
        if (segments_.size() == 1 && segments_[0].size() == 1) throw;
        throw SelectorError(std::string(error.what()) + " (in \"" + chain_text(all_steps_) + "\")");
    }
}

// The frame or shadow root of the one element steps name in outer.
std::optional<LocatorQuery::Place> LocatorQuery::enter(const Place& outer, const std::vector<Locator::Step>& steps,
                                                       Locator::StepKind kind, int timeout_ms) {
    const std::string what = kind == Locator::StepKind::EnterFrame ? "frame" : "shadow host";
    // As the reference does: a frame or host of several matches is an error
    // for single-element operations and the first match for the others.
    const bool strict = strict_ && !narrowed(steps);
    auto element = outer.session->call_engine_in(outer.frame_id, outer.root_object, "element",
                                                 Json::array({engine_steps(steps), strict}), timeout_ms, false);
    if (!element) return std::nullopt;
    // No match is not an error here: missing_ records what is awaited, and a polling caller can
    // try again.
    if (!element->contains("objectId")) {
        missing_ = "waiting for the " + what + " " + chain_text(steps) + " to be attached";
        return std::nullopt;
    }
    std::string object = (*element)["objectId"].get<std::string>();
    Json node;
    try {
        // Depth 1 lists the shadow roots of a host, closed ones too.
        node = outer.session->send("DOM.describeNode", {{"objectId", object}, {"depth", 1}}, timeout_ms)["node"];
    } catch (const ProtocolError&) {
        outer.session->post("Runtime.releaseObject", {{"objectId", object}});
        return std::nullopt;  // the element went away under the call
    }
    // The description is enough from here on, so the handle is released before the branches below
    // can return or throw.
    outer.session->post("Runtime.releaseObject", {{"objectId", object}});

    if (kind == Locator::StepKind::EnterFrame) {
        std::string name = node.value("nodeName", "");
        if (name != "IFRAME" && name != "FRAME")
            throw ElementError("locator: " + chain_text(steps) + " is a <" + node.value("localName", name) +
                               "> element, not an <iframe> to enter");
        // An element of the right kind may not have its frame yet, which is treated as something
        // to wait for, unlike a wrong element.
        std::string frame_id = node.value("frameId", "");
        if (frame_id.empty()) {
            missing_ = "waiting for the frame " + chain_text(steps) + " to get a document";
            return std::nullopt;
        }
        // Keeps the steps rather than a handle, so to_page finds the frame element again and uses
        // its position at that moment.
        crossings_.push_back(Crossing{outer, engine_steps(steps), strict});
        // An out-of-process frame has a session of its own; a frame in the
        // page's process is reached through the session that holds its
        // element.
        auto remote = page_.frame_target(frame_id);
        return Place{remote ? remote : outer.session, frame_id, {}};
    }

    const Json& roots = node.value("shadowRoots", Json::array());
    if (roots.empty() || !roots[0].contains("backendNodeId")) {
        missing_ = "waiting for the shadow host " + chain_text(steps) + " to get its shadow root";
        return std::nullopt;
    }
    // The DevTools description gives only a node id; the engine needs an object in its own world
    // to search from.
    auto root = outer.session->resolve_in_engine_world(outer.frame_id, roots[0]["backendNodeId"].get<int>(),
                                                       timeout_ms);
    if (!root || root->empty()) return std::nullopt;
    // The root must stay alive while later steps search inside it. No crossing is recorded, since
    // a shadow root shares the coordinates of its document.
    held_.emplace_back(outer.session, *root);
    return Place{outer.session, outer.frame_id, *root};
}

std::optional<std::pair<double, double>> LocatorQuery::to_page(double x, double y, const std::string& mode,
                                                               int timeout_ms, std::string* retry) {
    // Runs from the innermost frame outwards, as each step yields a point in the next document
    // out. With offsets of (20, 30) for the inner and (100, 0) for the outer frame, (5, 5) becomes
    // (25, 35) and then (125, 35). Without crossings the point is returned unchanged.
    for (auto crossing = crossings_.rbegin(); crossing != crossings_.rend(); ++crossing) {
        const Place& outer = crossing->outer;
        auto answer = outer.session->call_engine_in(outer.frame_id, outer.root_object, "framePoint",
                                                    Json::array({crossing->steps, crossing->strict, x, y, mode}),
                                                    timeout_ms);
        if (!answer) {
            *retry = "the page navigated";
            return std::nullopt;
        }
        if (answer->contains("strict"))
            throw StrictModeError("locator: strict mode violation: frame resolved to " +
                                  (*answer)["strict"].get<std::string>());
        // A frame that is not ready ends the conversion with the engine's reason; no
        // half-converted point is returned.
        if (answer->contains("retry")) {
            *retry = (*answer)["retry"].get<std::string>();
            return std::nullopt;
        }
        x = (*answer)["x"].get<double>();
        y = (*answer)["y"].get<double>();
    }
    return std::make_pair(x, y);
}

}  // namespace pagedriver
