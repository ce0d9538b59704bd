#include "runtime/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Texts Qt 6 moved to a new context that its Chinese translation does not hold yet: the
// file dialog's type column ("Folder") comes from QAbstractFileIconProvider, whose texts
// the translation still keeps under the file dialog's older contexts.
class MovedTexts : public QTranslator
{
public:
    MovedTexts(const QTranslator *qtbase, QObject *parent)
        : QTranslator(parent), m_qtbase(qtbase)
    {
    }

    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        for (const char *older : {"QFileIconProvider", "QFileDialog", "QFileSystemModel"}) {
            QString text = m_qtbase->translate(older, sourceText, disambiguation, n);
            if (text.isEmpty() && disambiguation)
                text = m_qtbase->translate(older, sourceText, nullptr, n);
            if (!text.isEmpty())
                return text;
        }
        return {};
    }

private:
    const QTranslator *m_qtbase;
};

} // namespace

bool installQtTranslations()
{
    // The program works in Chinese whatever the workstation's locale: dates and names
    // of months and days that Qt writes follow it.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    // Installed last, asked first; it answers only for the moved texts.
    return QCoreApplication::installTranslator(
        new MovedTexts(translator, QCoreApplication::instance()));
}
