/*
 * Runs a single HTTP GET from a window whose property inspector holds a base address, a command
 * and named parameters. ActExecExecute reads the parameter rows as they are at that moment, fills
 * the command's "{name}" placeholders through SubstituteURLSegments and joins the result to the
 * base address. It then takes the timeout and answer-size limits from the settings store and waits
 * for the answer. Header lines are appended to the upper pane on every run, while the body
 * replaces the lower editor's text; the parameter actions only add, delete or clear rows under
 * "Parameters".
 */
#include "windows/FormRestReq.h"

#include "platform/PropertyInspector.h"
#include "services/AppServices.h"
#include "services/BusyScope.h"
#include "services/KXHttp.h"
#include "services/KXUtilsUI.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>

#include <stdexcept>

QString SubstituteURLSegments(const QString &ACommand, const QList<QPair<QString, QString>> &AParams)
{
  QString resource = ACommand;
  // Names are applied in list order and every occurrence of a placeholder is replaced; for
  // example, "/items/{id}" with id "a/b" becomes "/items/a%2Fb". Braces in a value are encoded
  // too, so one value cannot form a placeholder for a later name.
  for (const auto &[name, value] : AParams) {
    const QString placeholder = '{' + name + '}';
    if (!resource.contains(placeholder))
      continue;
    // Checked before encoding because "." and ".." contain only unreserved characters and pass
    // through percent-encoding unchanged.
    if (value == "." || value == "..")
      throw std::invalid_argument(
          QStringLiteral("The parameter \"%1\" cannot be \"%2\" in a path").arg(name, value).toStdString());
    resource.replace(placeholder, QString::fromLatin1(QUrl::toPercentEncoding(value)));
  }
  return resource;
}

TFrmMDIRESTQuery::TFrmMDIRESTQuery(QWidget *AParent) : TMDIChildBase(AParent)
{
  setObjectName("FrmMDIRESTQuery");
  setWindowTitle("REST Query");
  resize(900, 600);
  RESTClient1 = new THttpClient(this);

  QAction *exec = NewAction("ActExec", "Exec query");
  connect(exec, &QAction::triggered, this, &TFrmMDIRESTQuery::ActExecExecute);
  QAction *add = NewAction("ActParamsAdd", "Add param", "Add new parameter");
  connect(add, &QAction::triggered, this, &TFrmMDIRESTQuery::ActParamsAddExecute);
  QAction *del = NewAction("ActParamsDel", "Del param", "Delete active parameter");
  connect(del, &QAction::triggered, this, &TFrmMDIRESTQuery::ActParamsDelExecute);
  QAction *clear = NewAction("ActParamsClear", "Clear", "Clear all params");
  connect(clear, &QAction::triggered, this, &TFrmMDIRESTQuery::ActParamsClearExecute);

  Bar1 = addToolBar("Query");
  Bar1->setObjectName("Bar1");
  Bar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
  Bar1->addAction(exec);

  auto *left = new QWidget(this);
  auto *leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->setSpacing(0);
  Bar2 = new QToolBar("Parameters", left);
  Bar2->setObjectName("Bar2");
  Bar2->setToolButtonStyle(Qt::ToolButtonTextOnly);
  Bar2->addActions({add, del, clear});
  leftLayout->addWidget(Bar2);
  InspectorRESTProps = new TPropertyInspector(left);
  InspectorRESTProps->setObjectName("InspectorRESTProps");
  InspectorRESTProps->SetNameColumnWidth(110);
  TInspectorItem *base = InspectorRESTProps->AddCategory("Base");
  InspItemBaseURL = InspectorRESTProps->AddText(base, "Base URL");
  InspItemBaseURL->SetName("InspItemBaseURL");
  InspItemCommand = InspectorRESTProps->AddText(base, "Command");
  InspItemCommand->SetName("InspItemCommand");
  InspItParams = InspectorRESTProps->AddCategory("Parameters");
  InspItParams->SetName("InspItParams");
  leftLayout->addWidget(InspectorRESTProps);

  auto *right = new QSplitter(Qt::Vertical, this);
  Memo1 = new QPlainTextEdit(right);
  Memo1->setObjectName("Memo1");
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  SynMemo1 = new QsciScintilla(right);
  SynMemo1->setObjectName("SynMemo1");
  SynMemo1->setUtf8(true);
  SynMemo1->setWrapMode(QsciScintilla::WrapWord);
  SynMemo1->setMarginWidth(1, 0);
  right->addWidget(Memo1);
  right->addWidget(SynMemo1);
  right->setSizes({150, 450});

  auto *split = new QSplitter(Qt::Horizontal, this);
  split->addWidget(left);
  split->addWidget(right);
  split->setSizes({280, 620});
  setCentralWidget(split);
}

