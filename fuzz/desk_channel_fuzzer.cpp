// The real receive channel, its read-ahead included, over a socketpair that a
// second thread fills with the input. Two checks, chosen by the first byte:
// - even: the command reader over the channel must hand the handler exactly
//   what it hands it over the same bytes in memory;
// - odd: a script of reads of fuzzed sizes, mixing Read and ReadUpTo, must
//   give the bytes in order, and a read that fails must hand over what was
//   left, as a socket that closes mid-read does.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <span>
#include <thread>
#include <vector>

#include "desk/CommandReader.h"
#include "desk/DeskChannel.h"
#include "desk/testing/MemoryDeskStream.h"

namespace {

using namespace deskwand;

void Check(bool condition) {
  if (!condition) std::abort();
}

// Every handler call in order, with what it was given.
class RecordingHandler final : public CommandHandler {
 public:
  void Beep(uint8_t sound) override { Note(1, {&sound, 1}); }
  void Keyboard(uint8_t show) override { Note(2, {&show, 1}); }
  void ScreenUpdate(std::span<const uint8_t> codeBytes) override { Note(3, codeBytes); }
  void DrawScreen() override { Note(4, {}); }
  void ScreenFault(std::exception_ptr) override { Note(5, {}); }
  void LoggedIn(Login login) override {
    Note(6, {&login.cursorOption, 1});
    Note(7, {reinterpret_cast<const uint8_t*>(login.userName.data()), login.userName.size()});
  }
  void CursorResolution(uint8_t resolution) override { Note(8, {&resolution, 1}); }
  void ThrownOut() override { Note(9, {}); }
  void Skipped(uint8_t command) override { Note(10, {&command, 1}); }

  std::vector<uint8_t> log;

 private:
  void Note(uint8_t kind, std::span<const uint8_t> bytes) {
    const auto size = uint32_t(bytes.size());
    log.push_back(kind);
    log.insert(log.end(), reinterpret_cast<const uint8_t*>(&size),
               reinterpret_cast<const uint8_t*>(&size) + 4);
    log.insert(log.end(), bytes.begin(), bytes.end());
  }
};

// A channel whose peer sends `bytes`, ends its stream and keeps what the
// channel writes back (the update acknowledgements) until the channel closes.
// Unless the channel may write more small messages than the socket buffers
// hold (`writes` at most), everything runs on this thread: the input is sent
// whole before any read. Otherwise a feeder thread sends it and takes the
// writes as they come (thread starts and switches would cost most of the run
// if every input took that way).
class FedChannel {
 public:
  FedChannel(std::span<const uint8_t> bytes, size_t writes) {
    int ends[2];
    Check(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0);
    peer_ = ends[1];
    Check(fcntl(peer_, F_SETFL, O_NONBLOCK) == 0);
    channel.Adopt(ends[0], 0x0100007F);
    Check(channel.isOpen());
    if (writes <= kWritesHeld) {
      // Room for the largest input one way and for the writes the other way.
      const int room = 4 << 20;
      Check(setsockopt(peer_, SOL_SOCKET, SO_SNDBUF, &room, sizeof room) == 0);
      channel.socket().SetSendBuffer(room);
      Check(send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size()));
      shutdown(peer_, SHUT_WR);
      return;
    }
    feeder_ = std::thread([this, bytes] { Feed(bytes); });
  }
  ~FedChannel() { Finish(); }

  // Closes the channel (which also ends a feeder blocked on a reader that
  // stopped early) and returns what the channel wrote.
  const std::vector<uint8_t>& Finish() {
    if (peer_ < 0) return answered_;
    if (feeder_.joinable()) {
      channel.Close();
      feeder_.join();
    } else {
      Take();
      channel.Close();
    }
    close(peer_);
    peer_ = -1;
    return answered_;
  }

  DeskChannel channel;

 private:
  // A 4-byte write takes 768 bytes of the doubled 4 MiB buffer: 10,900 fit.
  static constexpr size_t kWritesHeld = 8000;

