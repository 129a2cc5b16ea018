#pragma once

#include <QAbstractListModel>
#include <QDialog>

class QTreeView;
class TInspectorItem;
class TPlugBase;
class TPropertyInspector;

// The descriptions of a plug-in registry as a list: one row per description, its caption shown.
class TPlugListModel : public QAbstractListModel {
  Q_OBJECT
public:
  // APlugBase may be none (an empty list); it must outlive the model.
  explicit TPlugListModel(TPlugBase *APlugBase, QObject *AParent = nullptr);
  int rowCount(const QModelIndex &AParent = {}) const override;
  QVariant data(const QModelIndex &AIndex, int ARole) const override;
  // Reads the registry again.
  void Refill();

private:
  TPlugBase *FPlugBase;
  int FCount = 0;
};

// The plug-in manager: the registry's descriptions on the left, the focused one's common
// properties on the right; "Test1" reads the registry again.
class TFrmPlugMan : public QDialog {
  Q_OBJECT
public:
  explicit TFrmPlugMan(TPlugBase *APlugBase, QWidget *AParent = nullptr);

  QTreeView *VTPlugs() const { return FVTPlugs; }
  TPropertyInspector *InspplugInfo() const { return FInspplugInfo; }
  // "Test1".
  void MI1Click();
  // Shows the description at the focused row, or clears the values without one.
  void VTPlugsFocusChanged(const QModelIndex &ACurrent);

private:
  void FormCreate();
  void FillPlugList();
  void ShowPlugDescription(int AIndex);

  TPlugBase *FPlugBase;
  TPlugListModel *FModel;
  QTreeView *FVTPlugs;
  TPropertyInspector *FInspplugInfo;
  TInspectorItem *FCaption = nullptr;
  TInspectorItem *FLanguage = nullptr;
  TInspectorItem *FGUID = nullptr;
};
