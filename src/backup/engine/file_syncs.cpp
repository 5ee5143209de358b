#include "backup/engine/file_syncs.h"

#include <unistd.h>

#include <cerrno>

TFileSyncs::TFileSyncs(int threads) : maxThreads_(threads > 0 ? threads : 1) {}

TFileSyncs::~TFileSyncs() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  work_.notify_all();
  for (std::thread& t : threads_) t.join();
}

uint64_t TFileSyncs::Begin(int fd) {
  std::unique_lock<std::mutex> lock(mutex_);
  const uint64_t ticket = next_++;
  queue_.emplace_back(ticket, fd);
  if (idle_ == 0 && int(threads_.size()) < maxThreads_) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      // No thread to be had: the ones running (or Wait itself) do the work.
    }
  }
  lock.unlock();
  work_.notify_one();
  return ticket;
}

bool TFileSyncs::Done(uint64_t ticket) {
  std::lock_guard<std::mutex> lock(mutex_);
  return results_.count(ticket) != 0;
}

int TFileSyncs::Wait(uint64_t ticket) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    const auto it = results_.find(ticket);
    if (it != results_.end()) {
      const int error = it->second;
      results_.erase(it);
      return error;
    }
    // Without a thread of its own the file is synced here.
    if (threads_.empty()) {
      for (auto q = queue_.begin(); q != queue_.end(); ++q) {
        if (q->first != ticket) continue;
        const int fd = q->second;
        queue_.erase(q);
        lock.unlock();
        const int error = ::fdatasync(fd) == 0 ? 0 : errno;
        return error;
      }
    }
    done_.wait(lock);
  }
}

void TFileSyncs::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  std::vector<std::pair<uint64_t, int>> batch;
  std::vector<std::pair<uint64_t, int>> answers;
  for (;;) {
    ++idle_;
    work_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    --idle_;
    if (queue_.empty()) return;  // stopping, nothing left
    // Everything queued goes as one batch: one journal commit for the lot
    // costs about what one file's costs, where a sync per file waits for a
    // commit each.
    batch.assign(queue_.begin(), queue_.end());
    queue_.clear();
    lock.unlock();
    if (batch.size() > 1) ::syncfs(batch.front().second);
    // Each file is still synced on its own: after the batch it has nothing
    // left to write, and this is what reports that file's own write errors.
    answers.clear();
    for (const auto& [ticket, fd] : batch)
      answers.emplace_back(ticket, ::fdatasync(fd) == 0 ? 0 : errno);
    lock.lock();
    for (const auto& [ticket, error] : answers) results_[ticket] = error;
    done_.notify_all();
  }
}
