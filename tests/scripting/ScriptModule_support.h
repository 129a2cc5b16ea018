#pragma once

#include "scripting/KXDWSBase.h"

// Collects what a run writes, lines separated by "\n".
class TTextSink : public IScriptTextEdit {
public:
  QString Text() const override { return FText; }
  void SetText(const QString &AText) override { FText = AText; }
  void AppendLine(const QString &ALine) override
  {
    FText += (FText.isEmpty() ? QString() : QStringLiteral("\n")) + ALine;
  }

private:
  QString FText;
};

// A module without units of its own: the plain engine.
class TTestModule : public TDMDWSBase {
public:
  void PrepareForExecution() override {}
  void FinalizeAfterExecution() override {}
};
