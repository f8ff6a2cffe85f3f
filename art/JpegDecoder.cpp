#include "JpegDecoder.h"

#include <csetjmp>
#include <utility>

// jpeglib.h needs FILE and size_t declared before it.
// clang-format off
#include <cstdio>
#include <jpeglib.h>

namespace velloquin {
// clang-format on

namespace {

// libjpeg's own error_exit calls exit(). This one jumps back into decodeWithLibjpeg instead,
// carrying the message.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jumpBack;
    char message[JMSG_LENGTH_MAX];
};

// Everything libjpeg touches lives here, in the caller's frame, so that nothing the jump skips
// over or lands in has to be unwound or kept in a register.
struct Decoder {
    jpeg_decompress_struct info;
    ErrorManager errors;
};

[[noreturn]] void jumpBackWithMessage(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jumpBack, 1);
}

// Level -1 is a warning about corrupt data (a truncated file, a bad marker): libjpeg would
// carry on and paint the missing part grey, so it counts as an error here. Trace messages
// (levels 0 and up) are dropped.
void treatWarningsAsErrors(j_common_ptr info, int level) {
    if (level < 0) {
        jumpBackWithMessage(info);
    }
}

bool decodeWithLibjpeg(std::span<const std::uint8_t> data, Decoder* decoder, RgbImage* image) {
    jpeg_decompress_struct* info = &decoder->info;
    info->err = jpeg_std_error(&decoder->errors.base);
    decoder->errors.base.error_exit = jumpBackWithMessage;
    decoder->errors.base.emit_message = treatWarningsAsErrors;
    if (setjmp(decoder->errors.jumpBack) != 0) {
        jpeg_destroy_decompress(info);
        return false;
    }
    jpeg_create_decompress(info);
    jpeg_mem_src(info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(info, TRUE);
    info->out_color_space = JCS_RGB;
    jpeg_start_decompress(info);
    const std::uint64_t pixelCount =
        static_cast<std::uint64_t>(info->output_width) * info->output_height;
    if (pixelCount > kMaxJpegPixels) {
        std::snprintf(decoder->errors.message, sizeof decoder->errors.message,
                      "Picture too large: %ux%u", info->output_width, info->output_height);
        jpeg_destroy_decompress(info);
        return false;
    }
    image->width = static_cast<int>(info->output_width);
    image->height = static_cast<int>(info->output_height);
    image->pixels.resize(static_cast<std::size_t>(pixelCount) * 3);
    const std::size_t rowSize = static_cast<std::size_t>(info->output_width) * 3;
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = image->pixels.data() + rowSize * info->output_scanline;
        jpeg_read_scanlines(info, &row, 1);
    }
    jpeg_finish_decompress(info);
    jpeg_destroy_decompress(info);
    return true;
}

}  // namespace

JpegDecoding DecodeJpeg(std::span<const std::uint8_t> data) {
    Decoder decoder{};
    RgbImage image;
    if (!decodeWithLibjpeg(data, &decoder, &image)) {
        return {std::nullopt, decoder.errors.message};
    }
    return {std::move(image), {}};
}

}  // namespace velloquin
