#include "SignatureSearch.h"

#include <cstring>

std::size_t FindSignature(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return size;
    }
    // 0xC1 is the rarest of the three bytes in typical data, so jump between its occurrences
    // and check the neighbours; a middle byte can sit at offsets 1 to size - 2.
    const std::uint8_t* from = data + 1;
    const std::uint8_t* const end = data + size - 1;
    while (from < end) {
        const void* found = std::memchr(from, 0xC1, static_cast<std::size_t>(end - from));
        if (found == nullptr) {
            return size;
        }
        const auto* middle = static_cast<const std::uint8_t*>(found);
        if (middle[-1] == 0x00 && middle[1] == 0x06) {
            return static_cast<std::size_t>(middle - 1 - data);
        }
        from = middle + 1;
    }
    return size;
}
