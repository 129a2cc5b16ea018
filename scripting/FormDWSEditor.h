#pragma once

// The script editor window: edits one stored script (text, kind, caption, author, comment),
// compiles it with a script module and shows the messages of every script run.

#include "scripting/KXScriptBase.h"

#include <QDialog>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMainWindow;
class QsciScintilla;
class TDMDWSBase;
class TInspectorItem;
class TPropertyInspector;
class TScintillaTextEdit;
class IScriptTextEdit;

// A dialog so that the selection dialog can show it modally; inside, a main-window area carries
// the toolbar and the two docks. One instance lives for the program's life (FrmDWSScript).
class TFrmDWSScript : public QDialog {
  Q_OBJECT
public:
  // AScriptDB: the store that Save writes to and new captions are numbered from (not owned, may be null).
  explicit TFrmDWSScript(TScriptBase *AScriptDB = nullptr, QWidget *AParent = nullptr);
  ~TFrmDWSScript() override;

  void SetScriptDB(TScriptBase *AScriptDB) { FScriptDB = AScriptDB; }
  TScriptBase *ScriptDB() const { return FScriptDB; }

  // The script being edited, owned by the window; null after ResetScript.
  TSQLScript *CurrentScript() const { return FCurScript.get(); }
  // The module Compile uses (not owned, may be null); Compile is enabled exactly while one is set.
  TDMDWSBase *CurrentDWS() const { return FCurDWS; }
  void SetCurrentDWS(TDMDWSBase *ADWS);

  // The message memo as the editor that script modules write into (give it to their Init).
  IScriptTextEdit *MsgEdit() const;

  // Resets, then edits the stored script AId (an empty record when there is none). Unsaved
  // changes of the source text are offered for saving first (Yes/No).
  void LoadScriptByID(int AId);
  // Offers unsaved changes as LoadScriptByID does and resets, then edits a new record (ID 0) of
  // kind AType captioned ACaption, or "Script" and the store's MaxScriptID + 1 when ACaption is empty.
  void NewScript(TScriptType AType, const QString &ACaption);
  // Shows the current script in the controls and empties the messages; resets without one.
  void ScriptToEditor();
  // Copies the controls into the current script, if any.
  void EditorToScript();
  // Drops the current script and empties the messages and the source editor.
  void ResetScript();
  // Marks the text as changed, so that closing asks to save it; the text stays as it is.
  void MarkModified();
  // LIEdit := "line, column" of AE's caret (1-based), or empty for null.
  void UpdateEditControls(QsciScintilla *AE);

  // Save: with a current script, the editor's contents go into it and into the store (a new
  // script, ID 0, is added and gets its id); the source editor is then unmodified. When the store
  // cannot be written, or a new script has no caption, the error is shown, the text stays
  // modified and the result is false.
  bool Save();
  // Compile: the source text compiled by CurrentDWS, messages into its message editor.
  void Compile();

  QsciScintilla *SynEditScript() const { return FSynEditScript; }
  QsciScintilla *SynMemoMsg() const { return FSynMemoMsg; }
  TPropertyInspector *Inspector() const { return FInspector; }
  TInspectorItem *TypeItem() const { return FTypeItem; }
  TInspectorItem *CaptionItem() const { return FCaptionItem; }
  TInspectorItem *AuthorItem() const { return FAuthorItem; }
  TInspectorItem *CommentItem() const { return FCommentItem; }
  QLabel *LIEdit() const { return FLIEdit; }
  QAction *ActSave() const { return FActSave; }
  QAction *ActCompile() const { return FActCompile; }
  QAction *ActClose() const { return FActClose; }

  // Closing goes through here (close box, Esc, "Close"): asks to save a modified source text.
  void reject() override;

protected:
  void showEvent(QShowEvent *AEvent) override;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  void BuildToolbar();
  void BuildDocks();
  void UpdateCaret();
  // The window also stays open without a modal loop: a script replaced there must not lose edits.
  void OfferToSaveEdits();

  TScriptBase *FScriptDB;
  TDMDWSBase *FCurDWS = nullptr;
  std::unique_ptr<TSQLScript> FCurScript;

  QMainWindow *FArea;
  QsciScintilla *FSynEditScript;
  QsciScintilla *FSynMemoMsg = nullptr;
  std::unique_ptr<TScintillaTextEdit> FMsgEdit;
  TPropertyInspector *FInspector = nullptr;
  TInspectorItem *FTypeItem = nullptr;
  TInspectorItem *FCaptionItem = nullptr;
  TInspectorItem *FAuthorItem = nullptr;
  TInspectorItem *FCommentItem = nullptr;
  QLabel *FLIEdit = nullptr;
  bool FEditorFocused = false; // the caret label follows the source editor only meanwhile
  QComboBox *FScriptCombo = nullptr;
  QAction *FActSave = nullptr;
  QAction *FActCompile = nullptr;
  QAction *FActClose = nullptr;
};

// Runs AWork; when it throws (the script store cannot be read or written, say) the error is shown
// and the result is false. Actions of the script windows run through here: an exception must not
// leave a slot.
bool ReportFailure(const std::function<void()> &AWork);
