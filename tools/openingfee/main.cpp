/*
 * Connects openingfee::run to the terminal: it passes on the arguments, both output streams and a
 * prompt function, and returns the result as exit code. Prompts go to stderr, so redirected output
 * holds only the answer.
 */
#include "tools/openingfee/openingfee.h"

#include <QCoreApplication>
#include <QTextStream>

#include <iostream>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace {

// The prompt on the terminal; a secret is typed without echo where stdin is one.
std::optional<QString> askAtTerminal(const QString &prompt, bool secret)
{
    QTextStream shown(stderr);
    shown << prompt;
    shown.flush();
    termios saved{};
    // True only once the current settings are in saved, so restoring never writes the zeroed
    // structure.
    const bool hidden = secret && isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (hidden) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    const bool read = bool(std::getline(std::cin, line));
    if (hidden) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The Enter key was not echoed either, so the line is ended here.
        shown << Qt::endl;
    }
    if (!read)
        return std::nullopt;
    return QString::fromLocal8Bit(line);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return openingfee::run(app.arguments().mid(1), out, err, askAtTerminal);
}
