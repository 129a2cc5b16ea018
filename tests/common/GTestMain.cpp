#include "TestHome.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>

// Every GoogleTest program runs inside a temporary home folder and with a QCoreApplication.
int main(int argc, char **argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  auto home = std::make_unique<TTestHome>();
  QCoreApplication app(argc, argv);
  const int result = RUN_ALL_TESTS();
  return result;
}
