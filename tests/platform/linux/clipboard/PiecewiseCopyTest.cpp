#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "platform/linux/clipboard/PiecewiseCopy.h"

namespace quorvane {
namespace {

// Every piece lands where it belongs whichever thread copies it (the one that made the copy, its helpers,
// another that joins meanwhile), for sizes of no piece, part of one, whole pieces and a last piece of one
// byte; a thread that asks once the copy is done copies nothing.
TEST(PiecewiseCopyTest, EveryPieceLandsInPlaceWhicheverThreadCopiesIt) {
    constexpr std::size_t piece = 4096;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, piece, piece + 1, 10 * piece + 123}) {
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(std::to_string(size) + " bytes, " + std::to_string(threads) + " threads");
            std::string from(size, '\0');
            for (std::size_t i = 0; i < size; ++i) from[i] = static_cast<char>(i * 31 + i / piece);
            std::string into(size, '\xAA');
            PiecewiseCopy copy(from.data(), into.data(), size, piece);
            std::thread joining([&] { copy.help(); });
            copy.copyWithHelpers(threads);
            EXPECT_TRUE(into == from);
            joining.join();
            std::fill(into.begin(), into.end(), '\xAA');
            copy.help();
            EXPECT_EQ(into, std::string(size, '\xAA')) << "copied again after it was done";
        }
    }
}

}  // namespace
}  // namespace quorvane
