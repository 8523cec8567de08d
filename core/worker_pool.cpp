#include "core/worker_pool.h"

#include <cstdlib>
#include <string>

#include "core/float_mode.h"

namespace quellan {

int DefaultThreads() {
  if (const char* text = std::getenv("QUELLAN_THREADS")) {
    char* end = nullptr;
    const long threads = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && threads >= 1) return static_cast<int>(std::min(threads, 256L));
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

WorkerPool::WorkerPool(int threads) {
  for (int worker = 1; worker < threads; ++worker) threads_.emplace_back([this, worker] { Serve(worker); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  start_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::Run(size_t count, const std::function<void(size_t, int)>& work) {
  if (threads_.empty() || count <= 1) {
    for (size_t index = 0; index < count; ++index) work(index, 0);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    work_ = &work;
    count_ = count;
    next_ = 0;
    finished_ = 0;
    ++generation_;
  }
  start_.notify_all();
  WorkThrough(0);
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return finished_ == count_; });
  work_ = nullptr;
}

void WorkerPool::WorkThrough(int worker) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (work_ != nullptr && next_ < count_) {
    const size_t index = next_++;
    const std::function<void(size_t, int)>& work = *work_;
    lock.unlock();
    work(index, worker);
    lock.lock();
    if (++finished_ == count_) done_.notify_all();
  }
}

void WorkerPool::Serve(int worker) {
  // Every thread computes as the caller does: below the smallest normal float is zero.
  SetFlushToZero();
  long seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      start_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
    }
    WorkThrough(worker);
  }
}

}  // namespace quellan
