#pragma once
// Threads that work through the records of a batch: the converters read records
// in order, hand a batch to the pool, and write the results in input order while
// the pool works on the next batch, so that the files are those of one thread.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quellan {

/// The threads a run uses when nothing else is said: QUELLAN_THREADS when it is a
/// number of 1 or more (at most 256), else every core.
[[nodiscard]] int DefaultThreads();

/// What is wrong with QUELLAN_THREADS, when it is set to anything but a whole
/// number of 1 or more: the program refuses to start rather than ignore it.
[[nodiscard]] std::optional<std::string> ThreadsVariableError();

class WorkerPool {
 public:
  /// What the thread that starts the work does while it waits for it.
  enum class Caller {
    kSleeps,  // `threads` workers beside the caller
    kWorks,   // `threads` in all, the caller among them: in Wait() it takes the work not yet
              // handed out. On a few cores this saves a thread that would only take turns
              // with the workers (two threads on two cores: 0.93 against 0.77 s for the NDBC
              // decade, the same CPU time).
  };

  /// `threads` threads as `caller` says; 1 or less: none, the caller does the work.
  explicit WorkerPool(int threads, Caller caller = Caller::kSleeps);
  /// Waits for the work started, then ends the threads.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  /// The workers, numbered 0 .. size() - 1 in the calls of `work`.
  [[nodiscard]] int size() const { return static_cast<int>(threads_.size()) + (threads_.empty() || caller_works_ ? 1 : 0); }

  /// Starts `work(index, worker)` for every index in [0, count), each once, and
  /// returns at once; with no threads of its own the pool does it all before it
  /// returns. `work` must not throw: keep a failure with the item it belongs to.
  void Start(size_t count, std::function<void(size_t index, int worker)> work);

  /// Returns when the work started last is done; with Caller::kWorks, the caller
  /// does what is left of it as the worker numbered size() - 1.
  void Wait();

 private:
  void Serve(int worker);

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_;
  std::function<void(size_t, int)> work_;
  size_t count_ = 0;
  size_t next_ = 0;      // the next index to hand out
  size_t finished_ = 0;  // indices done
  long generation_ = 0;  // one more for every Start
  bool stopping_ = false;
  bool caller_works_ = false;
};

/// How a batch was filled.
struct BatchFill {
  size_t count = 0;          // records in the batch
  bool more = true;          // false: the input ended with this batch
  std::exception_ptr error;  // what ended the input, raised once the batch is written
};

/// The record loop of a converter in batches of two alternating buffers:
/// `fill(batch)` reads records in order into `batch` and says how many;
/// `work(slot, worker)` runs on the pool for every slot filled; `write(batch, count)`
/// writes the slots in order. The pool works on one batch while the caller writes
/// the one before and reads the next. A failure of `fill` is raised after the
/// records before it are written; a failure of `write` waits for the pool first.
template <typename Slot, typename Fill, typename Work, typename Write>
void RunInBatches(WorkerPool& pool, size_t batch_size, Fill fill, Work work, Write write) {
  std::vector<Slot> buffers[2] = {std::vector<Slot>(batch_size), std::vector<Slot>(batch_size)};
  // The pool may be working on a buffer when an exception leaves: wait first.
  struct WaitAtExit {
    WorkerPool& pool;
    ~WaitAtExit() { pool.Wait(); }
  } wait_at_exit{pool};
  const auto start = [&](std::vector<Slot>& batch, size_t count) {
    Slot* slots = batch.data();
    pool.Start(count, [slots, &work](size_t index, int worker) { work(slots[index], worker); });
  };
  int current = 0;
  BatchFill filled = fill(buffers[current]);
  start(buffers[current], filled.count);
  for (;;) {
    const bool go_on = filled.more && !filled.error;
    BatchFill following;
    if (go_on) following = fill(buffers[1 - current]);
    pool.Wait();
    if (go_on) start(buffers[1 - current], following.count);
    write(buffers[current], filled.count);
    if (filled.error) std::rethrow_exception(filled.error);
    if (!go_on) return;
    current = 1 - current;
    filled = std::move(following);
  }
}

}  // namespace quellan
