#pragma once
// A private Unix stream socket that carries one short line each way: a client
// connects, sends a line and waits for the answer line; the listener reads
// the line and answers. Only connections of the same user are let in, and
// the socket file has mode 0600 (its folder should admit only the user too).
//
// Threads: any; one object is used by one thread at a time. Nothing blocks
// except LineExchange, which waits at most its time-out.
#include <chrono>
#include <string>

namespace deskwand {

enum class LineExchangeResult {
  Answered,  // the answer line is in `answer`
  NoServer,  // nobody listens at the path (none there, or a dead socket)
  NoAnswer,  // something listens but did not answer a whole line in time
};

// Connects to `path`, sends `line` and reads until a line feed, the end of
// the connection or `timeout`. The answer keeps its line feed.
LineExchangeResult LineExchange(const std::string& path, const std::string& line,
                                std::chrono::milliseconds timeout, std::string& answer);

// The listening end. Non-blocking: Accept() when fd() is readable.
class LineListener {
 public:
  LineListener() = default;
  ~LineListener() { Close(); }
  LineListener(const LineListener&) = delete;
  LineListener& operator=(const LineListener&) = delete;

  // Listens at `path`, taking the place of a socket file that nobody serves
  // (a run that ended without removing it). Call it only when no one answers
  // there. False (errno set) when it cannot.
  bool Listen(const std::string& path);
  // Stops listening and removes the socket file.
  void Close();
  int fd() const { return fd_; }
  // The next waiting connection of this user, non-blocking; -1 when none is
  // left. Connections of other users are closed unseen.
  int Accept();

 private:
  int fd_ = -1;
  std::string path_;
};

// One accepted connection: gathers its line, then answers and closes.
class LineConnection {
 public:
  // Takes `fd` (non-blocking). Lines longer than `maxLine` bytes are refused.
  LineConnection(int fd, size_t maxLine) : fd_(fd), maxLine_(maxLine) {}
  ~LineConnection();
  LineConnection(const LineConnection&) = delete;
  LineConnection& operator=(const LineConnection&) = delete;

  enum class State { Reading, Line, Broken };
  // Reads what has come (call when fd() is readable). Line: `line()` holds
  // it, with its line feed. Broken: closed by the other end, too long, or an
  // error; the connection is finished.
  State ReadSome();
  const std::string& line() const { return buffer_; }
  // Sends `answer` (short: it fits the socket's buffer) and closes.
  void Answer(const std::string& answer);
  int fd() const { return fd_; }

 private:
  int fd_;
  size_t maxLine_;
  std::string buffer_;
};

}  // namespace deskwand
