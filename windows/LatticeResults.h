#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QImage;
class QsciScintilla;
class QTextEdit;
class QTextTable;
class QTextTableFormat;
class TAtomicFile;
class TImplication;
class TKXConcept;
class TKXContextBase;
class TKXFeedback;
class TKXLattice;

// The lines of one rule or implication run and where they go: a text file (UTF-8 without a
// byte-order mark, CR LF after every line, the old file replaced only once everything was
// written) or the text of a result tab (lines joined by line feeds), built in memory and put into
// the editor in one step, since a large lattice gives millions of lines.
class TResultJob {
public:
  // ALat gives names and the object count; it must outlive the job.
  TResultJob(const TKXLattice &ALat, bool AOutputIndices);
  ~TResultJob();
  TResultJob(const TResultJob &) = delete;
  TResultJob &operator=(const TResultJob &) = delete;

  // Starts writing to AFileName; false when it cannot be created (ErrorString says why).
  bool OpenFile(const QString &AFileName);
  // The callbacks: a line to the file opened, or a line of the tab text. A failed file write
  // throws std::runtime_error.
  void WriteRuleToFile(const TKXConcept &AUpper, const TKXConcept &ALower);
  void AddRuleToTab(const TKXConcept &AUpper, const TKXConcept &ALower);
  void WriteImplicationToFile(const TImplication &AImpl);
  void AddImplicationToTab(const TImplication &AImpl);
  // Every line of the rule walk with at least AMinSupport, made on several threads, to the file
  // when one is open, else to the tab. AFeedback (may be null) gets the lines so far every few
  // thousand as progress, of the lattice's cover pairs; its cancel throws EKXStopped. The walk
  // has no memory budget.
  void WriteRules(int32_t AMinSupport, const TKXFeedback *AFeedback = nullptr);
  // Puts what was written in place of the old file; false (the old file kept) on failure.
  bool CommitFile();
  QString ErrorString() const;
  // Lines so far.
  qint64 LineCount() const { return FLines; }
  // The tab's text, UTF-8.
  const std::string &TabText() const { return FText; }

private:
  void WriteLine(const std::string &ALine);
  void AddLine(const std::string &ALine);
  // Whole lines, each ended by "\r\n".
  void WriteBlock(std::string_view ABlock, qint64 ALines);

  const TKXLattice &FLat;
  bool FOutputIndices;
  std::string FDecimalSeparator;
  std::unique_ptr<TAtomicFile> FFile;
  std::string FText;
  qint64 FLines = 0;
  QString FError;
};

// Replaces AEditor's text by AUtf8Text without a detour through a wide string; the gutter grows
// with the line count.
void SetResultEditorText(QsciScintilla *AEditor, const std::string &AUtf8Text);

// Sets a report table's look: white, full width, black one-pixel borders shared by adjacent
// cells, cell padding 1.
void SetReportTableStyle(QTextTableFormat &AFormat);
// Appends to AEditor's document a table named "Context matrix" of ASubContext (m objects, n
// attributes): m + 2 rows, n + 1 columns, two heading rows, the first one merged and holding
// ACaption, attribute numbers in the second row, object numbers in the first column and "X"
// where an object has an attribute; then a paragraph holding one blank. Returns the table.
QTextTable *AddContextMatrixTable(QTextEdit *AEditor, const TKXContextBase &ASubContext,
                                  const QString &ACaption);
// Appends AText at the end of AEditor's document in the style found there, continuing the last
// paragraph; its line breaks start new paragraphs.
void AppendReportText(QTextEdit *AEditor, const QString &AText);
// Appends AImage at the end of AEditor's document, continuing the last paragraph, aligned on the
// text baseline, under the resource name AName (made unique in the document) and shown at the
// size its dots per metre give on the screen. Returns the name used.
QString AppendReportPicture(QTextEdit *AEditor, const QImage &AImage, const QString &AName);
