#pragma once

#include "platform/Prompts.h"

#include <deque>

// Prompts answered from a queue, for tests: each prompt takes the next answer and is recorded.
// A prompt that finds the queue empty is answered with Cancel and counted in Unanswered().
class TQueuedPrompts final : public IPrompts {
public:
  enum class TKind { Message, InputText, SelectItem, ChooseFolder, ChooseFile, ChooseColour };

  struct TAnswer {
    TModalResult Result = MR_Cancel;
    QString Text;   // InputText, ChooseFolder, ChooseFile
    int Index = -1; // SelectItem
    QColor Colour;  // ChooseColour
  };

  // One asked prompt as it was put to the user.
  struct TRecord {
    TKind Kind = TKind::Message;
    QString Title, Instruction, Content;
    TPromptIcon Icon = TPromptIcon::Information;
    std::vector<TModalResult> Buttons;
    TModalResult Default = MR_None;
    QStringList Items;
    QString Text; // the initial text, folder, file name or query
    QColor Colour;
  };

  static TAnswer Button(TModalResult AResult) { return {AResult, {}, -1, {}}; }
  static TAnswer Cancel() { return Button(MR_Cancel); }
  static TAnswer Text(const QString &AText) { return {MR_OK, AText, -1, {}}; }
  static TAnswer Index(int AIndex) { return {MR_OK, {}, AIndex, {}}; }
  static TAnswer Colour(const QColor &AColour) { return {MR_OK, {}, -1, AColour}; }

  void Push(const TAnswer &AAnswer) { FAnswers.push_back(AAnswer); }
  const std::vector<TRecord> &Asked() const { return FAsked; }
  int Unanswered() const { return FUnanswered; }
  size_t Pending() const { return FAnswers.size(); }

  TModalResult Message(const TMessagePrompt &APrompt) override;
  bool InputText(const QString &ATitle, const QString &AInstruction, const QString &AContent,
                 QString &AText) override;
  int SelectItem(const QString &ATitle, const QString &AInstruction, const QString &AContent,
                 const QStringList &AItems, const QString &AQuery) override;
  bool ChooseFolder(const QString &ACaption, QString &AFolder) override;
  bool ChooseFile(const QString &ACaption, const QString &AFilter, QString &AFileName) override;
  bool ChooseColour(const QString &ACaption, QColor &AColour) override;

private:
  static TRecord Record(TKind AKind, const QString &ATitle, const QString &AInstruction,
                        const QString &AContent);
  TAnswer Next(TRecord ARecord);

  std::deque<TAnswer> FAnswers;
  std::vector<TRecord> FAsked;
  int FUnanswered = 0;
};
