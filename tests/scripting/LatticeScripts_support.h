#pragma once

#include "core/KXBigFCA.h"
#include "scripting/KXDWSBase.h"

#include <QStringList>

#include <memory>

// An editor that keeps its text as lines joined by '\n'.
class TLinesEdit : public IScriptTextEdit {
public:
  QString Text() const override { return FText; }
  void SetText(const QString &AText) override { FText = AText; }
  void AppendLine(const QString &ALine) override
  {
    FText += (FText.isEmpty() ? QString() : QStringLiteral("\n")) + ALine;
  }
  QStringList Lines() const { return FText.split(u'\n'); }

private:
  QString FText;
};

// Objects 1: {a, b} and 2: {a, c}; concepts in list order: ({1,2},{a}), ({1},{a,b}), ({2},{a,c}),
// ({},{a,b,c}).
std::unique_ptr<TKXLattice> FourConceptLattice();
