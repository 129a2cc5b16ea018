/*
 * Builds a two-column property tree in which each TInspectorItem owns one QTreeWidgetItem row,
 * with its caption in column 0 and a kind-specific editor widget in column 1. The item keeps its
 * value in its own fields (FText, FNumber, FChecked, FItemIndex, FColour). Value setters store a
 * field and call ShowValue, which pushes it into the editor with FShowing raised. Editor signals
 * write back into the fields and emit Changed through UserChanged. TPropertyInspector owns the
 * top-level items, and AddItem creates each row before MakeEditor and UpdateEnabled. An event
 * filter on the editors makes a focused editor's row current, and the hint label follows the
 * current row.
 */
#include "platform/PropertyInspector.h"

#include "platform/PathEdit.h"
#include "platform/Prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <climits>
#include <cmath>

namespace {

// Numbers as the user's locale writes them, without group separators and trailing zeros.
QLocale NumberLocale()
{
  // The default locale with group separators turned off, so 12345 shows as "12345", not with a
  // thousands separator.
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale;
}

// Formats with exactly ADecimals decimals and then trims trailing zeros and a bare point. For
// example, 2.5 with 6 decimals gives "2.500000" and then "2.5", and 3 gives "3.000000", then "3.",
// then "3".
QString FloatText(double AValue, int ADecimals)
{
  const QLocale locale = NumberLocale();
  QString text = locale.toString(AValue, 'f', ADecimals);
  const QString point = locale.decimalPoint();
  // Trimming only when a decimal point is present keeps the zeros of whole numbers such as "100".
  if (text.contains(point)) {
    while (text.endsWith(locale.zeroDigit()))
      text.chop(1);
    // The point is chopped by its own length, since the locale's decimal point is a string.
    if (text.endsWith(point))
      text.chop(point.size());
  }
  return text;
}

// A spin box that shows its value with only the decimals it needs, in the user's locale.
class TFloatSpin : public QDoubleSpinBox {
public:
  using QDoubleSpinBox::QDoubleSpinBox;
  // Only display is changed, so the spin shows 1.5 instead of 1.500000 while it still holds 6
  // decimals of precision.
  QString textFromValue(double AValue) const override { return FloatText(AValue, decimals()); }
};

// The value part of a Folder or File row: the text and a browse button.
struct TBrowseEditor : QWidget {
  QLineEdit *Edit;
  QToolButton *Button;
  TBrowseEditor()
  {
    // Zero margins and spacing let the edit and the browse button fill the tree cell flush.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A TPathEdit is used so a long path shows both its start and its last name while the field is
    // unfocused.
    Edit = new TPathEdit(this);
    Edit->setFrame(false);
    // A long path does not fit the row: the tool tip shows it whole.
    QObject::connect(Edit, &QLineEdit::textChanged, Edit,
                     [this](const QString &AText) { Edit->setToolTip(AText); });
    Button = new QToolButton(this);
    Button->setText(QStringLiteral("..."));
    layout->addWidget(Edit, 1);
    layout->addWidget(Button);
    // Focus given to the editor goes to the text field, where the inspector's event filter sees
    // it.
    setFocusProxy(Edit);
  }
};

// A 16×12 colour sample with a black one-pixel outline. The rectangle is drawn to width−1 and
// height−1 so the outline stays inside the pixmap.
QPixmap Swatch(const QColor &AColour)
{
  QPixmap pixmap(16, 12);
  pixmap.fill(AColour);
  QPainter painter(&pixmap);
  painter.setPen(Qt::black);
  painter.drawRect(0, 0, pixmap.width() - 1, pixmap.height() - 1);
  return pixmap;
}

// The kinds whose value lives in FText; SetText ignores every other kind.
bool IsTextKind(TInspectorKind AKind)
{
  return AKind == TInspectorKind::Text || AKind == TInspectorKind::Memo || AKind == TInspectorKind::Folder ||
         AKind == TInspectorKind::File;
}

} // namespace

// FContext is the context object of every editor connection made in MakeEditor, so destroying it
// disconnects all of those lambdas at once.
TInspectorItem::TInspectorItem(TPropertyInspector *AInspector, TInspectorItem *AParent, TInspectorKind AKind)
  : FInspector(AInspector), FParent(AParent), FKind(AKind), FContext(std::make_unique<QObject>())
{}

