#pragma once

#include "services/FormBaseChild.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

class QAction;
class QLineEdit;
class QListWidget;
class QStandardItemModel;
class QTabWidget;
class QToolBar;
class QTreeView;
class QsciLexerJSON;
class QsciScintilla;
class THttpClient;
struct THttpResponse;

// The document-store query window ("LDS Query"): lists the store's databases and collections,
// shows a collection's elements one at a time as indented JSON and as a tree, sends slice
// queries, and turns documents into formal contexts for new lattice windows (the scaling and
// graph tests). Every request is waited for with a Cancel; failures are reported and never leave
// an earlier answer on show as if it were the new one.
class TFrmMDILDSQuery : public TMDIChildBase {
  Q_OBJECT

public:
  explicit TFrmMDILDSQuery(QWidget *AParent = nullptr);
  ~TFrmMDILDSQuery() override;

  void ItLoginClick();
  void ItLogoutClick();
  void ActLoadStructExecute();
  // Open the selected database; nothing without a selection.
  void ListBoxDBDblClick();
  // Open the selected collection of the selected database; nothing without both.
  void ListBoxColsDblClick();
  // Shows the element CollCurIndex (nothing but an empty counter below 0).
  void ShowElement();
  void ItemPrevClick();
  void ItemNextClick();
  void ActReqSliceExecute();
  void ActReqTestExecute();
  void ActGraphTestExecute();
  void ActFindTextExecute();
  void ActFindNextExecute();
  void ActFindPrevExecute();

  QString DBPath;
  QString CollPath;
  int32_t CollCurIndex = 0;
  int32_t CollElNum = 0;

  QToolBar *Bar1;
  QListWidget *ListBoxDB;
  QListWidget *ListBoxCols;
  QLineEdit *EditNums;
  QTabWidget *ElemTabs;
  QsciScintilla *MemoElem;
  QTreeView *ElemVT;
  QStandardItemModel *ElemModel;
  QsciScintilla *EditQuery;
  THttpClient *RESTClient1;

private:
  void CreateLayout();
  // GET of APath below the store; a failure, an error status or a cancel is reported (a cancel
  // silently) and gives none.
  std::optional<THttpResponse> Request(const QString &APath);
  // The answer's JSON, or none after saying that the answer is not JSON.
  const nlohmann::ordered_json *JSONOf(const THttpResponse &AResponse);
  void ClearElement();
  void ShowElementText(const QString &AText, bool AColoured);
  void SetQueryActions(bool AEnabled);
  void Find(bool AForward, bool AAsk);
  QsciScintilla *ActiveEditor() const;

  QsciLexerJSON *FJSONLexer;
};
