/*
 * Checks the colour and prompt helpers of KXUtilsUI. LightenColor is driven by a table of colours.
 * The prompt helpers run against a TQueuedPrompts queue installed through TPromptsOverride: each
 * test pushes the answer first, calls the helper, then reads the recorded prompt back from Asked()
 * to check its title, texts, icon, buttons and default.
 */
#include "services/KXUtilsUI.h"

#include "platform/QueuedPrompts.h"

#include <gtest/gtest.h>

// Lets gtest print QString values as quoted UTF-8 text in failure messages.
void PrintTo(const QString &AText, std::ostream *AStream)
{
  *AStream << '"' << AText.toStdString() << '"';
}

namespace {

// Packs the channels with red in the lowest byte, so Rgb(255, 198, 207) is 0xCFC6FF; every
// expected colour below is built this way.
uint32_t Rgb(uint32_t ARed, uint32_t AGreen, uint32_t ABlue)
{
  return ARed | AGreen << 8 | ABlue << 16;
}

} // namespace

TEST(KXUtilsUI, LightenColor)
{
  struct TRow {
    const char *Name;
    uint32_t Color;
    uint8_t Percent;
    uint32_t Expected;
  };
  // The rows expect each channel to be round(channel × Percent / 100) plus round(255 × (100 −
  // Percent) / 100), capped at 255. For example, pale pink at 40 gives 198 × 0.4 = 79.2 → 79, plus
  // 153, so 232. The top byte of the input is ignored.
  const TRow rows[] = {
      {"black 40", 0, 40, Rgb(153, 153, 153)},
      {"pale pink 40", Rgb(255, 198, 207), 40, Rgb(255, 232, 236)},
      {"100 keeps the colour", Rgb(12, 200, 77), 100, Rgb(12, 200, 77)},
      {"0 gives white", Rgb(12, 200, 77), 0, Rgb(255, 255, 255)},
      {"highest byte dropped", 0xFF000000u | Rgb(255, 198, 207), 40, Rgb(255, 232, 236)},
      // 255 - 127.5 and 1 * 0.5 both round half to even: 128 and 0.
      {"halves to even", Rgb(1, 3, 0), 50, Rgb(128, 130, 128)},
      {"a sum of 256 stays white", Rgb(255, 255, 255), 50, Rgb(255, 255, 255)},
  };
  for (const TRow &row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(LightenColor(row.Color, row.Percent), row.Expected);
  }
}

class KXUtilsUIPrompts : public ::testing::Test {
protected:
  // Declared before FOverride, so the queue exists when the override is built from it and outlives
  // the override on teardown.
  TQueuedPrompts FPrompts;
  TPromptsOverride FOverride{FPrompts};

  void TearDown() override
  {
    // Both counters of the queue must be zero after every test, so any imbalance between pushed
    // answers and shown prompts is reported against the test that caused it.
    EXPECT_EQ(FPrompts.Unanswered(), 0);
    EXPECT_EQ(FPrompts.Pending(), 0u);
  }
};

TEST_F(KXUtilsUIPrompts, AskQuestion)
{
  struct TRow {
    const char *Name;
    QString Title;
    bool WithCancel;
    TModalResult Answer;
    int Expected;
    QString ShownTitle;
    std::vector<TModalResult> Buttons;
  };
  // An empty title is shown as "Question". The Cancel button appears only when WithCancel is set,
  // and a Cancel answer without that button comes back as MR_No. Yes stays the default button in
  // every row.
  const TRow rows[] = {
      {"yes", "", false, MR_Yes, MR_Yes, "Question", {MR_Yes, MR_No}},
      {"no", "Script Editor", false, MR_No, MR_No, "Script Editor", {MR_Yes, MR_No}},
      {"cancel offered", "", true, MR_Cancel, MR_Cancel, "Question", {MR_Yes, MR_No, MR_Cancel}},
      {"closed without cancel", "", false, MR_Cancel, MR_No, "Question", {MR_Yes, MR_No}},
  };
  for (const TRow &row : rows) {
    SCOPED_TRACE(row.Name);
    // The answer must be queued before AskQuestion runs, since the helper consumes it while
    // showing the prompt.
    FPrompts.Push(TQueuedPrompts::Button(row.Answer));
    EXPECT_EQ(
        AskQuestion("Script has been modified", row.Title, "Do you want to save changes?", row.WithCancel),
        row.Expected);
    const TQueuedPrompts::TRecord &asked = FPrompts.Asked().back();
    EXPECT_EQ(asked.Title, row.ShownTitle);
    EXPECT_EQ(asked.Instruction, "Script has been modified");
    EXPECT_EQ(asked.Content, "Do you want to save changes?");
    EXPECT_EQ(asked.Icon, TPromptIcon::Question);
    EXPECT_EQ(asked.Buttons, row.Buttons);
    EXPECT_EQ(asked.Default, MR_Yes);
  }
}

