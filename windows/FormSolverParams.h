#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;
class TInspectorItem;
class TPropertyInspector;
class TSPItemParam;
enum class TInspectorKind;

using TSPParamList = std::vector<std::unique_ptr<TSPItemParam>>;

// One typed parameter of TFrmSolverParams coupled with the inspector row that shows it.
// Setters change the parameter only; UpdateEditorItem shows the state in the row and
// UpdateParams takes the row's state back.
class TSPItemParam {
public:
  // AParamsList is the dialog's list (not owned); AItem the row (owned by the inspector).
  TSPItemParam(TSPParamList *AParamsList, TInspectorItem *AItem);
  virtual ~TSPItemParam() = default;
  TSPItemParam(const TSPItemParam &) = delete;
  TSPItemParam &operator=(const TSPItemParam &) = delete;

  // The identifier written to JSON, UTF-8.
  const std::string &ParamName() const { return FParamName; }
  void SetParamName(const std::string &AName) { FParamName = AName; }
  // Declared but never assigned: always 0.
  int ParamIndex() const { return FParamIndex; }
  TInspectorItem *EditorItem() const { return FEditorItem; }
  TSPParamList *ParamsList() const { return FParamsList; }
  QString Caption() const { return FCaption; }
  void SetCaption(const QString &ACaption) { FCaption = ACaption; }
  QString Hint() const { return FHint; }
  void SetHint(const QString &AHint) { FHint = AHint; }

  // Shows caption, hint and value in the row.
  virtual void UpdateEditorItem();
  // Takes caption, hint and value back from the row.
  virtual void UpdateParams();
  // The value as the JSON record writes it.
  virtual QString ValueAsString() const = 0;
  // The type word of the JSON record: "String", "Int", "Float", "Opt" or "Alt".
  virtual QString TypeName() const = 0;

private:
  TSPParamList *FParamsList;
  TInspectorItem *FEditorItem;
  std::string FParamName;
  int FParamIndex = 0;
  QString FCaption;
  QString FHint;
};

// A text; its row is a text row or a file row with a browse button.
class TSPStringParam : public TSPItemParam {
public:
  using TSPItemParam::TSPItemParam;
  QString Value() const { return FValue; }
  void SetValue(const QString &AValue) { FValue = AValue; }
  void UpdateEditorItem() override;
  void UpdateParams() override;
  QString ValueAsString() const override { return FValue; }
  QString TypeName() const override { return QStringLiteral("String"); }

private:
  QString FValue;
};

// A folder; its row has a folder-browse button. Written as "String".
class TSPFolderParam : public TSPStringParam {
public:
  using TSPStringParam::TSPStringParam;
};

// A 32-bit integer.
class TSPIntParam : public TSPItemParam {
public:
  using TSPItemParam::TSPItemParam;
  int Value() const { return FValue; }
  void SetValue(int AValue) { FValue = AValue; }
  void UpdateEditorItem() override;
  void UpdateParams() override;
  QString ValueAsString() const override { return QString::number(FValue); }
  QString TypeName() const override { return QStringLiteral("Int"); }

private:
  int FValue = 0;
};

// A double, written in the general form with the user's decimal separator.
class TSPFloatParam : public TSPItemParam {
public:
  using TSPItemParam::TSPItemParam;
  double Value() const { return FValue; }
  void SetValue(double AValue) { FValue = AValue; }
  void UpdateEditorItem() override;
  void UpdateParams() override;
  QString ValueAsString() const override;
  QString TypeName() const override { return QStringLiteral("Float"); }

private:
  double FValue = 0;
};

// A Boolean, written "True" or "False".
class TSPCheckParam : public TSPItemParam {
public:
  using TSPItemParam::TSPItemParam;
  bool Value() const { return FValue; }
  void SetValue(bool AValue) { FValue = AValue; }
  void UpdateEditorItem() override;
  void UpdateParams() override;
  QString ValueAsString() const override { return FValue ? QStringLiteral("True") : QStringLiteral("False"); }
  QString TypeName() const override { return QStringLiteral("Opt"); }

private:
  bool FValue = false;
};

