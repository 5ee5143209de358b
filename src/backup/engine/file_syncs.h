// Writing restored files' data through to the disk on threads of their own,
// so that the restore decodes the next files while the disk writes the last
// ones. What has queued up while a sync ran is synced as one batch (the file
// system's in one call, then each file, which then costs nothing but still
// reports that file's write errors), so a run of small files waits for a
// few journal commits, not one per file.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

class TFileSyncs {
 public:
  // Up to `threads` syncs at once (the threads start as work comes).
  explicit TFileSyncs(int threads = 4);
  // Waits for every sync begun and ends the threads.
  ~TFileSyncs();
  TFileSyncs(const TFileSyncs&) = delete;
  TFileSyncs& operator=(const TFileSyncs&) = delete;

  // Begins writing `fd`'s data through; the descriptor must stay open until
  // Wait has answered for the returned ticket.
  uint64_t Begin(int fd);
  // Whether the sync of `ticket` has ended (Wait then answers at once).
  bool Done(uint64_t ticket);
  // Waits for the sync of `ticket`: 0 when the file's data is on the disk,
  // else the errno of the failure. Each ticket is answered once.
  int Wait(uint64_t ticket);

 private:
  void Work();

  const int maxThreads_;
  std::mutex mutex_;
  std::condition_variable work_, done_;
  std::deque<std::pair<uint64_t, int>> queue_;
  std::unordered_map<uint64_t, int> results_;
  std::vector<std::thread> threads_;
  int idle_ = 0;
  uint64_t next_ = 1;
  bool stop_ = false;
};
