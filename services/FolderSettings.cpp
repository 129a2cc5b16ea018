/*
 * Reads each data folder from section Paths at call time, trimmed of trailing slashes, and builds
 * the indexer exchange file paths inside the indexer folder.
 */
#include "services/FolderSettings.h"

#include "platform/IniFile.h"

QString WithoutTrailingSlash(QString AFolder)
{
  // Chops every trailing '/' but keeps at least one character: "data//" gives "data", and "/"
  // stays "/".
  while (AFolder.size() > 1 && AFolder.endsWith(QLatin1Char('/')))
    AFolder.chop(1);
  return AFolder;
}

QString TFolderSettings::ReadFolder(const QString &AKey, const QString &ADefault) const
{
  return WithoutTrailingSlash(FStorage.ReadString(PathsSection, AKey, ADefault));
}

QString TFolderSettings::GetXMLDBFolder() const
{
  return ReadFolder(QStringLiteral("PathXMLDB"), QStringLiteral("DB"));
}

QString TFolderSettings::GetIndexerFolder() const
{
  return ReadFolder(QStringLiteral("PathIndexer"), QStringLiteral("Indexer"));
}

QString TFolderSettings::GetScriptsPath() const
{
  return ReadFolder(QStringLiteral("Scripts"), QStringLiteral("Scripts"));
}

QString TFolderSettings::GetPlugsPath() const
{
  return ReadFolder(QStringLiteral("Plugins"), QStringLiteral("Plugins"));
}

QString TFolderSettings::IndexerFile(const QString &AName) const
{
  const QString folder = GetIndexerFolder();
  // The folder lacks a trailing '/' except when it is the root: "Idx" gives "Idx/query.xml", "/"
  // gives "/query.xml".
  return folder.endsWith(QLatin1Char('/')) ? folder + AName : folder + QLatin1Char('/') + AName;
}

QString TFolderSettings::GetIndexerEXEPath() const
{
  return IndexerFile(QStringLiteral("indexer.exe"));
}

QString TFolderSettings::GetIndexerDBPath() const
{
  return IndexerFile(QStringLiteral("DBPath.txt"));
}

QString TFolderSettings::GetContextPath() const
{
  return IndexerFile(QStringLiteral("result.cxt"));
}

QString TFolderSettings::GetQueryPath() const
{
  return IndexerFile(QStringLiteral("query.xml"));
}

QString TFolderSettings::SavedScriptsFolder() const
{
  // Untrimmed and with an empty default, unlike GetScriptsPath, which answers "Scripts" before any
  // save.
  return FStorage.ReadString(PathsSection, QStringLiteral("Scripts"), QString());
}
