/*
 * Parses one line of text and carries it out on a list of simulated desks. RunCommand skips blank
 * and "#" lines, narrows the list when the line starts with @ADDRESS, and passes the same stream
 * on to RunOn. There each verb's branch reads its own arguments from where the stream stands, so
 * words must be taken in order and Rest comes last. Commands that need a connected handheld go
 * through ToReceiveChannel, which turns failed sends into one message.
 */
#include "DeskCommands.h"

#include <charconv>
#include <sstream>

#include "SimulatedDesk.h"
#include "platform/Text.h"

namespace deskwand::desksim {
namespace {

// Text typed on a terminal (UTF-8) as the 8-bit text desks exchange.
std::string To8Bit(const std::string& utf8) {
  return NarrowUtf8(utf8, utf8.size() + 1);
}

// Accepts decimal or 0x-prefixed text and requires all of it to be a number, so "12a" and an empty
// text fail. On a range failure out already holds the number, so callers must not use it after
// false.
bool ParseInt(const std::string& text, long long low, long long high, long long& out) {
  const char* end = text.data() + text.size();
  int base = 10;
  const char* start = text.data();
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    start += 2;
  }
  auto [p, ec] = std::from_chars(start, end, out, base);
  return ec == std::errc() && p == end && out >= low && out <= high;
}

// Tokens may hold several bytes: "07 0102" gives 07, 01, 02. Bytes read before an error stay in
// out, so the caller has to discard it on false.
bool ParseHexBytes(std::istringstream& in, std::vector<uint8_t>& out) {
  std::string token;
  while (in >> token) {
    if (token.size() % 2 != 0) return false;
    for (size_t i = 0; i < token.size(); i += 2) {
      unsigned value = 0;
      auto [p, ec] = std::from_chars(token.data() + i, token.data() + i + 2, value, 16);
      // from_chars accepts a single digit too, so the end pointer is what rejects a pair such as
      // "0g".
      if (ec != std::errc() || p != token.data() + i + 2) return false;
      out.push_back(static_cast<uint8_t>(value));
    }
  }
  return !out.empty();
}

// Drops the blanks before the text but keeps those inside and after it, so names and messages may
// contain spaces. A trailing blank therefore counts as part of a file name or number.
std::string Rest(std::istringstream& in) {
  std::string rest;
  std::getline(in, rest);
  size_t start = rest.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : rest.substr(start);
}

CommandResult Fail(std::string why) {
  return {false, false, std::move(why)};
}

// Applies `send` to every desk; fails when a desk has no handheld on 7002.
template <typename F>
CommandResult ToReceiveChannel(const std::vector<SimulatedDesk*>& desks, F send) {
  // A failed send does not stop the loop: the other desks still get the command, and the message
  // lists every address that failed.
  std::string missing;
  for (SimulatedDesk* d : desks)
    if (!send(*d)) missing += (missing.empty() ? "" : ", ") + d->address();
  if (!missing.empty()) return Fail("no handheld on port 7002 of " + missing);
  return {};
}

// Tries the verbs in turn; a branch that matches returns, so only an unknown verb reaches the end.
CommandResult RunOn(const std::string& verb, std::istringstream& in,
                    const std::vector<SimulatedDesk*>& desks) {
  long long a = 0;
  std::string word;
  if (verb == "help") return {true, false, CommandHelp()};
  // Only the flag is set here; acting on it is left to the caller. The chosen desks are not looked
  // at, so an @ADDRESS in front makes no difference.
  if (verb == "quit" || verb == "exit") return {true, true, {}};
  if (verb == "login") {
    // The range check makes the later cast to uint8_t lossless.
    if (!(in >> word) || !ParseInt(word, 0, 255, a)) return Fail("usage: login CURSOR NAME");
    std::string name = To8Bit(Rest(in));
    return ToReceiveChannel(desks, [&](SimulatedDesk& d) { return d.sendLogin(uint8_t(a), name); });
  }
  if (verb == "beep" || verb == "keyboard" || verb == "resolution") {
    if (!(in >> word) || !ParseInt(word, 0, 255, a)) return Fail("usage: " + verb + " 0-255");
    auto v = static_cast<uint8_t>(a);
    return ToReceiveChannel(desks, [&](SimulatedDesk& d) {
      return verb == "beep"       ? d.sendBeep(v)
             : verb == "keyboard" ? d.sendKeyboard(v)
                                  : d.sendCursorResolution(v);
    });
  }
  if (verb == "throwout")
    return ToReceiveChannel(desks, [](SimulatedDesk& d) { return d.sendThrownOut(); });
  if (verb == "raw") {
    std::vector<uint8_t> bytes;
    if (!ParseHexBytes(in, bytes)) return Fail("usage: raw HEX... (e.g. raw 07 0102)");
    return ToReceiveChannel(desks, [&](SimulatedDesk& d) { return d.sendRaw(bytes); });
  }
  // All three build one image first and then send the same image to each desk, so a bad file or
  // colour fails before anything is sent.
  if (verb == "screen" || verb == "full" || verb == "fill") {
    ScreenImage image;
    std::string error;
    std::string arg = Rest(in);
    if (verb == "fill") {
      unsigned rgb = 0;
      auto [p, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), rgb, 16);
      // The length check comes on top of the parse because "FF" is valid hex too. "00FF00" then
      // splits into red 0, green 255 and blue 0, of which the screen format keeps five bits each.
      if (arg.size() != 6 || ec != std::errc() || p != arg.data() + arg.size())
        return Fail("usage: fill RRGGBB");
      image.fill(ScreenImage::Rgb555(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)));
    } else if (arg.empty() || !ScreenImage::LoadPpm(arg, image, error)) {
      // An empty argument skips loading, so error is still empty and the usage text is shown
      // instead.
      return Fail(arg.empty() ? "usage: " + verb + " FILE.ppm" : error);
    }
    return ToReceiveChannel(desks, [&](SimulatedDesk& d) {
      return verb == "full" ? d.sendFullScreen(image) : d.sendScreen(image);
    });
  }
  if (verb == "save") {
    // With several desks, each would write over the same file, so exactly one must be chosen.
    std::string path = Rest(in);
    if (path.empty() || desks.size() != 1)
      return Fail("usage: [@ADDRESS] save FILE.ppm (one desk)");
    std::string error;
    if (!desks[0]->shownScreen().savePpm(path, error)) return Fail(error);
    return {};
  }
  if (verb == "close" || verb == "close-send") {
    in >> word;
    // The argument is optional: when the read fails, word stays empty and the channel is closed
    // without a reset.
    bool reset = word == "reset";
    if (!word.empty() && !reset) return Fail("usage: " + verb + " [reset]");
    for (SimulatedDesk* d : desks)
      verb == "close" ? d->closeReceiveChannel(reset) : d->closeSendChannel(reset);
    return {};
  }
  if (verb == "reply") {
    in >> word;
    ControlReply reply;
    if (word == "admit") {
      reply = ControlReply::Admit();
    } else if (word == "absent") {
      reply = ControlReply::Absent();
    } else if (word == "refuse") {
      reply = ControlReply::Refuse(To8Bit(Rest(in)));
    } else if (word == "length" && (in >> word) && ParseInt(word, INT32_MIN, 1 << 20, a)) {
      reply = ControlReply::Length(static_cast<int32_t>(a));
    } else {
      return Fail("usage: reply admit | absent | refuse TEXT | length N");
    }
    for (SimulatedDesk* d : desks) d->setControlReply(reply);
    return {};
  }
  if (verb == "stall" || verb == "port7002") {
    in >> word;
    // Both verbs are plain switches that differ only in their words and in the setter called.
    const char* yes = verb == "stall" ? "on" : "open";
    const char* no = verb == "stall" ? "off" : "closed";
    if (word != yes && word != no) return Fail("usage: " + verb + " " + yes + "|" + no);
    for (SimulatedDesk* d : desks)
      verb == "stall" ? d->setStallControl(word == yes) : d->setReceivePortOpen(word == yes);
    return {};
  }
  if (verb == "stream") {
    in >> word;
    if (word != "on" && word != "off" && word != "count") return Fail("usage: stream on|off|count");
    for (SimulatedDesk* d : desks) {
      if (word == "count") {
        const auto c = d->streamCounts();
        // The counts go out as an event of the desk rather than in the result, so they stand in
        // order among its other events. The casts select the int64_t overload of add; an unsigned
        // 64-bit value would be ambiguous between that and bool.
        DeskEvent e;
        e.kind = "stream_count";
        e.add("sent", static_cast<int64_t>(c.sent))
            .add("acknowledged", static_cast<int64_t>(c.acknowledged))
            .add("wrong_acks", static_cast<int64_t>(c.wrongAcks));
        d->note(std::move(e));
      } else {
        d->setStreaming(word == "on");
      }
    }
    return {};
  }
  if (verb == "heartbeat") {
    in >> word;
    if (word != "on" && word != "off") return Fail("usage: heartbeat on|off");
    // "off" does the same as the silent command.
    for (SimulatedDesk* d : desks) word == "on" ? d->startHeartbeat() : d->silence();
    return {};
  }
  if (verb == "leave") {
    // The default stands when no argument follows, because ParseInt is then not called.
    a = 2;
    if ((in >> word) && !ParseInt(word, INT32_MIN, INT32_MAX, a))
      return Fail("usage: leave [STATE]");
    for (SimulatedDesk* d : desks) d->leave(static_cast<int32_t>(a));
    return {};
  }
  if (verb == "silent") {
    for (SimulatedDesk* d : desks) d->silence();
    return {};
  }
  if (verb == "set") {
    std::string field;
    in >> field;
    std::string value = Rest(in);
    for (SimulatedDesk* d : desks) {
      // Reads the whole station, changes one field and writes it back, so the other fields keep
      // their values. The checks come before setStation and give the same answer for each desk, so
      // a bad value changes none of them.
      StationInfo s = d->station();
      if (field == "name") {
        // The name is handled before ParseInt because it is the only field that is not a number.
        s.hostName = To8Bit(value);
      } else if (!ParseInt(value, INT32_MIN, INT32_MAX, a)) {
        return Fail(
            "usage: set type|version|protocol|display|emu|secondary NUMBER, or set name TEXT");
      } else if (field == "type") {
        s.deviceType = static_cast<int32_t>(a);
      } else if (field == "version") {
        s.versionNumber = static_cast<int32_t>(a);
      } else if (field == "protocol") {
        s.protocolNumber = static_cast<int32_t>(a);
      } else if (field == "display") {
        s.displayVersion = static_cast<int16_t>(a);
      } else if (field == "emu") {
        // The accepted range is that of a signed number, so values with the top bit set are
        // entered as negatives: -1 sets all 32 bits.
        s.emuMode = static_cast<uint32_t>(a);
      } else if (field == "secondary") {
        s.secondaryType = static_cast<int32_t>(a);
      } else {
        return Fail("unknown field " + field);
      }
      d->setStation(s);
    }
    return {};
  }
  if (verb == "chat" || verb == "chatto") {
    // Left empty for chat, which addresses everybody.
    std::vector<uint32_t> recipients;
    if (verb == "chatto") {
      in >> word;
      std::istringstream list(word);
      std::string one;
      while (std::getline(list, one, ',')) {
        const std::optional<uint32_t> ip = ParseIpv4(one);
        if (!ip) return Fail("usage: chatto ADDRESS[,ADDRESS...] TEXT");
        recipients.push_back(*ip);
      }
      // Without this check, a chatto with no address would go out to everybody.
      if (recipients.empty()) return Fail("usage: chatto ADDRESS[,ADDRESS...] TEXT");
    }
    // "\n" typed on the command line stands for a line break in the message.
    std::string text = Rest(in);
    // Each replacement puts one character in place of two. The search resumes at the new line
    // break, which cannot match again, so the loop ends.
    for (size_t p = 0; (p = text.find("\\n", p)) != std::string::npos;) text.replace(p, 2, "\n");
    text = To8Bit(text);
    // Stops at the first desk that fails; desks earlier in the list have already sent the message.
    for (SimulatedDesk* d : desks)
      if (!d->sendChat(text, recipients))
        return Fail("chat from " + d->address() + " was not sent");
    return {};
  }
  return Fail("unknown command " + verb + " (try help)");
}

}  // namespace