TInspectorItem::~TInspectorItem()
{
  // Disconnecting first keeps signals raised while the editors are torn down from reaching this
  // half-destroyed item.
  FContext.reset();
  // Children go before this row, and each child deletes its own row out of FRow.
  FChildren.clear();
  delete FRow; // the view releases the editor with it
}

QString TInspectorItem::Caption() const
{
  return FRow->text(0);
}

void TInspectorItem::SetCaption(const QString &ACaption)
{
  FRow->setText(0, ACaption);
}

// The hint is shown as the row's tool tip and kept for the hint label. The label is refreshed only
// when this row is the current one.
void TInspectorItem::SetHint(const QString &AHint)
{
  FHint = AHint;
  FRow->setToolTip(0, AHint);
  if (FInspector->CurrentItem() == this)
    FInspector->ShowHint();
}

// Creates the column-1 editor for FKind, connects it with FContext as context, hands it to the
// tree and shows the current value. FRow must already exist, which AddItem ensures.
void TInspectorItem::MakeEditor()
{
  QObject *context = FContext.get();
  // Shared by the Integer and Float spins. The FShowing guard drops the valueChanged that
  // setValue, setRange and setDecimals emit, so values set by program never reach UserChanged.
  const auto numberChanged = [this](double AValue) {
    if (FShowing)
      return;
    FNumber = AValue;
    UserChanged();
  };
  switch (FKind) {
  case TInspectorKind::Category: {
    // A category has no editor: its caption spans both columns in bold on the window colour. It
    // returns before the shared tail, so FEditor stays null, which ShowValue and UpdateEnabled
    // check.
    FRow->setFirstColumnSpanned(true);
    QFont font = FRow->font(0);
    font.setBold(true);
    FRow->setFont(0, font);
    FRow->setBackground(0, FInspector->palette().window());
    return;
  }
  case TInspectorKind::Text: {
    auto *edit = new QLineEdit;
    edit->setFrame(false);
    // textEdited is emitted only for user edits, never by setText, so no FShowing guard is needed
    // here.
    QObject::connect(edit, &QLineEdit::textEdited, context, [this](const QString &AText) {
      FText = AText;
      UserChanged();
    });
    FEditor = edit;
    break;
  }
  case TInspectorKind::Memo: {
    auto *memo = new QPlainTextEdit;
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The height holds four text lines plus 8 pixels.
    memo->setFixedHeight(memo->fontMetrics().lineSpacing() * 4 + 8);
    // textChanged is also emitted by setPlainText in ShowValue, hence the guard.
    QObject::connect(memo, &QPlainTextEdit::textChanged, context, [this, memo] {
      if (FShowing)
        return;
      FText = memo->toPlainText();
      UserChanged();
    });
    FEditor = memo;
    break;
  }
  case TInspectorKind::Integer: {
    auto *spin = new QSpinBox;
    spin->setFrame(false);
    // The full int range lets any SetInteger value show unclamped until SetRange narrows it.
    spin->setRange(INT_MIN, INT_MAX);
    // With keyboard tracking off, valueChanged comes when typing ends (Enter or focus loss), so
    // half-typed numbers are not reported.
    spin->setKeyboardTracking(false);
    QObject::connect(spin, &QSpinBox::valueChanged, context, numberChanged);
    FEditor = spin;
    break;
  }
  case TInspectorKind::Float: {
    auto *spin = new TFloatSpin;
    spin->setFrame(false);
    // These are the defaults of 6 decimals and ±1e12, which SetDecimals and SetRange can change.
    spin->setDecimals(6);
    spin->setRange(-1e12, 1e12);
    spin->setKeyboardTracking(false);
    QObject::connect(spin, &QDoubleSpinBox::valueChanged, context, numberChanged);
    FEditor = spin;
    break;
  }
  case TInspectorKind::Check: {
    auto *check = new QCheckBox;
    // toggled also fires from setChecked in ShowValue, hence the guard. Children are re-evaluated
    // because an unchecked Check disables its children.
    QObject::connect(check, &QCheckBox::toggled, context, [this](bool AChecked) {
      if (FShowing)
        return;
      FChecked = AChecked;
      for (auto &child : FChildren)
        child->UpdateEnabled();
      UserChanged();
    });
    FEditor = check;
    break;
  }
  case TInspectorKind::Choice: {
    auto *combo = new QComboBox;
    combo->setFrame(false);
    // activated comes only from the user. Picking the entry already chosen returns early and
    // reports nothing.
    QObject::connect(combo, &QComboBox::activated, context, [this](int AIndex) {
      if (AIndex == FItemIndex)
        return;
      FItemIndex = AIndex;
      UserChanged();
    });
    FEditor = combo;
    break;
  }
  case TInspectorKind::Colour: {
    auto *button = new QToolButton;
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    // The colour is changed only through the chooser opened by Browse; the button itself shows the
    // swatch and the name.
    QObject::connect(button, &QToolButton::clicked, context, [this] { Browse(); });
    FEditor = button;
    break;
  }
  case TInspectorKind::Folder:
  case TInspectorKind::File: {
    auto *browse = new TBrowseEditor;
    QObject::connect(browse->Edit, &QLineEdit::textEdited, context, [this](const QString &AText) {
      FText = AText;
      UserChanged();
    });
    QObject::connect(browse->Button, &QToolButton::clicked, context, [this] { Browse(); });
    FEditor = browse;
    break;
  }
  case TInspectorKind::Button: {
    auto *button = new QPushButton;
    // A Button row holds no value: a click is passed on as ButtonClicked with this item.
    QObject::connect(button, &QPushButton::clicked, context,
                     [this] { emit FInspector->ButtonClicked(this); });
    FEditor = button;
    break;
  }
  }
  // The editor paints its own background over the row beneath it.
  FEditor->setAutoFillBackground(true);
  // The tree takes ownership of the editor widget.
  FInspector->FTree->setItemWidget(FRow, 1, FEditor);
  // The focus filter is installed now, once the editor's inner widgets exist.
  FInspector->WatchFocus(FEditor);
  ShowValue();
}

