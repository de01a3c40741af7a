/*
 * Ties the desk's servers into one object that starts and stops them together and passes each
 * public call on to the part that handles it. The parts share desk_, which holds the address, the
 * running and stopping flags, the stop signal and the event store. start() opens every socket
 * before it launches a thread, and stop() raises the flag and signal before it joins one. Both
 * orders matter: the first keeps a failed start simple to undo, the second keeps the joins from
 * hanging.
 */
#include "SimulatedDesk.h"

#include "DeskWire.h"
#include "platform/Text.h"

namespace deskwand::desksim {

// The listeners are moved out of config first, so the parts built after desk_ must not rely on
// config.listeners. multicast_ is declared before heartbeat_ and chat_, which take it by reference
// and are destroyed before it.
SimulatedDesk::SimulatedDesk(DeskConfig config)
    : desk_(config.address, std::move(config.listeners)),
      control_(desk_, config),
      send_(desk_, config),
      receive_(desk_, config),
      heartbeat_(desk_, config, multicast_),
      chat_(desk_, config, multicast_) {}

SimulatedDesk::~SimulatedDesk() {
  stop();
}

bool SimulatedDesk::start(std::string* error) {
  if (desk_.running) return failStart("already started", error);
  const std::optional<uint32_t> address = ParseIpv4(desk_.address);
  if (!address) return failStart("not an IPv4 address", error);
  desk_.addressNet = *address;
  std::string why;
  // The chain ends at the first failure, so why holds that part's reason and the later parts stay
  // unopened. The heartbeat has no socket of its own to open here.
  if (!control_.open(why) || !send_.open(why) || !receive_.open(why) ||
      !multicast_.open(desk_.addressNet, why) || !chat_.open(why))
    return failStart(why, error);

  // A desk may be started again after stop(): forget the old stop request.
  desk_.stop.drain();
  // Must be false before the threads start: SendChannel::loop() returns at once when it finds it
  // set, leaving a port that nobody serves.
  desk_.stopping = false;
  desk_.running = true;
  control_.start();
  send_.start();
  receive_.start();
  heartbeat_.start();
  chat_.start();
  desk_.record(Event("started"));
  return true;
}

bool SimulatedDesk::failStart(const std::string& why, std::string* error) {
  if (error != nullptr) *error = desk_.address + ": " + why;
  // Only sockets are open here (a running desk's threads are left alone).
  if (!desk_.running) {
    control_.close();
    send_.close();
    receive_.close();
    chat_.close();
    multicast_.close();
  }
  return false;
}

void SimulatedDesk::stop() {
  // The exchange lets one call through per start, so the destructor can call stop() again after
  // the owner did.
  if (!desk_.running.exchange(false)) return;
  // Set before the interrupts: a connection accepted just after them is then shut down by
  // ActiveConnection::set(), which checks this flag.
  desk_.stopping = true;
  // Unblocks reads and writes on connections; the owning threads close them.
  control_.interrupt();
  send_.interrupt();
  receive_.interrupt();
  heartbeat_.interrupt();
  // Must come before the joins below, since a thread in AcceptOrStop() waits without a timeout and
  // only this signal wakes it. It stays raised, so one call reaches every waiting thread; start()
  // drains it.
  desk_.stop.raise();
  control_.close();
  send_.close();
  receive_.close();
  heartbeat_.close();
  chat_.close();
  // Closed after the heartbeat and chat, which send through it.
  multicast_.close();
  desk_.record(Event("stopped"));
}

// ---- control port -------------------------------------------------------

void SimulatedDesk::setControlReply(const ControlReply& reply) {
  control_.setReply(reply);
}
void SimulatedDesk::setStallControl(bool stall) {
  control_.setStall(stall);
}
void SimulatedDesk::setConfirmation(uint32_t value) {
  control_.setConfirmation(value);
}

// ---- send channel -------------------------------------------------------

void SimulatedDesk::closeSendChannel(bool reset) {
  send_.closeConnection(reset);
}

// ---- receive channel ----------------------------------------------------

void SimulatedDesk::setReceivePortOpen(bool open) {
  receive_.setPortOpen(open);
}
bool SimulatedDesk::receiveChannelConnected() const {
  return receive_.connected();
}
// Like the other command senders below, this builds the bytes here and passes them on with a name
// for the command. True means the command was queued, not that the handheld has received it; use
// waitIdle() for that.
bool SimulatedDesk::sendLogin(uint8_t cursorOption, const std::string& userName8) {
  return receive_.send(LoginCommand(cursorOption, userName8), "login");
}
bool SimulatedDesk::sendBeep(uint8_t sound) {
  return receive_.send(BeepCommand(sound), "beep");
}
bool SimulatedDesk::sendKeyboard(uint8_t show) {
  return receive_.send(KeyboardCommand(show), "keyboard");
}
bool SimulatedDesk::sendCursorResolution(uint8_t resolution) {
  return receive_.send(CursorResolutionCommand(resolution), "cursor_resolution");
}
bool SimulatedDesk::sendThrownOut() {
  return receive_.send(ThrownOutCommand(), "thrown_out");
}
bool SimulatedDesk::sendRaw(std::vector<uint8_t> bytes) {
  return receive_.send(std::move(bytes), "raw");
}
bool SimulatedDesk::sendScreen(const ScreenImage& image) {
  return receive_.sendScreen(image);
}
bool SimulatedDesk::sendFullScreen(const ScreenImage& image) {
  return receive_.sendFullScreen(image);
}
bool SimulatedDesk::sendScreenCodes(const std::vector<uint16_t>& codes) {
  return receive_.sendScreenCodes(codes);
}
ScreenImage SimulatedDesk::shownScreen() const {
  return receive_.shownScreen();
}
void SimulatedDesk::setStreaming(bool on) {
  receive_.setStreaming(on);
}
SimulatedDesk::StreamCounts SimulatedDesk::streamCounts() const {
  return receive_.streamCounts();
}
void SimulatedDesk::closeReceiveChannel(bool reset) {
  receive_.closeConnection(reset);
}
bool SimulatedDesk::waitIdle(std::chrono::milliseconds timeout) {
  return receive_.waitIdle(timeout);
}
std::chrono::steady_clock::time_point SimulatedDesk::lastScreenWriteStart() const {
  return receive_.lastScreenWriteStart();
}

// ---- heartbeats and chat ------------------------------------------------

StationInfo SimulatedDesk::station() const {
  return heartbeat_.station();
}
void SimulatedDesk::setStation(const StationInfo& station) {
  heartbeat_.setStation(station);
}
void SimulatedDesk::startHeartbeat() {
  heartbeat_.turnOn();
}
void SimulatedDesk::leave(int32_t state) {
  heartbeat_.leave(state);
}
void SimulatedDesk::silence() {
  heartbeat_.silence();
}
bool SimulatedDesk::heartbeatOn() const {
  return heartbeat_.on();
}
// The sender is read from the heartbeat's station at each call, so a change made with setStation()
// shows in the next chat.
bool SimulatedDesk::sendChat(const std::string& text8, const std::vector<uint32_t>& recipients) {
  return chat_.send(heartbeat_.station(), text8, recipients);
}

// ---- events -------------------------------------------------------------

std::vector<DeskEvent> SimulatedDesk::events() const {
  return desk_.events.events();
}
void SimulatedDesk::clearEvents() {
  desk_.events.clear();
}
size_t SimulatedDesk::count(const std::string& kind) const {
  return desk_.events.count(kind);
}
std::optional<DeskEvent> SimulatedDesk::waitFor(const std::function<bool(const DeskEvent&)>& match,
                                                std::chrono::milliseconds timeout) {
  return desk_.events.waitFor(match, timeout);
}
// An event stored before the call matches too and returns at once. To wait for a new one, call
// clearEvents() before triggering it.
std::optional<DeskEvent> SimulatedDesk::waitForEvent(const std::string& kind,
                                                     std::chrono::milliseconds timeout) {
  return waitFor([&](const DeskEvent& e) { return e.kind == kind; }, timeout);
}
// Takes the same path as the desk's own events, so it is stored in order among them.
void SimulatedDesk::note(DeskEvent event) {
  desk_.record(std::move(event));
}

}  // namespace deskwand::desksim
