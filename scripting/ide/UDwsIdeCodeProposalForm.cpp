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

namespace {

constexpr int CodeRole = Qt::UserRole;
constexpr int ItemHeight = 13;
constexpr int TabStop = 40;

// Draws entries with tab stops every 40 pixels, so category names line up in a column.
class TTabbedItemDelegate final : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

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
    size.setHeight(std::max(ItemHeight, AOption.fontMetrics.height()));
    return size;
  }
};

bool IsModifierKey(int AKey)
{
  return AKey == Qt::Key_Shift || AKey == Qt::Key_Control || AKey == Qt::Key_Alt || AKey == Qt::Key_Meta ||
         AKey == Qt::Key_AltGr || AKey == Qt::Key_CapsLock;
}

QChar AsciiUpper(QChar AChar)
{
  return AChar >= u'a' && AChar <= u'z' ? QChar(AChar.unicode() - u'a' + u'A') : AChar;
}

} // namespace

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
  SetKeySource(nullptr);
}

void TDwsIdeCodeProposalForm::Open(const QPoint &APoint, TCodeSuggestionMode AMode,
                                   TDwsIdeSuggestions ASuggestions)
{
  const QScreen *screen = QGuiApplication::screenAt(APoint);
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  const int screenBottom = screen ? screen->geometry().y() + screen->geometry().height() : APoint.y() + 20;
  int top = APoint.y() + 20;
  if (APoint.y() + height() > screenBottom)
    top = APoint.y() - height() - 20;
  move(APoint.x(), top);
  FSuggestions = std::move(ASuggestions);
  FCodeSuggestionMode = AMode;
  if (!isVisible())
    show();
}

void TDwsIdeCodeProposalForm::OpenAtCaret(QsciScintilla &AEditor, TCodeSuggestionMode AMode,
                                          TDwsIdeSuggestions ASuggestions)
{
  SetKeySource(&AEditor);
  Open(CaretScreenPoint(AEditor), AMode, std::move(ASuggestions));
}

void TDwsIdeCodeProposalForm::SetKeySource(QWidget *AWidget)
{
  if (FKeySource == AWidget)
    return;
  if (FKeySource) {
    FKeySource->removeEventFilter(this);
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
  const Qt::KeyboardModifiers mods = AEvent.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
  if (mods == Qt::NoModifier) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: {
      QKeyEvent copy(QEvent::KeyPress, key, Qt::NoModifier);
      QCoreApplication::sendEvent(FListBox, &copy);
      return true;
    }
    case Qt::Key_Backspace:
      if (!FSearchString.isEmpty()) {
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
      FSearchString += QChar(key);
      FillList();
      return true;
    }
  }
  hide();
  // Escape only closes; any other key still does its work in the editor.
  return key == Qt::Key_Escape && mods == Qt::NoModifier;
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
    if (AEvent->type() == QEvent::KeyPress && AWatched == FKeySource)
      return HandleKey(static_cast<const QKeyEvent &>(*AEvent));
    // A click in the editor moves the caret away from where the list was asked for.
    if (AEvent->type() == QEvent::MouseButtonPress)
      hide();
  }
  return QWidget::eventFilter(AWatched, AEvent);
}

void TDwsIdeCodeProposalForm::FillList()
{
  FListBox->setUpdatesEnabled(false);
  FListBox->clear();
  for (const TDwsIdeSuggestion &s : FSuggestions) {
    if (!FSearchString.isEmpty() && !MatchesPrefix(s.Code, FSearchString))
      continue;
    const QString text = FCodeSuggestionMode == csCodeProposal
                             ? SuggestionCategoryName(s.Category) + u'\t' + s.Caption
                             : s.Caption;
    auto *item = new QListWidgetItem(text, FListBox);
    item->setData(CodeRole, s.Code);
  }
  if (FListBox->count() > 0)
    FListBox->setCurrentRow(0);
  FListBox->setUpdatesEnabled(true);
  setWindowTitle(FSearchString.isEmpty() ? QStringLiteral("Code Proposal")
                                         : QStringLiteral("Code Proposal \"%1\"").arg(FSearchString));
}

void TDwsIdeCodeProposalForm::Choose()
{
  const QListWidgetItem *item = FListBox->currentItem();
  const bool chosen = item && item->isSelected();
  const QString code = chosen ? item->data(CodeRole).toString() : QString();
  hide();
  if (chosen)
    emit SelectItem(code);
}

QPoint CaretScreenPoint(QsciScintilla &AEditor)
{
  const long pos = AEditor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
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
