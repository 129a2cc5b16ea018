// The plug-in loader: finds, loads and describes the plug-in libraries, and keeps their descriptions.
#pragma once

#include <QString>

#include <memory>
#include <vector>

class IPlugLog;
class TPlugDescription;
class TPlugEntity;

// The plug-in registry and loader. Each plug-in library is loaded, asked for its description and
// unloaded again; a description that is a JSON object with a valid GUID is kept (one per GUID, the
// latest wins). Loading a library runs its code.
class TPlugBase {
public:
  // Description files are written below ADescrFolder (made when needed). The loader and the
  // plug-ins' log command write to ALog; may be none.
  TPlugBase(const QString &ADescrFolder, IPlugLog *ALog);
  ~TPlugBase();
  TPlugBase(const TPlugBase &) = delete;
  TPlugBase &operator=(const TPlugBase &) = delete;

  // Loads every regular file ending in ".so" in APath and its subfolders: a folder's files by
  // name, then its subfolders by name. Links that lead out of APath are not followed. A folder
  // that does not exist is logged. The description files of "sub/Alpha.so" are
  // "sub/Alpha_Descr1.txt" and "sub/Alpha_Descr2.txt" below the description folder.
  void AddFromFolder(const QString &APath);
  // Loads the library APath, logs its description ("Reading Plugs Descr: ..."), writes it to
  // ADescrName + "_Descr1.txt" and the registry's descriptions to ADescrName + "_Descr2.txt"
  // (UTF-16LE with BOM), then unloads it. ADescrName is relative to the description folder; empty
  // for the library's name without extension. A library that cannot be loaded or lacks an export
  // is skipped silently; a description that cannot be used is logged and skipped.
  // PluginSystemDone is called whenever PluginSystemInit was.
  void AddFromDLL(const QString &APath, const QString &ADescrName = {});

  // The description at Ind; std::out_of_range outside the list.
  TPlugDescription &Plugin(int Ind) const;
  int PluginsCount() const { return int(FPlugDescrs.size()); }
  // Makes a run entity for the first description.
  void RunPSBTest();

  QString DescrFolder() const { return FDescrFolder; }

private:
  void Report(const QString &AText);
  void WriteDescr(const QString &AFileName, const QString &AText);
  void Walk(const QString &ARoot, const QString &AFolder, const QString &ARelative, QStringList &AVisited);

  QString FDescrFolder;
  IPlugLog *FLog;
  std::vector<std::unique_ptr<TPlugDescription>> FPlugDescrs;
  std::vector<std::unique_ptr<TPlugEntity>> FPlugEntities;
};
