#pragma once

#include <QWidget>

class IDwsIde;
class QLabel;
class QPlainTextEdit;

// The routines of the paused run, innermost first; empty when paused in the main program.
class TDwsIdeCallStackFrame : public QWidget {
  Q_OBJECT
public:
  TDwsIdeCallStackFrame(IDwsIde &ADwsIde, QWidget *AParent = nullptr);

  // Rebuilds the text from the debugger; empty when it is not paused.
  void Redraw();

  QPlainTextEdit *memCallStack() const { return FMemo; }

private:
  IDwsIde &FDwsIde;
  QLabel *FTitle;
  QPlainTextEdit *FMemo;
};
