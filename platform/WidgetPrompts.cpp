/*
 * Implements the prompt interface with Qt dialogs, each parented to the application's active
 * window. Messages use a QMessageBox: the program's icon and button enums are mapped to Qt's, and
 * the button the user clicks is mapped back. Text input and list choice share a small dialog that
 * stacks an optional bold instruction, optional content, the given field and OK/Cancel. Folder,
 * file and colour choices use the static Qt dialogs and write to the caller's argument only when
 * the user picked something.
 */
#include "platform/WidgetPrompts.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Returns ATitle unless it is empty. Otherwise it returns the title of the first top-level
// QMainWindow. With no main window yet it returns the application name plus a space and the
// version: name "App" with version "2.1" gives "App 2.1", and an empty version adds no space.
QString DialogTitle(const QString &ATitle)
{
  if (!ATitle.isEmpty())
    return ATitle;
  for (QWidget *widget : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow *>(widget))
      return widget->windowTitle();
  // Before the main window: the application's title, its name and version.
  const QString version = QCoreApplication::applicationVersion();
  return QCoreApplication::applicationName() + (version.isEmpty() ? QString() : ' ' + version);
}

// Maps a modal result to the standard button that shows it: MR_All becomes Yes to All, and any
// value not listed gives NoButton.
QMessageBox::StandardButton ButtonOf(TModalResult AResult)
{
  switch (AResult) {
  case MR_OK: return QMessageBox::Ok;
  case MR_Cancel: return QMessageBox::Cancel;
  case MR_Yes: return QMessageBox::Yes;
  case MR_No: return QMessageBox::No;
  case MR_All: return QMessageBox::YesToAll;
  default: return QMessageBox::NoButton;
  }
}

// Information is both a listed case and the fallback after the switch, so any value outside the
// four cases also shows the information icon.
QMessageBox::Icon IconOf(TPromptIcon AIcon)
{
  switch (AIcon) {
  case TPromptIcon::Question: return QMessageBox::Question;
  case TPromptIcon::Error: return QMessageBox::Critical;
  case TPromptIcon::Warning: return QMessageBox::Warning;
  case TPromptIcon::Information: break;
  }
  return QMessageBox::Information;
}

// Instruction, content and a field, with OK and Cancel below.
class TFieldDialog : public QDialog {
public:
  // Adding AField to the layout reparents it to the dialog. Callers therefore create it without a
  // parent, it is deleted with the dialog, and they can still read it after exec returns while the
  // dialog object lives.
  TFieldDialog(const QString &ATitle, const QString &AInstruction, const QString &AContent, QWidget *AField)
    : QDialog(QApplication::activeWindow())
  {
    setWindowTitle(DialogTitle(ATitle));
    auto *layout = new QVBoxLayout(this);
    if (!AInstruction.isEmpty()) {
      auto *instruction = new QLabel(AInstruction, this);
      QFont font = instruction->font();
      font.setBold(true);
      instruction->setFont(font);
      layout->addWidget(instruction);
    }
    if (!AContent.isEmpty())
      layout->addWidget(new QLabel(AContent, this));
    layout->addWidget(AField);
    // accepted and rejected are wired to accept and reject, so exec returns Accepted only through
    // OK.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
  }
};

} // namespace

// Instruction is the main text and Content the informative text below it, both plain text, so
// markup shows literally. Only the buttons in APrompt.Buttons appear. Any result other than Ok,
// Yes, No or YesToAll comes back as MR_Cancel; that includes closing the box.
TModalResult TWidgetPrompts::Message(const TMessagePrompt &APrompt)
{
  QMessageBox box(IconOf(APrompt.Icon), DialogTitle(APrompt.Title), APrompt.Instruction,
                  QMessageBox::NoButton, QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  box.setInformativeText(APrompt.Content);
  for (TModalResult result : APrompt.Buttons)
    box.addButton(ButtonOf(result));
  // MR_None leaves the box to choose its own default button.
  if (APrompt.Default != MR_None)
    box.setDefaultButton(ButtonOf(APrompt.Default));
  switch (box.exec()) {
  case QMessageBox::Ok: return MR_OK;
  case QMessageBox::Yes: return MR_Yes;
  case QMessageBox::No: return MR_No;
  case QMessageBox::YesToAll: return MR_All;
  default: return MR_Cancel;
  }
}

bool TWidgetPrompts::InputText(const QString &ATitle, const QString &AInstruction, const QString &AContent,
                               QString &AText)
{
  // The edit starts with AText. AText is overwritten only when OK is pressed; Cancel leaves it
  // untouched.
  auto *edit = new QLineEdit(AText);
  TFieldDialog dialog(ATitle, AInstruction, AContent, edit);
  if (dialog.exec() != QDialog::Accepted)
    return false;
  AText = edit->text();
  return true;
}

int TWidgetPrompts::SelectItem(const QString &ATitle, const QString &AInstruction, const QString &AContent,
                               const QStringList &AItems, const QString &AQuery)
{
  auto *list = new QListWidget;
  list->addItems(AItems);
  // Starts on the row equal to AQuery. indexOf gives -1 when the query is absent, and max raises
  // that to 0: items A, B, C with query "X" start on A. With no items nothing is current, so OK
  // yields -1 from currentRow, just as Cancel does.
  list->setCurrentRow(std::max<qsizetype>(0, AItems.indexOf(AQuery)));
  TFieldDialog dialog(ATitle, AInstruction, AContent, list);
  // A double click accepts like OK; the clicked item has already become current, so it is the one
  // returned.
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  if (dialog.exec() != QDialog::Accepted)
    return -1;
  return list->currentRow();
}

bool TWidgetPrompts::ChooseFolder(const QString &ACaption, QString &AFolder)
{
  // getExistingDirectory returns an empty string on Cancel, and this is the only sign that no
  // folder was chosen.
  const QString folder = QFileDialog::getExistingDirectory(QApplication::activeWindow(), ACaption, AFolder);
  if (folder.isEmpty())
    return false;
  AFolder = folder;
  return true;
}

bool TWidgetPrompts::ChooseFile(const QString &ACaption, const QString &AFilter, QString &AFileName)
{
  const QString file =
      QFileDialog::getOpenFileName(QApplication::activeWindow(), ACaption, AFileName, AFilter);
  if (file.isEmpty())
    return false;
  AFileName = file;
  return true;
}

bool TWidgetPrompts::ChooseColour(const QString &ACaption, QColor &AColour)
{
  // getColor returns an invalid colour when the dialog is cancelled; AColour then keeps its value.
  const QColor colour = QColorDialog::getColor(AColour, QApplication::activeWindow(), ACaption);
  if (!colour.isValid())
    return false;
  AColour = colour;
  return true;
}
