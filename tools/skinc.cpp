// Compiles a Qt style sheet into a .skn skin file: skinc <input.qss> <output.skn>
#include "platform/ui/skin.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

// Exit code 2 means wrong usage, 1 a file that could not be opened or written.
int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: skinc <input.qss> <output.skn>\n");
        return 2;
    }
    QFile input(QString::fromLocal8Bit(argv[1]));
    if (!input.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "skinc: cannot read %s\n", argv[1]);
        return 1;
    }
    QSaveFile output(QString::fromLocal8Bit(argv[2]));
    // The chain stops at the first failure. QSaveFile puts the new bytes in place at commit, so a
    // failed run leaves an earlier output file as it was.
    if (!output.open(QIODevice::WriteOnly)
        || output.write(ui::compileSkin(QString::fromUtf8(input.readAll()))) < 0
        || !output.commit()) {
        std::fprintf(stderr, "skinc: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