// Pushes the stored value into the editor, with FShowing set so the editor's change signals are
// not taken as user edits. Without an editor (Category) it does nothing.
void TInspectorItem::ShowValue()
{
  if (!FEditor)
    return;
  FShowing = true;
  switch (FKind) {
  case TInspectorKind::Category: break;
  case TInspectorKind::Text:
    // The text is replaced only when it differs, so an unchanged value does not move the cursor.
    if (auto *edit = static_cast<QLineEdit *>(FEditor); edit->text() != FText) {
      edit->setText(FText);
      edit->setCursorPosition(0); // long paths show their start
    }
    break;
  case TInspectorKind::Memo:
    if (auto *memo = static_cast<QPlainTextEdit *>(FEditor); memo->toPlainText() != FText)
      memo->setPlainText(FText);
    break;
  case TInspectorKind::Integer: {
    auto *spin = static_cast<QSpinBox *>(FEditor);
    // The value is rounded, then clamped to int before conversion, so 2.6 shows as 3 and 1e10 as
    // INT_MAX.
    spin->setValue(int(std::clamp(std::round(FNumber), double(INT_MIN), double(INT_MAX))));
    // The value is read back because the spin clamps to its own range: with a range of 0..10, a
    // value of 15 is stored as 10.
    FNumber = spin->value();
    break;
  }
  case TInspectorKind::Float: {
    auto *spin = static_cast<QDoubleSpinBox *>(FEditor);
    spin->setValue(FNumber);
    // The value is read back as well because the double spin also rounds to its decimals.
    FNumber = spin->value();
    break;
  }
  case TInspectorKind::Check: static_cast<QCheckBox *>(FEditor)->setChecked(FChecked); break;
  case TInspectorKind::Choice: {
    auto *combo = static_cast<QComboBox *>(FEditor);
    // The list is rebuilt only when the count or any text differs from FChoices, so unchanged
    // choices keep the combo as it is.
    if (combo->count() != FChoices.size() || [&] {
          for (int i = 0; i < combo->count(); ++i)
            if (combo->itemText(i) != FChoices[i])
              return true;
          return false;
        }()) {
      combo->clear();
      combo->addItems(FChoices);
    }
    // An index of −1 leaves the combo with no selection.
    combo->setCurrentIndex(FItemIndex);
    break;
  }
  case TInspectorKind::Colour: {
    auto *button = static_cast<QToolButton *>(FEditor);
    button->setIcon(Swatch(FColour));
    // name() gives the colour as #rrggbb.
    button->setText(FColour.name());
    break;
  }
  case TInspectorKind::Folder:
  case TInspectorKind::File:
    if (auto *edit = static_cast<TBrowseEditor *>(FEditor)->Edit; edit->text() != FText) {
      edit->setText(FText);
      edit->setCursorPosition(0);
    }
    break;
  case TInspectorKind::Button: break;
  }
  FShowing = false;
}