// One of a list of strings; the value is the chosen position, -1 for none.
class TSPAltParam : public TSPItemParam {
public:
  using TSPItemParam::TSPItemParam;
  int Value() const { return FValue; }
  void SetValue(int AValue) { FValue = AValue; }
  QStringList List() const { return FList; }
  void SetList(const QStringList &AList) { FList = AList; }
  // The list as a JSON array of strings. Setting: a JSON array of strings replaces the list;
  // an empty text, or a text that is not such an array, leaves it as it is.
  QString ListAsJSON() const;
  void SetListAsJSON(const QString &AJSON);
  std::string ListAsJSON_UTF8() const;
  void SetListAsJSON_UTF8(const std::string &AJSON);
  void UpdateEditorItem() override;
  void UpdateParams() override;
  // The chosen string, "null" when the position is outside the list.
  QString ValueAsString() const override;
  QString TypeName() const override { return QStringLiteral("Alt"); }

private:
  int FValue = -1;
  QStringList FList;
};

// The modal "Parameters" dialog: a caller declares typed parameters in named groups, shows it
// and, on Apply (an accepted dialog), reads the values back by position. Escape, Cancel and
// closing leave every parameter as declared.
// The stored description of one parameter; fields in their stored order, texts UTF-8.
struct TRSolverParam {
  int ParamIndex = 0;
  std::string ParamType;
  std::string Caption;
  std::string Hint;
  std::string Info;
  std::string DefValue;
};
// ARecord as one indented JSON object, members in field order.
std::string SolverParamToJSON(const TRSolverParam &ARecord);

class TFrmSolverParams : public QDialog {
  Q_OBJECT

public:
  explicit TFrmSolverParams(QWidget *AParent = nullptr);
  ~TFrmSolverParams() override;

  // Each adds a row under the current group (made as "Common" when there is none) and returns
  // the new parameter, owned by the dialog.
  TSPStringParam *AddStringParam(const QString &AName, const QString &ACaption, const QString &AHint,
                                 const QString &AValue);
  // A text with a file-browse button.
  TSPStringParam *AddPathParam(const QString &AName, const QString &ACaption, const QString &AHint,
                               const QString &AValue);
  TSPFolderParam *AddFolderParam(const QString &AName, const QString &ACaption, const QString &AHint,
                                 const QString &AValue);
  TSPIntParam *AddIntegerParam(const QString &AName, const QString &ACaption, const QString &AHint,
                               int AValue);
  TSPFloatParam *AddFloatParam(const QString &AName, const QString &ACaption, const QString &AHint,
                               double AValue);
  TSPCheckParam *AddCheckParam(const QString &AName, const QString &ACaption, const QString &AHint,
                               bool AValue);
  // AList is a JSON array of strings; AValue the chosen position.
  TSPAltParam *AddAltParam(const QString &AName, const QString &ACaption, const QString &AHint,
                           const QString &AList, int AValue);

  int ParamCount() const { return int(FItemParams.size()); }
  // The parameter added at AIndex (0-based); std::out_of_range outside.
  TSPItemParam *GetParams(int AIndex) const;
  // The same as the kind added there; std::bad_cast for another kind.
  template <class T>
  T &GetParams(int AIndex) const
  {
    return dynamic_cast<T &>(*GetParams(AIndex));
  }

  // The caption of the group that receives the next parameter, empty before the first.
  QString CurrentGroup() const;
  // Selects the group captioned AGroup (compared without case), making it after the others
  // when there is none.
  void SetCurrentGroup(const QString &AGroup);

  // Every parameter takes its row's state back, in the order of adding.
  void UpdateParams();
  // Every parameter shows its state in its row.
  void UpdateEditorItems();
  // The parameters as a compact JSON array of {"ParamName","ParamType","ParamValue"} string
  // records, in the order of adding; UTF-8.
  std::string SaveToJSON() const;
  // Parses AJSON and changes nothing, valid or not.
  void LoadFromJSON(const std::string &AJSON);
  // Changes nothing: parameters live as long as the dialog.
  void Clear();

  TPropertyInspector *Insp;
  QPlainTextEdit *MemoHint;
  QPushButton *ButSelect;
  QPushButton *ButCancel;

  // Every parameter takes its row's state back, then the dialog closes with OK (Apply does this).
  void accept() override;

protected:
  void keyPressEvent(QKeyEvent *AEvent) override;
  void showEvent(QShowEvent *AEvent) override;

private:
  template <class T, class V>
  T *AddParam(TInspectorKind AKind, const QString &AName, const QString &ACaption, const QString &AHint,
              const V &AValue);
  void InspSelectItem(TInspectorItem *AItem);

  TSPParamList FItemParams;
  std::vector<TInspectorItem *> FGroupItems;
  TInspectorItem *FCurGroup = nullptr;
};
