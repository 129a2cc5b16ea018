#pragma once

#include <QDialog>

class QTabWidget;
class TIniFile;
class TInspectorItem;
class TPropertyInspector;

class TFrmOptions;
// The options dialog of the run (set while one exists).
extern TFrmOptions *FrmOptions;
// "Settings.ini" of the main window, bound while the options dialog exists.
extern TIniFile *SettingsStorage;

// The options dialog and the one place that knows the program's data folders, kept in
// "Settings.ini" section Paths. "Save" writes the folders and makes the scripts folder with its
// "Debug" subfolder; "Cancel" keeps the edits in the dialog only.
class TFrmOptions : public QDialog {
  Q_OBJECT

public:
  // Binds ASettings as SettingsStorage (and this as FrmOptions) until destroyed; loads the options.
  explicit TFrmOptions(TIniFile &ASettings, QWidget *AParent = nullptr);
  ~TFrmOptions() override;

  // Folders as saved, without a trailing '/'; before any save the bare relative names
  // "DB", "Indexer", "Scripts" and "Plugins". Read from the storage at every call.
  QString GetXMLDBFolder() const;
  QString GetIndexerFolder() const;
  QString GetScriptsPath() const;
  QString GetPlugsPath() const;
  // Files of the indexer exchange in the indexer folder.
  QString GetIndexerEXEPath() const;
  QString GetIndexerDBPath() const;
  QString GetContextPath() const;
  QString GetQueryPath() const;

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
  QString ReadFolder(const QString &AKey, const QString &ADefault) const;
  QString IndexerFile(const QString &AName) const;

  TIniFile &FSettings;
};
