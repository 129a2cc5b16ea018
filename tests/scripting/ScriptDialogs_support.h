#pragma once

#include "services/ModalDialogs.h"

#include <QDialog>
#include <QStringList>

#include <deque>
#include <functional>

// Modal dialogs answered by the test, never in a modal loop. Exec records the dialog's object
// name and hands it to the next queued step, which plays the user and returns the result
// (Rejected when no step is left). ChooseFileName takes the next queued file and filter index.
class TScriptTestDialogs final : public IModalDialogs {
public:
  using TStep = std::function<int(QDialog &)>;
  struct TFile {
    QString Name; // empty: the user cancels
    int FilterIndex = 2;
  };

  std::deque<TStep> Steps;
  std::deque<TFile> Files;
  QStringList Shown;
  QList<TFileRequest> Requests;

  int Exec(QDialog &ADialog) override;
  bool ChooseFileName(TFileRequest &ARequest) override;
};
