/*
 * Turns selector text into locator steps: the text is cut at top-level ">>", then the trimmed
 * parts are checked and appended from left to right. The checks look at the last step of the chain
 * so far, so an appended selector can depend on steps already there, and parsing is appending to
 * an empty chain. Bad input ends in a SelectorError that quotes the whole selector.
 */
#include "pagedriver/selector_chain.h"

#include <cctype>

#include "pagedriver/errors.h"

namespace pagedriver {

namespace {

std::string trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

// The parts between top-level ">>".
std::vector<std::string> split_parts(const std::string& selector) {
    std::vector<std::string> parts;
    int depth = 0;
    char quote = 0;
    size_t start = 0;
    // Inside quotes, brackets and ">>" are plain text and a backslash takes the next character
    // with it: a[title='>>'] >> b gives the two parts a[title='>>'] and b.
    for (size_t i = 0; i < selector.size(); ++i) {
        char c = selector[i];
        if (quote) {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(' || c == '[') {
            ++depth;
        } else if (c == ')' || c == ']') {
            --depth;
        } else if (depth == 0 && c == '>' && i + 1 < selector.size() && selector[i + 1] == '>') {
            parts.push_back(trimmed(selector.substr(start, i - start)));
            start = i + 2;
            ++i;
        }
    }
    // The tail is pushed even when empty, so an empty selector or a trailing ">>" yields an empty
    // part for the caller to reject.
    parts.push_back(trimmed(selector.substr(start)));
    return parts;
}

bool is_whole_number(const std::string& text) {
    size_t digits = text.size() > 0 && text[0] == '-' ? 1 : 0;
    // At most six digits keep std::stoi within the range of int. An empty text or a lone "-" fails
    // here, while "-1" passes.
    if (digits == text.size() || text.size() - digits > 6) return false;
    for (size_t i = digits; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

[[noreturn]] void invalid(const std::string& selector, const std::string& why) {
    throw SelectorError("invalid selector: \"" + selector + "\": " + why);
}

}  // namespace

std::vector<Locator::Step> parse_selector_chain(const std::string& selector) {
    std::vector<Locator::Step> steps;
    append_selector_chain(steps, selector);
    return steps;
}

void append_selector_chain(std::vector<Locator::Step>& steps, const std::string& selector) {
    for (const std::string& part : split_parts(selector)) {
        if (part.empty()) invalid(selector, "an empty part between \">>\"");
        if (part.rfind("nth=", 0) == 0) {
            std::string index = part.substr(4);
            if (!is_whole_number(index)) invalid(selector, "nth= needs a whole number");
            // The step can come from an earlier call: "nth=2" appended to a chain ending in "li"
            // narrows "li".
            if (steps.empty() || steps.back().kind != Locator::StepKind::Query)
                invalid(selector, "nth= must follow an element selector");
            // A step holds one index, so a second one needs its own step: "li >> nth=2 >> nth=0"
            // becomes "li" with index 2, then ":scope-self" with index 0.
            if (steps.back().nth)
                steps.push_back(Locator::Step{":scope-self", std::stoi(index)});
            else
                steps.back().nth = std::stoi(index);
            continue;
        }
        Locator::StepKind kind = part == kEnterFrame         ? Locator::StepKind::EnterFrame
                                 : part == kEnterShadowRoot ? Locator::StepKind::EnterShadowRoot
                                                            : Locator::StepKind::Query;
        if (kind != Locator::StepKind::Query && (steps.empty() || steps.back().kind != Locator::StepKind::Query))
            invalid(selector, part + " must follow the selector of the element to enter");
        steps.push_back(Locator::Step{part, std::nullopt, kind});
    }
}

}  // namespace pagedriver
