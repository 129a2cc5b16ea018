// Serves the query windows' test fixture on 127.0.0.1 until stopped, for trying the windows by
// hand: lds_fixture_server [port] (default 8443, the document store's port).
#include "common/HttpTestServer.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
  QCoreApplication app(argc, argv);
  const quint16 port = argc > 1 ? quint16(QString(argv[1]).toUInt()) : quint16(8443);
  THttpTestServer server(LDSFixture(), port);
  QTextStream out(stdout);
  if (server.Port() == 0) {
    out << "Cannot listen on 127.0.0.1:" << port << Qt::endl;
    return 1;
  }
  out << "Serving the fixture store and the REST routes on " << server.BaseUrl() << Qt::endl;
  return app.exec();
}
