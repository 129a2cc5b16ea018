#pragma once

#include "services/FormBaseChild.h"

#include <QList>
#include <QPair>
#include <QString>

class QAction;
class QPlainTextEdit;
class QToolBar;
class QsciScintilla;
class TInspectorItem;
class TPropertyInspector;
class THttpClient;

// ACommand with every "{name}" of AParams, in order, replaced by its value percent-encoded as one
// path segment, so that "/", "?" or "#" in a value cannot change the request. A value of "." or
// "..", which no encoding keeps from stepping through the path, raises std::invalid_argument.
QString SubstituteURLSegments(const QString &ACommand, const QList<QPair<QString, QString>> &AParams);

// The REST query window ("REST Query"): one GET request of a base address and a command with
// named parameters put into the command's "{name}" segments; the answer's headers are appended
// to a log and its body shown. Keeps nothing after it closes.
class TFrmMDIRESTQuery : public TMDIChildBase {
  Q_OBJECT

public:
  explicit TFrmMDIRESTQuery(QWidget *AParent = nullptr);
  ~TFrmMDIRESTQuery() override;

  // The parameter rows as name and value, in display order.
  QList<QPair<QString, QString>> Params() const;

  // Sends the request and waits for the answer; a failure is reported and leaves the answer
  // pane empty.
  void ActExecExecute();
  // Asks a name and adds a parameter row with an empty value.
  void ActParamsAddExecute();
  // Deletes the selected row when it is a parameter.
  void ActParamsDelExecute();
  void ActParamsClearExecute();

  TPropertyInspector *InspectorRESTProps;
  TInspectorItem *InspItemBaseURL;
  TInspectorItem *InspItemCommand;
  TInspectorItem *InspItParams;
  QToolBar *Bar1;
  QToolBar *Bar2;
  QPlainTextEdit *Memo1;
  QsciScintilla *SynMemo1;
  THttpClient *RESTClient1;
};
