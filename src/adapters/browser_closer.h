#pragma once
// Closes a run's browser when the run leaves, whatever the way out, and
// forgets the page that lived in it. Errors while closing are ignored.

#include <memory>

#include "pagedriver/browser_context.h"
#include "pagedriver/page.h"

namespace qc {

class BrowserCloser {
public:
    BrowserCloser(std::shared_ptr<pagedriver::BrowserContext>& context, pagedriver::Page*& last_page)
        : context_(context), last_page_(last_page) {}
    ~BrowserCloser() { close(); }
    BrowserCloser(const BrowserCloser&) = delete;
    BrowserCloser& operator=(const BrowserCloser&) = delete;

    void close() noexcept {
        last_page_ = nullptr;
        if (!context_) return;
        try {
            context_->close();
        } catch (...) {
        }
        context_.reset();
    }

private:
    std::shared_ptr<pagedriver::BrowserContext>& context_;
    pagedriver::Page*& last_page_;
};

}  // namespace qc
