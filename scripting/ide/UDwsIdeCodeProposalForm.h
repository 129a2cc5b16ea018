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

// The code proposal pop-up: a tool window that never takes the focus. Opened at an editor's
// caret, it lets every typed key reach the editor and filters the list by the word left of the
// caret; it closes when nothing matches, when the caret leaves that word or on Escape. Up, Down,
// Page Up, Page Down, Home and End move its selection and Enter chooses. Keys sent to the pop-up
// itself follow its own key table (HandleKey).
class TDwsIdeCodeProposalForm : public QWidget {
  Q_OBJECT
public:
  explicit TDwsIdeCodeProposalForm(QWidget *AParent = nullptr);
  ~TDwsIdeCodeProposalForm() override;

  // Shows the pop-up with its left edge at APoint.x(), 20 pixels below APoint, or 20 pixels
  // above it less its height when it would pass the bottom of the screen. When already shown,
  // only the stored suggestions and mode change.
  void Open(const QPoint &APoint, TCodeSuggestionMode AMode, TDwsIdeSuggestions ASuggestions);
  // Open at the caret of AEditor, whose keys then drive the pop-up; the word left of the caret is
  // the first filter, and the chosen name replaces it.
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
  // A key typed into the editor while open; true when the key was used up.
  bool HandleEditorKey(QKeyEvent &AEvent);
  // The filter becomes the word between its start and the caret.
  void FollowEditor();

  QString FSearchString;
  TDwsIdeSuggestions FSuggestions;
  TCodeSuggestionMode FCodeSuggestionMode = csAutoComplete;
  QListWidget *FListBox;
  QPointer<QWidget> FKeySource;
  bool FFollowEditor = false; // opened at an editor's caret: the editor's text is the filter
  bool FForwarding = false;   // a key on its way to the editor passes the filter untouched
  int FWordLine = 0;          // where the word being typed starts
  int FWordStart = 0;
};

// The screen point of the caret's top left corner in AEditor.
QPoint CaretScreenPoint(QsciScintilla &AEditor);

// Inserts AText at the caret, moves the caret past it and marks the editor modified.
void InsertAtCaret(QsciScintilla &AEditor, const QString &AText);
