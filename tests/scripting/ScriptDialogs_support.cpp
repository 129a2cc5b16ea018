/*
 * Answers dialogs from the test's queues: each call is logged first, then the front entry is
 * taken. An empty queue means rejected or cancelled.
 */
#include "ScriptDialogs_support.h"

int TScriptTestDialogs::Exec(QDialog &ADialog)
{
  Shown.append(ADialog.objectName());
  if (Steps.empty())
    return QDialog::Rejected;
  const TStep step = Steps.front();
  Steps.pop_front();
  return step(ADialog);
}

bool TScriptTestDialogs::ChooseFileName(TFileRequest &ARequest)
{
  Requests.append(ARequest);
  if (Files.empty())
    return false;
  const TFile file = Files.front();
  Files.pop_front();
  // An empty queued name plays a cancel: the entry is used up and the request is left untouched.
  if (file.Name.isEmpty())
    return false;
  ARequest.FileName = file.Name;
  ARequest.FilterIndex = file.FilterIndex;
  return true;
}
