#pragma once

#include <QObject>
#include <QPointer>

class QMdiArea;
class QMdiSubWindow;
class TMDIChildBase;

// Follows the host's child area and calls FormDeactivate on the child that loses activation and
// FormActivate on the one that gains it; the host owns one.
class TChildActivation : public QObject {
  Q_OBJECT
public:
  explicit TChildActivation(QMdiArea *AArea);
  // The child activated last and still open, or none.
  TMDIChildBase *Active() const;
  // Called by a closing child: deactivates it when it is the active one.
  void Forget(TMDIChildBase *AChild);
  // Makes AChild the active child (deactivating the previous one) unless it is already.
  void Activate(TMDIChildBase *AChild);

private:
  void SubWindowActivated(QMdiSubWindow *AWindow);
  QPointer<TMDIChildBase> FActive;
};
