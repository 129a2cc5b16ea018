#pragma once

#include <QObject>
#include <QString>

class ISearchEditor;
class TTextSearch;
class QWidget;

// The program's one search and replace, shared by every text editor: the options and texts of
// the last search and their histories live here for the program's life, so a search started in
// one window can be repeated in another.
class TDMSynSearch : public QObject {
  Q_OBJECT
public:
  explicit TDMSynSearch(QObject *AParent = nullptr);

  // Shows "Search Text" (or "Replace text" with AReplace) filled from the state; on OK stores
  // the choices and searches (or replaces) in AEditor. Cancel changes nothing.
  void ShowSearchReplaceDialog(QWidget *AEditor, bool AReplace);
  // One search or replace with the stored texts and options, in the direction ABackwards.
  // Nothing found: the warning "Text not found" and the selection collapsed. Answers the
  // number of matches found (replaced, for a replace).
  int DoSearchReplaceText(QWidget *AEditor, bool AReplace, bool ABackwards);
  int DoSearchReplaceText(ISearchEditor &AEditor, bool AReplace, bool ABackwards);

  bool gbSearchBackwards = false;
  bool gbSearchCaseSensitive = false;
  bool gbSearchFromCaret = false;
  bool gbSearchSelectionOnly = false;
  bool gbSearchWholeWords = false;
  bool gbSearchRegex = false;
  QString gsSearchText;
  QString gsSearchTextHistory;
  QString gsReplaceText;
  QString gsReplaceTextHistory;

  // Whether the next search starts at the caret rather than covering the whole text.
  bool SearchFromCaret() const { return fSearchFromCaret; }

private:
  int Replace(ISearchEditor &AEditor, const TTextSearch &ASearch, bool ABackwards);

  bool fSearchFromCaret = false;
};
