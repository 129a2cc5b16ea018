/*
 * Queries a remote document store over HTTP. The window logs in, lists databases and then
 * collections, steps through a collection's elements one at a time, sends slice queries, and
 * builds lattices from a scaled slice or a link graph of documents. Every call goes through
 * Request, which takes the address and limits from settings and reports refusals and failures
 * itself. JSONOf then yields the parsed answer or reports why there is none. Selection state is
 * kept in DBPath, CollPath, CollCurIndex (-1 for no element) and CollElNum. Most handlers hold
 * StartBusy's guard and return at once if it cannot start.
 */
#include "windows/FormLDSReq.h"

#include "scripting/KXSynEditSearchTools.h"

#include "core/KXBigFCA.h"
#include "scripting/ScriptServices.h"
#include "services/AppServices.h"
#include "services/BusyScope.h"
#include "services/KXHttp.h"
#include "services/KXUtilsUI.h"
#include "services/MainHost.h"
#include "services/ModalDialogs.h"
#include "services/PlainMessage.h"
#include "windows/FormIndepLattice.h"
#include "windows/FormSolverParams.h"
#include "windows/LDSProtocol.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <Qsci/qscilexerjson.h>
#include <Qsci/qsciscintilla.h>

#include <stdexcept>

using json = nlohmann::ordered_json;

namespace {

// The graph test asks one request per document: a bound keeps a mistyped count from running for
// hours (each request can still be cancelled).
constexpr int MaxGraphDocuments = 100000;

// The text placed in the query editor when the window is built.
const char *const SampleQuery =
    "iter|0:99([\n"
    "  {\"field\": \"score\", \"type\": \"scale\",\n"
    "   \"value\": \"<scale name='Score' kind='order' data='float' ends='open' id='s24'><offsets from='1' "
    "to='5'/></scale>\"},\n"
    "  {\"field\": \"helpfulness\", \"type\": \"scale\",\n"
    "   \"value\": \"<scale name='Help' kind='order' data='integer' ends='open' id='s31'><offsets from='2' "
    "to='10'/></scale>\"}\n"
    "])";

// The number margin is sized to fit five digits.
QsciScintilla *NewEditor(QWidget *AParent, const QString &AName)
{
  auto *editor = new QsciScintilla(AParent);
  editor->setObjectName(AName);
  editor->setUtf8(true);
  editor->setMarginType(0, QsciScintilla::NumberMargin);
  editor->setMarginWidth(0, QStringLiteral("00000"));
  return editor;
}

// A toolbar item with its own text that runs AAction and follows its enabled state.
QAction *ToolbarItem(QToolBar *ABar, QAction *AAction, const QString &AText)
{
  // The toolbar item shows its own text but follows AAction: it copies the enabled state now,
  // tracks later changes, and triggering it triggers AAction.
  QAction *item = ABar->addAction(AText);
  item->setIconText(AText);
  item->setEnabled(AAction->isEnabled());
  QObject::connect(AAction, &QAction::enabledChanged, item, &QAction::setEnabled);
  QObject::connect(item, &QAction::triggered, AAction, &QAction::trigger);
  return item;
}

// Puts a label above AContent in a margin-free panel.
QWidget *Titled(const QString &ATitle, QWidget *AContent, QWidget *AParent)
{
  auto *panel = new QWidget(AParent);
  auto *layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(new QLabel(ATitle, panel));
  layout->addWidget(AContent);
  return panel;
}

} // namespace

