#pragma once

#include <QDialog>

#include <memory>

class QAction;
class QMainWindow;
class QStandardItemModel;
class QTableView;
class QTreeView;
class TInspectorItem;
class TPropertyInspector;
struct TSQLDPField;

// The data profile editor ("Snapshot Profile by Example"): a modal frame that keeps a JSON sample,
// edits the rows of a profile grid and the properties of one field. Nothing is stored or returned.
class TFrmProfileEd : public QDialog {
  Q_OBJECT

public:
  explicit TFrmProfileEd(QWidget *AParent = nullptr);
  ~TFrmProfileEd() override;

  // The action with this object name ("ActOpenSample", ...), or none.
  QAction *Action(const QString &AName) const;
  // Whether a sample is held, and its top-level member names in order.
  bool HasSample() const;
  QStringList SampleKeys() const;

  // Reads AFileName as a JSON object into the sample; throws std::runtime_error (the sample is
  // then none) when it is not JSON or not an object.
  void LoadSample(const QString &AFileName);
  // "Open sample...": the shared sample dialog, then LoadSample; failures are reported.
  void ActOpenSampleExecute();
  void ActFieldAddExecute();
  void ActFieldDelExecute();

  QMainWindow *MDock1;
  QTreeView *VTXML;
  TPropertyInspector *InspElProps;
  QTableView *ProfileGrid;
  QStandardItemModel *ProfileModel;

private:
  struct TSample;
  std::unique_ptr<TSample> SObj;
  TSQLDPField *FCurField = nullptr;
};
