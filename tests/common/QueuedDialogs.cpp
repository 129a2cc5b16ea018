/*
 * Answers dialogs from queues the test fills beforehand: each call records what was asked, then
 * pops the front entry, so every entry is used once, in the order the dialogs open.
 */
#include "common/QueuedDialogs.h"

void TQueuedDialogs::PushResult(int AResult, std::function<void(QDialog &)> AFill)
{
  Steps.push_back([AResult, AFill = std::move(AFill)](QDialog &ADialog) {
    if (AFill)
      AFill(ADialog);
    return AResult;
  });
}

int TQueuedDialogs::Exec(QDialog &ADialog)
{
  Shown.append(ADialog.objectName());
  if (OnExec)
    OnExec(ADialog);
  if (Steps.empty())
    return QDialog::Rejected;
  // The step is taken off the queue before it runs, so a step that queues another puts it behind
  // the rest.
  const TStep step = std::move(Steps.front());
  Steps.pop_front();
  return step(ADialog);
}

bool TQueuedDialogs::ChooseFileName(TFileRequest &ARequest)
{
  Requests.append(ARequest);
  if (Files.empty())
    return false;
  const TFile file = Files.front();
  Files.pop_front();
  // An empty queued name still uses up its entry, and then cancels.
  if (file.Name.isEmpty())
    return false;
  ARequest.FileName = file.Name;
  ARequest.FileNames = QStringList{file.Name};
  if (file.FilterIndex > 0)
    ARequest.FilterIndex = file.FilterIndex;
  return true;
}
