/*
 * Shows a one-button information message through the program's prompts, either untitled or with a
 * title given by the caller.
 */
#include "services/PlainMessage.h"

#include "platform/Prompts.h"

#include <QString>

void ShowPlainMessage(const QString &AText)
{
  ShowPlainMessage(AText, QString());
}

void ShowPlainMessage(const QString &AText, const QString &ATitle)
{
  TMessagePrompt prompt;
  prompt.Title = ATitle;
  prompt.Icon = TPromptIcon::Information;
  prompt.Instruction = AText;
  prompt.Buttons = {MR_OK};
  Prompts().Message(prompt);
}
