#pragma once

#include "platform/Prompts.h"

// The prompts shown as Qt dialogs (message box, input dialog, a list dialog, file, folder and
// colour dialogs), parented to the active window.
class TWidgetPrompts final : public IPrompts {
public:
  TModalResult Message(const TMessagePrompt &APrompt) override;
  bool InputText(const QString &ATitle, const QString &AInstruction, const QString &AContent,
                 QString &AText) override;
  int SelectItem(const QString &ATitle, const QString &AInstruction, const QString &AContent,
                 const QStringList &AItems, const QString &AQuery) override;
  bool ChooseFolder(const QString &ACaption, QString &AFolder) override;
  bool ChooseFile(const QString &ACaption, const QString &AFilter, QString &AFileName) override;
  bool ChooseColour(const QString &ACaption, QColor &AColour) override;
};
