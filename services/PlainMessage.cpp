#include "services/PlainMessage.h"

#include "platform/Prompts.h"

void ShowPlainMessage(const QString &AText)
{
  TMessagePrompt prompt;
  prompt.Icon = TPromptIcon::Information;
  prompt.Instruction = AText;
  prompt.Buttons = {MR_OK};
  Prompts().Message(prompt);
}
