/*
 * Provides the modal dialog service. A global pointer starts at a widget-based implementation, and
 * TModalDialogsOverride swaps in another one for its lifetime. The override restores the previous
 * pointer on destruction, so overrides nest in stack order.
 */
#include "services/ModalDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>

#include <algorithm>

namespace {

class TWidgetModalDialogs final : public IModalDialogs {
public:
  int Exec(QDialog &ADialog) override { return ADialog.exec(); }

  bool ChooseFileName(TFileRequest &ARequest) override
  {
    QFileDialog dialog(QApplication::activeWindow(), ARequest.Title);
    dialog.setAcceptMode(ARequest.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(ARequest.Save    ? QFileDialog::AnyFile
                       : ARequest.Multi ? QFileDialog::ExistingFiles
                                        : QFileDialog::ExistingFile);
    if (!ARequest.Directory.isEmpty())
      dialog.setDirectory(ARequest.Directory);
    // Filters arrive as one string separated by ";;", and FilterIndex is 1-based: "Text
    // (*.txt);;All (*)" with index 2 preselects All (*). After acceptance the chosen filter's
    // position is written back, or 1 when it is not found.
    const QStringList filters = ARequest.Filter.split(";;", Qt::SkipEmptyParts);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(ARequest.DefaultSuffix);
    if (ARequest.FilterIndex >= 1 && ARequest.FilterIndex <= filters.size())
      dialog.selectNameFilter(filters[ARequest.FilterIndex - 1]);
    if (!ARequest.FileName.isEmpty())
      dialog.selectFile(ARequest.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
      return false;
    ARequest.FileNames = dialog.selectedFiles();
    // FileName holds the first selected file, so single-file callers need not read FileNames.
    ARequest.FileName = ARequest.FileNames.constFirst();
    ARequest.FilterIndex = std::max(1, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1);
    return true;
  }
};

TWidgetModalDialogs GWidgetModalDialogs;
IModalDialogs *GModalDialogs = &GWidgetModalDialogs;

} // namespace

IModalDialogs &ModalDialogs()
{
  return *GModalDialogs;
}

TModalDialogsOverride::TModalDialogsOverride(IModalDialogs &ADialogs) : FPrevious(GModalDialogs)
{
  GModalDialogs = &ADialogs;
}

TModalDialogsOverride::~TModalDialogsOverride()
{
  GModalDialogs = FPrevious;
}
