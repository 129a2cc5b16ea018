#pragma once

#include <QString>

class TIniFile;

// The section of "Settings.ini" that holds the folders.
inline const QString PathsSection = QStringLiteral("Paths");
// AFolder without trailing '/' (the root stays "/").
QString WithoutTrailingSlash(QString AFolder);

// The program's data folders, kept in "Settings.ini" section Paths; read from the storage at
// every call, so a save by the options dialog shows at once.
class TFolderSettings {
public:
  explicit TFolderSettings(TIniFile &AStorage) : FStorage(AStorage) {}
  TFolderSettings(const TFolderSettings &) = delete;
  TFolderSettings &operator=(const TFolderSettings &) = delete;

  TIniFile &Storage() const { return FStorage; }

  // Folders as saved, without a trailing '/'; before any save the bare relative names
  // "DB", "Indexer", "Scripts" and "Plugins".
  QString GetXMLDBFolder() const;
  QString GetIndexerFolder() const;
  QString GetScriptsPath() const;
  QString GetPlugsPath() const;
  // Files of the indexer exchange in the indexer folder.
  QString GetIndexerEXEPath() const;
  QString GetIndexerDBPath() const;
  QString GetContextPath() const;
  QString GetQueryPath() const;
  // The scripts folder exactly as saved; empty before any save.
  QString SavedScriptsFolder() const;

private:
  QString ReadFolder(const QString &AKey, const QString &ADefault) const;
  QString IndexerFile(const QString &AName) const;

  TIniFile &FStorage;
};
