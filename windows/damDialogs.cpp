/*
 * File and folder dialogs described by plain fields. TFileDialog keeps its filter as
 * pipe-separated name/pattern pairs, converts them to Qt's ";;" form, and runs the request through
 * ModalDialogs. It copies back the chosen name and filter index only when the user accepts.
 * TFolderDialog does the same through Prompts, and TdamDialogs builds the program's shared dialogs
 * once.
 */
#include "windows/damDialogs.h"

#include "platform/Prompts.h"
#include "services/ModalDialogs.h"

#include <QStringList>

TFileDialog::TFileDialog(TMode AMode, const QString &ATitle, const QString &AFilter,
                         const QString &ADefaultExt, int AFilterIndex)
  : Mode(AMode), Title(ATitle), Filter(AFilter), DefaultExt(ADefaultExt), FilterIndex(AFilterIndex)
{}

QString TFileDialog::QtFilter() const
{
  // Parts are read in pairs, and an unpaired trailing part is ignored. "CXT File (*.cxt)|*.cxt|CSV
  // File (*.csv)|*.csv" becomes "CXT File (*.cxt);;CSV File (*.csv)".
  const QStringList parts = Filter.split('|');
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString name = parts[i];
    // Semicolon-separated patterns such as "*.a;*.b" become "*.a *.b", since Qt separates patterns
    // with spaces.
    const QString patterns = QString(parts[i + 1]).replace(';', ' ');
    // QFileDialog reads the patterns from the parentheses; add them when the name lacks them.
    filters.append(name.contains('(') ? name : name + " (" + patterns + ")");
  }
  return filters.join(";;");
}

bool TFileDialog::Execute()
{
  TFileRequest request;
  request.Save = Mode == DMSave;
  request.Title = Title;
  request.Filter = QtFilter();
  request.DefaultSuffix = DefaultExt;
  request.FilterIndex = FilterIndex;
  // Passing the last chosen name lets the dialog start from it.
  request.FileName = FileName;
  if (!ModalDialogs().ChooseFileName(request))
    return false;
  FileName = request.FileName;
  FilterIndex = request.FilterIndex;
  return true;
}

bool TFolderDialog::Execute()
{
  // The copy keeps Folder unchanged when the user cancels.
  QString folder = Folder;
  if (!Prompts().ChooseFolder(Title, folder))
    return false;
  Folder = folder;
  return true;
}

// Dialogs built with an empty filter hand QFileDialog an empty filter string.
TdamDialogs::TdamDialogs()
  : OpenDMatrix(TFileDialog::DMOpen, "Open Context", "CXT File (*.cxt)|*.cxt|CSV File (*.csv)|*.csv"),
    SaveDMatrix(TFileDialog::DMSave, "Save Context", "CXT File (*.cxt)|*.cxt", "cxt"),
    SaveDRules(TFileDialog::DMSave, "Save Rules", "XML Files (*.xml)|*.xml"),
    SaveDGraph(TFileDialog::DMSave, "Save Lattice",
               "XGMML File (*.xml)|*.xml|Enhanced metafile (*.emf)|*.emf"),
    SaveDTxt(TFileDialog::DMSave, "Save text file", "Text File (*.txt)|*.txt", "txt"),
    OpenDXMLSample(TFileDialog::DMOpen, "Open sample", "XML File (*.xml)|*.xml|JSON File (*.*)|*.*"),
    OpenDMacro(TFileDialog::DMOpen, QString(), "txt file (*.dws)|*.dws|json file (*.json)|*.json", "json", 2),
    SaveDMacro(TFileDialog::DMSave, QString(), "txt file (*.dws)|*.dws|json file (*.json)|*.json", "json", 2),
    OpenDRules(TFileDialog::DMOpen, "Open Rules", QString()),
    OpenDGraph(TFileDialog::DMOpen, QString(), QString()),
    SaveDXML(TFileDialog::DMSave, "Save XML file", "XML File (*.xml)|*.xml", "xml"),
    OpenDProfile(TFileDialog::DMOpen, "Open profile", "XML File (*.xml)|*.xml"),
    SaveDProfile(TFileDialog::DMSave, "Save profile", QString())
{}
