#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class TPropertyInspector;

// What a row of the inspector shows and edits.
enum class TInspectorKind {
  Category, // a heading that groups rows; no value
  Text,     // one-line text
  Memo,     // several lines of text, word-wrapped
  Integer,  // whole number with arrows; range, step and suffix
  Float,    // number with fractions in the user's locale (decimal separator); range, step, suffix
  Check,    // check box; its child rows are enabled only while it is checked
  Choice,   // fixed drop-down list; the value is the chosen position (-1 for none)
  Colour,   // colour swatch; a click opens the colour chooser
  Folder,   // text with a browse button opening the folder chooser
  File,     // text with a browse button opening the file chooser
  Button    // a push button; a click emits ButtonClicked
};

// One row of a TPropertyInspector. Made by the inspector's Add... calls and owned by it; a
// pointer stays valid until the row (or an ancestor) is deleted or the inspector is destroyed.
// Setters never emit the inspector's signals: only the user's edits do.
class TInspectorItem {
public:
  ~TInspectorItem();
  TInspectorItem(const TInspectorItem &) = delete;
  TInspectorItem &operator=(const TInspectorItem &) = delete;

  TInspectorKind Kind() const { return FKind; }
  TPropertyInspector *Inspector() const { return FInspector; }
  // The row above, or nullptr for a top-level row.
  TInspectorItem *Parent() const { return FParent; }
  int ChildCount() const { return int(FChildren.size()); }
  TInspectorItem *Child(int AIndex) const { return FChildren.at(size_t(AIndex)).get(); }

  // An identifier for ItemByName; empty unless set.
  QString Name() const { return FName; }
  void SetName(const QString &AName) { FName = AName; }
  QString Caption() const;
  void SetCaption(const QString &ACaption);
  // Shown below the rows while the row is current.
  QString Hint() const { return FHint; }
  void SetHint(const QString &AHint);

  // The row's own flag; a row is usable only when it, its ancestors and any check box above it
  // allow it (IsEffectivelyEnabled).
  bool IsEnabled() const { return FEnabled; }
  void SetEnabled(bool AEnabled);
  bool IsEffectivelyEnabled() const;
  // A read-only row shows its value but the user cannot change it (texts stay selectable).
  bool IsReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool AReadOnly);
  bool IsVisible() const;
  void SetVisible(bool AVisible);
  bool IsExpanded() const;
  void SetExpanded(bool AExpanded);

  // The value as text for every kind: numbers in the locale's form, a check as "True"/"False",
  // a choice as its chosen text (empty for none), a colour as "#rrggbb".
  QString Text() const;
  // Text, Memo, Folder, File: sets the text. Ignored by the other kinds.
  void SetText(const QString &AText);
  // Integer (and Float, rounded).
  int AsInteger() const;
  void SetInteger(int AValue);
  // Float (and Integer).
  double AsFloat() const;
  void SetFloat(double AValue);
  // Check.
  bool Checked() const { return FChecked; }
  void SetChecked(bool AChecked);
  // Choice: the chosen position, -1 for none; positions outside the list choose none.
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int AIndex);
  QStringList Choices() const { return FChoices; }
  // Replaces the list; the chosen position is kept when it is still inside the list.
  void SetChoices(const QStringList &AChoices);
  // Colour.
  QColor Colour() const { return FColour; }
  void SetColour(const QColor &AColour);

  // Integer, Float: limits (default: the whole int range, ±1e12), arrow step (default 1),
  // Float's decimals kept (default 6) and a unit shown after the number ("mm").
  void SetRange(double AMinimum, double AMaximum);
  void SetStep(double AStep);
  void SetDecimals(int ADecimals);
  void SetSuffix(const QString &ASuffix);
  // Button: the push button's text. Folder, File: the browse button's text (default "...").
  void SetButtonCaption(const QString &ACaption);
  // Folder, File, Colour: the caption of the chooser.
  QString BrowseCaption() const { return FBrowseCaption; }
  void SetBrowseCaption(const QString &ACaption) { FBrowseCaption = ACaption; }
  // Folder, File: where the chooser starts when the row's text is empty.
  QString RootFolder() const { return FRootFolder; }
  void SetRootFolder(const QString &AFolder) { FRootFolder = AFolder; }
  // File: the chooser's filter ("Images (*.png *.jpg)").
  void SetFileFilter(const QString &AFilter) { FFileFilter = AFilter; }

  // The widget that edits the value (nullptr for categories); for tests and focus handling.
  QWidget *Editor() const { return FEditor; }

