// Work in pieces on every processor: each piece done once, the first task
// on the calling thread, a failure anywhere thrown to the caller after every
// thread has stopped.
#include <gtest/gtest.h>

#include <atomic>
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

TEST(ForEachPiece, ThrowsWhatAPieceOrTheFirstTaskThrew) {
    constexpr std::size_t kCount = 1000000;
    std::atomic<std::size_t> started{0};
    EXPECT_THROW(ForEachPiece(kCount,
                              [&](std::size_t i) {
                                  started.fetch_add(1);
                                  if (i == 3) {
                                      throw std::runtime_error("piece 3");
                                  }
                              }),
                 std::runtime_error);
    // The others stop at their next piece.
    EXPECT_LT(started.load(), kCount);

    std::atomic<int> pieces{0};
    EXPECT_THROW(ForEachPiece(
                     4, [&](std::size_t) { pieces.fetch_add(1); }, [] { throw std::length_error("first"); }),
                 std::length_error);
    EXPECT_LE(pieces.load(), 4);
}

}  // namespace
