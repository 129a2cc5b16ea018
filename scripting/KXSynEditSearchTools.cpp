/*
 * Runs search and replace for the script editors, using option state kept in TDMSynSearch.
 * ShowSearchReplaceDialog copies the stored options into a search or replace dialog, copies them
 * back on OK and then runs DoSearchReplaceText. DoSearchReplaceText wraps the widget in an
 * ISearchEditor, builds a TTextSearch from the text and options, and either selects one match or
 * hands over to Replace. Replace walks the matches in the chosen direction, asking before each one
 * until "All" is answered, and keeps its bounds in step as the text changes.
 */
#include "scripting/KXSynEditSearchTools.h"

#include "scripting/SearchEditor.h"
#include "scripting/TextSearch.h"
#include "scripting/dlgReplaceText.h"
#include "services/KXUtilsUI.h"
#include "services/ModalDialogs.h"
#include "platform/Prompts.h"

#include <QApplication>

#include <memory>

namespace {

const QString TextNotFound = QStringLiteral("Text not found");

} // namespace

TDMSynSearch::TDMSynSearch(QObject *AParent) : QObject(AParent)
{
  setObjectName(QStringLiteral("DMSynSearch"));
}

void TDMSynSearch::ShowSearchReplaceDialog(QWidget *AEditor, bool AReplace)
{
  std::unique_ptr<TTextSearchDialog> dialog;
  // The dialog is owned through the base pointer; replace is a typed view used for the
  // replace-only fields and stays null for a plain search.
  TTextReplaceDialog *replace = nullptr;
  if (AReplace) {
    auto owned = std::make_unique<TTextReplaceDialog>(QApplication::activeWindow());
    replace = owned.get();
    dialog = std::move(owned);
  } else {
    dialog = std::make_unique<TTextSearchDialog>(QApplication::activeWindow());
  }
  dialog->SetSearchBackwards(gbSearchBackwards);
  dialog->SetSearchCaseSensitive(gbSearchCaseSensitive);
  dialog->SetSearchFromCursor(gbSearchFromCaret);
  dialog->SetSearchInSelectionOnly(gbSearchSelectionOnly);
  dialog->SetSearchTextHistory(gsSearchTextHistory);
  dialog->SetSearchText(gsSearchText);
  if (replace) {
    replace->SetReplaceTextHistory(gsReplaceTextHistory);
    replace->SetReplaceText(gsReplaceText);
  }
  dialog->SetSearchWholeWords(gbSearchWholeWords);
  dialog->SetSearchRegularExpression(gbSearchRegex);
  if (ModalDialogs().Exec(*dialog) != QDialog::Accepted)
    return;
  gbSearchBackwards = dialog->SearchBackwards();
  gbSearchCaseSensitive = dialog->SearchCaseSensitive();
  gbSearchFromCaret = dialog->SearchFromCursor();
  gbSearchSelectionOnly = dialog->SearchInSelectionOnly();
  gbSearchWholeWords = dialog->SearchWholeWords();
  gbSearchRegex = dialog->SearchRegularExpression();
  gsSearchText = dialog->SearchText();
  gsSearchTextHistory = dialog->SearchTextHistory();
  if (replace) {
    gsReplaceText = replace->ReplaceText();
    gsReplaceTextHistory = replace->ReplaceTextHistory();
  }
  // The first search follows the dialog's caret option; afterwards it is set, so repeated searches
  // continue from the caret even after a whole-text first search.
  fSearchFromCaret = gbSearchFromCaret;
  if (!gsSearchText.isEmpty()) {
    DoSearchReplaceText(AEditor, AReplace, gbSearchBackwards);
    fSearchFromCaret = true;
  }
}

int TDMSynSearch::DoSearchReplaceText(QWidget *AEditor, bool AReplace, bool ABackwards)
{
  const std::unique_ptr<ISearchEditor> editor = SearchEditorFor(AEditor);
  // A widget with no ISearchEditor adapter answers 0 and shows no warning.
  return editor ? DoSearchReplaceText(*editor, AReplace, ABackwards) : 0;
}

