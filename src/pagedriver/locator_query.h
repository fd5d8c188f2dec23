#pragma once
// The lookups of one locator: the frames and shadow roots its chain enters,
// then a selector-engine operation where its last part is looked up.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "pagedriver/locator.h"

namespace pagedriver {

class PageSession;

class LocatorQuery {
public:
    using Json = nlohmann::json;

    // strict: the last part must match at most one element.
    LocatorQuery(PageSession& page, std::vector<Locator::Step> steps, bool strict);
    ~LocatorQuery();
    LocatorQuery(const LocatorQuery&) = delete;
    LocatorQuery& operator=(const LocatorQuery&) = delete;

    // Calls the engine's operation(steps, strict, extra...) in the document
    // or shadow root of the chain's last part. Nothing when that place cannot
    // be reached now: a frame element or host on the way is missing or not
    // ready (missing() then says which), or a document changed meanwhile.
    // Strictness violations on the way throw StrictModeError.
    std::optional<Json> call(const std::string& operation, const Json& extra, int timeout_ms, bool by_value = true);

    // Why the last call could not reach its place ("" when a document merely
    // changed under it): "waiting for iframe.editor to be attached", ...
    const std::string& missing() const { return missing_; }

    // The session of the last call's frame (owner of the objects it returned)
    // and the frame's id.
    PageSession& scope_session() const;
    // The page's own session (waits and input go there).
    PageSession& page_session() const { return page_; }

    // Converts a point of the last call's frame into the page's viewport,
    // frame by frame outwards. mode: "offset" converts only, "scroll" also
    // scrolls each frame's point into view, "hit" also requires that each
    // frame's element receives a click there. Nothing, with the reason in
    // *retry, when a frame is covered or gone meanwhile.
    std::optional<std::pair<double, double>> to_page(double x, double y, const std::string& mode, int timeout_ms,
                                                     std::string* retry);

private:
    struct Place {
        std::shared_ptr<PageSession> session;
        std::string frame_id;
        std::string root_object;  // a shadow root in the engine's world, or "" for the document
    };
    struct Crossing {  // a frame entered: where its element is and how to find it
        Place outer;
        Json steps;
        bool strict;
    };

    std::optional<Json> call_parts(const std::string& operation, const Json& extra, int timeout_ms, bool by_value);
    std::optional<Place> enter(const Place& outer, const std::vector<Locator::Step>& steps, Locator::StepKind kind,
                               int timeout_ms);
    void release_objects();

    PageSession& page_;
    std::vector<Locator::Step> all_steps_;
    std::vector<std::vector<Locator::Step>> segments_;
    std::vector<Locator::StepKind> entries_;  // how each segment after the first is entered
    bool strict_;
    Place place_;
    std::vector<Crossing> crossings_;
    std::vector<std::pair<std::shared_ptr<PageSession>, std::string>> held_;
    std::string missing_;
};

// The steps as the engine reads them: [{selector, nth}].
nlohmann::json engine_steps(const std::vector<Locator::Step>& steps);

// "a >> b >> nth=0", for messages.
std::string chain_text(const std::vector<Locator::Step>& steps);

}  // namespace pagedriver
