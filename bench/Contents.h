#pragma once

// The three contents the scan is timed on, each without a single signature: random bytes (with
// every zero byte replaced, since 1 GiB of plain random bytes holds signatures by chance), all
// zero bytes, and the pair 00 C1 repeated, which keeps a search keyed on one byte busy at
// every second offset.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velloquin {

enum class Content { RandomWithoutZeros, Zeros, ZeroC1Pairs };

inline constexpr std::array<Content, 3> kContents = {Content::RandomWithoutZeros, Content::Zeros,
                                                     Content::ZeroC1Pairs};

std::string_view ContentName(Content content);

// Produces a content piece by piece, as if the pieces were one stream; pieces must have an
// even size so the pairs stay in step.
class ContentStream {
public:
    explicit ContentStream(Content content) : m_content(content) {}
    void fill(std::span<std::uint8_t> bytes);

private:
    Content m_content;
    std::uint64_t m_state = 0x9E3779B97F4A7C15;
};

// Writes size bytes of the content to a new file at path, flushed to disk so that no
// write-back runs while it is timed.
void WriteContentFile(const std::string& path, Content content, std::uint64_t size);

// Reads the whole file once, so that it sits in the page cache.
void ReadWholeFile(const std::string& path);

}  // namespace velloquin