TFrmMDILDSQuery::TFrmMDILDSQuery(QWidget *AParent) : TMDIChildBase(AParent)
{
  setObjectName("FrmMDILDSQuery");
  setWindowTitle("LDS Query");
  resize(1000, 650);
  RESTClient1 = new THttpClient(this);
  FJSONLexer = new QsciLexerJSON(this);

  // Each row gives the action's name, caption, handler and starting enabled state. Logout and the
  // query actions start disabled; login and choosing a collection enable them.
  const struct {
    const char *Name, *Caption;
    void (TFrmMDILDSQuery::*Handler)();
    bool Enabled;
  } actions[] = {
      {"ItLogin", "Login", &TFrmMDILDSQuery::ItLoginClick, true},
      {"ItLogout", "Logout", &TFrmMDILDSQuery::ItLogoutClick, false},
      {"ActLoadStruct", "Load LDS structure", &TFrmMDILDSQuery::ActLoadStructExecute, true},
      {"ActReqSlice", "Query slice...", &TFrmMDILDSQuery::ActReqSliceExecute, false},
      {"ActReqTest", "Test Scaling", &TFrmMDILDSQuery::ActReqTestExecute, false},
      {"ActGraphTest", "Test Graphs...", &TFrmMDILDSQuery::ActGraphTestExecute, false},
      {"ActFindText", "Find text...", &TFrmMDILDSQuery::ActFindTextExecute, true},
      {"ActFindNext", "ActFindNext", &TFrmMDILDSQuery::ActFindNextExecute, true},
      {"ActFindPrev", "ActFindPrev", &TFrmMDILDSQuery::ActFindPrevExecute, true},
      {"ItemPrev", "", &TFrmMDILDSQuery::ItemPrevClick, true},
      {"ItemNext", "", &TFrmMDILDSQuery::ItemNextClick, true},
  };
  for (const auto &item : actions) {
    QAction *action = NewAction(item.Name, item.Caption);
    action->setEnabled(item.Enabled);
    connect(action, &QAction::triggered, this, item.Handler);
  }
  Action("ItemPrev")->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
  Action("ItemPrev")->setToolTip("Previous element");
  Action("ItemNext")->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
  Action("ItemNext")->setToolTip("Next element");
  Action("ActFindNext")->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
  Action("ActFindPrev")->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
  CreateLayout();
}

TFrmMDILDSQuery::~TFrmMDILDSQuery()
{
  ElemVT->setModel(nullptr);
}

void TFrmMDILDSQuery::CreateLayout()
{
  Bar1 = addToolBar("LDS");
  Bar1->setObjectName("Bar1");
  Bar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
  Bar1->addActions({Action("ItLogin"), Action("ItLogout")});
  Bar1->addSeparator();
  // This item carries its own toolbar text, separate from the action's caption.
  ToolbarItem(Bar1, Action("ActLoadStruct"), "Load IDS structure");
  // Tool buttons drop a trailing "..." unless the text is given as is.
  Action("ActReqSlice")->setIconText(Action("ActReqSlice")->text());
  Action("ActGraphTest")->setIconText(Action("ActGraphTest")->text());
  Bar1->addAction(Action("ActReqSlice"));
  Bar1->addSeparator();
  ToolbarItem(Bar1, Action("ActReqTest"), "Test Scaling...");
  Bar1->addAction(Action("ActGraphTest"));

  auto *lists = new QSplitter(Qt::Horizontal, this);
  ListBoxDB = new QListWidget(lists);
  ListBoxDB->setObjectName("ListBoxDB");
  connect(ListBoxDB, &QListWidget::itemDoubleClicked, this, &TFrmMDILDSQuery::ListBoxDBDblClick);
  ListBoxCols = new QListWidget(lists);
  ListBoxCols->setObjectName("ListBoxCols");
  connect(ListBoxCols, &QListWidget::itemDoubleClicked, this, &TFrmMDILDSQuery::ListBoxColsDblClick);
  lists->addWidget(Titled("DataBases:", ListBoxDB, lists));
  lists->addWidget(Titled("Collections:", ListBoxCols, lists));

  auto *element = new QWidget(lists);
  auto *elementLayout = new QVBoxLayout(element);
  elementLayout->setContentsMargins(0, 0, 0, 0);
  elementLayout->setSpacing(2);
  elementLayout->addWidget(new QLabel("Element:", element));
  ElemTabs = new QTabWidget(element);
  ElemTabs->setObjectName("ElemTabs");
  MemoElem = NewEditor(ElemTabs, "MemoElem");
  MemoElem->setReadOnly(true);
  ElemTabs->addTab(MemoElem, "Text");
  ElemModel = new QStandardItemModel(this);
  ElemVT = new QTreeView(ElemTabs);
  ElemVT->setObjectName("ElemVT");
  ElemVT->setHeaderHidden(true);
  ElemVT->setUniformRowHeights(true);
  ElemVT->setModel(ElemModel);
  ElemTabs->addTab(ElemVT, "Tree");
  auto *items = new QToolBar(ElemTabs);
  items->setObjectName("ElemBar");
  items->setIconSize(QSize(16, 16));
  items->addActions({Action("ItemPrev"), Action("ItemNext")});
  EditNums = new QLineEdit(items);
  EditNums->setObjectName("EditNums");
  EditNums->setReadOnly(true);
  EditNums->setPlaceholderText("Current Report");
  EditNums->setFixedWidth(110);
  items->addWidget(EditNums);
  items->addAction(Action("ActFindText"));
  items->addActions({Action("ActFindPrev"), Action("ActFindNext")});
  ElemTabs->setCornerWidget(items, Qt::TopRightCorner);
  ElemTabs->setCurrentIndex(0);
  elementLayout->addWidget(ElemTabs);
  lists->addWidget(element);
  // Starting widths for the database list, the collection list and the element pane.
  lists->setSizes({170, 170, 660});

  EditQuery = NewEditor(this, "EditQuery");
  EditQuery->setText(SampleQuery);
  auto *main = new QSplitter(Qt::Vertical, this);
  main->addWidget(lists);
  main->addWidget(Titled("Query:", EditQuery, main));
  main->setSizes({470, 180});
  setCentralWidget(main);
}

