#pragma once

#include <QString>
#include <QStringList>

class QDialog;

// One file dialog: filters as in QFileDialog (";;" between them), FilterIndex 1-based as the
// callers' file kinds count it. Filled in by ChooseFileName.
struct TFileRequest {
  bool Save = false;
  QString Title;
  QString Filter;
  QString DefaultSuffix;
  int FilterIndex = 1;
  QString FileName;
  QString Directory;     // where the dialog starts; empty: the platform's choice
  bool Multi = false;    // open dialogs: several files may be chosen
  QStringList FileNames; // every chosen file (FileName is the first)
};

// Modal dialogs the prompts do not cover: the program's own dialogs and file dialogs that report
// the chosen filter. Tests put answers of their own in use with TModalDialogsOverride.
class IModalDialogs {
public:
  IModalDialogs() = default;
  IModalDialogs(const IModalDialogs &) = delete;
  IModalDialogs &operator=(const IModalDialogs &) = delete;
  virtual ~IModalDialogs() = default;

  // Shows ADialog modally; its result code (QDialog::Accepted or Rejected).
  virtual int Exec(QDialog &ADialog) = 0;
  // True and ARequest's FileName and FilterIndex set when the user chose a file.
  virtual bool ChooseFileName(TFileRequest &ARequest) = 0;
};

// The modal dialogs in use: Qt's own unless a TModalDialogsOverride is alive.
IModalDialogs &ModalDialogs();

// Puts ADialogs in use for its lifetime; the previous ones come back afterwards.
class TModalDialogsOverride {
public:
  explicit TModalDialogsOverride(IModalDialogs &ADialogs);
  ~TModalDialogsOverride();
  TModalDialogsOverride(const TModalDialogsOverride &) = delete;
  TModalDialogsOverride &operator=(const TModalDialogsOverride &) = delete;

private:
  IModalDialogs *FPrevious;
};
