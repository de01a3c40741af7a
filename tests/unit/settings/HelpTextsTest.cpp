/*
 * Pins the help texts and how MainHelpPages arranges them: one page for the desks list when given
 * false, six button pages for the desk screen when given true. Tests reach pages by index, so
 * adding or moving a page breaks them as much as a changed word does.
 */
#include <gtest/gtest.h>

#include <string>

#include "settings/HelpTexts.h"

using namespace deskwand;

namespace {

TEST(HelpTexts, DesksListHelpIsOnePageWithBothSymbols) {
  auto pages = MainHelpPages(false);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].caption, "");
  std::vector<int> icons;
  // An iconId of 0 marks an item that has only text.
  for (const auto& item : pages[0].items)
    if (item.iconId != 0) icons.push_back(item.iconId);
  EXPECT_EQ(icons, (std::vector<int>{143, 139}));
}

TEST(HelpTexts, DeskScreenHelpIsSixButtonPagesInOrder) {
  std::vector<std::string> captions;
  for (const auto& page : MainHelpPages(true)) captions.push_back(page.caption);
  EXPECT_EQ(captions,
            (std::vector<std::string>{"Hardware Buttons", "Program Button 1", "Program Button 2",
                                      "Cursor Button", "Program Button 3", "Program Button 4"}));
}

// Without the handheld's buttons the user must learn which keys stand in for them.
TEST(HelpTexts, ButtonPagesNameTheKeysThatStandInForTheButtons) {
  const auto pages = MainHelpPages(true);
  // Joins the items of a page, so a test need not know which item holds a word. An index past the
  // last page throws from at().
  auto pageText = [&](size_t index) {
    std::string text;
    for (const auto& item : pages.at(index).items) text += item.text + "\n";
    return text;
  };
  for (const char* key : {"F9", "F12", "Shift"})
    EXPECT_NE(pageText(0).find(key), std::string::npos) << key;
  EXPECT_NE(pageText(3).find("keypad's Enter"), std::string::npos);
  EXPECT_NE(pageText(0).find("Program Button 4:"), std::string::npos);  // the old text stays
}

TEST(HelpTexts, TextsKeepTheirWordingAndLineFeeds) {
  const std::string buttons = kButtonsHelpText;
  // The spelling is part of what is compared: correcting it in the text fails this test.
  EXPECT_EQ(buttons.substr(0, 28), "The funtionality of a button");
  EXPECT_EQ(buttons.substr(buttons.size() - 9), "slider.\n\n");  // two empty lines at its end
  EXPECT_NE(std::string(kCurrentIpsHelpText).find("In that case proove if you have\n"),
            std::string::npos);
  EXPECT_NE(std::string(kShortcutHelpText).find("is usefull if"), std::string::npos);
  // Page 5 is the last, "Program Button 4".
  const std::string next = MainHelpPages(true)[5].items[0].text;
  EXPECT_EQ(next,
            "Push = Next;\nHold = Selection of\n          - Previous\n          - Odd\n"
            "          - Even\n          - All");
}

}  // namespace
