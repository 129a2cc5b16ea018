/*
 * Builds the modal parameters dialog, which shows a property inspector above a read-only hint
 * pane, with Apply and Cancel buttons below. Each Add*Param call makes an inspector row under the
 * current group, plus a typed parameter object that keeps its own caption, hint and value apart
 * from the row. The dialog owns those objects in FItemParams, while the inspector owns the rows.
 * UpdateEditorItem pushes an object's state into its row and UpdateParams pulls it back. Only
 * accept runs UpdateParams, so Cancel or Escape leave the objects as they were declared.
 * SaveToJSON reads the objects, so edits made in rows show up there only after UpdateParams.
 */
#include "windows/FormSolverParams.h"

#include "platform/JsonReader.h"
#include "platform/PropertyInspector.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace {

using json = nlohmann::ordered_json;

// Float rows keep this many decimals; the inspector's default of 6 would round small
// thresholds away when the row's value is read back.
constexpr int FloatDecimals = 10;

std::string DumpJSON(const json &AValue)
{
  // Names set through SetParamName may hold bytes that are not UTF-8: replace, never throw.
  return AValue.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The strings of a JSON array of strings; false for any other text.
bool ParseStringArray(const std::string &AJSON, QStringList &AList)
{
  const TJsonRead read = ReadJson(AJSON);
  const json &doc = read.Value;
  // A failed read and valid JSON of another shape, such as an object or a bare string, both give
  // false.
  if (!read || !doc.is_array())
    return false;
  // The strings collect in a local list and reach AList only when every element is a string, so
  // ["a", 1] fails part way and leaves AList as it was.
  QStringList list;
  for (const json &element : doc) {
    if (!element.is_string())
      return false;
    list << QString::fromStdString(element.get<std::string>());
  }
  AList = list;
  return true;
}

} // namespace

std::string SolverParamToJSON(const TRSolverParam &ARecord)
{
  const json record = {{"ParamIndex", ARecord.ParamIndex},
                       {"ParamType", ARecord.ParamType},
                       {"Caption", ARecord.Caption},
                       {"Hint", ARecord.Hint},
                       {"Info", ARecord.Info},
                       {"DefValue", ARecord.DefValue}};
  // Unlike DumpJSON, this output is indented by two spaces; bytes in the fields that are not UTF-8
  // are replaced, so dump does not throw.
  return record.dump(2, ' ', false, json::error_handler_t::replace);
}

TSPItemParam::TSPItemParam(TSPParamList *AParamsList, TInspectorItem *AItem)
  : FParamsList(AParamsList), FEditorItem(AItem)
{}

// Each derived UpdateEditorItem calls this first and then sets its own value, so caption and hint
// reach the row the same way for every kind.
void TSPItemParam::UpdateEditorItem()
{
  FEditorItem->SetCaption(FCaption);
  FEditorItem->SetHint(FHint);
}

void TSPItemParam::UpdateParams()
{
  // Caption and hint are read back from the row as well, so anything the inspector changed in them
  // replaces the declared text.
  FCaption = FEditorItem->Caption();
  FHint = FEditorItem->Hint();
}

void TSPStringParam::UpdateEditorItem()
{
  TSPItemParam::UpdateEditorItem();
  EditorItem()->SetText(FValue);
}

void TSPStringParam::UpdateParams()
{
  TSPItemParam::UpdateParams();
  FValue = EditorItem()->Text();
}

void TSPIntParam::UpdateEditorItem()
{
  TSPItemParam::UpdateEditorItem();
  EditorItem()->SetInteger(FValue);
}

void TSPIntParam::UpdateParams()
{
  TSPItemParam::UpdateParams();
  FValue = EditorItem()->AsInteger();
}

void TSPFloatParam::UpdateEditorItem()
{
  TSPItemParam::UpdateEditorItem();
  EditorItem()->SetFloat(FValue);
}

void TSPFloatParam::UpdateParams()
{
  TSPItemParam::UpdateParams();
  FValue = EditorItem()->AsFloat();
}

