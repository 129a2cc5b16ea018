#pragma once

#include "services/ModalDialogs.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <deque>
#include <functional>

// Modal dialogs answered by the test, never in a modal loop. Exec records the dialog's object
// name, shows it to OnExec, then to the next queued step, which plays the user and returns the
// result (Rejected when no step is left). ChooseFileName records the request and takes the next
// queued file.
class TQueuedDialogs final : public IModalDialogs {
public:
  using TStep = std::function<int(QDialog &)>;
  struct TFile {
    TFile(const QString &AName = {}, int AFilterIndex = 0) : Name(AName), FilterIndex(AFilterIndex) {}
    QString Name;        // empty: the user cancels
    int FilterIndex = 0; // 0: the request's filter stays chosen
  };

  // Sees every dialog before its step, as an observer; may be empty.
  std::function<void(QDialog &)> OnExec;
  std::deque<TStep> Steps;
  std::deque<TFile> Files;
  QStringList Shown;
  QList<TFileRequest> Requests;

  // Queues a step that returns AResult, after AFill has filled in the dialog (when given).
  void PushResult(int AResult, std::function<void(QDialog &)> AFill = {});

  int Exec(QDialog &ADialog) override;
  bool ChooseFileName(TFileRequest &ARequest) override;
};
