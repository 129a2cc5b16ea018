/*
 * Answers each IPrompts call from a queue filled by Push, so tests can script dialogs without
 * showing any. Every call builds a TRecord of what was asked, and Next appends it to Asked before
 * taking the front answer, so prompts are recorded even when unanswered. Answers are taken in
 * order without regard to the prompt's kind, and each method reads only the TAnswer fields that
 * fit it.
 */
#include "platform/QueuedPrompts.h"

TQueuedPrompts::TAnswer TQueuedPrompts::Next(TRecord ARecord)
{
  FAsked.push_back(std::move(ARecord));
  // An empty queue still records the prompt; it counts in Unanswered and behaves as if the user
  // cancelled.
  if (FAnswers.empty()) {
    ++FUnanswered;
    return Cancel();
  }
  TAnswer answer = FAnswers.front();
  FAnswers.pop_front();
  return answer;
}

TQueuedPrompts::TRecord TQueuedPrompts::Record(TKind AKind, const QString &ATitle,
                                               const QString &AInstruction, const QString &AContent)
{
  TRecord record;
  record.Kind = AKind;
  record.Title = ATitle;
  record.Instruction = AInstruction;
  record.Content = AContent;
  // Every kind but Message keeps this Question icon; Message replaces it with the prompt's own.
  record.Icon = TPromptIcon::Question;
  return record;
}

TModalResult TQueuedPrompts::Message(const TMessagePrompt &APrompt)
{
  TRecord record = Record(TKind::Message, APrompt.Title, APrompt.Instruction, APrompt.Content);
  record.Icon = APrompt.Icon;
  record.Buttons = APrompt.Buttons;
  record.Default = APrompt.Default;
  return Next(std::move(record)).Result;
}

bool TQueuedPrompts::InputText(const QString &ATitle, const QString &AInstruction, const QString &AContent,
                               QString &AText)
{
  TRecord record = Record(TKind::InputText, ATitle, AInstruction, AContent);
  record.Text = AText;
  const TAnswer answer = Next(std::move(record));
  // On anything but MR_OK, AText keeps its initial value.
  if (answer.Result != MR_OK)
    return false;
  AText = answer.Text;
  return true;
}

int TQueuedPrompts::SelectItem(const QString &ATitle, const QString &AInstruction, const QString &AContent,
                               const QStringList &AItems, const QString &AQuery)
{
  TRecord record = Record(TKind::SelectItem, ATitle, AInstruction, AContent);
  record.Items = AItems;
  record.Text = AQuery;
  const TAnswer answer = Next(std::move(record));
  // An MR_OK answer with an index outside the list, such as Index(3) for two items, still counts
  // as no choice.
  if (answer.Result != MR_OK || answer.Index < 0 || answer.Index >= AItems.size())
    return -1;
  return answer.Index;
}

bool TQueuedPrompts::ChooseFolder(const QString &ACaption, QString &AFolder)
{
  TRecord record = Record(TKind::ChooseFolder, ACaption, {}, {});
  record.Text = AFolder;
  const TAnswer answer = Next(std::move(record));
  if (answer.Result != MR_OK)
    return false;
  AFolder = answer.Text;
  return true;
}

bool TQueuedPrompts::ChooseFile(const QString &ACaption, const QString &AFilter, QString &AFileName)
{
  TRecord record = Record(TKind::ChooseFile, ACaption, {}, AFilter);
  record.Text = AFileName;
  const TAnswer answer = Next(std::move(record));
  if (answer.Result != MR_OK)
    return false;
  AFileName = answer.Text;
  return true;
}

bool TQueuedPrompts::ChooseColour(const QString &ACaption, QColor &AColour)
{
  TRecord record = Record(TKind::ChooseColour, ACaption, {}, {});
  record.Colour = AColour;
  const TAnswer answer = Next(std::move(record));
  if (answer.Result != MR_OK || !answer.Colour.isValid())
    return false;
  AColour = answer.Colour;
  return true;
}