QString TSPFloatParam::ValueAsString() const
{
  // The default QLocale is used, so the decimal separator follows the user's locale. For example,
  // 10.1 gives "10.1" in an English locale and "10,1" in a German one.
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::OmitLeadingZeroInExponent);
  // Gives up to 15 significant digits in 'g' form, with no group separators and no leading zero in
  // the exponent, so 1e-7 is written "1e-7" and not "1e-07".
  return locale.toString(FValue, 'g', 15);
}

void TSPCheckParam::UpdateEditorItem()
{
  TSPItemParam::UpdateEditorItem();
  EditorItem()->SetChecked(FValue);
}

void TSPCheckParam::UpdateParams()
{
  TSPItemParam::UpdateParams();
  FValue = EditorItem()->Checked();
}

QString TSPAltParam::ListAsJSON() const
{
  return QString::fromStdString(ListAsJSON_UTF8());
}

void TSPAltParam::SetListAsJSON(const QString &AJSON)
{
  SetListAsJSON_UTF8(AJSON.toStdString());
}

std::string TSPAltParam::ListAsJSON_UTF8() const
{
  json list = json::array();
  // Each choice becomes one JSON string in list order; a list of a and b gives ["a","b"].
  for (const QString &choice : FList)
    list.push_back(choice.toStdString());
  return DumpJSON(list);
}

void TSPAltParam::SetListAsJSON_UTF8(const std::string &AJSON)
{
  // The result of ParseStringArray is dropped, so a text that is not an array of strings keeps the
  // current list and nothing is reported.
  if (!AJSON.empty())
    ParseStringArray(AJSON, FList);
}

void TSPAltParam::UpdateEditorItem()
{
  TSPItemParam::UpdateEditorItem();
  // The choices go in before the position, so the position is applied to the new list.
  EditorItem()->SetChoices(FList);
  EditorItem()->SetItemIndex(FValue);
}

void TSPAltParam::UpdateParams()
{
  TSPItemParam::UpdateParams();
  FList = EditorItem()->Choices();
  FValue = EditorItem()->ItemIndex();
}

QString TSPAltParam::ValueAsString() const
{
  // The range check covers -1 (nothing chosen) and any position at or past the end; for example,
  // position 3 with three choices gives "null".
  return FValue >= 0 && FValue < FList.size() ? FList[FValue] : QStringLiteral("null");
}