TFrmMDIRESTQuery::~TFrmMDIRESTQuery() = default;

// The caption is the name typed when the row was added and the text is its value; duplicate names
// are kept, and the first one then fills every matching placeholder.
QList<QPair<QString, QString>> TFrmMDIRESTQuery::Params() const
{
  QList<QPair<QString, QString>> params;
  for (int i = 0; i < InspItParams->ChildCount(); ++i)
    params.append({InspItParams->Child(i)->Caption(), InspItParams->Child(i)->Text()});
  return params;
}

void TFrmMDIRESTQuery::ActExecExecute()
{
  // When the busy scope is refused the click is dropped; otherwise the scope lives until this
  // function returns.
  const auto busy = StartBusy();
  if (!busy)
    return;
  // A second click while a request is still waiting sends nothing.
  if (RESTClient1->IsWaiting())
    return;
  QUrl url;
  try {
    // Every execution is a fresh request of the rows as they are now.
    url = HttpJoinUrl(InspItemBaseURL->Text(), SubstituteURLSegments(InspItemCommand->Text(), Params()));
  } catch (const EHttpError &e) {
    ShowErrorMsg("The request was not sent", "Error", e.Message());
    return;
  } catch (const std::invalid_argument &e) {
    ShowErrorMsg("The request was not sent", "Error", QString::fromStdString(e.what()));
    return;
  }
  // Both limits are read on every run, so a changed setting applies to the next request without
  // reopening the window.
  RESTClient1->TimeoutMs = HttpTimeoutMs(Services().SettingsStorage);
  RESTClient1->MaxAnswerBytes = HttpMaxAnswerBytes(Services().SettingsStorage);
  THttpResponse response;
  try {
    response = RESTClient1->Get(url);
  } catch (const EHttpError &e) {
    // A failure empties the body pane but keeps the header log; a cancellation is not reported.
    SynMemo1->clear();
    if (e.Kind() != EHttpError::Cancelled)
      ShowErrorMsg("The request failed", "Error", e.Message());
    return;
  }
  // Headers accumulate across runs, and each block starts with "HEADER:".
  Memo1->appendPlainText("HEADER:");
  for (const QString &line : response.HeaderLines())
    Memo1->appendPlainText(line);
  if (!response.JSONError.isEmpty()) {
    SynMemo1->clear();
    ShowErrorMsg("The answer cannot be shown", "Error", response.JSONError);
    return;
  }
  // The second argument is true only when the answer parsed as a JSON object.
  SynMemo1->setText(HttpShownText(response, response.JSON && response.JSON->is_object(), -1));
  // A non-success status still shows the headers and body before the error, for example
  // ".../items/7: HTTP 404 Not Found"; trimmed() drops the trailing space when the status text is
  // empty.
  if (!response.IsSuccess())
    ShowErrorMsg("The request failed", "Error",
                 QStringLiteral("%1: HTTP %2 %3")
                     .arg(url.toDisplayString(), QString::number(response.StatusCode), response.StatusText)
                     .trimmed());
}

void TFrmMDIRESTQuery::ActParamsAddExecute()
{
  QString name;
  // Cancel adds nothing, and the name is not checked for being empty or repeated.
  if (!InputTextQuery("New parameter", "Parameter name:", name))
    return;
  InspectorRESTProps->AddText(InspItParams, name);
  InspItParams->SetExpanded(true);
}

void TFrmMDIRESTQuery::ActParamsDelExecute()
{
  TInspectorItem *item = InspectorRESTProps->CurrentItem();
  // Only rows under "Parameters" are deleted; Base URL, Command and the categories stay.
  if (item && item->Parent() == InspItParams)
    InspectorRESTProps->DeleteItem(item);
}

void TFrmMDIRESTQuery::ActParamsClearExecute()
{
  InspectorRESTProps->BeginUpdate();
  // Deleting from the last row keeps the remaining indexes valid, and BeginUpdate and EndUpdate
  // bracket the deletions as one update.
  while (InspItParams->ChildCount() > 0)
    InspectorRESTProps->DeleteItem(InspItParams->Child(InspItParams->ChildCount() - 1));
  InspectorRESTProps->EndUpdate();
}
