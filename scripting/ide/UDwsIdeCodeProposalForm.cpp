/*
 * Runs the code completion pop-up: a tool window that lists suggestions and never takes the focus,
 * so all keys come to it through an event filter on a key source widget. When it is opened at an
 * editor's caret, keys that edit the word are passed on to the editor, and FollowEditor then reads
 * back the word between its start and the caret to use as the filter. When it is opened otherwise,
 * HandleKey keeps its own filter string. FillList rebuilds the list from the stored suggestions
 * and the filter. Choose removes the typed prefix and emits the chosen code for a receiver to
 * insert.
 */
#include "scripting/ide/UDwsIdeCodeProposalForm.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTextOption>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int CodeRole = Qt::UserRole;
constexpr int ItemHeight = 13;
constexpr int TabStop = 40;

// Draws entries with tab stops every 40 pixels, so category names line up in a column.
class TTabbedItemDelegate final : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The style first draws the background and selection with the text cleared; the text is then
  // drawn separately so that tab characters move to 40-pixel stops.
  void paint(QPainter *APainter, const QStyleOptionViewItem &AOption,
             const QModelIndex &AIndex) const override
  {
    QStyleOptionViewItem option = AOption;
    initStyleOption(&option, AIndex);
    const QString text = option.text;
    option.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &option, APainter, widget);
    QTextOption layout(Qt::AlignLeft | Qt::AlignVCenter);
    layout.setTabStopDistance(TabStop);
    layout.setWrapMode(QTextOption::NoWrap);
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
    APainter->save();
    APainter->setPen(option.palette.color(QPalette::Normal, option.state & QStyle::State_Selected
                                                                ? QPalette::HighlightedText
                                                                : QPalette::Text));
    APainter->drawText(textRect, text, layout);
    APainter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override
  {
    QSize size = QStyledItemDelegate::sizeHint(AOption, AIndex);
    // Rows are at least 13 pixels high, or the font's height when that is taller.
    size.setHeight(std::max(ItemHeight, AOption.fontMetrics.height()));
    return size;
  }
};

// A modifier pressed on its own neither filters nor closes the list.
bool IsModifierKey(int AKey)
{
  return AKey == Qt::Key_Shift || AKey == Qt::Key_Control || AKey == Qt::Key_Alt || AKey == Qt::Key_Meta ||
         AKey == Qt::Key_AltGr || AKey == Qt::Key_CapsLock;
}

// Up, Down, Page Up, Page Down, Home and End move the list's selection whoever receives them.
bool MoveSelection(QListWidget &AList, int AKey)
{
  if (AKey != Qt::Key_Up && AKey != Qt::Key_Down && AKey != Qt::Key_PageUp && AKey != Qt::Key_PageDown &&
      AKey != Qt::Key_Home && AKey != Qt::Key_End)
    return false;
  // The list has no focus, so it never receives keys itself. A new press without modifiers is sent
  // to it so that its own navigation runs.
  QKeyEvent copy(QEvent::KeyPress, AKey, Qt::NoModifier);
  QCoreApplication::sendEvent(&AList, &copy);
  return true;
}

bool IsWordChar(QChar AChar)
{
  return AChar.isLetterOrNumber() || AChar == u'_';
}

QChar AsciiUpper(QChar AChar)
{
  return AChar >= u'a' && AChar <= u'z' ? QChar(AChar.unicode() - u'a' + u'A') : AChar;
}

} // namespace

// Only a to z are folded, so "wri" matches "WriteLn", but accented letters must match exactly. An
// empty prefix matches every code.
bool MatchesPrefix(const QString &ACode, const QString &APrefix)
{
  if (ACode.size() < APrefix.size())
    return false;
  for (qsizetype i = 0; i < APrefix.size(); ++i)
    if (AsciiUpper(ACode[i]) != AsciiUpper(APrefix[i]))
      return false;
  return true;
}

TDwsIdeCodeProposalForm::TDwsIdeCodeProposalForm(QWidget *AParent)
  : QWidget(AParent, Qt::Tool | Qt::WindowDoesNotAcceptFocus)
{
  setObjectName(QStringLiteral("DwsIdeCodeProposalForm"));
  // Together with the window flags, this keeps the focus in the editor while the pop-up is shown.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setWindowTitle(QStringLiteral("Code Proposal"));
  resize(645, 314);
  FListBox = new QListWidget(this);
  FListBox->setObjectName(QStringLiteral("ListBox1"));
  FListBox->setFocusPolicy(Qt::NoFocus);
  FListBox->setUniformItemSizes(true);
  FListBox->setItemDelegate(new TTabbedItemDelegate(FListBox));
  connect(FListBox, &QListWidget::itemDoubleClicked, this, [this] { Choose(); });
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FListBox);
}

TDwsIdeCodeProposalForm::~TDwsIdeCodeProposalForm()
{
  // Takes the event filters off the key source, so the source no longer calls into the destroyed
  // pop-up.
  SetKeySource(nullptr);
}

