#pragma once

#include "services/FormBaseChild.h"

class QPlainTextEdit;
class QPushButton;

// The developer window that tries out the parameters dialog and its stored record.
class TFrmTestEXE : public TMDIChildBase {
  Q_OBJECT
public:
  explicit TFrmTestEXE(QWidget *AParent = nullptr);

  // Where "But1" writes its record: a file in the client folder.
  static QString RecordFileName();

  // Writes a sample parameter record to RecordFileName; a failure is reported.
  void But1Click();
  // Shows the parameters dialog with one parameter of every kind; the answer is ignored.
  void SolverParamsEditorClick();
  // Says whether 8899 is in the set {2, 8899}, as -1 (true) or 0 (false).
  void SetsClick();

  QPushButton *But1;
  QPushButton *ButSolverParams;
  QPushButton *ButSessionTest;
  QPushButton *ButGraph1;
  QPushButton *ButSets;
  QPlainTextEdit *Memo1;
};
