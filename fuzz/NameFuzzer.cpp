// The name rule, the encoder and the file image over arbitrary chosen names: never a crash;
// either an image of exactly 932 + 2L bytes with L <= 127, or the length refusal.

#include <cstdlib>
#include <string>
#include <string_view>

#include "velloquin/ErrorText.h"
#include "velloquin/TacticFile.h"

using namespace velloquin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view chosen(reinterpret_cast<const char*>(data), size);
    const TacticDestination destination = DestinationFromChosenName(chosen);
    if (!destination.path.starts_with(chosen) ||
        destination.tacticName.size() > chosen.size() + 4) {
        std::abort();
    }
    const std::vector<std::uint8_t> codes = EncodeTacticName(destination.tacticName);
    if (codes.size() > destination.tacticName.size()) {
        std::abort();  // never more characters than bytes
    }
    try {
        const std::vector<std::uint8_t> image = TacticFileImage(codes, TacticBlock{});
        const std::size_t length = image.at(10);
        if (codes.size() > kMaxTacticNameLength || length != codes.size() ||
            image.size() != 932 + 2 * length) {
            std::abort();
        }
    } catch (const ExtractionError& error) {
        if (codes.size() <= kMaxTacticNameLength ||
            std::string(error.what()) != "Tactic name is longer than 127 characters") {
            std::abort();
        }
    }
    return 0;
}
