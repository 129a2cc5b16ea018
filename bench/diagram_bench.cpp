// Line diagram speed: a random lattice of over 10,000 concepts drawn anti-aliased into a view
// of 1280 x 800 pixels that scrolls as the drawing control does (a buffer drawn by the drawer,
// then copied to the screen). Prints one "name value" pair a line.
// Arguments (all optional): objects attributes density zoom seed, or a context file (.cxt) and zoom;
// the random context is the same for the same seed.
// BAXEL_BENCH_PICTURE=file.png keeps the first picture.
#include "core/KXBigFCA.h"
#include "diagram/KXFCALatDraw.h"

#include <QGuiApplication>
#include <QPainter>
#include <QString>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <vector>

namespace {

double Median(std::vector<double> AValues)
{
  std::sort(AValues.begin(), AValues.end());
  return AValues.empty() ? 0 : AValues[AValues.size() / 2];
}

double Max(const std::vector<double> &AValues)
{
  return AValues.empty() ? 0 : *std::max_element(AValues.begin(), AValues.end());
}

template <typename F>
double Ms(F &&AWork)
{
  QElapsedTimer timer;
  timer.start();
  AWork();
  return timer.nsecsElapsed() / 1e6;
}

// The drawing control's scrolling without its widget: offsets are zero or negative and keep the
// page within the view; every change draws the buffer and copies it to the screen.
class TView {
public:
  TView(QSize ASize, TLatticeDrawer &ADrawer)
    : FBuffer(ASize, QImage::Format_ARGB32_Premultiplied),
      FScreen(ASize, QImage::Format_ARGB32_Premultiplied), FCanvas(&FBuffer), FDrawer(ADrawer)
  {
    FBuffer.fill(Qt::white);
  }
  TKXPainterCanvas &Canvas() { return FCanvas; }
  const QImage &Buffer() const { return FBuffer; }
  void SetSize(QSize APage) { FPage = APage; }
  int HPos() const { return FPos.x(); }
  int VPos() const { return FPos.y(); }
  int ClientWidth() const { return FBuffer.width(); }
  int ClientHeight() const { return FBuffer.height(); }
  int HSize() const { return FPage.width(); }
  int VSize() const { return FPage.height(); }
  void SetOffset(QPoint APos)
  {
    const QPoint pos(std::clamp(APos.x(), std::min(0, ClientWidth() - HSize()), 0),
                     std::clamp(APos.y(), std::min(0, ClientHeight() - VSize()), 0));
    if (pos == FPos)
      return;
    FPos = pos;
    Update();
  }
  void Update()
  {
    FDrawer.DrawToCanvas(&FCanvas, FPos.x(), FPos.y());
    QPainter painter(&FScreen);
    painter.drawImage(0, 0, FBuffer);
  }

private:
  QImage FBuffer, FScreen;
  TKXPainterCanvas FCanvas;
  TLatticeDrawer &FDrawer;
  QSize FPage;
  QPoint FPos;
};

// round(cells * ADensity) + 1 distinct cells drawn from a generator seeded with ASeed.
TKXContext RandomContext(int32_t AObjs, int32_t AAttrs, double ADensity, uint64_t ASeed)
{
  TKXContext con;
  con.GenerateStdObjsAttrs(AObjs, AAttrs);
  const int64_t cells = int64_t(AObjs) * AAttrs;
  const int64_t crosses = std::min<int64_t>(cells, int64_t(double(cells) * ADensity + 0.5) + 1);
  std::mt19937_64 rng(ASeed);
  for (int64_t placed = 0; placed < crosses;) {
    const auto o = int32_t(rng() % uint64_t(AObjs)), a = int32_t(rng() % uint64_t(AAttrs));
    if (!con.GetElem(o, a)) {
      con.SetElem(o, a, true);
      placed++;
    }
  }
  return con;
}

} // namespace

