#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <vector>

// Modal results of the prompts, with the values the rest of the program compares against.
enum TModalResult : int { MR_None = 0, MR_OK = 1, MR_Cancel = 2, MR_Yes = 6, MR_No = 7, MR_All = 12 };

enum class TPromptIcon { Question, Error, Information, Warning };

// A message with buttons. An empty Title shows the main window's caption (or the application's
// name before there is a main window).
struct TMessagePrompt {
  TPromptIcon Icon = TPromptIcon::Information;
  QString Title;
  QString Instruction; // the main line, shown prominently
  QString Content;     // the explanation below it
  std::vector<TModalResult> Buttons{MR_OK};
  TModalResult Default = MR_None; // MR_None: the platform's choice
};

// Every question the program puts to the user goes through one IPrompts, so that tests can
// answer them without a modal loop. All calls are modal and made on the user-interface thread.
class IPrompts {
public:
  IPrompts() = default;
  virtual ~IPrompts() = default;
  IPrompts(const IPrompts &) = delete;
  IPrompts &operator=(const IPrompts &) = delete;

  // The pressed button's result; MR_Cancel when the message is closed without a button.
  virtual TModalResult Message(const TMessagePrompt &APrompt) = 0;
  // An edit field starting with AText; true when confirmed, AText then holds the edited text
  // (left unchanged otherwise).
  virtual bool InputText(const QString &ATitle, const QString &AInstruction, const QString &AContent,
                         QString &AText) = 0;
  // A list of AItems with AQuery preselected when it is one of them; the 0-based index of the
  // confirmed item, or -1.
  virtual int SelectItem(const QString &ATitle, const QString &AInstruction, const QString &AContent,
                         const QStringList &AItems, const QString &AQuery) = 0;
  // A folder browser starting at AFolder; true and AFolder set when a folder was chosen.
  virtual bool ChooseFolder(const QString &ACaption, QString &AFolder) = 0;
  // An open-file dialog; AFilter as in QFileDialog; true and AFileName set when one was chosen.
  virtual bool ChooseFile(const QString &ACaption, const QString &AFilter, QString &AFileName) = 0;
  // A colour chooser starting at AColour; true and AColour set when one was chosen.
  virtual bool ChooseColour(const QString &ACaption, QColor &AColour) = 0;
};

// The prompts in use: those of the innermost live TPromptsOverride (the program puts its widget
// prompts in use at start); without one, every prompt is answered with Cancel.
IPrompts &Prompts();

// Puts APrompts in use for its lifetime; the previous prompts come back afterwards.
class TPromptsOverride {
public:
  explicit TPromptsOverride(IPrompts &APrompts);
  ~TPromptsOverride();
  TPromptsOverride(const TPromptsOverride &) = delete;
  TPromptsOverride &operator=(const TPromptsOverride &) = delete;

private:
  IPrompts *FPrevious;
};
