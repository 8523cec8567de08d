#include "core/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace quellan {
namespace {

// Every index of every batch is done once, by a worker numbered within the pool.
// A caller that works takes the last number, which no thread of the pool takes,
// so that per-worker scratch is never shared; one that sleeps does nothing but
// where the pool has no threads of its own.
TEST(WorkerPoolTest, EveryIndexOnceEachWorkerNumberOnOneThread) {
  for (const WorkerPool::Caller caller : {WorkerPool::Caller::kSleeps, WorkerPool::Caller::kWorks}) {
    for (const int threads : {1, 2, 3, 8}) {
      const bool works = caller == WorkerPool::Caller::kWorks;
      SCOPED_TRACE(testing::Message() << threads << " threads" << (works ? ", the caller among them" : ""));
      WorkerPool pool(threads, caller);
      ASSERT_EQ(pool.size(), threads);
      const int caller_number = pool.size() - 1;
      for (const size_t count : {size_t{0}, size_t{1}, size_t{7}, size_t{5000}}) {
        std::vector<std::atomic<int>> done(count);
        std::vector<int> worker_of(count, -1);
        std::vector<char> on_caller(count, 0);
        const std::thread::id caller_thread = std::this_thread::get_id();
        pool.Start(count, [&](size_t index, int worker) {
          done[index].fetch_add(1);
          worker_of[index] = worker;
          on_caller[index] = std::this_thread::get_id() == caller_thread;
        });
        pool.Wait();
        for (size_t i = 0; i < count; ++i) {
          ASSERT_EQ(done[i].load(), 1) << "index " << i;
          ASSERT_GE(worker_of[i], 0);
          ASSERT_LT(worker_of[i], pool.size());
          if (threads == 1) {
            ASSERT_TRUE(on_caller[i]);
          } else if (on_caller[i]) {
            ASSERT_TRUE(works) << "index " << i << " ran on a sleeping caller";
            ASSERT_EQ(worker_of[i], caller_number);
          } else if (works) {
            ASSERT_NE(worker_of[i], caller_number) << "a worker thread took the caller's number";
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace quellan