TEST_F(KXUtilsUIPrompts, Messages)
{
  struct TRow {
    const char *Name;
    void (*Show)(const QString &, const QString &, const QString &);
    QString Title;
    QString ShownTitle;
    TPromptIcon Icon;
  };
  // Each helper fills an empty title with its own default and shows a single OK button; a given
  // title is shown as it is.
  const TRow rows[] = {
      {"error", ShowErrorMsg, "", "Error", TPromptIcon::Error},
      {"info", ShowInfoMsg, "", "Info", TPromptIcon::Information},
      {"warning", ShowWarningMsg, "", "Warning", TPromptIcon::Warning},
      {"own title", ShowWarningMsg, "Search", "Search", TPromptIcon::Warning},
  };
  for (const TRow &row : rows) {
    SCOPED_TRACE(row.Name);
    FPrompts.Push(TQueuedPrompts::Button(MR_OK));
    row.Show("Instruction", row.Title, "Content");
    const TQueuedPrompts::TRecord &asked = FPrompts.Asked().back();
    EXPECT_EQ(asked.Title, row.ShownTitle);
    EXPECT_EQ(asked.Icon, row.Icon);
    EXPECT_EQ(asked.Buttons, std::vector<TModalResult>{MR_OK});
    EXPECT_EQ(asked.Instruction, "Instruction");
    EXPECT_EQ(asked.Content, "Content");
  }
}

TEST_F(KXUtilsUIPrompts, InputTextQuery)
{
  // The text argument works both ways: it seeds the field and receives the answer only when the
  // query is confirmed.
  QString text = "old";
  FPrompts.Push(TQueuedPrompts::Text("param1"));
  EXPECT_TRUE(InputTextQuery("New parameter", "Parameter name:", text));
  EXPECT_EQ(text, "param1");
  EXPECT_EQ(FPrompts.Asked().back().Text, "old") << "the field starts with the given text";
  EXPECT_EQ(FPrompts.Asked().back().Title, "") << "no title of its own";

  FPrompts.Push(TQueuedPrompts::Cancel());
  EXPECT_FALSE(InputTextQuery("New parameter", "Parameter name:", text));
  EXPECT_EQ(text, "param1") << "cancel leaves the text";
}

TEST_F(KXUtilsUIPrompts, SelectFromList)
{
  // An empty item list returns -1 at once, without showing a prompt or consuming an answer.
  EXPECT_EQ(SelectFromList("Select report", "", "", "x"), -1);
  EXPECT_TRUE(FPrompts.Asked().empty()) << "no items: nothing shown";

  FPrompts.Push(TQueuedPrompts::Index(1));
  // Items are split at CRLF, and the fourth argument is passed on as the preselected text; the
  // queued index 1 comes back unchanged.
  EXPECT_EQ(SelectFromList("Select report", "Reports:", "Report 1\r\nReport 2\r\nReport 3", "Report 2"), 1);
  EXPECT_EQ(FPrompts.Asked().back().Items, QStringList({"Report 1", "Report 2", "Report 3"}));
  EXPECT_EQ(FPrompts.Asked().back().Text, "Report 2");

  FPrompts.Push(TQueuedPrompts::Index(0));
  // A trailing CRLF adds no empty item.
  EXPECT_EQ(SelectFromList("Select report", "", "Only\r\n", ""), 0);
  EXPECT_EQ(FPrompts.Asked().back().Items, QStringList({"Only"}));

  FPrompts.Push(TQueuedPrompts::Cancel());
  // Cancel yields -1, the same result as an empty list.
  EXPECT_EQ(SelectFromList("Select report", "", "A\r\nB", "A"), -1);
}
