/*
 * Answers modal dialogs and file requests from queues, recording what was shown and asked.
 */
#include "TestDialogs_support.h"

int TTestDialogs::Exec(QDialog &ADialog)
{
  Shown.append(ADialog.objectName());
  if (OnExec)
    OnExec(ADialog);
  if (ExecResults.empty())
    return QDialog::Rejected;
  const int result = ExecResults.front();
  ExecResults.pop_front();
  return result;
}

bool TTestDialogs::ChooseFileName(TFileRequest &ARequest)
{
  Requests.append(ARequest);
  if (Files.empty())
    return false;
  const QString file = Files.front();
  Files.pop_front();
  // An empty queued entry acts as the user cancelling the file dialog.
  if (file.isEmpty())
    return false;
  ARequest.FileName = file;
  return true;
}