  // What the channel wrote so far; false once the channel is closed.
  bool Take() {
    uint8_t back[4096];
    for (;;) {
      const ssize_t n = recv(peer_, back, sizeof back, 0);
      if (n > 0) {
        answered_.insert(answered_.end(), back, back + n);
        continue;
      }
      return n < 0 && errno == EAGAIN;
    }
  }

  void Feed(std::span<const uint8_t> bytes) {
    size_t sent = 0;
    bool ended = false;
    // Each pass sends or takes something or waits for the other side; the
    // channel's close ends it.
    for (;;) {
      if (sent == bytes.size() && !ended) {
        shutdown(peer_, SHUT_WR);
        ended = true;
      }
      pollfd wait{peer_, short(POLLIN | (ended ? 0 : POLLOUT)), 0};
      if (poll(&wait, 1, 10000) <= 0) std::abort();  // a hang is a finding
      if ((wait.revents & POLLOUT) != 0) {
        const ssize_t n = send(peer_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) sent += size_t(n);
        if (n < 0 && errno != EAGAIN) sent = bytes.size();
      }
      if ((wait.revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !Take()) return;
    }
  }

  int peer_ = -1;
  std::thread feeder_;
  std::vector<uint8_t> answered_;
};

// Reads every command of `stream`. The reader's update buffer lives in one
// place for the whole run: a fresh 128 KiB each time would cost more than the
// rest of the input.
void ReadAll(DeskStream& stream, CommandHandler& handler) {
  alignas(CommandReader) static uint8_t storage[sizeof(CommandReader)];
  auto* reader = new (storage) CommandReader(stream, handler);
  while (reader->ReadCommand()) {
  }
  reader->~CommandReader();
}

void CompareCommands(std::span<const uint8_t> bytes) {
  static auto* overMemory = new RecordingHandler;
  static auto* overChannel = new RecordingHandler;
  overMemory->log.clear();
  overChannel->log.clear();
  std::vector<uint8_t> acknowledged;
  {
    testing::MemoryDeskStream stream(bytes);
    ReadAll(stream, *overMemory);
    acknowledged = stream.written();
  }
  {
    // The reader over memory wrote what the channel will: 4 bytes a message.
    FedChannel fed(bytes, acknowledged.size() / 4);
    ReadAll(fed.channel, *overChannel);
    Check(fed.Finish() == acknowledged);
  }
  Check(overMemory->log == overChannel->log);
}

// Script: a count, then that many sizes; the rest is the stream. A size byte
// with its top bit set reads a larger block, so reads on both sides of the
// read-ahead's 64 bytes mix.
void ReadScript(std::span<const uint8_t> input) {
  if (input.empty()) return;
  const size_t steps = std::min<size_t>(input[0], input.size() - 1);
  const auto script = input.subspan(1, steps);
  const auto stream = input.subspan(1 + steps);
  FedChannel fed(stream, 0);
  std::vector<uint8_t> buffer;
  size_t at = 0;
  for (size_t i = 0; i < script.size(); ++i) {
    const uint8_t s = script[i];
    const int n = (s & 0x80) != 0 ? (s & 0x7F) * 53 : (s & 0x3F);
    const bool upTo = (s & 0x40) != 0 && (s & 0x80) == 0;
    buffer.assign(size_t(n), 0);
    const size_t left = stream.size() - at;
    const size_t expected = std::min(left, size_t(n));
    if (upTo) {
      Check(fed.channel.ReadUpTo(buffer.data(), n) == int(expected));
    } else {
      Check(fed.channel.Read(buffer.data(), n) == (expected == size_t(n) ? n : -1));
    }
    Check(std::memcmp(buffer.data(), stream.data() + at, expected) == 0);
    at += expected;
    if (expected < size_t(n)) return;  // the stream has ended
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> rest(data + 1, size - 1);
  if ((data[0] & 1) == 0) {
    CompareCommands(rest);
  } else {
    ReadScript(rest);
  }
  return 0;
}
