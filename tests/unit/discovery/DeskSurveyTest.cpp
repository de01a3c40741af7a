// What `deskwand --list` keeps of the heartbeats it hears and how it prints
// them: pure functions over datagrams and records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/DeskSurvey.h"
#include "unit/discovery/TestDesks.h"

namespace deskwand {
namespace {

using testing::Ip;
using testing::TestDesk;
using testing::WithState;

// Keeps the order of the desks, so comparing the result checks both which desks are listed and how
// they are sorted.
std::vector<std::string> Addresses(const std::vector<DeskInfo>& desks) {
  std::vector<std::string> out;
  for (const auto& d : desks) out.push_back(IpToText(d.ipAddress));
  return out;
}

TEST(DeskSurvey, OneDeskPerAddressNewestRecordWinsInTheListsOrder) {
  DeskSurvey survey;
  EXPECT_TRUE(survey.Hear(BuildHeartbeat(TestDesk("192.168.1.30", "STAGE"))));
  EXPECT_TRUE(survey.Hear(BuildHeartbeat(TestDesk("192.168.1.4", "FOH"))));
  EXPECT_TRUE(survey.Hear(BuildHeartbeat(TestDesk("192.168.2.1", "TOUR"))));
  // Same address as the first heartbeat, so this replaces that record instead of adding a fourth
  // desk. Hear returns true for a refresh as well as for a new desk.
  EXPECT_TRUE(survey.Hear(BuildHeartbeat(TestDesk("192.168.1.30", "STAGE-2"))));

  const auto desks = survey.desks();
  EXPECT_EQ(Addresses(desks),
            (std::vector<std::string>{"192.168.2.1", "192.168.1.4", "192.168.1.30"}));
  EXPECT_EQ(desks.back().hostName, "STAGE-2");
}

TEST(DeskSurvey, DropsWhatTheReceiverDropsAndDesksThatLeave) {
  struct Case {
    const char* what;
    std::vector<uint8_t> datagram;
  };
  // Each call starts from a fresh, acceptable record and changes one field, so a dropped datagram
  // can only be due to that field.
  auto desk = [](auto change) {
    DeskInfo info = TestDesk("10.0.0.7");
    change(info);
    return BuildHeartbeat(info);
  };
  // The two size cases sit right at the limits: one byte less than the minimum, and one byte more
  // than a built heartbeat.
  auto cut = BuildHeartbeat(TestDesk("10.0.0.7"));
  cut.resize(kHeartbeatMinSize - 1);
  auto longer = BuildHeartbeat(TestDesk("10.0.0.7"));
  longer.push_back(0);
  const std::vector<Case> dropped = {
      {"type 3", desk([](DeskInfo& i) { i.deviceType = 3; })},
      {"type 4 (a handheld)", desk([](DeskInfo& i) { i.deviceType = 4; })},
      {"version 3829", desk([](DeskInfo& i) { i.versionNumber = 3829; })},
      {"protocol 5501", desk([](DeskInfo& i) { i.protocolNumber = 5501; })},
      {"too short for a record", cut},
      {"longer than a heartbeat", longer},
  };
  // A new survey for each case keeps a wrongly accepted datagram from affecting the cases after
  // it.
  for (const auto& c : dropped) {
    DeskSurvey survey;
    EXPECT_FALSE(survey.Hear(c.datagram)) << c.what;
    EXPECT_TRUE(survey.desks().empty()) << c.what;
  }

  // Hear returns true for a leaving desk although nothing stays listed, so its result means that
  // the datagram was accepted, not that a desk was added.
  DeskSurvey survey;
  survey.Hear(BuildHeartbeat(TestDesk("10.0.0.7")));
  survey.Hear(BuildHeartbeat(TestDesk("10.0.0.8")));
  // Leaving, with either state: gone, and no desk made for one never heard.
  EXPECT_TRUE(survey.Hear(BuildHeartbeat(WithState(TestDesk("10.0.0.7"), kStateLeaving2))));
  EXPECT_TRUE(survey.Hear(BuildHeartbeat(WithState(TestDesk("10.0.0.8"), kStateLeaving0))));
  EXPECT_TRUE(survey.Hear(BuildHeartbeat(WithState(TestDesk("10.0.0.9"), kStateLeaving2))));
  EXPECT_TRUE(survey.desks().empty());
}

TEST(DeskSurvey, StopsTakingNewDesksAtTheCapButRefreshesKnownOnes) {
  DeskSurvey survey;
  for (size_t i = 0; i <= DeskSurvey::kMaxDesks; ++i) {
    survey.Hear(BuildHeartbeat(
        TestDesk("10.0." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250))));
  }
  EXPECT_EQ(survey.desks().size(), DeskSurvey::kMaxDesks);
  // This address came from i = 0, so it was listed before the cap was reached and its new name
  // must still get in.
  survey.Hear(BuildHeartbeat(TestDesk("10.0.0.1", "RENAMED")));
  const auto desks = survey.desks();
  EXPECT_EQ(desks.size(), DeskSurvey::kMaxDesks);
  EXPECT_EQ(desks.front().hostName, "RENAMED");  // 10.0.0.1 sorts first
}

TEST(DeskSurveyText, ControlCharactersNeverReachTheTerminalOrTheJson) {
  struct Case {
    const char* what;
    std::string utf8;
    std::string printable;
    std::string json;
  };
  // Replacement is per character, not per byte: the two bytes C2 9B are one control character and
  // become a single question mark. The literal is split after \x9B because the following b would
  // otherwise be read as another hex digit. A lone lead byte passes through both functions
  // unchanged.
  const std::vector<Case> cases = {
      {"empty", "", "", "\"\""},
      {"plain", "STAGE 1", "STAGE 1", "\"STAGE 1\""},
      {"quote and backslash", "a\"b\\c", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"line breaks and tab", "a\nb\r\tc", "a?b??c", "\"a\\nb\\r\\tc\""},
      {"escape sequence", "\x1B[2J", "?[2J", "\"\\u001b[2J\""},
      {"other C0 and DEL", std::string("\x01\x1F\x7F", 3), "???", "\"\\u0001\\u001f\\u007f\""},
      {"C1 control (8-bit CSI)",
       "a\xC2\x9B"
       "b",
       "a?b", "\"a\\u009bb\""},
      {"letters beyond ASCII stay", "B\xC3\xBChne \xE2\x82\xAC", "B\xC3\xBChne \xE2\x82\xAC",
       "\"B\xC3\xBChne \xE2\x82\xAC\""},
      {"a lone lead byte at the end", "a\xC2", "a\xC2", "\"a\xC2\""},
  };
  for (const auto& c : cases) {
    // Printable text leaves quotes and backslashes alone; only the JSON form escapes them.
    EXPECT_EQ(PrintableText(c.utf8), c.printable) << c.what;
    EXPECT_EQ(JsonString(c.utf8), c.json) << c.what;
  }
}

// The three desks cover each port answer once, and also an empty host name, an emulation and a
// device type of 0.
std::vector<SurveyedDesk> Report() {
  DeskInfo stage = TestDesk("192.168.1.20", "STAGE");
  DeskInfo emulation = TestDesk("192.168.1.21", "");
  emulation.deviceType = 2;
  emulation.emuMode = 1;
  // A desk's own name, 8-bit: a quote, a tab, an escape and a u-umlaut.
  DeskInfo odd = TestDesk("192.168.1.22", "B\xFChne \"A\"\t\x1B[1m");
  odd.deviceType = 0;
  return {{stage, PortAnswer::Answers},
          {emulation, PortAnswer::Refuses},
          {odd, PortAnswer::DoesNotAnswer}};
}

// The tab inside the third desk's name turns into a question mark, so each line keeps exactly two
// tabs and can be split into three fields. An empty host name drops its part of the title,
// separator included.
TEST(DeskSurveyText, OneTabSeparatedLinePerDesk) {
  EXPECT_EQ(FormatDeskLines(Report()),
            "192.168.1.20 / STAGE / KVT Aster 5.500\t192.168.1.20\tport 7003 answers\n"
            "192.168.1.21 / KVT Cube Emu 5.500\t192.168.1.21\tport 7003 refuses\n"
            "192.168.1.22 / B\xC3\xBChne \"A\"??[1m / KVT 5.500\t192.168.1.22\t"
            "port 7003 does not answer\n");
  EXPECT_EQ(FormatDeskLines({}), "");
}

TEST(DeskSurveyText, JsonArrayOfOneObjectPerDesk) {
  EXPECT_EQ(FormatDeskJson(Report()),
            "[\n"
            "  {\"title\": \"192.168.1.20 / STAGE / KVT Aster 5.500\", \"address\": "
            "\"192.168.1.20\", \"hostName\": \"STAGE\", \"deviceType\": \"KVT Aster\", "
            "\"port7003\": \"answers\"},\n"
            "  {\"title\": \"192.168.1.21 / KVT Cube Emu 5.500\", \"address\": "
            "\"192.168.1.21\", \"hostName\": \"\", \"deviceType\": \"KVT Cube\", "
            "\"port7003\": \"refuses\"},\n"
            "  {\"title\": \"192.168.1.22 / B\xC3\xBChne \\\"A\\\"\\t\\u001b[1m / KVT 5.500\", "
            "\"address\": \"192.168.1.22\", \"hostName\": \"B\xC3\xBChne \\\"A\\\"\\t\\u001b[1m\", "
            "\"deviceType\": \"KVT\", \"port7003\": \"does not answer\"}\n"
            "]\n");
  // With no desks the output is still a valid JSON document, where the text form is an empty
  // string.
  EXPECT_EQ(FormatDeskJson({}), "[]\n");
}

}  // namespace
}  // namespace deskwand
