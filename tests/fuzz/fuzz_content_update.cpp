// 【内容更新】 messages (update-materials).
#include "fuzz_support.h"
#include "materials/content_update.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qc;
    std::string text = fuzz::bytes_of(data, size);
    if (!is_valid_utf8(text)) return 0;  // the command refuses such a file before parsing
    return fuzz::expect_refusal_or_success([&] { materials::parse_content_update(text); });
}
