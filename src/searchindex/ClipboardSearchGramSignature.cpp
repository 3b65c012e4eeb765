#include "searchindex/ClipboardSearchGramSignature.h"

#include <cstdint>
#include <cstring>

namespace quorvane {
namespace {

using Signature = ClipboardSearchGramSignature;

constexpr std::size_t kShortBits = Signature::kShortRunsBytes * 8;
constexpr std::size_t kLongBits = (Signature::kBytes - Signature::kShortRunsBytes) * 8;
constexpr int kShortShift = 22;
constexpr int kLongShift = 54;
static_assert(kShortBits == std::size_t{1} << (32 - kShortShift), "the hash's top bits number the bits");
static_assert(kLongBits == std::size_t{1} << (64 - kLongShift), "the hash's top bits number the bits");

// The bit of the run of `size` bytes at `run`, counted from the signature's start: a multiplicative hash of
// their little-endian value, its top bits; those of the runs of eight follow those of the runs of four.
std::size_t bitOf(const char* run, std::size_t size) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(run);
    std::uint64_t value = 0;
    for (std::size_t i = size; i-- > 0;) value = value << 8 | bytes[i];
    if (size == Signature::kRunBytes) {
        return static_cast<std::size_t>((static_cast<std::uint32_t>(value) * 2654435761u) >> kShortShift);
    }
    return kShortBits + static_cast<std::size_t>((value * 0x9E3779B97F4A7C15ull) >> kLongShift);
}

// The bit of every run of `size` bytes of `text` without its blanks, handed to `use` until it returns false.
template <class Use>
bool eachRun(std::string_view text, std::size_t size, Use&& use) {
    char run[Signature::kLongRunBytes];
    std::size_t filled = 0;
    for (const char c : text) {
        if (c == ' ') continue;
        if (filled < size) {
            run[filled++] = c;
        } else {
            std::memmove(run, run + 1, size - 1);
            run[size - 1] = c;
        }
        if (filled == size && !use(bitOf(run, size))) return false;
    }
    return true;
}

}  // namespace

std::string ClipboardSearchGramSignature::of(std::initializer_list<std::string_view> texts) {
    std::string signature(kBytes, '\0');
    for (const auto text : texts) {
        for (const std::size_t size : {kRunBytes, kLongRunBytes}) {
            eachRun(text, size, [&](std::size_t bit) {
                signature[bit / 8] =
                    static_cast<char>(static_cast<unsigned char>(signature[bit / 8]) | 1u << (bit % 8));
                return true;
            });
        }
    }
    return signature;
}

bool ClipboardSearchGramSignature::mayHold(std::string_view signature, std::string_view part) {
    if (signature.size() != kBytes && signature.size() != kShortRunsBytes) return true;
    const auto set = [&](std::size_t bit) {
        return (static_cast<unsigned char>(signature[bit / 8]) & 1u << (bit % 8)) != 0;
    };
    return eachRun(part, kRunBytes, set) &&
           (signature.size() == kShortRunsBytes || eachRun(part, kLongRunBytes, set));
}

}  // namespace quorvane