// Returns a response only for a successful status. A refusal, or an HTTP error other than a
// cancel, shows a message and returns nothing. A cancel returns nothing without a message.
std::optional<THttpResponse> TFrmMDILDSQuery::Request(const QString &APath)
{
  QUrl url;
  try {
    // The settings are read again on every request, so changed settings take effect on the next
    // call.
    url = HttpJoinUrl(TLDSSettings::Load(Services().SettingsStorage).BaseUrl(), APath);
    RESTClient1->TimeoutMs = HttpTimeoutMs(Services().SettingsStorage);
    RESTClient1->MaxAnswerBytes = HttpMaxAnswerBytes(Services().SettingsStorage);
    THttpResponse response = RESTClient1->Get(url);
    if (response.IsSuccess())
      return response;
    ShowErrorMsg("The document store refused the request", "Error",
                 QStringLiteral("%1: HTTP %2 %3")
                     .arg(url.toDisplayString(), QString::number(response.StatusCode), response.StatusText)
                     .trimmed());
  } catch (const EHttpError &e) {
    if (e.Kind() != EHttpError::Cancelled)
      ShowErrorMsg("The document store did not answer", "Error", e.Message());
  }
  return std::nullopt;
}

// There are three cases. A parsed answer is returned. A parse error is reported as an error. An
// answer that is not JSON is reported as a warning with at most its first 200 characters. Both
// failure cases return null.
const json *TFrmMDILDSQuery::JSONOf(const THttpResponse &AResponse)
{
  if (AResponse.JSON)
    return &*AResponse.JSON;
  if (!AResponse.JSONError.isEmpty()) {
    ShowErrorMsg("The answer cannot be read", "Error", AResponse.JSONError);
    return nullptr;
  }
  ShowWarningMsg("The answer is not JSON", "Warning",
                 AResponse.Url.toDisplayString() + ": " + AResponse.Content().left(200));
  return nullptr;
}

void TFrmMDILDSQuery::ItLoginClick()
{
  // Login succeeds when the request succeeds; the answer's content is not inspected.
  const auto busy = StartBusy();
  if (!busy)
    return;
  // The actions are switched before the request and switched back only if it fails.
  Action("ItLogin")->setEnabled(false);
  Action("ItLogout")->setEnabled(true);
  const TLDSSettings settings = TLDSSettings::Load(Services().SettingsStorage);
  if (!Request(LDSLoginPath(settings.Login, settings.Password))) {
    Action("ItLogin")->setEnabled(true);
    Action("ItLogout")->setEnabled(false);
  }
}

// The local state is cleared and Logout disabled whether or not the logout request succeeds.
void TFrmMDILDSQuery::ItLogoutClick()
{
  const auto busy = StartBusy();
  if (!busy)
    return;
  Action("ItLogin")->setEnabled(true);
  ListBoxDB->clear();
  ListBoxCols->clear();
  ClearElement();
  CollCurIndex = -1;
  CollElNum = 0;
  EditNums->clear();
  SetQueryActions(false);
  Request(LDSLogoutPath());
  Action("ItLogout")->setEnabled(false);
}

