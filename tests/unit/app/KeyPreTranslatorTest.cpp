#include <gtest/gtest.h>

#include <map>

#include "app/KeyPreTranslator.h"
#include "app/KeyRouter.h"
#include "desk/testing/RecordingDeskLink.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/FakeWindowTimers.h"
#include "platform/testing/QueueMessageTarget.h"
#include "platform/testing/RecordingInputPanel.h"
#include "platform/testing/RecordingSounds.h"
#include "platform/testing/ScriptedPrompter.h"
#include "presentation/InputForwarder.h"

namespace deskwand {
namespace {

using namespace deskwand::testing;

constexpr WindowId kMain = 1;
constexpr WindowId kDialog = 2;

// The key path of the whole application: Qt key events through the key table,
// the pre-translation, and (when passed on to the main window) its handlers.
struct KeyFixture : ::testing::Test {
  KeyFixture() {
    target.bindToCurrentThread();
    prompter.setMainWindow(kMain);
    prompter.setOwner(kMain);
  }

  RecordingDeskLink desk;
  Settings settings;
  std::atomic<uint32_t> screenShown{0};
  std::atomic<uint32_t> loggedIn{0};
  FakeClock clock{5000};
  RecordingSounds sounds;
  QueueMessageTarget target{[](const WindowMessage&) { return int64_t{0}; }};
  ScriptedPrompter prompter;
  KeyStates keys;
  FakeWindowTimers timers;
  RecordingInputPanel panel;
  KeyPreTranslator translator{desk,   settings, screenShown, loggedIn, clock,
                              sounds, target,   prompter,    keys};
  InputForwarder input{desk, settings, loggedIn, clock, sounds, timers, keys, panel};
  std::vector<KeyMessage> passedOn;

  // The main window's handlers, recording what reaches them.
  void Run(const KeyMessages& messages) {
    for (KeyMessage message : messages) {
      if (translator.PreTranslateMessage(message)) continue;
      passedOn.push_back(message);
      switch (message.kind) {
        case KeyMessageKind::KeyDown:
          input.KeyDown(message.code);
          break;
        case KeyMessageKind::Char:
          input.Char(static_cast<uint16_t>(message.code));
          break;
        case KeyMessageKind::KeyUp:
          input.KeyUp(message.code);
          break;
      }
    }
  }
  void Press(int qtKey, uint32_t modifiers = 0, std::u16string_view text = u"",
             bool repeat = false) {
    Run(KeyPressMessages(qtKey, modifiers, text, repeat));
  }
  void Release(int qtKey, uint32_t modifiers = 0) {
    Run(KeyReleaseMessages(qtKey, modifiers, false));
  }
  KeyMessage One(KeyMessageKind kind, uint32_t code, bool repeat = false) {
    KeyMessage message{kind, code, repeat};
    EXPECT_FALSE(translator.PreTranslateMessage(message));
    return message;
  }

