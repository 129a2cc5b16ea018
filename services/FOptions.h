#pragma once

#include "services/FolderSettings.h"

#include <QDialog>

class QTabWidget;
class TIniFile;
class TInspectorItem;
class TPropertyInspector;

// The options dialog and the one place that knows the program's data folders, kept in
// "Settings.ini" section Paths. "Save" writes the folders and makes the scripts folder with its
// "Debug" subfolder; "Cancel" keeps the edits in the dialog only.
class TFrmOptions : public QDialog {
  Q_OBJECT

public:
  // Edits the folders kept in ASettings, which must outlive the dialog; loads the options.
  explicit TFrmOptions(TIniFile &ASettings, QWidget *AParent = nullptr);
  ~TFrmOptions() override;

  // The folders as saved (see TFolderSettings).
  QString GetXMLDBFolder() const { return FFolders.GetXMLDBFolder(); }
  QString GetIndexerFolder() const { return FFolders.GetIndexerFolder(); }
  QString GetScriptsPath() const { return FFolders.GetScriptsPath(); }
  QString GetPlugsPath() const { return FFolders.GetPlugsPath(); }
  QString GetIndexerEXEPath() const { return FFolders.GetIndexerEXEPath(); }
  QString GetIndexerDBPath() const { return FFolders.GetIndexerDBPath(); }
  QString GetContextPath() const { return FFolders.GetContextPath(); }
  QString GetQueryPath() const { return FFolders.GetQueryPath(); }

  // Fills the inspector from the storage, with folders under My Documents for missing keys.
  void LoadOptions();
  // Writes the inspector to the storage and the file, then makes the scripts folder and its
  // "Debug" subfolder; false when a folder could not be made (the keys are written anyway).
  bool SaveOptions();
  // Deletes "Quandel.ini" on disk (the settings in memory stay and are written again at exit);
  // nothing happens when it is missing, false when it cannot be deleted.
  bool ResetInterfaceSettings();

  bool IsChanged = false;
  TPropertyInspector *InspOptsFolders;
  TPropertyInspector *InspOptsInt;
  TInspectorItem *IIFolderXMLDB;
  TInspectorItem *IIFolderIndexer;
  TInspectorItem *IIFolder_Scripts;
  TInspectorItem *IIFolderPlugs;
  TInspectorItem *IICheckShowObjs;
  TInspectorItem *nxbtntm1;

private:
  void Btn1Click();
  void nxbtntm1ButtonClick();

  TIniFile &FSettings;
  TFolderSettings FFolders;
};
