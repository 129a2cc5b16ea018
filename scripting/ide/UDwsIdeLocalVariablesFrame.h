#pragma once

#include <QWidget>

class IDwsIde;
class QLabel;
class QTreeWidget;

// The paused routine's Self, parameters, Result and locals (or the program's globals, those of
// each unit under its name) with their values; objects and records hold their fields.
class TDwsIdeLocalVariablesFrame : public QWidget {
  Q_OBJECT
public:
  TDwsIdeLocalVariablesFrame(IDwsIde &ADwsIde, QWidget *AParent = nullptr);

  // Rebuilds the list from the debugger; empty when it is not paused.
  void Redraw();

  QTreeWidget *ListView1() const { return FListView; }

private:
  IDwsIde &FDwsIde;
  QLabel *FPanel1;
  QTreeWidget *FListView;
};