  // Key events as Qt hands them to the application's event filter, on the
  // main window with the desk screen shown; `time` is the event's own time
  // stamp, which the clock follows.
  struct QtKey {
    bool press;
    int key;
    uint32_t time;
    uint32_t modifiers = 0;
    std::u16string_view text = u"";
    bool autoRepeat = false;
  };
  KeyRouter router{translator, input};
  uint32_t lastTime = 0;
  // The application's timer: a held-back release goes out once nothing has
  // come for kRepeatWindowMs.
  void WaitUntil(uint32_t time) {
    if (router.holdsRelease() && time - lastTime > kRepeatWindowMs) {
      clock.set(kStart + lastTime + kRepeatWindowMs);
      router.ReleaseHeldKey();
    }
    lastTime = time;
    clock.set(kStart + time);
  }
  void Feed(const std::vector<QtKey>& events) {
    for (const QtKey& e : events) {
      WaitUntil(e.time);
      if (e.press)
        router.KeyPress(e.key, e.modifiers, e.text, e.autoRepeat, e.time, true);
      else
        router.KeyRelease(e.key, e.modifiers, e.autoRepeat, e.time, true);
    }
    WaitUntil(lastTime + 1000);
  }
  static constexpr uint32_t kStart = 5000;
};

// A held key as X delivers it: the press, then a release and a press with one
// time stamp every 40 ms from 660 ms on (Qt calls some of these pairs
// auto-repeat, others not), then the release.
std::vector<KeyFixture::QtKey> XHold(int key, uint32_t modifiers, std::u16string_view text,
                                     uint32_t releasedAt, uint32_t pressLag = 0) {
  std::vector<KeyFixture::QtKey> events{{true, key, 0, modifiers, text}};
  bool flag = false;
  for (uint32_t t = 660; t + 40 < releasedAt; t += 40, flag = !flag) {
    events.push_back({false, key, t, modifiers, u"", flag});
    events.push_back({true, key, t + pressLag, modifiers, text, flag});
  }
  events.push_back({false, key, releasedAt, modifiers});
  return events;
}

TEST(VirtualKeysTest, TableGivesTheHandheldCodes) {
  struct Case {
    int qtKey;
    uint32_t modifiers;
    uint32_t code;
  } cases[] = {
      {'A', 0, 0x41},
      {'7', 0, 0x37},
      {' ', 0, 0x20},
      {qtkey::F1, 0, 0x70},
      {qtkey::F24, 0, 0x87},
      {qtkey::F9, 0, 0xC1},
      {qtkey::F12, 0, 0xC4},
      {qtkey::F9, qtkey::ShiftModifier, 0xC7},
      {qtkey::F9 + 1, qtkey::ShiftModifier, 0xC8},
      {qtkey::F9 + 2, qtkey::ShiftModifier, 0xC3},
      {qtkey::F12, qtkey::ShiftModifier, 0xCA},
      {qtkey::Enter, qtkey::KeypadModifier, 0x86},
      {qtkey::Return, 0, 0x0D},
      {qtkey::Left, 0, 0x25},
      {qtkey::Down, qtkey::KeypadModifier, 0x28},
      {'5', qtkey::KeypadModifier, 0x65},
      {'/', qtkey::KeypadModifier, 0x6F},
      {qtkey::Tab, 0, 0x09},
      {qtkey::Backspace, 0, 0x08},
      {qtkey::Escape, 0, 0x1B},
      {qtkey::PageUp, 0, 0x21},
      {qtkey::Home, 0, 0x24},
      {qtkey::Delete, 0, 0x2E},
      {qtkey::Shift, 0, 0x10},
      {qtkey::Control, 0, 0x11},
      {qtkey::Alt, 0, 0x12},
      {qtkey::CapsLock, 0, 0x14},
      {';', 0, 0xBA},
      {':', qtkey::ShiftModifier, 0xBA},
      {'!', qtkey::ShiftModifier, 0x31},
      {'[', 0, 0xDB},
      {0xC4, 0, 0},  // Ä has no key of its own
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VirtualKeyFor(c.qtKey, c.modifiers), c.code) << std::hex << c.qtKey;
  }
}

TEST(VirtualKeysTest, ProgramKeysTakeEveryLearnableCodeTheDefaultsLeave) {
  // Learn can only teach a code some key makes: with the seven default codes,
  // the program keys must make each learnable code exactly once.
  std::map<uint32_t, int> made;
  for (int button = 0; button < 4; ++button) {
    ++made[VirtualKeyFor(qtkey::F9 + button, 0)];
    ++made[VirtualKeyFor(qtkey::F9 + button, qtkey::ShiftModifier)];
  }
  for (const ProgramKey& key : kProgramKeys) {
    EXPECT_EQ(VirtualKeyFor(key.qtKey, 0), key.code) << std::hex << key.qtKey;
    ++made[key.code];
  }
  for (uint32_t code = 0; code < 0x100; ++code) {
    int expected = IsLearnableCode(code) ? 1 : 0;
    if (code == 0xC3) expected = 2;  // Command's press and its long press
    EXPECT_EQ(made[code], expected) << std::hex << code;
  }
}

TEST_F(KeyFixture, ALaunchKeyIsLearnedAndThenActsAsItsButton) {
  const int launch5 = qtkey::Launch0 + 5;
  uint32_t learned = 0;
  translator.setLearnTarget(&learned);
  Press(launch5);
  Release(launch5);
  translator.setLearnTarget(nullptr);
  ASSERT_TRUE(IsLearnableCode(learned));
  desk.sent.clear();  // this fixture's main window had the keys the Learn dialog would have
  settings.lpNext = learned;
  Press(launch5);
  clock.advance(600);
  Release(launch5);
  EXPECT_EQ(desk.sent, std::vector<SentMessage>{Button(0, 1, 0xC4, 0)});
}

TEST_F(KeyFixture, ControlCharactersTheHandheldNeverMakesGoAsTheKeyCode) {
  constexpr uint32_t kControl = qtkey::ControlModifier;
  struct Case {
    const char* name;
    int qtKey;
    uint32_t modifiers;
    std::u16string_view text;
    std::vector<SentMessage> sent;
  } cases[] = {
      {"Delete", qtkey::Delete, 0, u"\x7f", {Key(0x2E, 0)}},
      {"keypad Delete", qtkey::Delete, qtkey::KeypadModifier, u"\x7f", {Key(0x2E, 0)}},
      {"Clear", 0x0100000b, 0, u"\x0b", {Key(0x0C, 0)}},
      {"Control+backslash", '\\', kControl, u"\x1c", {Key(0xDC, 0)}},
      // What the handheld makes too stays a character (Tab goes at key-up anyway).
      {"Backspace", qtkey::Backspace, 0, u"\b", {Key(8, 1)}},
      {"Tab", qtkey::Tab, 0, u"\t", {Key(9, 0)}},
      {"Enter", qtkey::Return, 0, u"\r", {Key(13, 1)}},
      {"Escape", qtkey::Escape, 0, u"\x1b", {Key(27, 1)}},
      {"Control+C", 'C', kControl, u"\x03", {Key(3, 1)}},
  };
  for (const Case& c : cases) {
    desk.sent.clear();
    Press(c.qtKey, c.modifiers, c.text);
    Release(c.qtKey, c.modifiers);
    EXPECT_EQ(desk.sent, c.sent) << c.name;
  }
}

TEST_F(KeyFixture, TheKeyAfterACharacterWithoutACodeArrives) {
  // What Qt delivers under X for xdotool's typing. With a German layout a
  // letter's key number is the upper-case letter, its text the character, and
  // the release repeats the key number; where the layout lacks the character,
  // xdotool maps it onto a spare key for the press only, so the release comes
  // as key 0 without text. The handheld's table has no code for any of them.
  const char16_t characters[] = {u'\u00E4', u'\u00F6', u'\u00FC', u'\u00DF',   // ä ö ü ß
                                 u'\u00E9', u'\u00E8', u'\u00E0', u'\u00E7'};  // é è à ç
  const struct {
    int qtKey;
    uint32_t code;
  } nextKeys[] = {{qtkey::Home, 0x24}, {qtkey::F1 + 4, 0x74}};  // Home, F5
  for (const char16_t character : characters) {
    const int qtKey = character == u'\u00DF' ? character : character - 0x20;  // ß has no capital
    const std::u16string_view text(&character, 1);
    for (const bool spareKey : {false, true}) {
      for (const auto& next : nextKeys) {
        desk.sent.clear();
        Feed({{true, qtKey, 100, 0, text},
              {false, spareKey ? 0 : qtKey, 103, 0, spareKey ? u"" : text},
              {true, next.qtKey, 121},
              {false, next.qtKey, 128}});
        EXPECT_EQ(desk.sent, (std::vector<SentMessage>{Key(character, 1), Key(next.code, 0)}))
            << std::hex << qtKey << (spareKey ? " on a spare key" : "") << " then " << next.code;
      }
    }
  }
  // A key Qt cannot name (key 0, no text) sends nothing and keeps nothing back.
  desk.sent.clear();
  Feed({{true, 0, 2000}, {false, 0, 2004}, {true, qtkey::Home, 2020}, {false, qtkey::Home, 2026}});
  EXPECT_EQ(desk.sent, std::vector<SentMessage>{Key(0x24, 0)});
}

TEST_F(KeyFixture, AHeldButtonIsOnePressWhateverTheRepeatFlagsSay) {
  using Events = std::vector<QtKey>;
  constexpr uint32_t kPad = qtkey::KeypadModifier;
  struct Case {
    const char* name;
    Events events;
    std::vector<SentMessage> sent;
  } cases[] = {
      {"F12 held 1.5 s, repeats with one time stamp",
       XHold(qtkey::F12, 0, u"", 1500),
       {Button(0, 1, 0xC4, 0)}},
      {"F12 held 1.5 s, each repeat's press 2 ms after its release",
       XHold(qtkey::F12, 0, u"", 1500, 2),
       {Button(0, 1, 0xC4, 0)}},
      {"centre button held 1.5 s: its Enter stays swallowed",
       XHold(qtkey::Enter, kPad, u"\r", 1500),
       {Button(0, 1, 0x86, 0)}},
      {"F12 tapped twice",
       Events{{true, qtkey::F12, 0},
              {false, qtkey::F12, 90},
              {true, qtkey::F12, 190},
              {false, qtkey::F12, 280}},
       {Button(0, 0, 0xC4, 0), Button(0, 0, 0xC4, 0)}},
      {"a lone release: the press went to another program",
       Events{{false, qtkey::F12, 700}, {false, qtkey::Enter, 800, kPad}},
       {}},
      {"cursor right held: the count rises",
       Events{{true, qtkey::Right, 0},
              {false, qtkey::Right, 500},
              {true, qtkey::Right, 500},
              {false, qtkey::Right, 540, 0, u"", true},
              {true, qtkey::Right, 540, 0, u"", true},
              {false, qtkey::Right, 580},
              {true, qtkey::Right, 581},
              {false, qtkey::Right, 600},
              {true, qtkey::Right, 700}},
       {Button(1, 0, 0x27, 0), Button(1, 0, 0x27, 1), Button(1, 0, 0x27, 2), Button(1, 0, 0x27, 3),
        Button(1, 0, 0x27, 0)}},
  };
  for (const Case& c : cases) {
    desk.sent.clear();
    Feed(c.events);
    EXPECT_EQ(desk.sent, c.sent) << c.name;
  }
}

TEST_F(KeyFixture, ShiftWithAProgramButtonIsItsLongPressAtOnce) {
  constexpr uint32_t kShift = qtkey::ShiftModifier;
  const QtKey shiftDown{true, qtkey::Shift, 0, kShift};
  using Events = std::vector<QtKey>;
  struct Case {
    const char* name;
    Events events;
    std::vector<SentMessage> sent;
  } cases[] = {
      // xdotool's order: Shift goes up before the button, which comes up unshifted.
      {"Shift+F9 tapped",
       Events{shiftDown,
              {true, qtkey::F9, 8, kShift},
              {false, qtkey::Shift, 15},
              {false, qtkey::F9, 26}},
       {Button(0, 1, 0xC1, 0)}},
      // Command's long press sends Command's own code (0xC3) by default.
      {"Shift+F11 tapped",
       Events{shiftDown,
              {true, qtkey::F9 + 2, 8, kShift},
              {false, qtkey::F9 + 2, 20, kShift},
              {false, qtkey::Shift, 30}},
       {Button(0, 1, 0xC3, 0)}},
      {"Shift alone", Events{shiftDown, {false, qtkey::Shift, 100}}, {Key(0x10, 0)}},
      {"Shift with a letter",
       Events{shiftDown,
              {true, 'A', 10, kShift, u"A"},
              {false, 'A', 20, kShift},
              {false, qtkey::Shift, 30}},
       {Key('A', 1), Key(0x10, 0)}},
      {"Shift with F9 and a letter",
       Events{shiftDown,
              {true, qtkey::F9, 10, kShift},
              {false, qtkey::F9, 20, kShift},
              {true, 'A', 60, kShift, u"A"},
              {false, 'A', 70, kShift},
              {false, qtkey::Shift, 80}},
       {Button(0, 1, 0xC1, 0), Key('A', 1), Key(0x10, 0)}},
  };
  for (const Case& c : cases) {
    desk.sent.clear();
    Feed(c.events);
    EXPECT_EQ(desk.sent, c.sent) << c.name;
  }
  // The long press beeps as one.
  desk.sent.clear();
  Feed({{true, qtkey::F12, 5000, kShift}, {false, qtkey::F12, 5050, kShift}});
  EXPECT_EQ(desk.sent, std::vector<SentMessage>{Button(0, 1, 0xC4, 0)});
  EXPECT_EQ(sounds.played().back(), Sound::DefaultBeep);
  // In direct key mode Shift went down on the desk at once, so it goes up there too.
  settings.use_shortcuts = 1;
  loggedIn = 1;
  desk.sent.clear();
  Feed({{true, qtkey::Shift, 6000, kShift},
        {true, qtkey::F9, 6010, kShift},
        {false, qtkey::F9, 6020, kShift},
        {false, qtkey::Shift, 6030}});
  EXPECT_EQ(desk.sent, (std::vector<SentMessage>{Shortcut(0x10, 0x10, 1), Button(0, 1, 0xC1, 0),
                                                 Shortcut(0x10, 0, 0)}));
}

TEST_F(KeyFixture, LongAndShortPressOfViewWithDefaultCodes) {
  // A long press: the handheld's 0xC7 (Shift+F9 here), repeated, then up.
  Press(qtkey::F9, qtkey::ShiftModifier);
  clock.advance(300);
  Press(qtkey::F9, qtkey::ShiftModifier, u"", true);
  clock.advance(300);
  Release(qtkey::F9, qtkey::ShiftModifier);
  // A short press: 0xC1.
  Press(qtkey::F9);
  clock.advance(300);
  Release(qtkey::F9);
  EXPECT_EQ(desk.sent, (std::vector<SentMessage>{Button(0, 1, 0xC1, 0), Button(0, 0, 0xC1, 0)}));
  EXPECT_EQ(sounds.played(), (std::vector<Sound>{Sound::DefaultBeep, Sound::Asterisk}));
  EXPECT_EQ(screenShown.load(), 1u);
  // Only Shift reached the main window.
  for (const KeyMessage& message : passedOn) EXPECT_EQ(message.code, 0x10u);
}

TEST_F(KeyFixture, ProgramButtonWithoutDeskStillBeepsAndSendsNothing) {
  desk.connected = false;
  Press(qtkey::F12);
  clock.advance(500);
  Release(qtkey::F12);
  EXPECT_TRUE(desk.sent.empty());
  EXPECT_EQ(sounds.played(), std::vector<Sound>{Sound::DefaultBeep});
  // The start was emptied: the next press is measured afresh.
  Press(qtkey::F12);
  clock.advance(100);
  Release(qtkey::F12);
  EXPECT_EQ(sounds.played().back(), Sound::Asterisk);
}

TEST_F(KeyFixture, CursorRepeatCountsRunFromZeroPerPress) {
  Press(qtkey::Right);
  Press(qtkey::Right, 0, u"", true);
  Press(qtkey::Right, 0, u"", true);
  Release(qtkey::Right);
  Press(qtkey::Right);
  EXPECT_EQ(desk.sent, (std::vector<SentMessage>{Button(1, 0, 0x27, 0), Button(1, 0, 0x27, 1),
                                                 Button(1, 0, 0x27, 2), Button(1, 0, 0x27, 0)}));
  EXPECT_TRUE(passedOn.empty());
}

TEST_F(KeyFixture, CursorUpDownOnTheDeskScreenAreButtons) {
  screenShown = 1;
  Press(qtkey::Up);
  Press(qtkey::Up, 0, u"", true);
  Release(qtkey::Up);
  EXPECT_EQ(desk.sent, (std::vector<SentMessage>{Button(1, 0, 0x26, 0), Button(1, 0, 0x26, 1)}));
  EXPECT_TRUE(target.handled().empty());
}

TEST_F(KeyFixture, CentreButtonSendsOneButtonAndSwallowsItsEnter) {
  Press(qtkey::Enter, qtkey::KeypadModifier, u"\r");
  clock.advance(100);
  Release(qtkey::Enter, qtkey::KeypadModifier);
  EXPECT_TRUE(passedOn.empty());
  EXPECT_EQ(desk.sent, std::vector<SentMessage>{Button(0, 0, 0x86, 0)});
  EXPECT_EQ(sounds.played(), std::vector<Sound>{Sound::Asterisk});

  // A held centre button repeats with its Enter each time; a real Enter afterwards
  // reaches the window.
  Press(qtkey::Enter, qtkey::KeypadModifier, u"\r");
  Press(qtkey::Enter, qtkey::KeypadModifier, u"\r", true);
  clock.advance(600);
  Release(qtkey::Enter, qtkey::KeypadModifier);
  EXPECT_EQ(desk.sent.back(), Button(0, 1, 0x86, 0));
  Press(qtkey::Return, 0, u"\r");
  Release(qtkey::Return);
  ASSERT_EQ(passedOn.size(), 3u);
  EXPECT_EQ(passedOn[1].kind, KeyMessageKind::Char);
  EXPECT_EQ(passedOn[1].code, 13u);
}

TEST_F(KeyFixture, ListScrollingWithoutADesk) {
  desk.connected = false;
  Press(qtkey::Up);
  Press(qtkey::Down);
  Press(qtkey::Left);
  Press(qtkey::Right);
  const auto handled = target.handled();
  ASSERT_EQ(handled.size(), 2u);
  EXPECT_EQ(handled[0].id, WM_SCROLL_LIST);
  EXPECT_EQ(handled[0].wParam, 0x26u);
  EXPECT_EQ(handled[1].wParam, 0x28u);
  EXPECT_TRUE(passedOn.empty());
  EXPECT_TRUE(desk.sent.empty());
}

TEST_F(KeyFixture, InADialogUpDownPassOnAndLeftRightAreSwallowed) {
  prompter.setOwner(kDialog);
  Press(qtkey::Up);
  Press(qtkey::Left);
  ASSERT_EQ(passedOn.size(), 1u);
  EXPECT_EQ(passedOn[0].code, 0x26u);
  EXPECT_TRUE(target.handled().empty());
  EXPECT_TRUE(desk.sent.empty());  // left swallowed: connected, but the main window is not active
}

TEST_F(KeyFixture, DirectKeyModePassesCursorKeysToTheMainWindow) {
  settings.use_shortcuts = 1;
  loggedIn = 1;
  Press(qtkey::Left);
  Release(qtkey::Left);
  EXPECT_EQ(desk.sent, (std::vector<SentMessage>{Shortcut(0x25, 0, 1), Shortcut(0x25, 0, 0)}));
}

TEST_F(KeyFixture, ShiftAInDirectKeyModeThroughTheWholePath) {
  settings.use_shortcuts = 1;
  loggedIn = 1;
  Press(qtkey::Shift, qtkey::ShiftModifier);
  Press('A', qtkey::ShiftModifier, u"A");
  Release('A', qtkey::ShiftModifier);
  Release(qtkey::Shift);
  EXPECT_EQ(desk.sent, (std::vector<SentMessage>{Shortcut(0x10, 0x10, 1), Shortcut(0x41, 0x10, 1),
                                                 Shortcut(0x41, 0x10, 0), Shortcut(0x10, 0, 0)}));
}

TEST_F(KeyFixture, LearningStoresLearnableCodesAndPassesEverythingOn) {
  uint32_t learned = 0;
  translator.setLearnTarget(&learned);
  EXPECT_EQ(One(KeyMessageKind::KeyDown, 0xE6).code, 0xE6u);
  EXPECT_EQ(learned, 0u);
  EXPECT_EQ(One(KeyMessageKind::KeyDown, 0xC5).code, 0xC5u);
  EXPECT_EQ(learned, 0xC5u);
  EXPECT_EQ(One(KeyMessageKind::KeyDown, 0xC7).code, 0xC7u);  // untranslated
  One(KeyMessageKind::KeyUp, 0xC7);
  EXPECT_TRUE(desk.sent.empty());
  EXPECT_TRUE(sounds.played().empty());
  // The Learn dialog closes at the key-down; the key-up that follows is no press.
  EXPECT_EQ(One(KeyMessageKind::KeyDown, 0xCA).code, 0xCAu);
  translator.setLearnTarget(nullptr);
  KeyMessage up{KeyMessageKind::KeyUp, 0xCA, false};
  EXPECT_TRUE(translator.PreTranslateMessage(up));
  EXPECT_TRUE(desk.sent.empty());
  EXPECT_TRUE(sounds.played().empty());
}

TEST_F(KeyFixture, StoredLongPressCodesTranslateFirstMatchFirst) {
  settings.lpResolution = 0xD0;
  settings.lpNext = 0xD0;  // the same code twice: Resolution wins
  KeyMessage down{KeyMessageKind::KeyDown, 0xD0, false};
  EXPECT_TRUE(translator.PreTranslateMessage(down));
  EXPECT_EQ(down.code, 0xC2u);
}

TEST_F(KeyFixture, RouterGivesDialogsTheEventsThatPassAndKeepsTheConsumedOnes) {
  prompter.setOwner(kDialog);
  // A letter in a dialog: the dialog's widget gets the event, the desk nothing.
  EXPECT_FALSE(router.KeyPress('A', 0, u"a", false, 0, false));
  EXPECT_FALSE(router.KeyRelease('A', 0, false, 10, false));
  // The centre button in a dialog: nothing of it reaches the widget.
  EXPECT_TRUE(router.KeyPress(qtkey::Enter, qtkey::KeypadModifier, u"\r", false, 20, false));
  EXPECT_TRUE(router.KeyRelease(qtkey::Enter, qtkey::KeypadModifier, false, 30, false));
  router.ReleaseHeldKey();
  EXPECT_TRUE(desk.sent.empty());
  // A letter on the main window goes to the desk.
  prompter.setOwner(kMain);
  EXPECT_TRUE(router.KeyPress('A', 0, u"a", false, 100, true));
  EXPECT_TRUE(router.KeyRelease('A', 0, false, 110, true));
  EXPECT_EQ(desk.sent, std::vector<SentMessage>{Key(0x61, 1)});
  // Escape pressed in a box closes it; its release on the main window is not the desk's.
  desk.sent.clear();
  prompter.setOwner(kDialog);
  EXPECT_FALSE(router.KeyPress(qtkey::Escape, 0, u"\x1b", false, 200, false));
  prompter.setOwner(kMain);
  EXPECT_TRUE(router.KeyRelease(qtkey::Escape, 0, false, 210, true));
  // A key pressed on the desk goes up there even when a dialog has come up meanwhile.
  settings.use_shortcuts = 1;
  loggedIn = 1;
  EXPECT_TRUE(router.KeyPress(qtkey::Escape, 0, u"\x1b", false, 300, true));
  prompter.setOwner(kDialog);
  EXPECT_FALSE(router.KeyRelease(qtkey::Escape, 0, false, 310, false));
  EXPECT_EQ(desk.sent, (std::vector<SentMessage>{Shortcut(27, 0, 1), Shortcut(27, 0, 0)}));
}

}  // namespace
}  // namespace deskwand