private:
  friend class TPropertyInspector;
  TInspectorItem(TPropertyInspector *AInspector, TInspectorItem *AParent, TInspectorKind AKind);

  void MakeEditor();
  void ShowValue();
  void UpdateEnabled();
  void Browse();
  void UserChanged();

  TPropertyInspector *FInspector;
  TInspectorItem *FParent;
  TInspectorKind FKind;
  std::vector<std::unique_ptr<TInspectorItem>> FChildren;
  QTreeWidgetItem *FRow = nullptr;   // owned by the tree
  QWidget *FEditor = nullptr;        // owned by the tree
  std::unique_ptr<QObject> FContext; // ends the editor's connections with the item
  QString FName, FHint, FBrowseCaption, FRootFolder, FFileFilter;
  bool FShowing = false; // the editor is being filled from the row, not edited by the user
  bool FEnabled = true;
  bool FReadOnly = false;
  QString FText;
  double FNumber = 0;
  bool FChecked = false;
  int FItemIndex = -1;
  QStringList FChoices;
  QColor FColour{Qt::white};
};

// A two-column property inspector: captions on the left, editors on the right, rows grouped
// under categories and other rows, and the hint of the current row below. Owns its rows.
// Signals come only from the user's edits, never from setters, so filling needs no detaching.
// Typical use: build the rows once, keep the returned pointers, read them on Changed.
//   TInspectorItem *canvas = Insp->AddCategory("Canvas");
//   FWidth = Insp->AddFloat(canvas, "Width", 210);
//   FWidth->SetSuffix("mm");
//   TInspectorItem *complex = Insp->AddCheck(canvas, "Complex Draw", true);
//   Insp->AddChoice(complex, "Attributes style", styleNames, 0); // enabled while checked
//   connect(Insp, &TPropertyInspector::Changed, this, &TWindow::ApplyOptions);
class TPropertyInspector : public QWidget {
  Q_OBJECT

public:
  explicit TPropertyInspector(QWidget *AParent = nullptr);
  ~TPropertyInspector() override;

  // Adds a row of AKind with ACaption under AParent (nullptr: top level), after its siblings.
  TInspectorItem *AddItem(TInspectorKind AKind, const QString &ACaption, TInspectorItem *AParent = nullptr);
  TInspectorItem *AddCategory(const QString &ACaption, TInspectorItem *AParent = nullptr);
  TInspectorItem *AddText(TInspectorItem *AParent, const QString &ACaption, const QString &AValue = {});
  TInspectorItem *AddMemo(TInspectorItem *AParent, const QString &ACaption, const QString &AValue = {});
  TInspectorItem *AddInteger(TInspectorItem *AParent, const QString &ACaption, int AValue = 0);
  TInspectorItem *AddFloat(TInspectorItem *AParent, const QString &ACaption, double AValue = 0);
  TInspectorItem *AddCheck(TInspectorItem *AParent, const QString &ACaption, bool AValue = false);
  TInspectorItem *AddChoice(TInspectorItem *AParent, const QString &ACaption, const QStringList &AChoices,
                            int AIndex = -1);
  TInspectorItem *AddColour(TInspectorItem *AParent, const QString &ACaption, const QColor &AValue);
  TInspectorItem *AddFolder(TInspectorItem *AParent, const QString &ACaption, const QString &AValue = {},
                            const QString &ABrowseCaption = {});
  TInspectorItem *AddFile(TInspectorItem *AParent, const QString &ACaption, const QString &AValue = {},
                          const QString &ABrowseCaption = {});
  TInspectorItem *AddButton(TInspectorItem *AParent, const QString &ACaption, const QString &AButtonCaption);

  // Deletes AItem with its child rows; the pointers to them become invalid.
  void DeleteItem(TInspectorItem *AItem);
  // Deletes every row.
  void Clear();
  int TopLevelCount() const { return int(FItems.size()); }
  TInspectorItem *TopLevel(int AIndex) const { return FItems.at(size_t(AIndex)).get(); }
  // The first row (depth first) named AName, or nullptr.
  TInspectorItem *ItemByName(const QString &AName) const;

  // The current row (the one whose hint shows), or nullptr.
  TInspectorItem *CurrentItem() const;
  void SetCurrentItem(TInspectorItem *AItem);
  // True while the keyboard focus is inside a row's editor.
  bool IsEditing() const;

  // Suspends repainting between BeginUpdate and EndUpdate (pairs may nest).
  void BeginUpdate();
  void EndUpdate();

  void SetNameColumnWidth(int AWidth);
  void SetHintVisible(bool AVisible);
  QLabel *HintLabel() const { return FHintLabel; }
  QTreeWidget *Tree() const { return FTree; }

signals:
  // The user changed AItem's value (text per keystroke, numbers when committed or stepped).
  void Changed(TInspectorItem *AItem);
  // The user clicked a Button row's button.
  void ButtonClicked(TInspectorItem *AItem);
  // Another row became current (nullptr: none).
  void CurrentItemChanged(TInspectorItem *AItem);

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  friend class TInspectorItem;
  TInspectorItem *FindItem(const std::function<bool(const TInspectorItem &)> &APredicate) const;
  TInspectorItem *ItemOfRow(const QTreeWidgetItem *ARow) const;
  void ShowHint();
  void WatchFocus(QWidget *AEditor);

  QTreeWidget *FTree;
  QLabel *FHintLabel;
  std::vector<std::unique_ptr<TInspectorItem>> FItems;
  int FUpdateDepth = 0;
};
