// Received heartbeats through the receiver's checks and, when accepted, into
// the desk table, as the UI thread would handle them.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "desk/testing/FakeDeskConnection.h"
#include "discovery/DeskTable.h"
#include "discovery/DeskTitle.h"
#include "discovery/Heartbeat.h"
#include "discovery/testing/QuietDeskTableDeps.h"
#include "platform/testing/FakeClock.h"

namespace {

using namespace deskwand;

void Check(bool condition) {
  if (!condition) std::abort();
}

void PutI32(std::vector<uint8_t>& d, size_t at, int32_t value) {
  for (size_t i = 0; i < 4; ++i) d[at + i] = static_cast<uint8_t>(uint32_t(value) >> (8 * i));
}

// Raw bytes rarely pass the acceptance rules, so inputs whose last byte is odd
// get the fields of an accepted desk written over them (type, version,
// protocol), which keeps the desk table busy with arbitrary records.
std::vector<uint8_t> Shape(const uint8_t* data, size_t size) {
  std::vector<uint8_t> d(data, data + size);
  if (size < kHeartbeatMinSize || (data[size - 1] & 1) == 0) return d;
  static constexpr int32_t kDeskTypes[] = {0, 1, 2, 5, 6};
  const size_t body = kHeartbeatBodyOffset;
  PutI32(d, body + 60, kDeskTypes[data[size - 1] % 5]);
  PutI32(d, body + 68, kMinDeskVersion + (data[size - 1] >> 4));
  PutI32(d, body + 80, kDeskProtocol);
  // Few addresses, so desks come back, refresh and leave.
  d[body + 55] = data[size - 1] & 0x0E;
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static testing::FakeClock clock;
  static testing::NullDesksListView list;
  // Connected to whichever desk the table connects to, so the loss paths run too.
  static testing::FakeDeskConnection connection;
  static testing::GiveUpLostConnectionDialogs dialogs;
  static testing::DecliningPrompter prompter;
  static std::atomic<bool> rejoin{false};
  static DeskTable table({clock, list, connection, dialogs, prompter, rejoin});

  const auto shaped = Shape(data, size);
  const auto info = AcceptHeartbeat(shaped);
  if (!info) return 0;
  Check(size >= kHeartbeatMinSize && size <= kHeartbeatSize);
  Check(IsAcceptedDesk(*info));
  Check(info == ReadDeskInfo(std::span(shaped).subspan(kHeartbeatBodyOffset)));
  Check(info->ipText.size() <= kIpTextWidth && info->hostName.size() <= kHostNameWidth);
  if (!connection.desk) connection.desk = info->ipAddress;
  table.OnDeskHeard(*info);
  DeskTitle(*info);
  clock.advance(700);
  // Now and then the own heartbeat fails: only the connected desk is aged then.
  table.OnHeartbeatSent((data[0] & 1) != 0);
  return 0;
}