TFrmSolverParams::TFrmSolverParams(QWidget *AParent) : QDialog(AParent)
{
  setObjectName(QStringLiteral("FrmSolverParams"));
  setWindowTitle(QStringLiteral("Parameters"));
  resize(420, 460);

  auto *splitter = new QSplitter(Qt::Vertical, this);
  Insp = new TPropertyInspector(splitter);
  Insp->setObjectName(QStringLiteral("Insp"));
  Insp->SetNameColumnWidth(150);
  Insp->SetHintVisible(false); // MemoHint shows it
  MemoHint = new QPlainTextEdit(splitter);
  MemoHint->setObjectName(QStringLiteral("MemoHint"));
  MemoHint->setReadOnly(true);
  splitter->addWidget(Insp);
  splitter->addWidget(MemoHint);
  // Only the inspector takes extra height when the dialog grows; the hint pane starts at about 60
  // pixels.
  splitter->setStretchFactor(0, 1);
  splitter->setSizes({360, 60});

  ButSelect = new QPushButton(QStringLiteral("Apply"), this);
  ButSelect->setObjectName(QStringLiteral("ButSelect"));
  ButSelect->setToolTip(QStringLiteral("Apply current parameters values and exit"));
  ButCancel = new QPushButton(QStringLiteral("Cancel"), this);
  ButCancel->setObjectName(QStringLiteral("ButCancel"));
  ButCancel->setToolTip(QStringLiteral("Cancel following actions"));
  // Return inside a row's editor must not press a button.
  ButSelect->setAutoDefault(false);
  ButCancel->setAutoDefault(false);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ButSelect);
  buttons->addWidget(ButCancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(splitter, 1);
  layout->addLayout(buttons);

  // Apply goes through the overridden accept, which takes every row's state back before closing.
  // Cancel calls QDialog::reject directly and leaves the objects untouched.
  connect(ButSelect, &QPushButton::clicked, this, &TFrmSolverParams::accept);
  connect(ButCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Selecting a row puts its hint into MemoHint; this replaces the inspector's own hint area,
  // which is hidden above.
  connect(Insp, &TPropertyInspector::CurrentItemChanged, this, &TFrmSolverParams::InspSelectItem);
}

TFrmSolverParams::~TFrmSolverParams() = default;

template <class T, class V>
T *TFrmSolverParams::AddParam(TInspectorKind AKind, const QString &AName, const QString &ACaption,
                              const QString &AHint, const V &AValue)
{
  if (!FCurGroup)
    SetCurrentGroup(QStringLiteral("Common"));
  TInspectorItem *row = Insp->AddItem(AKind, ACaption, FCurGroup);
  row->SetName(AName);
  if (AKind == TInspectorKind::Float)
    row->SetDecimals(FloatDecimals);
  // The object is pushed before its fields are set and gets the dialog's list and the new row. The
  // static_cast matches the object that was just made as T.
  FItemParams.push_back(std::make_unique<T>(&FItemParams, row));
  auto *param = static_cast<T *>(FItemParams.back().get());
  param->SetParamName(AName.toStdString());
  param->SetCaption(ACaption);
  param->SetHint(AHint);
  param->SetValue(AValue);
  // Caption, hint and value are set on the object first, and then one UpdateEditorItem copies them
  // all into the row.
  param->UpdateEditorItem();
  return param;
}

TSPStringParam *TFrmSolverParams::AddStringParam(const QString &AName, const QString &ACaption,
                                                 const QString &AHint, const QString &AValue)
{
  return AddParam<TSPStringParam>(TInspectorKind::Text, AName, ACaption, AHint, AValue);
}

TSPStringParam *TFrmSolverParams::AddPathParam(const QString &AName, const QString &ACaption,
                                               const QString &AHint, const QString &AValue)
{
  return AddParam<TSPStringParam>(TInspectorKind::File, AName, ACaption, AHint, AValue);
}

TSPFolderParam *TFrmSolverParams::AddFolderParam(const QString &AName, const QString &ACaption,
                                                 const QString &AHint, const QString &AValue)
{
  return AddParam<TSPFolderParam>(TInspectorKind::Folder, AName, ACaption, AHint, AValue);
}

TSPIntParam *TFrmSolverParams::AddIntegerParam(const QString &AName, const QString &ACaption,
                                               const QString &AHint, int AValue)
{
  return AddParam<TSPIntParam>(TInspectorKind::Integer, AName, ACaption, AHint, AValue);
}

TSPFloatParam *TFrmSolverParams::AddFloatParam(const QString &AName, const QString &ACaption,
                                               const QString &AHint, double AValue)
{
  return AddParam<TSPFloatParam>(TInspectorKind::Float, AName, ACaption, AHint, AValue);
}

TSPCheckParam *TFrmSolverParams::AddCheckParam(const QString &AName, const QString &ACaption,
                                               const QString &AHint, bool AValue)
{
  return AddParam<TSPCheckParam>(TInspectorKind::Check, AName, ACaption, AHint, AValue);
}

TSPAltParam *TFrmSolverParams::AddAltParam(const QString &AName, const QString &ACaption,
                                           const QString &AHint, const QString &AList, int AValue)
{
  auto *param = AddParam<TSPAltParam>(TInspectorKind::Choice, AName, ACaption, AHint, AValue);
  // AddParam already filled the row while the list was still empty. The parsed list is shown by
  // updating the row again; for example, ["x","y"] with AValue 1 shows both choices with y
  // selected.
  param->SetListAsJSON(AList);
  param->UpdateEditorItem();
  return param;
}

TSPItemParam *TFrmSolverParams::GetParams(int AIndex) const
{
  // The bounds check runs before the size_t cast, so -1 throws instead of wrapping to a huge
  // index.
  if (AIndex < 0 || AIndex >= ParamCount())
    throw std::out_of_range("List index out of bounds (" + std::to_string(AIndex) + ")");
  return FItemParams[size_t(AIndex)].get();
}

QString TFrmSolverParams::CurrentGroup() const
{
  return FCurGroup ? FCurGroup->Caption() : QString();
}

void TFrmSolverParams::SetCurrentGroup(const QString &AGroup)
{
  // The search is linear and ignores case, so "general" after "General" picks the existing
  // category instead of making a second one.
  for (TInspectorItem *group : FGroupItems)
    if (group->Caption().compare(AGroup, Qt::CaseInsensitive) == 0) {
      FCurGroup = group;
      return;
    }
  // A new category is appended to the inspector and kept in FGroupItems so later calls find it.
  FCurGroup = Insp->AddCategory(AGroup);
  FGroupItems.push_back(FCurGroup);
}

void TFrmSolverParams::UpdateParams()
{
  for (auto &param : FItemParams)
    param->UpdateParams();
}

void TFrmSolverParams::UpdateEditorItems()
{
  Insp->BeginUpdate();
  for (auto &param : FItemParams)
    param->UpdateEditorItem();
  Insp->EndUpdate();
}

std::string TFrmSolverParams::SaveToJSON() const
{
  json records = json::array();
  // The record is built from the objects, not the rows. For a float named F holding 10.1 in an
  // English locale, it is {"ParamName":"F","ParamType":"Float","ParamValue":"10.1"}.
  for (const auto &param : FItemParams)
    records.push_back({{"ParamName", param->ParamName()},
                       {"ParamType", param->TypeName().toStdString()},
                       {"ParamValue", param->ValueAsString().toStdString()}});
  return DumpJSON(records);
}

void TFrmSolverParams::LoadFromJSON(const std::string &AJSON)
{
  [[maybe_unused]] const TJsonRead read = ReadJson(AJSON);
}

void TFrmSolverParams::Clear()
{}

void TFrmSolverParams::accept()
{
  // UpdateParams must run before QDialog::accept, so that the values are already in the objects
  // when exec returns.
  UpdateParams();
  QDialog::accept();
}

void TFrmSolverParams::InspSelectItem(TInspectorItem *AItem)
{
  // A null item empties the hint pane.
  MemoHint->setPlainText(AItem ? AItem->Hint() : QString());
}

void TFrmSolverParams::keyPressEvent(QKeyEvent *AEvent)
{
  // Only a bare Escape is handled here; Escape with a modifier and every other key go to QDialog.
  if (AEvent->key() != Qt::Key_Escape || AEvent->modifiers() != Qt::NoModifier) {
    QDialog::keyPressEvent(AEvent);
    return;
  }
  // The event is marked as handled in both branches, so it goes no further.
  AEvent->accept();
  // Escape inside a row's editor ends the edit only; the next one closes.
  if (Insp->IsEditing())
    Insp->Tree()->setFocus();
  else
    reject();
}

void TFrmSolverParams::showEvent(QShowEvent *AEvent)
{
  QDialog::showEvent(AEvent);
  // Qt places a dialog that has a parent. Spontaneous show events come from the window system, and
  // skipping them means only a show made by the program moves the dialog.
  if (parentWidget() || AEvent->spontaneous())
    return;
  // Made without an owner: centre on the program's main window when there is one.
  for (QWidget *widget : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow *>(widget) && widget->isVisible()) {
      // Subtracts half the dialog's size from the frame's centre. For example, a centre at (800,
      // 500) and a 420 by 460 dialog give a top-left corner of (590, 270).
      move(widget->frameGeometry().center() - QPoint(width() / 2, height() / 2));
      break;
    }
}