// False when this item is disabled, when any ancestor is disabled, or when any ancestor is an
// unchecked Check. For example, an enabled child of an unchecked Check is false.
bool TInspectorItem::IsEffectivelyEnabled() const
{
  if (!FEnabled)
    return false;
  if (!FParent)
    return true;
  if (FParent->FKind == TInspectorKind::Check && !FParent->FChecked)
    return false;
  return FParent->IsEffectivelyEnabled();
}

// Applies the effective state to the row and its editor. For text, memo, spin, folder and file
// editors, read-only is set on the widget so the editor stays enabled with the row. For Check,
// Choice, Colour and Button, read-only disables the editor outright. Children are updated after,
// since their state depends on this one.
void TInspectorItem::UpdateEnabled()
{
  const bool enabled = IsEffectivelyEnabled();
  FRow->setDisabled(!enabled);
  if (FEditor) {
    bool editable = enabled;
    switch (FKind) {
    case TInspectorKind::Text: static_cast<QLineEdit *>(FEditor)->setReadOnly(FReadOnly); break;
    case TInspectorKind::Memo: static_cast<QPlainTextEdit *>(FEditor)->setReadOnly(FReadOnly); break;
    case TInspectorKind::Integer:
    case TInspectorKind::Float: {
      auto *spin = static_cast<QAbstractSpinBox *>(FEditor);
      spin->setReadOnly(FReadOnly);
      // A read-only spin also loses its arrows, since it cannot be stepped.
      spin->setButtonSymbols(FReadOnly ? QAbstractSpinBox::NoButtons : QAbstractSpinBox::UpDownArrows);
      break;
    }
    case TInspectorKind::Folder:
    case TInspectorKind::File: {
      auto *browse = static_cast<TBrowseEditor *>(FEditor);
      browse->Edit->setReadOnly(FReadOnly);
      // When read-only, the path stays selectable but the browse button is disabled.
      browse->Button->setEnabled(!FReadOnly);
      break;
    }
    default: editable = enabled && !FReadOnly; break;
    }
    FEditor->setEnabled(editable);
  }
  for (auto &child : FChildren)
    child->UpdateEnabled();
}

void TInspectorItem::SetEnabled(bool AEnabled)
{
  FEnabled = AEnabled;
  UpdateEnabled();
}

void TInspectorItem::SetReadOnly(bool AReadOnly)
{
  FReadOnly = AReadOnly;
  UpdateEnabled();
}

bool TInspectorItem::IsVisible() const
{
  return !FRow->isHidden();
}

void TInspectorItem::SetVisible(bool AVisible)
{
  FRow->setHidden(!AVisible);
}

bool TInspectorItem::IsExpanded() const
{
  return FRow->isExpanded();
}

void TInspectorItem::SetExpanded(bool AExpanded)
{
  FRow->setExpanded(AExpanded);
}

// Gives the value as text. An Integer uses the same rounded, clamped value as AsInteger, and a
// Float is trimmed to the spin's decimals, so 2.5 with 6 decimals gives "2.5". An index outside
// the choices gives an empty string.
QString TInspectorItem::Text() const
{
  switch (FKind) {
  case TInspectorKind::Integer: return NumberLocale().toString(AsInteger());
  // Every Float item has a spin, since AddItem always runs MakeEditor.
  case TInspectorKind::Float: return FloatText(FNumber, static_cast<QDoubleSpinBox *>(FEditor)->decimals());
  case TInspectorKind::Check: return FChecked ? QStringLiteral("True") : QStringLiteral("False");
  case TInspectorKind::Choice:
    return FItemIndex >= 0 && FItemIndex < FChoices.size() ? FChoices[FItemIndex] : QString();
  case TInspectorKind::Colour: return FColour.name();
  case TInspectorKind::Category:
  case TInspectorKind::Button: return {};
  default: return FText;
  }
}

