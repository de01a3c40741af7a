// Batches of received datagrams as the heartbeat receiver handles one
// recvmmsg batch (the check of each datagram, MayAct, the mailbox and the
// WM_DESK_HEARD it posts), mixed with the UI thread taking what was posted,
// now and then on a mailbox that is nearly full. A model of the mailbox
// says what every Put and Take must give, and the queue of posted messages
// must never hold a desk twice.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <span>
#include <vector>

#include "discovery/HeardMailbox.h"
#include "discovery/Heartbeat.h"

namespace {

using namespace deskwand;

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr uint32_t kOwnAddress = 0x0109007F;  // 127.0.9.1

void PutI32(std::vector<uint8_t>& d, size_t at, int32_t value) {
  for (size_t i = 0; i < 4; ++i) d[at + i] = static_cast<uint8_t>(uint32_t(value) >> (8 * i));
}

// Raw bytes rarely pass the acceptance rules, so with `accepted` the fields
// of an accepted desk are written over them, at one of a few addresses, so
// that desks come back while their message still waits.
std::vector<uint8_t> Datagram(FuzzedDataProvider& in) {
  const bool accepted = in.ConsumeBool();
  const uint8_t desk = in.ConsumeIntegral<uint8_t>();
  std::vector<uint8_t> d =
      in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, kHeartbeatSize + 4));
  if (!accepted || d.size() < kHeartbeatMinSize) return d;
  static constexpr int32_t kDeskTypes[] = {0, 1, 2, 5, 6};
  const size_t body = kHeartbeatBodyOffset;
  d[body + 52] = 127;
  d[body + 53] = 0;
  d[body + 54] = 9;
  d[body + 55] = uint8_t(2 + desk % 8);
  PutI32(d, body + 60, kDeskTypes[desk % 5]);
  PutI32(d, body + 68, kMinDeskVersion + (desk >> 4));
  PutI32(d, body + 80, kDeskProtocol);
  return d;
}

// Desks already pending in a mailbox that is nearly full: 127.1.a.b, never
// the few desks of the datagrams. Made once; each input that uses it takes
// back what it put, so it is the same for every input.
constexpr size_t kFlooded = HeardMailbox::kMaxPending - 3;
HeardMailbox& NearlyFull() {
  static HeardMailbox* mailbox = [] {
    auto* m = new HeardMailbox;
    DeskInfo info;
    info.ipText = "127.1.x.x";
    for (size_t i = 0; i < kFlooded; ++i) {
      info.ipAddress = 0x0000017F | uint32_t(i) << 16;
      Check(m->Put(info));
    }
    return m;
  }();
  return *mailbox;
}

struct Run {
  Run(HeardMailbox& m, size_t f) : mailbox(m), flooded(f) {}

  HeardMailbox& mailbox;
  const size_t flooded;                // pending desks that are not in the model
  std::map<uint32_t, DeskInfo> model;  // what the mailbox must hold
  std::deque<uint32_t> posted;         // WM_DESK_HEARD in the queue, by address
  std::set<uint32_t> queued;           // the same, to find one fast

  void Put(const DeskInfo& info) {
    const bool known = model.contains(info.ipAddress);
    const bool room = flooded + model.size() < HeardMailbox::kMaxPending;
    const bool post = mailbox.Put(info);
    Check(post == (!known && room));
    if (known || room) model[info.ipAddress] = info;
    if (!post) return;
    Check(queued.insert(info.ipAddress).second);
    posted.push_back(info.ipAddress);
  }

  // One datagram as the receiver loop handles it.
  void Receive(std::span<const uint8_t> datagram, uint32_t source) {
    const auto info = AcceptHeartbeat(datagram);
    if (!info) return;
    Check(datagram.size() >= kHeartbeatMinSize && datagram.size() <= kHeartbeatSize);
    if (!MayAct(*info, source, kOwnAddress)) return;
    Put(*info);
  }

  // The UI thread handling the oldest message, or one that did not come through here.
  void Take(bool stray, uint32_t strayAddress) {
    // A stray message never names a flooded desk, which must stay.
    uint32_t address = (strayAddress & 0xFFFF) == 0x017F ? strayAddress ^ 0x80 : strayAddress;
    if (!stray) {
      if (posted.empty()) return;
      address = posted.front();
      posted.pop_front();
      queued.erase(address);
    }
    const auto taken = mailbox.Take(address);
    const auto found = model.find(address);
    if (found == model.end()) {
      Check(!taken);
      return;
    }
    // Every posted desk has its record until its message is handled.
    Check(taken && *taken == found->second);
    model.erase(found);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // One input in eight runs on the nearly full mailbox, where new desks are
  // dropped once three more have come.
  HeardMailbox fresh;
  const bool full = in.ConsumeIntegralInRange(0, 7) == 0;
  Run run(full ? NearlyFull() : fresh, full ? kFlooded : 0);
  for (int step = 0; step < 64 && in.remaining_bytes() > 0; ++step) {
    switch (in.ConsumeIntegralInRange(0, 2)) {
      case 0:
      case 1: {
        // One receive batch: up to 16 datagrams, each from its own desk's
        // address or from another station.
        const int count = in.ConsumeIntegralInRange(1, 16);
        for (int i = 0; i < count && in.remaining_bytes() > 0; ++i) {
          const bool fromDesk = in.ConsumeBool();
          const auto datagram = Datagram(in);
          uint32_t source = 0x6309007F;  // 127.0.9.99
          if (fromDesk && datagram.size() >= kHeartbeatMinSize) {
            std::memcpy(&source, datagram.data() + kHeartbeatBodyOffset + 52, 4);
          }
          run.Receive(datagram, source);
        }
        break;
      }
      case 2:
        run.Take(in.ConsumeIntegralInRange(0, 7) == 0, in.ConsumeIntegral<uint32_t>());
        break;
    }
    Check(run.mailbox.pending() == run.flooded + run.model.size());
  }
  while (!run.posted.empty()) run.Take(false, 0);
  Check(run.mailbox.pending() == run.flooded);
  return 0;
}