void TFrmMDILDSQuery::ActLoadStructExecute()
{
  const auto busy = StartBusy();
  if (!busy)
    return;
  SetQueryActions(false);
  ListBoxDB->clear();
  ListBoxCols->clear();
  ClearElement();
  CollCurIndex = -1;
  CollElNum = 0;
  EditNums->clear();
  const auto response = Request(LDSDBNamesPath());
  if (!response)
    return;
  // Any answer that is not an object with "names" leaves the database list empty without a
  // message.
  if (const json *answer = JSONOf(*response); answer && answer->is_object() && answer->contains("names"))
    for (const json &name : (*answer)["names"])
      ListBoxDB->addItem(JSONText(name));
}

void TFrmMDILDSQuery::ListBoxDBDblClick()
{
  QListWidgetItem *db = ListBoxDB->currentItem();
  // The double click counts only on a selected item.
  if (!db || !db->isSelected())
    return;
  const auto busy = StartBusy();
  if (!busy)
    return;
  ListBoxCols->clear();
  DBPath = db->text();
  // Query actions wait until a collection is chosen.
  SetQueryActions(false);
  const auto response = Request(LDSCollNamesPath(DBPath));
  if (!response)
    return;
  if (const json *answer = JSONOf(*response); answer && answer->is_object() && answer->contains("cnames"))
    for (const json &name : (*answer)["cnames"])
      ListBoxCols->addItem(JSONText(name));
}

void TFrmMDILDSQuery::ListBoxColsDblClick()
{
  QListWidgetItem *db = ListBoxDB->currentItem();
  QListWidgetItem *coll = ListBoxCols->currentItem();
  if (!db || !coll || !db->isSelected() || !coll->isSelected())
    return;
  const auto busy = StartBusy();
  if (!busy)
    return;
  CollPath = coll->text();
  DBPath = db->text();
  // The index is set to the first element before the request and reset to -1 if the request fails.
  CollCurIndex = 0;
  CollElNum = 0;
  const auto response = Request(LDSElNumPath(DBPath, CollPath));
  if (!response) {
    CollCurIndex = -1;
    ClearElement();
    EditNums->clear();
    return;
  }
  // An unreadable count leaves CollElNum at 0. Then ItemNextClick never advances, since 0 is at
  // least 0 - 1. The first element is still requested and the query actions are enabled.
  if (const json *answer = JSONOf(*response))
    CollElNum = JSONElNum(*answer);
  ShowElement();
  SetQueryActions(true);
}

// Needs two requests. The first places the store's iterator at CollCurIndex, and its answer must
// be a JSON object. The second fetches the element there. A non-JSON answer to either request is
// shown as plain text, and a parse error as a message.
void TFrmMDILDSQuery::ShowElement()
{
  const int32_t i = CollCurIndex;
  if (i < 0) {
    EditNums->clear();
    return;
  }
  const auto busy = StartBusy();
  if (!busy)
    return;
  ClearElement();
  // Shown as index:count, e.g. element 3 of a 120-element collection reads "3:120".
  EditNums->setText(QStringLiteral("%1:%2").arg(i).arg(CollElNum));
  const auto position = Request(LDSIterAtPath(DBPath, CollPath, i));
  if (!position)
    return;
  if (!position->JSON || !position->JSON->is_object()) {
    if (!position->JSONError.isEmpty())
      ShowErrorMsg("The answer cannot be read", "Error", position->JSONError);
    else
      ShowElementText(HttpShownText(*position, false, -1), false);
    return;
  }
  const auto element = Request(LDSIterNextPath(DBPath, CollPath));
  if (!element)
    return;
  if (!element->JSON) {
    if (!element->JSONError.isEmpty())
      ShowErrorMsg("The element cannot be shown", "Error", element->JSONError);
    else
      ShowElementText(HttpShownText(*element, false, -1), false);
    return;
  }
  const json &doc = *element->JSON;
  FillJSONTree(&doc, *ElemModel);
  ElemVT->expandToDepth(0);
  // The element text is formatted with an indent of 2, and JSON colouring applies only to objects
  // and arrays.
  ShowElementText(HttpShownText(*element, true, 2), doc.is_object() || doc.is_array());
}