void TInspectorItem::SetText(const QString &AText)
{
  if (!IsTextKind(FKind))
    return;
  FText = AText;
  ShowValue();
}

// std::round rounds halves away from zero, so −3.5 gives −4, and values beyond int are clamped.
int TInspectorItem::AsInteger() const
{
  return int(std::clamp(std::round(FNumber), double(INT_MIN), double(INT_MAX)));
}

void TInspectorItem::SetInteger(int AValue)
{
  // Integers share the double path; SetFloat ignores kinds other than Integer and Float.
  SetFloat(AValue);
}

double TInspectorItem::AsFloat() const
{
  return FNumber;
}

void TInspectorItem::SetFloat(double AValue)
{
  if (FKind != TInspectorKind::Integer && FKind != TInspectorKind::Float)
    return;
  // NaN and infinities are stored as 0 before they reach the spin.
  FNumber = std::isfinite(AValue) ? AValue : 0;
  ShowValue();
}

void TInspectorItem::SetChecked(bool AChecked)
{
  if (FKind != TInspectorKind::Check)
    return;
  FChecked = AChecked;
  ShowValue();
  // Children are re-evaluated because this box gates their enabled state. As with the other
  // setters, no Changed is emitted.
  for (auto &child : FChildren)
    child->UpdateEnabled();
}

void TInspectorItem::SetItemIndex(int AIndex)
{
  if (FKind != TInspectorKind::Choice)
    return;
  // An index outside the choices becomes −1: with 3 choices, an index of 5 gives −1.
  FItemIndex = AIndex >= 0 && AIndex < FChoices.size() ? AIndex : -1;
  ShowValue();
}

void TInspectorItem::SetChoices(const QStringList &AChoices)
{
  if (FKind != TInspectorKind::Choice)
    return;
  FChoices = AChoices;
  // The current index is kept while it is still inside the new list; otherwise it is cleared to
  // −1.
  if (FItemIndex >= FChoices.size())
    FItemIndex = -1;
  ShowValue();
}

void TInspectorItem::SetColour(const QColor &AColour)
{
  // An invalid colour is ignored and the old one stays.
  if (FKind != TInspectorKind::Colour || !AColour.isValid())
    return;
  FColour = AColour;
  ShowValue();
}

// For an integer spin the bounds are clamped to int first. The spin may move its value into the
// new range and emit valueChanged, so FNumber is re-read under FShowing. For example, 50 with a
// range of 0..10 becomes 10 without reporting Changed.
void TInspectorItem::SetRange(double AMinimum, double AMaximum)
{
  if (auto *spin = qobject_cast<QSpinBox *>(FEditor))
    spin->setRange(int(std::max(AMinimum, double(INT_MIN))), int(std::min(AMaximum, double(INT_MAX))));
  else if (auto *spin = qobject_cast<QDoubleSpinBox *>(FEditor))
    spin->setRange(AMinimum, AMaximum);
  else
    return;
  FShowing = true;
  FNumber = FKind == TInspectorKind::Integer ? static_cast<QSpinBox *>(FEditor)->value()
                                             : static_cast<QDoubleSpinBox *>(FEditor)->value();
  FShowing = false;
}

void TInspectorItem::SetStep(double AStep)
{
  // An integer step is rounded with a minimum of 1, so a step of 0.25 gives 1 and 2.6 gives 3.
  if (auto *spin = qobject_cast<QSpinBox *>(FEditor))
    spin->setSingleStep(std::max(1, int(std::lround(AStep))));
  else if (auto *spin = qobject_cast<QDoubleSpinBox *>(FEditor))
    spin->setSingleStep(AStep);
}

// Fewer decimals round the spin's value, for example 1.2345 to 1.23 with 2 decimals, which FNumber
// then takes up without a Changed.
void TInspectorItem::SetDecimals(int ADecimals)
{
  if (auto *spin = qobject_cast<QDoubleSpinBox *>(FEditor)) {
    FShowing = true;
    spin->setDecimals(ADecimals);
    FNumber = spin->value();
    FShowing = false;
  }
}

