#include "tools/openingfee/openingfee.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QTextStream out(stdout);
  QTextStream err(stderr);
  return openingfee::run(app.arguments().mid(1), out, err);
}
