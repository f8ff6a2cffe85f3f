/*
 * Turns partial reads into one exact read: readSome is repeated until size bytes have arrived, and
 * a 0 before then throws.
 */
#include "ByteSource.h"

#include "velloquin/ErrorText.h"

namespace velloquin {

void ByteSource::readExactly(std::uint8_t* destination, std::size_t size) {
    while (size > 0) {
        const std::size_t count = readSome(destination, size);
        if (count == 0) {
            throw ExtractionError(std::string(kStreamReadError));
        }
        destination += count;
        size -= count;
    }
}

}  // namespace velloquin
