#pragma once
// Why a connection to a desk could not be made, as the desks list explains
// it to the user (the boxes of Connect say it in their own words). Pure.
#include <cerrno>
#include <cstdint>
#include <string>

namespace deskwand {

struct ConnectFailure {
  enum class Kind {
    Refused,      // the port took no connection: nothing listens there
    Unreachable,  // no route, host down, or another error of the connect
    NoAnswer,     // the desk did not answer within the bound
    Declined,     // the desk answered and turned the connection down
  };
  uint32_t desk = 0;  // network order
  uint16_t port = 0;
  Kind kind = Kind::Unreachable;
  int error = 0;      // errno of the connect, for Unreachable
  std::string reply;  // Declined: the desk's own words (8-bit)
};

// The kind of failure that a connect's errno means.
inline ConnectFailure::Kind FailureKindOf(int error) {
  switch (error) {
    case ECONNREFUSED:
      return ConnectFailure::Kind::Refused;
    case ETIMEDOUT:
      return ConnectFailure::Kind::NoAnswer;
    default:
      return ConnectFailure::Kind::Unreachable;
  }
}

}  // namespace deskwand
