// The logo decoder over arbitrary bytes: an error or a picture whose size adds up, never a
// crash, an exit or a hang.

#include <cstdlib>

#include "JpegDecoder.h"

using namespace velloquin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const JpegDecoding decoding = DecodeJpeg({data, size});
    if (!decoding.image) {
        if (decoding.error.empty()) {
            std::abort();  // a failure must say why
        }
        return 0;
    }
    const RgbImage& image = *decoding.image;
    const auto pixels =
        static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height);
    if (image.width <= 0 || image.height <= 0 || pixels > kMaxJpegPixels ||
        image.pixels.size() != pixels * 3) {
        std::abort();
    }
    return 0;
}
