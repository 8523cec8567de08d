#pragma once
// Threads that work through the records of a batch while the caller waits: the
// converters read records in order, hand a batch to the pool, then write the
// results in input order, so that the files are those of one thread.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quellan {

/// The threads a run uses when nothing else is said: QUELLAN_THREADS when it is a
/// number of 1 or more, else every core.
[[nodiscard]] int DefaultThreads();

class WorkerPool {
 public:
  /// `threads` - 1 threads beside the caller's (1 or less: the caller alone).
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  /// The threads that work, the caller's included.
  [[nodiscard]] int size() const { return static_cast<int>(threads_.size()) + 1; }

  /// Calls `work(index, worker)` for every index in [0, count), each once, on the
  /// pool's threads and the caller's (worker 0 .. size() - 1), and returns when all
  /// are done. `work` must not throw: keep a failure with the item it belongs to.
  void Run(size_t count, const std::function<void(size_t index, int worker)>& work);

 private:
  void Serve(int worker);
  void WorkThrough(int worker);

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_;
  const std::function<void(size_t, int)>* work_ = nullptr;
  size_t count_ = 0;
  size_t next_ = 0;      // the next index to hand out
  size_t finished_ = 0;  // indices done
  long generation_ = 0;  // one more for every Run
  bool stopping_ = false;
};

}  // namespace quellan