void TInspectorItem::SetSuffix(const QString &ASuffix)
{
  // A leading space is added unless the suffix is empty or already has one, so "mm" becomes " mm".
  const QString suffix =
      ASuffix.isEmpty() || ASuffix.startsWith(QLatin1Char(' ')) ? ASuffix : QLatin1Char(' ') + ASuffix;
  if (auto *spin = qobject_cast<QSpinBox *>(FEditor))
    spin->setSuffix(suffix);
  else if (auto *spin = qobject_cast<QDoubleSpinBox *>(FEditor))
    spin->setSuffix(suffix);
}

// This sets a Button row's caption, or the browse button's "..." on Folder and File rows; other
// kinds ignore it.
void TInspectorItem::SetButtonCaption(const QString &ACaption)
{
  if (auto *button = qobject_cast<QPushButton *>(FEditor))
    button->setText(ACaption);
  else if (FKind == TInspectorKind::Folder || FKind == TInspectorKind::File)
    static_cast<TBrowseEditor *>(FEditor)->Button->setText(ACaption);
}

// Makes this row current, then opens a chooser starting at the current value; an empty path starts
// at FRootFolder instead. Only a confirmed result that differs from the old value is stored, shown
// and reported, so Cancel or re-picking the same value emits nothing.
void TInspectorItem::Browse()
{
  FInspector->SetCurrentItem(this);
  bool chosen = false;
  if (FKind == TInspectorKind::Colour) {
    QColor colour = FColour;
    chosen = Prompts().ChooseColour(FBrowseCaption, colour) && colour != FColour;
    if (chosen)
      FColour = colour;
  } else {
    QString path = FText.isEmpty() ? FRootFolder : FText;
    chosen = (FKind == TInspectorKind::Folder ? Prompts().ChooseFolder(FBrowseCaption, path)
                                              : Prompts().ChooseFile(FBrowseCaption, FFileFilter, path)) &&
             path != FText;
    if (chosen)
      FText = path;
  }
  if (!chosen)
    return;
  ShowValue();
  UserChanged();
}

// Reached only from editor signals and Browse, so Changed marks user edits and never a Set call.
void TInspectorItem::UserChanged()
{
  emit FInspector->Changed(this);
}

TPropertyInspector::TPropertyInspector(QWidget *AParent)
  : QWidget(AParent), FTree(new QTreeWidget(this)), FHintLabel(new QLabel(this))
{
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  FTree->setColumnCount(2);
  FTree->setHeaderHidden(true);
  FTree->setSelectionMode(QAbstractItemView::SingleSelection);
  // Editing happens in the item widgets, so the tree's own editors are turned off.
  FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FTree->header()->setStretchLastSection(true);
  FTree->setColumnWidth(0, 150);
  FHintLabel->setTextFormat(Qt::PlainText);
  FHintLabel->setWordWrap(true);
  // The hint label keeps room for two lines even while it is empty.
  FHintLabel->setMinimumHeight(FHintLabel->fontMetrics().lineSpacing() * 2);
  FHintLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(FTree, 1);
  layout->addWidget(FHintLabel);
  // Each change of the current row refreshes the hint and reports the item, or null when no row is
  // current.
  connect(FTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *ARow) {
    ShowHint();
    emit CurrentItemChanged(ItemOfRow(ARow));
  });
}

TPropertyInspector::~TPropertyInspector()
{
  // Rows go first, while the tree that holds their widgets still exists.
  const QSignalBlocker blocker(FTree);
  FItems.clear();
}

// The row must exist before MakeEditor puts the editor into it. Ownership then moves into the
// parent's FChildren or into FItems. UpdateEnabled runs last, so a child added under an unchecked
// Check starts disabled.
TInspectorItem *TPropertyInspector::AddItem(TInspectorKind AKind, const QString &ACaption,
                                            TInspectorItem *AParent)
{
  std::unique_ptr<TInspectorItem> item(new TInspectorItem(this, AParent, AKind));
  if (AParent)
    item->FRow = new QTreeWidgetItem(AParent->FRow);
  else
    item->FRow = new QTreeWidgetItem(FTree);
  item->FRow->setText(0, ACaption);
  item->MakeEditor();
  TInspectorItem *result = item.get();
  (AParent ? AParent->FChildren : FItems).push_back(std::move(item));
  if (AParent)
    AParent->FRow->setExpanded(true);
  result->UpdateEnabled();
  return result;
}

