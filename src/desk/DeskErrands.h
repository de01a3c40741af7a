#pragma once
// The desk connection's network errands, run one after another on a worker
// thread of their own: connect attempts and disconnect notices. The UI thread
// hands an errand over and goes on at once; the order of the errands is the
// order in which a desk sees them (a notice always ends before the next
// connect request starts).
//
// Threads: Add from any thread; the errands run on the worker; Finish and the
// destructor on the owner's thread (never on the worker).
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace deskwand {

class DeskErrands {
 public:
  using Work = std::function<void()>;

  DeskErrands() = default;
  // As Finish with no time left: the errand under way is cut short.
  ~DeskErrands();
  DeskErrands(const DeskErrands&) = delete;
  DeskErrands& operator=(const DeskErrands&) = delete;

  // Queues `work`. `cutShort`, when given, ends it early from another thread
  // (it closes the errand's sockets). After Finish nothing more runs.
  void Add(Work work, Work cutShort = {});
  // Gives the queued errands up to `bound` to run, then cuts short the one
  // under way, drops the rest and joins the worker.
  void Finish(std::chrono::milliseconds bound);

 private:
  struct Errand {
    Work work;
    Work cutShort;
  };
  void Run();

  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Errand> queue_;
  Work underWayCutShort_;
  bool underWay_ = false;
  bool finishing_ = false;
  std::thread worker_;
};

}  // namespace deskwand