void TDwsIdeCodeProposalForm::Open(const QPoint &APoint, TCodeSuggestionMode AMode,
                                   TDwsIdeSuggestions ASuggestions)
{
  const QScreen *screen = QGuiApplication::screenAt(APoint);
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  // The test uses the point's y plus the height. For example, with the screen bottom at 1080, a
  // point at y 1000 and a height of 314, 1314 exceeds 1080, so the top becomes 1000 - 314 - 20 =
  // 666.
  const int screenBottom = screen ? screen->geometry().y() + screen->geometry().height() : APoint.y() + 20;
  int top = APoint.y() + 20;
  if (APoint.y() + height() > screenBottom)
    top = APoint.y() - height() - 20;
  move(APoint.x(), top);
  FSuggestions = std::move(ASuggestions);
  FCodeSuggestionMode = AMode;
  // Showing the pop-up runs showEvent, which clears the filter and fills the list. An already
  // visible pop-up is not shown again.
  if (!isVisible())
    show();
}

void TDwsIdeCodeProposalForm::OpenAtCaret(QsciScintilla &AEditor, TCodeSuggestionMode AMode,
                                          TDwsIdeSuggestions ASuggestions)
{
  // This must come before FFollowEditor is set, because SetKeySource resets it to false.
  SetKeySource(&AEditor);
  // The word left of the caret is the filter: the list starts where that word starts.
  AEditor.getCursorPosition(&FWordLine, &FWordStart);
  const QString text = AEditor.text(FWordLine);
  // Steps back over word characters. For example, with "  Writ" and the caret at 6, the start ends
  // at 2.
  while (FWordStart > 0 && FWordStart <= text.size() && IsWordChar(text.at(FWordStart - 1)))
    --FWordStart;
  FFollowEditor = true;
  Open(CaretScreenPoint(AEditor), AMode, std::move(ASuggestions));
  // Runs after Open because it does nothing while the pop-up is hidden, and because showEvent has
  // just cleared the filter. It then sets the filter to "Writ".
  FollowEditor();
}

void TDwsIdeCodeProposalForm::SetKeySource(QWidget *AWidget)
{
  FFollowEditor = false;
  if (FKeySource == AWidget)
    return;
  if (FKeySource) {
    FKeySource->removeEventFilter(this);
    // A mouse press in a QsciScintilla reaches its viewport rather than the editor, so the
    // viewport is watched as well, letting a click close the list.
    if (auto *editor = qobject_cast<QsciScintilla *>(FKeySource.data()))
      editor->viewport()->removeEventFilter(this);
  }
  FKeySource = AWidget;
  if (FKeySource) {
    FKeySource->installEventFilter(this);
    if (auto *editor = qobject_cast<QsciScintilla *>(FKeySource.data()))
      editor->viewport()->installEventFilter(this);
  }
}

bool TDwsIdeCodeProposalForm::HandleKey(const QKeyEvent &AEvent)
{
  const int key = AEvent.key();
  if (IsModifierKey(key))
    return false;
  // Shift and keypad are ignored, so a capital letter or a keypad digit still counts as
  // unmodified.
  const Qt::KeyboardModifiers mods = AEvent.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
  if (mods == Qt::NoModifier) {
    if (MoveSelection(*FListBox, key))
      return true;
    switch (key) {
    case Qt::Key_Backspace:
      if (!FSearchString.isEmpty()) {
        // Backspace on an empty filter is still used up, so it does not reach the source.
        FSearchString.chop(1);
        FillList();
      }
      return true;
    case Qt::Key_Left:
      FSearchString.clear();
      FillList();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: Choose(); return true;
    default: break;
    }
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
      // Qt's letter key codes are the upper-case characters, so the filter grows in capitals;
      // MatchesPrefix ignores that case.
      FSearchString += QChar(key);
      FillList();
      return true;
    }
  }
  // Any other key, or any key with Ctrl or Alt held, closes the list.
  hide();
  // Escape only closes; any other key still does its work in the editor.
  return key == Qt::Key_Escape && mods == Qt::NoModifier;
}

bool TDwsIdeCodeProposalForm::HandleEditorKey(QKeyEvent &AEvent)
{
  const int key = AEvent.key();
  // While a key is being passed on to the editor, that same event comes back through this filter;
  // returning false here lets the editor handle it.
  if (IsModifierKey(key) || FForwarding)
    return false;
  const Qt::KeyboardModifiers mods = AEvent.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
  if (mods == Qt::NoModifier) {
    if (MoveSelection(*FListBox, key))
      return true;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: Choose(); return true;
    case Qt::Key_Escape: hide(); return true;
    default: break;
    }
    const bool typing = !AEvent.text().isEmpty() && AEvent.text().at(0).isPrint();
    if (typing || key == Qt::Key_Backspace || key == Qt::Key_Delete || key == Qt::Key_Left ||
        key == Qt::Key_Right) {
      // The editor takes the key first; the list then follows the word it left at the caret.
      FForwarding = true;
      // The event is delivered to the editor here, and returning true stops the original delivery,
      // so the key acts only once.
      QCoreApplication::sendEvent(FKeySource, &AEvent);
      FForwarding = false;
      FollowEditor();
      return true;
    }
  }
  // Keys such as Tab or Ctrl+S close the list and still reach the editor.
  hide();
  return false;
}

