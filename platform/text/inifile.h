#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace text {

// An INI file with the semantics the settings files have always had: sections and
// keys compare without case, a missing key reads as the default, a write keeps
// every other key and goes to disk at once, and the text on disk is GBK.
class IniFile
{
public:
    explicit IniFile(const QString &path);

    QString fileName() const { return m_path; }

    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue = {}) const;
    // A missing key or a value that is no whole number gives the default.
    int readInteger(const QString &section, const QString &key, int defaultValue = 0) const;
    bool sectionExists(const QString &section) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    // Each write rewrites the file (atomically); false when it cannot be written.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    // Many keys in one rewrite of the file, each as writeString would set it.
    struct Value
    {
        QString section;
        QString key;
        QString value;
    };
    bool writeStrings(const QList<Value> &values);
    bool deleteKey(const QString &section, const QString &key);
    bool eraseSection(const QString &section);

private:
    void set(const QString &section, const QString &key, const QString &value);

    struct Entry
    {
        QString key;
        QString value;
    };
    struct Section
    {
        QString name;
        std::vector<Entry> entries;
    };

    void load();
    bool save() const;
    const Section *findSection(const QString &name) const;
    Section *findSection(const QString &name);

    QString m_path;
    std::vector<Section> m_sections;
};

} // namespace text