void TFrmMDILDSQuery::ClearElement()
{
  ElemModel->clear();
  ShowElementText({}, false);
}

void TFrmMDILDSQuery::ShowElementText(const QString &AText, bool AColoured)
{
  MemoElem->setLexer(AColoured ? FJSONLexer : nullptr);
  MemoElem->setMarginWidth(0, QStringLiteral("00000"));
  MemoElem->setText(AText);
}

void TFrmMDILDSQuery::SetQueryActions(bool AEnabled)
{
  Action("ActReqSlice")->setEnabled(AEnabled);
  Action("ActReqTest")->setEnabled(AEnabled);
  Action("ActGraphTest")->setEnabled(AEnabled);
}

void TFrmMDILDSQuery::ItemPrevClick()
{
  // Stops at index 0 and while the host is busy.
  if ((MainHost() && MainHost()->IsBusy()) || CollCurIndex <= 0)
    return;
  --CollCurIndex;
  ShowElement();
}

void TFrmMDILDSQuery::ItemNextClick()
{
  // The last index is CollElNum - 1, so with 120 elements stepping stops at 119.
  if ((MainHost() && MainHost()->IsBusy()) || CollCurIndex < 0 || CollCurIndex >= CollElNum - 1)
    return;
  ++CollCurIndex;
  ShowElement();
}

void TFrmMDILDSQuery::ActReqSliceExecute()
{
  const auto busy = StartBusy();
  if (!busy)
    return;
  // The answer is passed to JSONOf only for its messages on unreadable or non-JSON answers;
  // nothing is shown on success.
  if (const auto response = Request(LDSSlicePath(DBPath, CollPath, EditQuery->text())))
    JSONOf(*response);
}

void TFrmMDILDSQuery::ActReqTestExecute()
{
  TKXContext con;
  TScalingLeftOut leftOut;
  QString where;
  {
    // The busy guard covers only the request and the scaling; the messages and new window below
    // come after it ends.
    const auto busy = StartBusy();
    if (!busy)
      return;
    const auto response = Request(LDSScalingSlicePath(DBPath, CollPath));
    if (!response)
      return;
    const json *answer = JSONOf(*response);
    if (!answer)
      return;
    if (!answer->is_object() || !answer->contains("slice") || !(*answer)["slice"].is_array()) {
      ShowWarningMsg("The answer holds no slice", "Warning", response->Url.toDisplayString());
      return;
    }
    if ((*answer)["slice"].empty()) {
      ShowInfoMsg("The slice holds no elements", "Info", response->Url.toDisplayString());
      return;
    }
    // leftOut counts the elements the scaling could not use fully.
    con = ScalingContext((*answer)["slice"], &leftOut);
    where = response->Url.toDisplayString();
  }
  const int elements = con.ObjsCount();
  const QString counts =
      QStringLiteral("Of %1 elements, %2 are no objects, %3 have no usable score and %4 no usable helpfulness.")
          .arg(elements)
          .arg(leftOut.NotObjects)
          .arg(leftOut.NoScore)
          .arg(leftOut.NoHelpfulness);
  // No lattice when every element is either not an object or empty. For example, 10 elements with
  // 3 not objects and 7 empty give 3 + 7 = 10.
  if (leftOut.NotObjects + leftOut.Empty == elements) {
    ShowWarningMsg("No element of the slice has a usable score or helpfulness: no lattice is made.", "Test Scaling",
                   counts + '\n' + where);
    return;
  }
  // The notice appears when any element lost its score, its helpfulness or all of itself.
  if (leftOut.NotObjects + leftOut.NoScore + leftOut.NoHelpfulness > 0)
    ShowInfoMsg("Some elements were left out of the scaling, in part or whole.", "Test Scaling", counts);
  auto *lattice = CreateChild<TMDIIndepFCALattice>();
  // The query on one line: a caption shows no line breaks.
  lattice->Rename("Lattice for query \"" + EditQuery->text().simplified() + '"');
  lattice->SetContext(con);
}

