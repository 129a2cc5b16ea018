#pragma once

// The script selection dialog: lists the stored scripts of one kind, manages them (new, edit,
// copy, delete, import, export) and returns the chosen one's id.

#include "scripting/KXScriptBase.h"

#include <QDialog>

class QAction;
class QMenu;
class QTableWidget;
class QToolBar;

// Import and export of one script: the first filter is the bare source text, the second the script JSON.
inline constexpr const char *ScriptFileFilter = "txt file (*.dws);;json file (*.json)";
inline constexpr int ScriptFilterText = 1;
inline constexpr int ScriptFilterJson = 2;

class TFScriptSelect : public QDialog {
  Q_OBJECT
public:
  explicit TFScriptSelect(QWidget *AParent = nullptr);

  // CurId := -1; lists the scripts of ASDB (not owned) of kind ATSet; the editor compiles with
  // ADMDWS (not owned, may be null).
  void Init(TScriptBase *ASDB, TScriptType ATSet, TDMDWSBase *ADMDWS);
  // The id kept by row ARow; -1 outside the list.
  int ScriptIdForRow(int ARow) const;
  // The id of the selected row, -1 when none is selected.
  int ScriptIdForSelectedRow() const;
  // Delete and Edit are enabled exactly while a row is selected.
  void UpdateActions();
  // The chosen id once the dialog closed with OK; -1 when none.
  int CurId() const { return FCurId; }
  TScriptType TypesFilter() const { return FTypesFilter; }

  // Refills the list from the store.
  void FillList();
  // The actions of the toolbar, pop-up and buttons.
  void ScriptAdd();
  void ScriptDel();
  void ScriptEdit();
  void CopyAsNew();
  void Import();
  void Export();
  void Select();

  QTableWidget *NXGrid() const { return FGrid; }
  QToolBar *Toolbar() const { return FToolbar; }
  QMenu *PopupMenu() const { return FPopup; }
  QAction *ActScriptAdd() const { return FActScriptAdd; }
  QAction *ActScriptDel() const { return FActScriptDel; }
  QAction *ActScriptEdit() const { return FActScriptEdit; }
  QAction *ActImport() const { return FActImport; }
  QAction *ActExport() const { return FActExport; }
  QAction *ActFillList() const { return FActFillList; }
  QAction *ActSelect() const { return FActSelect; }
  QAction *ActCopyAsNew() const { return FActCopyAsNew; }
  QAction *ActCancel() const { return FActCancel; }

private:
  // The editor loads from and saves into the listed store.
  void UseStoreInEditor();
  QAction *NewAction(const QString &AName, const QString &ACaption, const QString &AHint = {});
  // Shows the editor window modally on its current script and, when it still has a caption,
  // stores that script as a new row; the editor is reset afterwards in any case.
  void EditAndAddNew();

  TScriptBase *FScriptDB = nullptr;
  TScriptType FTypesFilter = ST_LatticeDraw;
  TDMDWSBase *FDMDWS = nullptr;
  int FCurId = -1;

  QToolBar *FToolbar;
  QTableWidget *FGrid;
  QMenu *FPopup;
  QAction *FActScriptAdd, *FActScriptDel, *FActScriptEdit, *FActImport, *FActExport, *FActFillList,
      *FActSelect, *FActCopyAsNew, *FActCancel;
};

// The windows behind TScriptBase::SelectFromDialog: this dialog and the editor window FrmDWSScript.
class TScriptChooser : public IScriptChooser {
public:
  std::optional<int> Choose(TScriptBase &AStore, TScriptType AType, TDMDWSBase *ADMDWS) override;
  // Loads AId into FrmDWSScript; nothing without that window or for a negative id.
  void LoadIntoEditor(int AId) override;
};
