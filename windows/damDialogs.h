#pragma once

#include <QString>

// One shared file dialog. Filter keeps the classic "Name|pattern|Name|pattern" form that callers
// count kinds in: FilterIndex is 1-based and, less 1, names the kind of the chosen file.
class TFileDialog {
public:
  enum TMode { DMOpen, DMSave };

  TFileDialog(TMode AMode, const QString &ATitle, const QString &AFilter, const QString &ADefaultExt = {},
              int AFilterIndex = 1);

  // Shows the dialog (through the program's modal dialogs); true and FileName, FilterIndex set
  // when the user chose a file.
  bool Execute();
  // The filter as QFileDialog takes it ("Name (*.x);;Name (*.y)").
  QString QtFilter() const;

  TMode Mode;
  QString Title;
  QString Filter;
  QString DefaultExt;
  int FilterIndex;
  QString FileName;
};

// A folder browser; true and Folder set when the user chose one.
class TFolderDialog {
public:
  bool Execute();
  QString Title;
  QString Folder;
};

// The shared file dialogs. Their filter order is relied upon: OpenDMatrix 1 = CXT, 2 = CSV;
// SaveDGraph 1 = XGMML, 2 = EMF.
class TdamDialogs {
public:
  TdamDialogs();

  TFileDialog OpenDMatrix;
  TFileDialog SaveDMatrix;
  TFileDialog SaveDRules;
  TFileDialog SaveDGraph;
  TFolderDialog FolderD;
  TFileDialog SaveDTxt;
  TFileDialog OpenDXMLSample;
  TFileDialog OpenDMacro;
  TFileDialog SaveDMacro;
  TFileDialog OpenDRules;
  TFileDialog OpenDGraph;
  TFileDialog SaveDXML;
  TFileDialog OpenDProfile;
  TFileDialog SaveDProfile;
};
