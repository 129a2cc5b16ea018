#pragma once

#include "scripting/ide/UDwsIdeDefs.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QListWidget;
class QListWidgetItem;
class QKeyEvent;
class QsciScintilla;

// One entry the engine suggests at a source position.
struct TDwsIdeSuggestion {
  int Category = 0; // ordinal into SuggestionCategoryNames
  QString Code;     // the symbol's name: what is inserted
  QString Caption;  // descriptive text of the symbol
};
using TDwsIdeSuggestions = std::vector<TDwsIdeSuggestion>;

// Whether ACode starts with APrefix, ignoring the case of the letters a to z only.
bool MatchesPrefix(const QString &ACode, const QString &APrefix);

// The code proposal pop-up: a tool window that never takes the focus. While it shows, the keys
// of its key source (the editor it was opened for) filter the list, move its selection, choose
// an entry or close it.
class TDwsIdeCodeProposalForm : public QWidget {
  Q_OBJECT
public:
  explicit TDwsIdeCodeProposalForm(QWidget *AParent = nullptr);
  ~TDwsIdeCodeProposalForm() override;

  // Shows the pop-up with its left edge at APoint.x(), 20 pixels below APoint, or 20 pixels
  // above it less its height when it would pass the bottom of the screen. When already shown,
  // only the stored suggestions and mode change.
  void Open(const QPoint &APoint, TCodeSuggestionMode AMode, TDwsIdeSuggestions ASuggestions);
  // Open at the caret of AEditor, whose keys then drive the pop-up.
  void OpenAtCaret(QsciScintilla &AEditor, TCodeSuggestionMode AMode, TDwsIdeSuggestions ASuggestions);

  // The widget whose key presses the pop-up handles while visible; may be null.
  void SetKeySource(QWidget *AWidget);
  // Applies a key press as the pop-up's key table says; true when the key was used up.
  bool HandleKey(const QKeyEvent &AEvent);

  const QString &SearchString() const { return FSearchString; }
  TCodeSuggestionMode CodeSuggestionMode() const { return FCodeSuggestionMode; }
  QListWidget *ListBox1() const { return FListBox; }

signals:
  // The chosen entry's code (the symbol's name).
  void SelectItem(const QString &AItemText);

protected:
  void showEvent(QShowEvent *AEvent) override;
  void keyPressEvent(QKeyEvent *AEvent) override;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  void FillList();
  void Choose();

  QString FSearchString;
  TDwsIdeSuggestions FSuggestions;
  TCodeSuggestionMode FCodeSuggestionMode = csAutoComplete;
  QListWidget *FListBox;
  QPointer<QWidget> FKeySource;
};

// The screen point of the caret's top left corner in AEditor.
QPoint CaretScreenPoint(QsciScintilla &AEditor);

// Inserts AText at the caret, moves the caret past it and marks the editor modified.
void InsertAtCaret(QsciScintilla &AEditor, const QString &AText);
