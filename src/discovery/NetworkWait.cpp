#include "discovery/NetworkWait.h"

namespace deskwand {

NetworkWait::NetworkWait(LookUp lookUp) : lookUp_(std::move(lookUp)) {}

void NetworkWait::endWith(std::optional<uint32_t> address) {
  ended_ = true;
  address_ = address;
}

bool NetworkWait::tick() {
  if (ended_) return true;
  // An address found in the last second still counts: the program starts
  // with it rather than reporting a missing network that is there.
  if (const auto found = lookUp_()) {
    endWith(found);
    return true;
  }
  if (--secondsLeft_ <= 0) endWith(std::nullopt);
  return ended_;
}

void NetworkWait::abort() {
  if (!ended_) endWith(std::nullopt);
}

void NetworkWait::ok() {
  if (!ended_) endWith(lookUp_());
}

}  // namespace deskwand