void TDwsIdeCodeProposalForm::FollowEditor()
{
  auto *editor = qobject_cast<QsciScintilla *>(FKeySource.data());
  if (!editor || !isVisible())
    return;
  int line = 0, index = 0;
  editor->getCursorPosition(&line, &index);
  // When the caret has moved to another line or before the word start, a space is used as the
  // word, which fails the test below. The list also closes when a non-word character is typed, for
  // example "Writ." after "Writ".
  const QString typed = line == FWordLine && index >= FWordStart
                            ? editor->text(line).mid(FWordStart, index - FWordStart)
                            : QStringLiteral(" ");
  if (!std::all_of(typed.begin(), typed.end(), IsWordChar)) {
    hide();
    return;
  }
  if (typed != FSearchString) {
    FSearchString = typed;
    FillList();
  }
  // With the caret back at the word start, the word is empty and the full list shows. The list
  // closes only when nothing matches.
  if (FListBox->count() == 0)
    hide();
}

void TDwsIdeCodeProposalForm::showEvent(QShowEvent *AEvent)
{
  QWidget::showEvent(AEvent);
  FSearchString.clear();
  FillList();
}

void TDwsIdeCodeProposalForm::keyPressEvent(QKeyEvent *AEvent)
{
  if (HandleKey(*AEvent))
    AEvent->accept();
  else
    QWidget::keyPressEvent(AEvent);
}

bool TDwsIdeCodeProposalForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  if (isVisible()) {
    // Only key presses from the source are handled, and only while the pop-up is shown. Which key
    // table applies depends on how it was opened.
    if (AEvent->type() == QEvent::KeyPress && AWatched == FKeySource)
      return FFollowEditor ? HandleEditorKey(static_cast<QKeyEvent &>(*AEvent))
                           : HandleKey(static_cast<const QKeyEvent &>(*AEvent));
    // A click in the editor moves the caret away from where the list was asked for.
    if (AEvent->type() == QEvent::MouseButtonPress)
      hide();
  }
  return QWidget::eventFilter(AWatched, AEvent);
}

void TDwsIdeCodeProposalForm::FillList()
{
  // Painting is paused so that clearing and refilling a long list shows up as a single repaint.
  FListBox->setUpdatesEnabled(false);
  FListBox->clear();
  for (const TDwsIdeSuggestion &s : FSuggestions) {
    if (!FSearchString.isEmpty() && !MatchesPrefix(s.Code, FSearchString))
      continue;
    // In proposal mode a row shows the category name, a tab and the caption; the delegate lines
    // the captions up at the tab stop.
    const QString text = FCodeSuggestionMode == csCodeProposal
                             ? SuggestionCategoryName(s.Category) + u'\t' + s.Caption
                             : s.Caption;
    auto *item = new QListWidgetItem(text, FListBox);
    item->setData(CodeRole, s.Code);
  }
  // Selecting the first row means Enter chooses something right after each refill.
  if (FListBox->count() > 0)
    FListBox->setCurrentRow(0);
  FListBox->setUpdatesEnabled(true);
  setWindowTitle(FSearchString.isEmpty() ? QStringLiteral("Code Proposal")
                                         : QStringLiteral("Code Proposal \"%1\"").arg(FSearchString));
}

void TDwsIdeCodeProposalForm::Choose()
{
  const QListWidgetItem *item = FListBox->currentItem();
  // A current item that is not selected counts as no choice, and the list simply closes.
  const bool chosen = item && item->isSelected();
  const QString code = chosen ? item->data(CodeRole).toString() : QString();
  hide();
  if (!chosen)
    return;
  // The typed start of the name is in the editor: the chosen name takes its place.
  auto *editor = FFollowEditor ? qobject_cast<QsciScintilla *>(FKeySource.data()) : nullptr;
  if (editor && !FSearchString.isEmpty()) {
    // Removes the typed prefix, which leaves the caret at the word start. A receiver that inserts
    // at the caret, as InsertAtCaret does, then puts the full name where the prefix was.
    editor->setSelection(FWordLine, FWordStart, FWordLine, FWordStart + int(FSearchString.size()));
    editor->removeSelectedText();
  }
  emit SelectItem(code);
}

QPoint CaretScreenPoint(QsciScintilla &AEditor)
{
  const long pos = AEditor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
  // Scintilla gives the point in viewport coordinates, so it is mapped from the viewport and not
  // from the editor.
  const int x = static_cast<int>(AEditor.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, pos));
  const int y = static_cast<int>(AEditor.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, pos));
  return AEditor.viewport()->mapToGlobal(QPoint(x, y));
}

void InsertAtCaret(QsciScintilla &AEditor, const QString &AText)
{
  int line = 0;
  int index = 0;
  AEditor.getCursorPosition(&line, &index);
  AEditor.insertAt(AText, line, index);
  AEditor.setCursorPosition(line, index + static_cast<int>(AText.size()));
  AEditor.setModified(true);
}
