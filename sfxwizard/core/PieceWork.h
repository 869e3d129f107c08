#pragma once

#include <cstddef>
#include <functional>

// Runs `work(i)` once for every i below `count`, on this thread and on up
// to ProcessorCount() - 1 others, each taking the next piece not yet taken.
// `first`, when given, runs on this thread before it takes pieces itself,
// while the other threads have begun. Returns when every piece is done. The
// first exception that `first` or any piece throws is thrown here once all
// threads have stopped; the pieces not yet begun are then left undone. When
// the system gives no thread, everything runs on this one.
void ForEachPiece(std::size_t count, const std::function<void(std::size_t)>& work,
                  const std::function<void()>& first = nullptr);