void TFrmMDILDSQuery::ActGraphTestExecute()
{
  int count = 0;
  std::string nickField, listField;
  {
    TFrmSolverParams params;
    params.SetCurrentGroup("General");
    params.AddIntegerParam("IntId", "Number of documents", "Query size", 10);
    params.SetCurrentGroup("Fields");
    params.AddStringParam("StrId", "Nick field", "Field, identifing current document", "Nick");
    params.AddStringParam("StrIdOther", "List field", "Field with array of other documents ident", "Friends");
    if (ModalDialogs().Exec(params) != QDialog::Accepted)
      return;
    // The parameters are read back by position, in the order they were added: the count, then the
    // nick field, then the list field.
    count = params.GetParams<TSPIntParam>(0).Value();
    nickField = params.GetParams<TSPStringParam>(1).Value().toStdString();
    listField = params.GetParams<TSPStringParam>(2).Value().toStdString();
  }
  // Accepts 1 to MaxGraphDocuments documents.
  if (count < 1 || count > MaxGraphDocuments) {
    ShowWarningMsg("The number of documents is out of range", "Warning",
                   QStringLiteral("From 1 to %1 documents.").arg(MaxGraphDocuments));
    return;
  }
  TIdsRecordDynArray ids;
  TFriendsArr links;
  {
    const auto busy = StartBusy();
    if (!busy)
      return;
    // One request opens the iteration, then one request fetches each document. Any failed request
    // or unreadable answer ends the test with no lattice.
    const auto start = Request(LDSGraphStartPath(DBPath, CollPath, count));
    if (!start)
      return;
    if (const json *answer = JSONOf(*start); !answer || !answer->is_object())
      return;
    for (int i = 0; i < count; ++i) {
      // Progress is set before each request: for 10 documents, it goes from 0 of 10 to 9 of 10.
      busy->Progress(i, count);
      const auto next = Request(LDSIterNextPath(DBPath, CollPath));
      if (!next)
        return;
      const json *doc = JSONOf(*next);
      if (!doc)
        return;
      // The store has no more documents.
      if (doc->is_null())
        break;
      try {
        // A document that AddGraphDocument rejects stops the whole test. The message numbers
        // documents from 1.
        AddGraphDocument(*doc, nickField, listField, ids, links);
      } catch (const std::runtime_error &e) {
        ShowErrorMsg("The graph test stopped", "Error",
                     QStringLiteral("Document %1: %2").arg(QString::number(i + 1), QString::fromStdString(e.what())));
        return;
      }
    }
  }
  ShowPlainMessage(QStringLiteral("Rels count: %1").arg(links.size()));
  // With no links, no lattice window is made.
  if (links.empty()) {
    ShowPlainMessage("There are no links between documents!");
    return;
  }
  auto *lattice = CreateChild<TMDIIndepFCALattice>();
  lattice->Rename("Lattice for query \"GraphQuery\"");
  lattice->SetContext(GraphContext(ids, links));
}

QsciScintilla *TFrmMDILDSQuery::ActiveEditor() const
{
  // Only the element text and the query editor take part in searching; when focus is anywhere
  // else, Find does nothing.
  QWidget *focus = focusWidget();
  if (focus == MemoElem || focus == EditQuery)
    return static_cast<QsciScintilla *>(focus);
  return nullptr;
}

void TFrmMDILDSQuery::Find(bool AForward, bool AAsk)
{
  QsciScintilla *editor = ActiveEditor();
  TDMSynSearch *search = ScriptServices().DMSynSearch;
  if (!editor || !search)
    return;
  // With AAsk the search dialog opens. Otherwise the last search repeats, backwards when AForward
  // is false.
  if (AAsk)
    search->ShowSearchReplaceDialog(editor, false);
  else
    search->DoSearchReplaceText(editor, false, !AForward);
}

void TFrmMDILDSQuery::ActFindTextExecute()
{
  Find(true, true);
}

void TFrmMDILDSQuery::ActFindNextExecute()
{
  Find(true, false);
}

void TFrmMDILDSQuery::ActFindPrevExecute()
{
  Find(false, false);
}
