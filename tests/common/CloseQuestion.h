#pragma once

#include "platform/Prompts.h"

#include <QtTest>

#include <functional>

class TQueuedPrompts;

// One answer to the question a modified window asks on closing, and what the window must do.
struct TCloseCase {
  const char *Name;
  bool Modified;
  TModalResult Answer; // MR_None: no question is asked
  bool Closes;
  bool Saved;
};

// Starts a close-question table with the columns modified, answer (int), closes and saved; the
// test adds its own columns after these.
void AddCloseQuestionColumns();
// A row of the table; the test appends the values of its own columns.
QTestData &AddCloseRow(const TCloseCase &ACase);
// The rows every window answers alike: unmodified closes unasked, Yes saves and closes, No closes
// unsaved, Cancel stays open. AMore appends the test's own values to each row (may be empty).
void AddCommonCloseRows(const std::function<void(QTestData &, const TCloseCase &)> &AMore = {});
// Queues the row's answer, when a question is expected.
void QueueCloseAnswer(TQueuedPrompts &APrompts, int AAnswer);
