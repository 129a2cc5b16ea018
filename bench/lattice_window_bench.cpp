// Opening a context in the lattice window with its line diagram shown, until the diagram is first
// painted, in phases. A timed run, not a Google Benchmark: every run opens a fresh window.
// Run: QT_QPA_PLATFORM=offscreen build/bench/lattice_window_bench [FILE.cxt] [RUNS]
// (default: the mushroom context of the shared data folder, 7 runs). Prints one line a run and
// the median and range of each phase.
//   setup    window made, shown on the line diagram, idle
//   read     the file read into a lattice of its own (core only)
//   generate Generate on that lattice (core only)
//   open     OpenContext in the window: read, generate, lists, grid, layout
//   window   open - read - generate: the window's own share (models, layout, views)
//   layout   one more layout of the opened lattice, for scale
//   paint    OpenContext's return until the first paint of the diagram is done
//   total    open + paint
#include "core/KXBigFCA.h"
#include "core/KXUtils.h"
#include "diagram/KXFCALatDraw.h"
#include "components/KXDrawBox.h"
#include "windows/FormIndepLattice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

class TPaintWatch : public QObject {
public:
  bool Painted = false;

protected:
  bool eventFilter(QObject *AObject, QEvent *AEvent) override
  {
    if (AEvent->type() == QEvent::Paint)
      Painted = true;
    return QObject::eventFilter(AObject, AEvent);
  }
};

double Ms(QElapsedTimer &ATimer)
{
  return double(ATimer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  QApplication app(argc, argv);
  if (!KXUtilsInitialize())
    return 1;
  const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/work/shared/data/mushroom.cxt");
  const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 7;
  const char *phases[] = {"setup", "read", "generate", "open", "window", "layout", "paint", "total"};
  std::map<std::string, std::vector<double>> all;

  for (int run = 0; run < runs; ++run) {
    std::map<std::string, double> t;
    QElapsedTimer timer;

    {
      TKXLattice lat;
      timer.start();
      lat.LoadConFromFile(file.toStdString(), CFT_CXT);
      t["read"] = Ms(timer);
      timer.start();
      lat.Generate();
      t["generate"] = Ms(timer);
    }

    timer.start();
    auto window = std::make_unique<TMDIIndepFCALattice>();
    window->resize(1100, 700);
    window->PagesConMain->setCurrentIndex(1);
    window->show();
    QApplication::processEvents();
    t["setup"] = Ms(timer);

    TPaintWatch watch;
    window->PB->viewport()->installEventFilter(&watch);
    QApplication::processEvents();
    watch.Painted = false;

    timer.start();
    if (!window->OpenContext(file, 1))
      return 2;
    t["open"] = Ms(timer);
    // The diagram's picture is drawn inside OpenContext; what is left is the paint event that
    // shows it (none when the build's own event processing already showed it).
    watch.Painted = false;
    timer.start();
    while (!watch.Painted && timer.elapsed() < 200)
      QApplication::processEvents(QEventLoop::AllEvents);
    t["paint"] = watch.Painted ? Ms(timer) : 0.0;
    t["total"] = t["open"] + t["paint"];
    t["window"] = t["open"] - t["read"] - t["generate"];

    timer.start();
    window->LatDrawer().GenLayout();
    t["layout"] = Ms(timer);

    std::printf("run %d (%d concepts):", run, window->Lattice().VertexCount());
    for (const char *p : phases) {
      std::printf(" %s %.1f", p, t[p]);
      all[p].push_back(t[p]);
    }
    std::printf(" ms\n");
    window->PB->viewport()->removeEventFilter(&watch);
    window.reset();
    QApplication::processEvents();
  }

  std::printf("median [min-max] over %d runs, ms:\n", runs);
  for (const char *p : phases) {
    std::vector<double> v = all[p];
    std::sort(v.begin(), v.end());
    std::printf("  %-8s %7.1f [%.1f-%.1f]\n", p, v[v.size() / 2], v.front(), v.back());
  }
  return 0;
}
