#pragma once

// Decodes a JPEG picture held in memory with libjpeg, for the about box's logo. Free of Qt so
// that it can be tested and fuzzed on its own.
//
// A damaged picture never ends the program: every error libjpeg raises, and every warning it
// gives about corrupt data, makes DecodeJpeg return an error instead. Nothing is printed.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velloquin {

// Pictures larger than this are refused before any pixel memory is taken.
inline constexpr std::uint64_t kMaxJpegPixels = 4096ULL * 4096ULL;

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // rows top to bottom, 3 bytes (R, G, B) per pixel
};

struct JpegDecoding {
    std::optional<RgbImage> image;  // the picture, or nothing when it could not be decoded
    std::string error;              // libjpeg's message when image is empty
};

JpegDecoding DecodeJpeg(std::span<const std::uint8_t> data);

}  // namespace velloquin
