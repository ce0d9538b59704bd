// The main of every test program: an offscreen QApplication and a private
// configuration folder, so no test touches the user's key file.
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("waterhub"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