CommandResult RunCommand(const std::string& line, const std::vector<SimulatedDesk*>& desks) {
  std::istringstream in(line);
  std::string verb;
  // A successful read yields at least one character, so verb[0] exists. Blank lines and comments
  // count as success.
  if (!(in >> verb) || verb[0] == '#') return {};
  std::vector<SimulatedDesk*> chosen = desks;
  if (verb[0] == '@') {
    chosen.clear();
    for (SimulatedDesk* d : desks)
      if (d->address() == verb.substr(1)) chosen.push_back(d);
    if (chosen.empty()) return Fail("no desk " + verb.substr(1));
    // A failed read at the end of the line leaves verb unchanged, so the message still names the
    // @ADDRESS.
    if (!(in >> verb)) return Fail("a command must follow " + verb);
  }
  return RunOn(verb, in, chosen);
}

// Nothing ties this text to RunOn, so a verb or argument changed there has to be changed here too.
// The literal is raw: its line breaks and the "\n" in the chat entry are printed as written.
const char* CommandHelp() {
  return R"(Commands on standard input, one a line, for every desk, or for one desk
with a leading @ADDRESS (e.g. "@127.0.0.3 beep 2"):
  login CURSOR NAME        Login command: cursor option 0-255 and user name
  beep SOUND               Beep command: 0 exclamation, 1 question, 2 default beep
  keyboard 0|1             hide or show the handheld's soft keyboard
  resolution N             Cursor-resolution command (0, 5, 8 have pictures)
  throwout                 Thrown-out command
  raw HEX...               bytes as they are, e.g. "raw 07 0401"
  screen FILE.ppm          screen update: the pixels of a binary PPM (240 x 268)
                           that differ from what the handheld shows
  full FILE.ppm            the same with every pixel
  fill RRGGBB              screen update: the whole screen in one colour
  save FILE.ppm            write what the handheld shows once every queued
                           update is applied (one desk: use @ADDRESS with several)
  stream on|off            full-screen updates back to back, each a new picture
                           (noise with its frame number in the top row)
  stream count             log how many streamed frames went and were acknowledged
  close [reset]            close the receive channel (7002) after what is queued
  close-send [reset]       close the send channel (7001)
  reply admit|absent       answer connect requests with length 0 or -1
  reply refuse TEXT        refuse them with a text that the handheld shows
  reply length N           answer with the length N only (e.g. -5, 513)
  stall on|off             accept on the control port (7003) and never answer
  port7002 open|closed     listen on the receive channel's port, or not
  heartbeat on|off         heartbeats every 900 ms, or silence
  leave [STATE]            one heartbeat announcing STATE (default 2), then silence
  silent                   stop heartbeats without a word
  set FIELD VALUE          heartbeat and chat fields: type, version, protocol,
                           display, emu, secondary (numbers), name (text)
  chat TEXT                chat to everybody ("\n" is a line break)
  chatto ADDR[,ADDR] TEXT  chat to the listed stations
  help                     this list
  quit                     stop every desk and end
Sending on the receive channel fails while no handheld is connected to it.
)";
}

}  // namespace deskwand::desksim
