// Work in pieces on every processor: each piece done once, the first task
// on the calling thread, a failure anywhere thrown to the caller after every
// thread has stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "PieceWork.h"

namespace {

TEST(ForEachPiece, DoesEveryPieceOnceWithOrWithoutAFirstTask) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{1000}}) {
        for (const bool withFirst : {false, true}) {
            SCOPED_TRACE(testing::Message() << count << " pieces, first task " << withFirst);
            const std::unique_ptr<std::atomic<int>[]> done(new std::atomic<int>[count]());
            std::thread::id firstThread;
            ForEachPiece(
                count, [&](std::size_t i) { done[i].fetch_add(1); },
                withFirst ? std::function<void()>([&] { firstThread = std::this_thread::get_id(); }) : nullptr);
            for (std::size_t i = 0; i < count; ++i) {
                EXPECT_EQ(done[i].load(), 1) << "piece " << i;
            }
            if (withFirst) {
                EXPECT_EQ(firstThread, std::this_thread::get_id());
            }
        }
    }
}

// Each piece but the failing one takes a millisecond, so that running on
// after a failure would take the other threads a second at least, far more
// than any pause of the failing one.
TEST(ForEachPiece, ThrowsWhatAPieceOrTheFirstTaskThrewAndStopsTheOthers) {
    constexpr std::size_t kCount = 1000;
    const auto slowPiece = [](std::atomic<std::size_t>& started) {
        started.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };

    std::atomic<std::size_t> started{0};
    EXPECT_THROW(ForEachPiece(kCount,
                              [&](std::size_t i) {
                                  if (i == 3) {
                                      throw std::runtime_error("piece 3");
                                  }
                                  slowPiece(started);
                              }),
                 std::runtime_error);
    EXPECT_LT(started.load(), kCount - 1);

    std::atomic<std::size_t> pieces{0};
    EXPECT_THROW(ForEachPiece(
                     kCount, [&](std::size_t) { slowPiece(pieces); }, [] { throw std::length_error("first"); }),
                 std::length_error);
    EXPECT_LT(pieces.load(), kCount);
}

}  // namespace