TInspectorItem *TPropertyInspector::AddCategory(const QString &ACaption, TInspectorItem *AParent)
{
  return AddItem(TInspectorKind::Category, ACaption, AParent);
}

TInspectorItem *TPropertyInspector::AddText(TInspectorItem *AParent, const QString &ACaption,
                                            const QString &AValue)
{
  // Each Add helper sets the starting value through the kind's setter, so adding a row never emits
  // Changed.
  TInspectorItem *item = AddItem(TInspectorKind::Text, ACaption, AParent);
  item->SetText(AValue);
  return item;
}

TInspectorItem *TPropertyInspector::AddMemo(TInspectorItem *AParent, const QString &ACaption,
                                            const QString &AValue)
{
  TInspectorItem *item = AddItem(TInspectorKind::Memo, ACaption, AParent);
  item->SetText(AValue);
  return item;
}

TInspectorItem *TPropertyInspector::AddInteger(TInspectorItem *AParent, const QString &ACaption, int AValue)
{
  TInspectorItem *item = AddItem(TInspectorKind::Integer, ACaption, AParent);
  item->SetInteger(AValue);
  return item;
}

TInspectorItem *TPropertyInspector::AddFloat(TInspectorItem *AParent, const QString &ACaption, double AValue)
{
  TInspectorItem *item = AddItem(TInspectorKind::Float, ACaption, AParent);
  item->SetFloat(AValue);
  return item;
}

TInspectorItem *TPropertyInspector::AddCheck(TInspectorItem *AParent, const QString &ACaption, bool AValue)
{
  TInspectorItem *item = AddItem(TInspectorKind::Check, ACaption, AParent);
  item->SetChecked(AValue);
  return item;
}

TInspectorItem *TPropertyInspector::AddChoice(TInspectorItem *AParent, const QString &ACaption,
                                              const QStringList &AChoices, int AIndex)
{
  TInspectorItem *item = AddItem(TInspectorKind::Choice, ACaption, AParent);
  // Choices are set before the index because SetItemIndex checks the index against FChoices.
  item->SetChoices(AChoices);
  item->SetItemIndex(AIndex);
  return item;
}

TInspectorItem *TPropertyInspector::AddColour(TInspectorItem *AParent, const QString &ACaption,
                                              const QColor &AValue)
{
  TInspectorItem *item = AddItem(TInspectorKind::Colour, ACaption, AParent);
  item->SetColour(AValue);
  return item;
}

// A folder or file item: its path and the caption of the dialog that browses for it.
static TInspectorItem *WithPath(TInspectorItem *AItem, const QString &AValue, const QString &ABrowseCaption)
{
  AItem->SetText(AValue);
  AItem->SetBrowseCaption(ABrowseCaption);
  return AItem;
}

TInspectorItem *TPropertyInspector::AddFolder(TInspectorItem *AParent, const QString &ACaption,
                                              const QString &AValue, const QString &ABrowseCaption)
{
  return WithPath(AddItem(TInspectorKind::Folder, ACaption, AParent), AValue, ABrowseCaption);
}

TInspectorItem *TPropertyInspector::AddFile(TInspectorItem *AParent, const QString &ACaption,
                                            const QString &AValue, const QString &ABrowseCaption)
{
  return WithPath(AddItem(TInspectorKind::File, ACaption, AParent), AValue, ABrowseCaption);
}

TInspectorItem *TPropertyInspector::AddButton(TInspectorItem *AParent, const QString &ACaption,
                                              const QString &AButtonCaption)
{
  TInspectorItem *item = AddItem(TInspectorKind::Button, ACaption, AParent);
  item->SetButtonCaption(AButtonCaption);
  return item;
}

