/*
 * Checks a cover before it is used, first that it is a regular file, then its leading bytes, then
 * its size. The type is judged by content, so a renamed file of another format is refused.
 * Problems are thrown as ValidationError with advice on what to do.
 */
#include "adapters/cover_image.h"

#include <filesystem>
#include <fstream>

#include "core/asset_path.h"
#include "core/errors.h"
#include "core/local_paths.h"

namespace qc {

namespace fs = std::filesystem;

std::string image_kind(const std::string& first_bytes) {
    static const std::string png_signature("\x89PNG\r\n\x1a\n", 8);
    static const std::string jpeg_signature("\xFF\xD8\xFF", 3);
    // Text shorter than the signature compares unequal, so an empty or cut-off file has no kind.
    if (first_bytes.compare(0, png_signature.size(), png_signature) == 0) return "png";
    if (first_bytes.compare(0, jpeg_signature.size(), jpeg_signature) == 0) return "jpeg";
    return {};
}

void check_cover_image(const std::string& cover_path, long long max_bytes, const std::string& platform_name) {
    // An empty path, a Windows path on another system and, below, a missing file pass without a
    // check.
    if (cover_path.empty() || (looks_like_windows_path(cover_path) && !is_windows())) return;
    const fs::path file = expand_home(cover_path);
    std::error_code ec;
    if (!fs::exists(file, ec)) return;
    const std::string what_to_do = "; choose a PNG or JPEG image, or leave the cover empty to let the platform choose";
    if (!fs::is_regular_file(file, ec)) throw ValidationError("cover is not a file: " + cover_path + what_to_do);
    std::ifstream in(file, std::ios::binary);
    std::string head(8, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // Cuts the padding off when the file has fewer than 8 bytes.
    head.resize(static_cast<size_t>(in.gcount()));
    if (image_kind(head).empty())
        throw ValidationError("cover is not a PNG or JPEG image (by its content, whatever its name): " + cover_path +
                              what_to_do);
    const auto size = fs::file_size(file, ec);
    // A limit of 0 or less turns this test off; a file of exactly max_bytes passes.
    if (!ec && max_bytes > 0 && static_cast<long long>(size) > max_bytes)
        throw ValidationError("cover image is " + std::to_string(size) + " bytes, more than " + platform_name +
                              " takes (" + std::to_string(max_bytes) + " bytes, COVER_MAX_BYTES): " + cover_path +
                              what_to_do);
}

}  // namespace qc
