#pragma once

#include "services/FormBaseChild.h"

#include <QDialog>
#include <QStringList>

#include <deque>

// Modal dialogs answered from queues, for tests: Exec records the dialog's object name and
// returns the next queued result (Rejected when none is left); ChooseFileName the next file.
class TTestDialogs final : public IModalDialogs
{
public:
  std::deque<int> ExecResults;
  std::deque<QString> Files; // an empty entry cancels
  QStringList Shown;
  QList<TFileRequest> Requests;

  int Exec(QDialog &ADialog) override;
  bool ChooseFileName(TFileRequest &ARequest) override;
};
