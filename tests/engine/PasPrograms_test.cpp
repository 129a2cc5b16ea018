#include "PasTest_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The whole programs of data/programs (run by the engine with the other data scripts) print the
// same with Free Pascal's Delphi mode.
TEST(PasPrograms, AgreeWithFreePascal)
{
  const QDir dir(QStringLiteral(BAXEL_TEST_DATA "/programs"));
  std::vector<QByteArray> texts; // the cases point into these
  for (const QString &name : dir.entryList({QStringLiteral("*.pas")}, QDir::Files, QDir::Name)) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    const QString source = QString::fromUtf8(f.readAll());
    texts.push_back(name.toUtf8());
    texts.push_back(source.toUtf8());
    texts.push_back(ExpectedOutput(source).toUtf8());
  }
  ASSERT_FALSE(texts.empty());
  std::vector<TOutputCase> cases;
  for (size_t i = 0; i < texts.size(); i += 3)
    cases.push_back({texts[i].constData(), texts[i + 1].constData(), texts[i + 2].constData()});
  ExpectFpcOutputs(cases.data(), cases.size());
}

} // namespace
