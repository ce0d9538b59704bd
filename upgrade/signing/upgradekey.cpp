// Makes the key pair that signs upgrade files:
//   upgradekey <private key file> <public key file>
// The private key stays with the administrator who uploads; the public key goes to
// sjsz/upgradekey.pub of every workstation.
#include "upgrade/signing/upgradesigning.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: upgradekey <private key file> <public key file>\n");
        return 2;
    }
    const QString secretPath = QString::fromLocal8Bit(argv[1]);
    const QString publicPath = QString::fromLocal8Bit(argv[2]);
    QString error;
    if (!upgrade::makeKeyPair(secretPath, publicPath, &error)) {
        std::fprintf(stderr, "upgradekey: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    std::printf("private key: %s (keep it private)\npublic key:  %s (copy to sjsz/ of every "
                "workstation)\n",
                secretPath.toLocal8Bit().constData(), publicPath.toLocal8Bit().constData());
    return 0;
}
