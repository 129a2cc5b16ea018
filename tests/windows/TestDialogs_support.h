#pragma once

#include "services/ModalDialogs.h"

#include <QDialog>
#include <QStringList>

#include <deque>
#include <functional>

// Modal dialogs answered from queues, for tests: Exec records the dialog's object name and
// returns the next queued result (Rejected when none is left); ChooseFileName the next file.
// OnExec, when set, sees each dialog first, as a user filling it in would.
class TTestDialogs final : public IModalDialogs {
public:
  std::function<void(QDialog &)> OnExec;
  std::deque<int> ExecResults;
  std::deque<QString> Files; // an empty entry cancels
  QStringList Shown;
  QList<TFileRequest> Requests;

  int Exec(QDialog &ADialog) override;
  bool ChooseFileName(TFileRequest &ARequest) override;
};