int TDMSynSearch::DoSearchReplaceText(ISearchEditor &AEditor, bool AReplace, bool ABackwards)
{
  const TTextSearch search(gsSearchText, {gbSearchCaseSensitive, gbSearchWholeWords, gbSearchRegex});
  // An invalid pattern, such as an unbalanced regular expression, shows its error and answers 0
  // without the "not found" warning.
  if (!gsSearchText.isEmpty() && !search.IsValid()) {
    ShowErrorMsg(search.ErrorText());
    return 0;
  }
  int found = 0;
  // A read-only editor falls back to a plain search even when a replace was asked for.
  if (AReplace && !AEditor.IsReadOnly()) {
    found = Replace(AEditor, search, ABackwards);
  } else {
    const QString text = AEditor.Text();
    const qsizetype selStart = AEditor.SelStart(), selEnd = AEditor.SelEnd();
    qsizetype low = 0, high = text.size();
    // Only a non-empty selection bounds the search; otherwise the whole text is searched.
    if (gbSearchSelectionOnly && selStart < selEnd) {
      low = selStart;
      high = selEnd;
    }
    TTextMatch match;
    // From the caret, a backward search starts at the selection start and a forward one at its
    // end, so a match that is already selected is passed over.
    if (ABackwards)
      match = search.Backward(text, fSearchFromCaret ? selStart : high, low);
    else
      match =
          search.Forward(text, fSearchFromCaret ? selEnd : low, low, high, selStart == selEnd ? selEnd : -1);
    if (match.Found()) {
      AEditor.Select(match.Start, match.End());
      found = 1;
    }
  }
  if (found == 0) {
    ShowWarningMsg(TextNotFound);
    // The caret collapses at the selection end that faces the direction of travel.
    const qsizetype at = ABackwards ? AEditor.SelStart() : AEditor.SelEnd();
    AEditor.Select(at, at);
  }
  return found;
}

// Every match from the caret (or the whole text) on, each confirmed unless "All" was answered.
int TDMSynSearch::Replace(ISearchEditor &AEditor, const TTextSearch &ASearch, bool ABackwards)
{
  const qsizetype selStart = AEditor.SelStart(), selEnd = AEditor.SelEnd();
  const bool inSelection = gbSearchSelectionOnly && selStart < selEnd;
  const bool fromCaret = fSearchFromCaret && !inSelection;
  const qsizetype low = inSelection ? selStart : 0;
  qsizetype high = inSelection ? selEnd : AEditor.Text().size();
  // For example, a forward search from the caret with 10..14 selected starts at 14; inside a
  // selection it starts at that selection's edge.
  qsizetype pos = ABackwards ? (fromCaret ? selStart : high) : (fromCaret ? selEnd : low);
  int replaced = 0;
  bool all = false;
  for (;;) {
    // The text is read again each round because every replacement changes it.
    const QString text = AEditor.Text();
    const TTextMatch match =
        ABackwards ? ASearch.Backward(text, pos, low) : ASearch.Forward(text, pos, low, high);
    if (!match.Found())
      break;
    AEditor.Select(match.Start, match.End());
    TModalResult answer = MR_Yes;
    if (!all) {
      TMessagePrompt prompt;
      prompt.Icon = TPromptIcon::Question;
      prompt.Title = QStringLiteral("Replace text");
      prompt.Instruction =
          QStringLiteral("Replace this occurrence of \"%1\"?").arg(text.mid(match.Start, match.Length));
      prompt.Buttons = {MR_Yes, MR_No, MR_All, MR_Cancel};
      prompt.Default = MR_Yes;
      answer = Prompts().Message(prompt);
      if (answer == MR_Cancel)
        break;
      all = answer == MR_All;
    }
    qsizetype after = match.End();
    if (answer != MR_No) {
      const QString replacement = ASearch.Expand(text, match, gsReplaceText);
      AEditor.Replace(match.Start, match.End(), replacement);
      ++replaced;
      // The end bound follows the length change: replacing "ab" with "xyz" moves it one to the
      // right. after skips the inserted text, so replacing "a" with "aa" does not find its own
      // output again.
      high += replacement.size() - match.Length;
      after = match.Start + replacement.size();
    }
    if (ABackwards) {
      pos = match.Start;
      // Backwards, an empty match steps one back and stops once it passes low.
      if (match.Length == 0 && --pos < low) // an empty match moves on, or it would come back
        break;
    } else {
      // Forwards, an empty match advances one place so the same empty match is not found again.
      pos = after + (match.Length == 0 ? 1 : 0);
    }
  }
  // When nothing was replaced and "All" was never answered, the last match stays selected.
  if (replaced > 0 || all)
    AEditor.Select(pos, pos);
  return replaced;
}
