/*
 * Shared data rows for close-question tests: the columns are declared once, AddCloseRow fills them
 * in the same order, and the four common cases are added with an optional hook for a test's own
 * columns.
 */
#include "common/CloseQuestion.h"

#include "platform/QueuedPrompts.h"

void AddCloseQuestionColumns()
{
  QTest::addColumn<bool>("modified");
  QTest::addColumn<int>("answer");
  QTest::addColumn<bool>("closes");
  QTest::addColumn<bool>("saved");
}

QTestData &AddCloseRow(const TCloseCase &ACase)
{
  // The answer is stored as int to match the column's type.
  return QTest::newRow(ACase.Name) << ACase.Modified << int(ACase.Answer) << ACase.Closes << ACase.Saved;
}

void AddCommonCloseRows(const std::function<void(QTestData &, const TCloseCase &)> &AMore)
{
  static const TCloseCase cases[] = {
      {"not modified: no question", false, MR_None, true, false},
      {"Yes saves and closes", true, MR_Yes, true, true},
      {"No closes unsaved", true, MR_No, true, false},
      {"Cancel stays open", true, MR_Cancel, false, false},
  };
  for (const TCloseCase &c : cases) {
    QTestData &row = AddCloseRow(c);
    if (AMore)
      AMore(row, c);
  }
}

void QueueCloseAnswer(TQueuedPrompts &APrompts, int AAnswer)
{
  // MR_None means no question is asked, so nothing is queued.
  if (AAnswer != MR_None)
    APrompts.Push(TQueuedPrompts::Button(TModalResult(AAnswer)));
}
