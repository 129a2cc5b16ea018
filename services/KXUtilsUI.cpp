/*
 * Wraps the prompt service into message, question, text-input and list-choice helpers, keeps a
 * wait cursor with one saved shape, and stores window placements in the application settings under
 * each window's object name. The message helpers differ only in icon and default title and share
 * ShowMessage. LoadFormBounds asks UsablePlacement whether stored bounds would leave a window too
 * small or off every screen, and undoes them if so.
 */
#include "services/KXUtilsUI.h"

#include "core/KXUtils.h"
#include "platform/IniFile.h"
#include "platform/Prompts.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <optional>

namespace {

// The override shape replaced by BeginWaitCursor, so EndWaitCursor can put it back instead of
// popping the override stack.
std::optional<Qt::CursorShape> SavedCursor; // empty: no override cursor was set before

void ShowMessage(TPromptIcon AIcon, const QString &ADefaultTitle, const QString &AInstruction,
                 const QString &ATitle, const QString &AContent)
{
  TMessagePrompt prompt;
  prompt.Icon = AIcon;
  prompt.Title = ATitle.isEmpty() ? ADefaultTitle : ATitle;
  prompt.Instruction = AInstruction;
  prompt.Content = AContent;
  prompt.Buttons = {MR_OK};
  prompt.Default = MR_OK;
  Prompts().Message(prompt);
}

} // namespace

int AskQuestion(const QString &Instruction, const QString &Title, const QString &Content, bool WithCancel)
{
  TMessagePrompt prompt;
  prompt.Icon = TPromptIcon::Question;
  prompt.Title = Title.isEmpty() ? QCoreApplication::translate("KXUtilsUI", "Question") : Title;
  prompt.Instruction = Instruction;
  prompt.Content = Content;
  // Buttons appear in the order Yes, No, then Cancel when asked for.
  prompt.Buttons = {MR_Yes, MR_No};
  if (WithCancel)
    prompt.Buttons.push_back(MR_Cancel);
  prompt.Default = MR_Yes;
  const TModalResult result = Prompts().Message(prompt);
  // Closing a Yes/No question without a button cannot mean Cancel when Cancel was not offered.
  if (result == MR_Cancel && !WithCancel)
    return MR_No;
  return result;
}

void ShowErrorMsg(const QString &Instruction, const QString &Title, const QString &Content)
{
  ShowMessage(TPromptIcon::Error, QCoreApplication::translate("KXUtilsUI", "Error"), Instruction, Title,
              Content);
}

void ShowInfoMsg(const QString &Instruction, const QString &Title, const QString &Content)
{
  ShowMessage(TPromptIcon::Information, QCoreApplication::translate("KXUtilsUI", "Info"), Instruction, Title,
              Content);
}

void ShowWarningMsg(const QString &Instruction, const QString &Title, const QString &Content)
{
  ShowMessage(TPromptIcon::Warning, QCoreApplication::translate("KXUtilsUI", "Warning"), Instruction, Title,
              Content);
}

bool InputTextQuery(const QString &Instruction, const QString &Content, QString &Text)
{
  // A copy is edited, so Text stays as it was when the prompt is dismissed.
  QString text = Text;
  if (!Prompts().InputText(QString(), Instruction, Content, text))
    return false;
  Text = text;
  return true;
}

int SelectFromList(const QString &Instruction, const QString &Content, const QString &Items,
                   const QString &Query)
{
  if (Items.isEmpty())
    return -1;
  QString lines = Items;
  // CR characters are dropped so CR LF and LF endings split alike: "a\r\nb\r\n" gives [a, b] once
  // the empty line after the last end is removed.
  lines.remove(QLatin1Char('\r'));
  QStringList list = lines.split(QLatin1Char('\n'));
  if (list.size() > 1 && list.back().isEmpty())
    list.removeLast(); // the line end of the last item
  return Prompts().SelectItem(QString(), Instruction, Content, list, Query);
}

void BeginWaitCursor()
{
  // An existing override is changed in place rather than stacked, so EndWaitCursor needs one
  // restore at most. Processing events right after lets the new cursor show before long work
  // starts, without accepting input.
  if (const QCursor *current = QGuiApplication::overrideCursor()) {
    SavedCursor = current->shape();
    QGuiApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
  } else {
    SavedCursor.reset();
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void EndWaitCursor()
{
  if (!QGuiApplication::overrideCursor())
    return;
  // With a saved shape the earlier cursor returns and the override stays; without one the override
  // set by BeginWaitCursor is removed.
  if (SavedCursor)
    QGuiApplication::changeOverrideCursor(QCursor(*SavedCursor));
  else
    QGuiApplication::restoreOverrideCursor();
}

bool UsablePlacement(const QWidget &AForm, QSize ALeast)
{
  const QRect frame = AForm.frameGeometry();
  const QSize least = AForm.minimumSizeHint().expandedTo(ALeast);
  // The size test uses the client size, while the title test below uses the outer frame.
  if (AForm.width() < least.width() || AForm.height() < least.height())
    return false;
  // Some part of the title bar must lie on a screen, or the window cannot be moved back.
  const QRect title(frame.left(), frame.top(), frame.width(), 24);
  for (const QScreen *screen : QGuiApplication::screens())
    if (screen->availableGeometry().intersects(title))
      return true;
  return false;
}

void LoadFormBounds(QWidget *AForm)
{
  TIniFile &settings = AppSettings();
  const QString section = AForm->objectName();
  const int x = settings.ReadInteger(section, QStringLiteral("x"), AForm->x());
  const int y = settings.ReadInteger(section, QStringLiteral("y"), AForm->y());
  const int w = settings.ReadInteger(section, QStringLiteral("w"), AForm->width());
  const int h = settings.ReadInteger(section, QStringLiteral("h"), AForm->height());
  // The old geometry is kept so stored bounds are undone as a whole; the maximized flag is applied
  // afterwards over whichever placement remains.
  const QRect old = AForm->geometry();
  AForm->move(x, y);
  AForm->resize(w, h);
  if (!UsablePlacement(*AForm)) {
    AForm->move(old.topLeft());
    AForm->resize(old.size());
  }
  if (settings.ReadBool(section, QStringLiteral("Maximized"), false))
    AForm->setWindowState(AForm->windowState() | Qt::WindowMaximized);
}

void SaveFormBounds(QWidget *AForm)
{
  TIniFile &settings = AppSettings();
  const QString section = AForm->objectName();
  settings.WriteInteger(section, QStringLiteral("x"), AForm->x());
  settings.WriteInteger(section, QStringLiteral("y"), AForm->y());
  settings.WriteInteger(section, QStringLiteral("w"), AForm->width());
  settings.WriteInteger(section, QStringLiteral("h"), AForm->height());
  settings.WriteBool(section, QStringLiteral("Maximized"), AForm->isMaximized());
}
