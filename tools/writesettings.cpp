// Writes the server settings file: writesettings <dlinfo.dt> <server> <login>
// The password is read from standard input, so it never shows in a process list.
#include "runtime/U_subsoft.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: writesettings <dlinfo.dt> <server> <login> < password\n");
        return 2;
    }
    QTextStream input(stdin);
    const QString password = input.readLine();
    if (!writeServerSettings(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                             QString::fromLocal8Bit(argv[3]), password)) {
        std::fprintf(stderr, "writesettings: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
