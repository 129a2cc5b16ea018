#pragma once

#include "core/KXFeedback.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// One rule of the query's ontology.
class TXMLRule {
public:
  int IndexInQuery = 0; // position in the query section; -1 when not in it
  QString Name;
  QString id;
  int RType = 0; // index into RuleTypeTags; -1 for an unknown element name
  QString RContent;
  bool IsInQuery = false;
  bool IsInSub = false;
};

// Element names and display names of the rule types, indexed by RType.
extern const QStringList RuleTypeTags;
extern const QStringList RuleTypeNames;

// Where the exchange files live: the indexer's folder, the reports folder it reads, the
// private folder shared with the rules editor, and how long an indexer run may take.
struct TQueryFolders {
  QString IndexerFolder;
  QString ReportsFolder;
  QString EditorFolder;
  int IndexerTimeoutMs = 5 * 60 * 1000;
};

// A query over the XML case reports: the ontology's rules and the query section naming the
// rules that become the context's attributes, with the text moved to and from the rules editor
// and the indexer through files.
class TXMLRules {
public:
  TXMLRules();
  ~TXMLRules();
  TXMLRules(const TXMLRules &) = delete;
  TXMLRules &operator=(const TXMLRules &) = delete;

  const TQueryFolders &Folders() const { return FFolders; }
  void SetFolders(const TQueryFolders &AFolders) { FFolders = AFolders; }

  void Clear();
  // Reads APath when it exists (else nothing changes) and parses it. A text that fails to parse
  // throws std::runtime_error and leaves the query as it was. APProc is never called.
  void Load(const QString &APath, const TMyProgressProc &APProc = {});
  // Load of GetOutputQueryPath.
  void LoadCommon();
  // Builds the rules from ASource into this query; throws and changes nothing on failure, also when
  // its elements are nested deeper than a query ever is.
  void SetQuery(const QString &ASource);

  // Writes the query text as UTF-8 without byte-order mark, replacing the file only once the
  // whole text is written; throws naming the file on failure.
  void SaveQuery(const QString &APath) const;
  // Writes the query for the rules editor and removes its earlier output.
  void PrepareForEdit() const;
  QString GetInputQueryPath() const;
  QString GetOutputQueryPath() const;
  // The absolute reports folder into "DBPath.txt" of the indexer folder.
  void UpdateDBPath() const;

  // The indexer program of the indexer folder ("indexer.exe" or "indexer", any case, executable
  // or not); empty when there is none.
  QString IndexerProgram() const;
  // One indexer run: stale results removed, query and reports folder written, the indexer run
  // and waited for (bounded, AFeedback told the elapsed time; its cancel or the timeout ends the
  // indexer and every program it started). True when it
  // ended with code 0, wrote no "error.txt" and wrote "result.cxt"; otherwise LastError says why.
  bool GenContext(TKXFeedback *AFeedback = nullptr);
  // The indexer's "-update" run with the same bounds; false with LastError on failure.
  bool Reindex(TKXFeedback *AFeedback = nullptr);
  // Why the last run failed, as plain text of bounded length.
  const QString &LastError() const { return FLastError; }
  // "error.txt" of the indexer folder (empty when absent), cut to a readable length.
  QString GetLastErrorDescr() const;
  QString ErrorPath() const;
  QString ContextPath() const;
  QString QueryPath() const;
  QString DBPathPath() const;

  int FindById(const QString &AId) const;
  // None outside the lists.
  TXMLRule *GetRule(int Ind) const;
  TXMLRule *GetRuleInQuery(int Ind) const;
  // -1 outside the query list.
  int GetRuleInQueryInd(int Ind) const;
  int HighRuleInd() const { return Count() - 1; }
  void IncCurrent();
  void DecCurrent();

  int CurrentRule() const { return FCurrentRule; }
  // Takes only 0 <= AValue < Count.
  void SetCurrentRule(int AValue);
  const std::vector<std::unique_ptr<TXMLRule>> &RulesArr() const { return RLS; }
  const QString &Query() const { return FQuerySource; }
  // Query positions of the rules that form the sub-context's attributes.
  std::vector<int> &SubInds() { return FSubInds; }
  const std::vector<int> &SubInds() const { return FSubInds; }
  int Count() const { return int(RLS.size()); }
  int CountInQuery() const { return int(FRulesInQuery.size()); }

private:
  bool RunIndexer(const QStringList &AArguments, TKXFeedback *AFeedback);

  TQueryFolders FFolders;
  std::vector<std::unique_ptr<TXMLRule>> RLS;
  // The first rule of each id, for FindById and the query section.
  QHash<QString, int> FById;
  QString FQuerySource;
  std::vector<int> FRulesInQuery;
  std::vector<int> FSubInds;
  int FCurrentRule = -1;
  QString FLastError;
};
