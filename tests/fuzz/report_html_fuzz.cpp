// The report window's reader on any bytes: what it refuses it names a reason for; what it opens is
// laid out without reading any file, and the report saved from it opens again.
#include "services/ReportDocument.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static int argc = 1;
  static char name[] = "report_html_fuzz";
  static char *argv[] = {name, nullptr};
  // Alive to the end of the process: destroying it at exit frees the font caches only in part,
  // which the leak check would report on every run.
  static const auto *const app = new QGuiApplication(argc, argv);
  (void)app;
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  if (!ReportProblem(bytes).isEmpty())
    return 0;
  TReportDocument doc;
  ReportFromHtml(bytes, doc);
  doc.setTextWidth(400);
  if (!(doc.size().height() >= 0))
    std::abort();
  const QByteArray saved = ReportToHtml(doc);
  if (!ReportProblem(saved).isEmpty())
    std::abort();
  TReportDocument back;
  ReportFromHtml(saved, back);
  return 0;
}
