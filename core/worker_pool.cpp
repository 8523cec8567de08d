#include "core/worker_pool.h"

#include <pthread.h>

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <cstdlib>

#include "core/errors.h"
#include "core/float_mode.h"

namespace quellan {

namespace {

// QUELLAN_THREADS as a number of 1 or more; nothing when it is unset or not such a number.
std::optional<long> ThreadsVariable() {
  const char* text = std::getenv("QUELLAN_THREADS");
  if (text == nullptr) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long threads = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || threads < 1) return std::nullopt;
  return threads;
}

}  // namespace

int DefaultThreads() {
  if (const std::optional<long> threads = ThreadsVariable()) return static_cast<int>(std::min(*threads, 256L));
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

std::optional<std::string> ThreadsVariableError() {
  const char* text = std::getenv("QUELLAN_THREADS");
  if (text == nullptr || ThreadsVariable()) return std::nullopt;
  return "QUELLAN_THREADS=\"" + Printable(text) + "\" is not a number of threads (a whole number of 1 or more)";
}

WorkerPool::WorkerPool(int threads, Caller caller) {
  if (threads <= 1) return;
  caller_works_ = caller == Caller::kWorks;
  if (caller_works_) --threads;
  for (int worker = 0; worker < threads; ++worker) threads_.emplace_back([this, worker] { Serve(worker); });
}

WorkerPool::~WorkerPool() {
  Wait();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  start_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::Start(size_t count, std::function<void(size_t, int)> work) {
  if (threads_.empty()) {
    for (size_t index = 0; index < count; ++index) work(index, 0);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    work_ = std::move(work);
    count_ = count;
    next_ = 0;
    finished_ = 0;
    ++generation_;
  }
  start_.notify_all();
}

void WorkerPool::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  const int caller = static_cast<int>(threads_.size());
  while (caller_works_ && next_ < count_) {
    const size_t index = next_++;
    lock.unlock();
    work_(index, caller);
    lock.lock();
    ++finished_;
  }
  done_.wait(lock, [this] { return finished_ == count_; });
}

void WorkerPool::Serve(int worker) {
  // Every thread computes as the caller does: below the smallest normal float is zero.
  SetFlushToZero();
  // Ctrl-C and SIGTERM are taken by the thread that writes the files, so that the
  // handler never cuts a file back while that thread is in the middle of a write.
  sigset_t interrupts;
  sigemptyset(&interrupts);
  sigaddset(&interrupts, SIGINT);
  sigaddset(&interrupts, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);
  long seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    start_.wait(lock, [&] { return stopping_ || (generation_ != seen && next_ < count_); });
    if (stopping_) return;
    seen = generation_;
    while (next_ < count_) {
      const size_t index = next_++;
      lock.unlock();
      work_(index, worker);
      lock.lock();
      if (++finished_ == count_) done_.notify_all();
    }
  }
}

}  // namespace quellan