int main(int argc, char **argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const bool fromFile = argc > 1 && QString::fromLocal8Bit(argv[1]).endsWith(QLatin1String(".cxt"));
  const int zoomArg = fromFile ? 2 : 4;
  const float zoom = argc > zoomArg ? float(std::atof(argv[zoomArg])) : 1.0f;

  TKXLattice lattice;
  if (fromFile) {
    try {
      lattice.LoadConFromFile(argv[1], CFT_CXT);
    } catch (const std::exception &e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
  } else {
    const int objs = argc > 1 ? std::atoi(argv[1]) : 230;
    const int attrs = argc > 2 ? std::atoi(argv[2]) : 52;
    const double density = argc > 3 ? std::atof(argv[3]) : 0.2;
    const uint64_t seed = argc > 5 ? std::strtoull(argv[5], nullptr, 10) : 1;
    lattice.LoadAsContext(RandomContext(objs, attrs, density, seed));
  }
  lattice.Generate();
  size_t edges = 0;
  for (const auto &c : lattice.Concepts)
    edges += c->Children.size();

  TLatticeDrawer drawer(&lattice);
  drawer.DrawOptions.CalcLightColors();
  drawer.DrawOptions.FIsAntiAliased = true;
  const double layoutMs = Ms([&] { drawer.GenLayout(); });

  TView box(QSize(1280, 800), drawer);
  drawer.SetDestinationCanvas(&box.Canvas());
  drawer.DrawOptions.SetScale(zoom);
  box.SetSize(QSize(drawer.DrawOptions.FMaxPixels.X, drawer.DrawOptions.FMaxPixels.Y));

  const double firstMs = Ms([&] { box.Update(); });
  if (qEnvironmentVariableIsSet("BAXEL_BENCH_PICTURE"))
    box.Buffer().save(qEnvironmentVariable("BAXEL_BENCH_PICTURE"));

  // Scroll steps of one wheel notch (three lines of 18 pixels), down and back up.
  std::vector<double> scroll;
  int step = -54;
  for (int i = 0; i < 200; ++i) {
    if (box.VPos() + step < box.ClientHeight() - box.VSize() || box.VPos() + step > 0)
      step = -step;
    scroll.push_back(Ms([&] { box.SetOffset(QPoint(box.HPos(), box.VPos() + step)); }));
  }
  // Panning ticks: 22 pixels a tick, diagonally.
  std::vector<double> pan;
  int dx = -22, dy = -22;
  for (int i = 0; i < 200; ++i) {
    if (box.HPos() + dx < box.ClientWidth() - box.HSize() || box.HPos() + dx > 0)
      dx = -dx;
    if (box.VPos() + dy < box.ClientHeight() - box.VSize() || box.VPos() + dy > 0)
      dy = -dy;
    pan.push_back(Ms([&] { box.SetOffset(QPoint(box.HPos() + dx, box.VPos() + dy)); }));
  }
  // A change that keeps the view: a new selection, repainted at once (only where it shows).
  std::vector<double> redraw;
  for (int i = 0; i < 15; ++i) {
    drawer.SetSelectedVertex((i * 7919) % lattice.VertexCount());
    redraw.push_back(Ms([&] { box.Update(); }));
  }

  // A change of every node: a new label colour, so the whole page is drawn again.
  std::vector<double> full;
  for (int i = 0; i < 7; ++i) {
    drawer.DrawOptions.FCAttrsBK = i % 2 ? 0xCFC6FF : 0xC0C0FF;
    full.push_back(Ms([&] { box.Update(); }));
  }

  QTemporaryDir dir;
  QElapsedTimer emfTimer;
  emfTimer.start();
  const bool saved = drawer.SaveToEMF(dir.filePath("diagram.emf"));
  const double emfS = emfTimer.nsecsElapsed() / 1e9;

  std::printf("concepts %d\n", lattice.VertexCount());
  std::printf("edges %zu\n", edges);
  std::printf("zoom %.2f\n", double(zoom));
  std::printf("page_px %dx%d\n", drawer.DrawOptions.FMaxPixels.X, drawer.DrawOptions.FMaxPixels.Y);
  std::printf("layout_ms %.2f\n", layoutMs);
  std::printf("first_draw_ms %.2f\n", firstMs);
  std::printf("scroll_ms %.3f\n", Median(scroll));
  std::printf("scroll_max_ms %.2f\n", Max(scroll));
  std::printf("pan_ms %.3f\n", Median(pan));
  std::printf("pan_max_ms %.2f\n", Max(pan));
  std::printf("redraw_ms %.2f\n", Median(redraw));
  std::printf("full_redraw_ms %.2f\n", Median(full));
  std::printf("emf_s %.3f\n", emfS);
  std::printf("emf_written %d\n", saved ? 1 : 0);
  return saved ? 0 : 1;
}