void TPropertyInspector::DeleteItem(TInspectorItem *AItem)
{
  // Null items and items of another inspector are ignored.
  if (!AItem || AItem->FInspector != this)
    return;
  auto &siblings = AItem->FParent ? AItem->FParent->FChildren : FItems;
  // Erasing the unique_ptr runs the item's destructor, which removes its children and its row from
  // the tree.
  std::erase_if(siblings,
                [AItem](const std::unique_ptr<TInspectorItem> &item) { return item.get() == AItem; });
}

void TPropertyInspector::Clear()
{
  // Destroying the top-level items removes every row in the tree.
  FItems.clear();
}

// Depth first, in display order.
TInspectorItem *
TPropertyInspector::FindItem(const std::function<bool(const TInspectorItem &)> &APredicate) const
{
  // Pre-order search with an explicit stack. Items are pushed in reverse so they pop in display
  // order: A with children A1 and A2, then B, visits A, A1, A2, B. It returns the first match or
  // null.
  std::vector<TInspectorItem *> pending;
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
    pending.push_back(it->get());
  while (!pending.empty()) {
    TInspectorItem *item = pending.back();
    pending.pop_back();
    if (APredicate(*item))
      return item;
    for (int i = item->ChildCount() - 1; i >= 0; --i)
      pending.push_back(item->Child(i));
  }
  return nullptr;
}

TInspectorItem *TPropertyInspector::ItemByName(const QString &AName) const
{
  // If names repeat, the first in display order wins.
  return FindItem([&](const TInspectorItem &AItem) { return AItem.Name() == AName; });
}

TInspectorItem *TPropertyInspector::ItemOfRow(const QTreeWidgetItem *ARow) const
{
  if (!ARow)
    return nullptr;
  return FindItem([&](const TInspectorItem &AItem) { return AItem.FRow == ARow; });
}

TInspectorItem *TPropertyInspector::CurrentItem() const
{
  return ItemOfRow(FTree->currentItem());
}

void TPropertyInspector::SetCurrentItem(TInspectorItem *AItem)
{
  FTree->setCurrentItem(AItem ? AItem->FRow : nullptr);
}

bool TPropertyInspector::IsEditing() const
{
  const QWidget *focus = QApplication::focusWidget();
  // True when the focused widget is an editor or lies inside one, such as a spin box's inner line
  // edit.
  return focus && FindItem([&](const TInspectorItem &AItem) {
           return AItem.FEditor && (AItem.FEditor == focus || AItem.FEditor->isAncestorOf(focus));
         });
}

void TPropertyInspector::BeginUpdate()
{
  // Only the outermost Begin/End pair toggles repainting; an EndUpdate without a matching
  // BeginUpdate is ignored.
  if (FUpdateDepth++ == 0)
    FTree->setUpdatesEnabled(false);
}

void TPropertyInspector::EndUpdate()
{
  if (FUpdateDepth > 0 && --FUpdateDepth == 0)
    FTree->setUpdatesEnabled(true);
}

void TPropertyInspector::SetNameColumnWidth(int AWidth)
{
  FTree->setColumnWidth(0, AWidth);
}

void TPropertyInspector::SetHintVisible(bool AVisible)
{
  FHintLabel->setVisible(AVisible);
}

void TPropertyInspector::ShowHint()
{
  const TInspectorItem *item = CurrentItem();
  FHintLabel->setText(item ? item->Hint() : QString());
}

void TPropertyInspector::WatchFocus(QWidget *AEditor)
{
  AEditor->installEventFilter(this);
  // Focus usually lands on an editor's inner widgets rather than the editor itself, so those
  // children are watched too.
  for (QWidget *child : AEditor->findChildren<QWidget *>())
    child->installEventFilter(this);
}

bool TPropertyInspector::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  if (AEvent->type() == QEvent::FocusIn && AWatched->isWidgetType()) {
    const auto *widget = static_cast<QWidget *>(AWatched);
    TInspectorItem *item = FindItem([&](const TInspectorItem &AItem) {
      return AItem.FEditor && (AItem.FEditor == widget || AItem.FEditor->isAncestorOf(widget));
    });
    // Clicking into an editor makes its row current, which refreshes the hint. The event is passed
    // on, not consumed.
    if (item && item != CurrentItem())
      SetCurrentItem(item);
  }
  return QWidget::eventFilter(AWatched, AEvent);
}
