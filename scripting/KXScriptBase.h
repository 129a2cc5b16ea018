#pragma once

#include "services/KXScriptTypes.h"

#include <QString>

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QIODevice;
class TDMDWSBase;
class TSqliteDb;

// The kind with ordinal AOrdinal; ST_Unknown for any ordinal outside the known kinds.
TScriptType ScriptTypeFromOrdinal(std::int64_t AOrdinal);

// One stored script. ID 0 means "never stored".
struct TSQLScript {
  std::int64_t ID = 0;
  QString Script;
  QString Caption;
  TScriptType SType = ST_LatticeDraw;
  QString Author;
  QString Comment;

  bool operator==(const TSQLScript &) const = default;
};

// A script JSON that cannot be read, or a stream that cannot be written.
class EScriptStoreError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TScriptBase;

// The windows behind SelectFromDialog: the selection dialog and the script editor window.
class IScriptChooser {
public:
  IScriptChooser() = default;
  IScriptChooser(const IScriptChooser &) = delete;
  IScriptChooser &operator=(const IScriptChooser &) = delete;
  virtual ~IScriptChooser() = default;
  // Shows the modal choice among the scripts of kind AType (the editor compiles with ADMDWS,
  // may be null). Empty when closed without OK; else the chosen id, -1 when none was selected.
  virtual std::optional<int> Choose(TScriptBase &AStore, TScriptType AType, TDMDWSBase *ADMDWS) = 0;
  // Loads script AId into the script editor window, emptying its messages.
  virtual void LoadIntoEditor(int AId) = 0;
};

// The script store: table "Script" of an SQLite file, "Scripts.db3" in the client folder.
// Ids are never reused. Missing ids are no errors: reads give empty results, writes change nothing.
class TScriptBase {
public:
  // Opens (creating when absent) ADbFileName; empty means "Scripts.db3" in the client folder.
  // Throws ESqliteError naming the file when it cannot be opened or holds no database.
  explicit TScriptBase(const QString &ADbFileName = {});
  TScriptBase(const TScriptBase &) = delete;
  TScriptBase &operator=(const TScriptBase &) = delete;
  ~TScriptBase();

  // No effect.
  void Prepare() {}
  // The windows used by SelectFromDialog; not owned, may be null (then nothing can be chosen).
  void SetChooser(IScriptChooser *AChooser) { FChooser = AChooser; }
  // The modal choice of a script of kind AType: its id, or -1 (cancelled or nothing chosen).
  // With IsAutoLoadScriptViewer the choice is also loaded into the script editor.
  int SelectFromDialog(TScriptType AType, TDMDWSBase *ADMDWS);

  // A new record filled from row AId (all fields empty and ID 0 when there is none); caller owns it.
  std::unique_ptr<TSQLScript> SelectSQLScriptById(std::int64_t AId) const;
  // Every stored script in id order.
  std::vector<TSQLScript> SelectAllScripts() const;
  // Adds AScript as a new row and sets its ID to the new id, which is returned.
  std::int64_t AddSQLScript(TSQLScript &AScript);
  // Writes the five fields into row AScript.ID; nothing for ID 0 or a missing row.
  void UpdateSQLScriptById(const TSQLScript &AScript);
  // Deletes row AId, asking nothing; nothing for a missing row.
  void DeleteSQLScriptById(std::int64_t AId);

  // The largest id present, 0 for an empty table.
  std::int64_t MaxScriptID() const;
  std::int64_t ScriptsCount() const;
  // The caption / source text of row AId; empty for a missing row.
  QString GetScriptNameById(std::int64_t AId) const;
  QString GetScriptById(std::int64_t AId) const;
  // No effect: always empty.
  std::vector<int> GetScriptsByTags(const QString &ATags) const;

  // Writes the script JSON of row AId at the device's position. Throws EScriptStoreError when
  // the device takes less than all of it.
  void SaveScriptToStream(QIODevice &AStream, std::int64_t AId) const;
  // Sets the fields of row AId from the script JSON read from AStream (to its end).
  // Throws EScriptStoreError for a malformed JSON object, changing nothing.
  void LoadScriptFromStream(QIODevice &AStream, std::int64_t AId);
  // Adds the script JSON read from AStream as a new script and returns its id; a text
  // without a JSON object adds an empty ST_LatticeDraw script. Throws as LoadScriptFromStream.
  std::int64_t NewScriptFromStream(QIODevice &AStream);

  TSqliteDb &DBClient() const { return *FClient; }
  bool IsAutoLoadScriptViewer() const { return FIsAutoLoadSV; }
  void SetIsAutoLoadScriptViewer(bool AValue) { FIsAutoLoadSV = AValue; }

private:
  void InitCSCClient(const QString &AFileName);

  std::unique_ptr<TSqliteDb> FClient;
  bool FIsAutoLoadSV = true;
  IScriptChooser *FChooser = nullptr;
};
