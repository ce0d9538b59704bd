/*
 * Holds a settings file in memory as ordered sections of ordered entries, filled by load in the
 * constructor. Reads are answered from memory alone; each public write changes memory and then has
 * save rewrite the whole file. A change made on disk after construction is therefore not seen, and
 * the next write replaces it. When save fails, the new value stays in memory although the write
 * returns false.
 */
#include "platform/text/inifile.h"

#include "platform/text/gbk.h"

#include <QFile>
#include <QSaveFile>

namespace text {

IniFile::IniFile(const QString &path) : m_path(path)
{
    load();
}

void IniFile::load()
{
    m_sections.clear();
    QFile file(m_path);
    // A file that cannot be opened leaves no sections, so reads give their defaults.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString content = fromGbkLossy(file.readAll());
    Section *current = nullptr;
    for (QString line : content.split(u'\n')) {
        line = line.trimmed();
        // Blank lines and comment lines are not kept in memory, so a later save writes the file
        // without them.
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2);
            // A section name met again continues the earlier section, so its entries are joined
            // there.
            current = findSection(name);
            if (!current) {
                m_sections.push_back({name, {}});
                current = &m_sections.back();
            }
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!current || equals < 0)
            continue;
        // Only the first = divides the line, and the value keeps its leading space: "Path = a=b"
        // gives key "Path" and value " a=b".
        current->entries.push_back({line.left(equals).trimmed(), line.mid(equals + 1)});
    }
}

bool IniFile::save() const
{
    QString content;
    for (const Section &section : m_sections) {
        content += u'[' + section.name + QStringLiteral("]\r\n");
        for (const Entry &entry : section.entries)
            content += entry.key + u'=' + entry.value + QStringLiteral("\r\n");
        content += QStringLiteral("\r\n");
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(toGbkLossy(content));
    // commit replaces the old file only if the writing succeeded; a failed write above makes it
    // return false.
    return file.commit();
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    for (const Section &section : m_sections) {
        if (section.name.compare(name, Qt::CaseInsensitive) == 0)
            return &section;
    }
    return nullptr;
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    return const_cast<Section *>(std::as_const(*this).findSection(name));
}

QString IniFile::readString(const QString &section, const QString &key,
                            const QString &defaultValue) const
{
    if (const Section *s = findSection(section)) {
        // With a repeated key the first entry counts, the same one that set changes.
        for (const Entry &entry : s->entries) {
            if (entry.key.compare(key, Qt::CaseInsensitive) == 0)
                return entry.value;
        }
    }
    return defaultValue;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    bool ok = false;
    const int value = readString(section, key).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

bool IniFile::sectionExists(const QString &section) const
{
    return findSection(section) != nullptr;
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Section &section : m_sections)
        names << section.name;
    return names;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList names;
    if (const Section *s = findSection(section)) {
        for (const Entry &entry : s->entries)
            names << entry.key;
    }
    return names;
}

void IniFile::set(const QString &section, const QString &key, const QString &value)
{
    Section *s = findSection(section);
    if (!s) {
        m_sections.push_back({section, {}});
        s = &m_sections.back();
    }
    for (Entry &entry : s->entries) {
        if (entry.key.compare(key, Qt::CaseInsensitive) == 0) {
            entry.value = value;
            return;
        }
    }
    s->entries.push_back({key, value});
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    set(section, key, value);
    return save();
}

bool IniFile::writeStrings(const QList<Value> &values)
{
    // set touches memory only, so the loop costs one rewrite; a key given twice ends with its last
    // value.
    for (const Value &v : values)
        set(v.section, v.key, v.value);
    return save();
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::deleteKey(const QString &section, const QString &key)
{
    if (Section *s = findSection(section)) {
        // Removes every repeat of the key; dropping just the first would let a later one be read.
        std::erase_if(s->entries, [&](const Entry &entry) {
            return entry.key.compare(key, Qt::CaseInsensitive) == 0;
        });
    }
    return save();
}

bool IniFile::eraseSection(const QString &section)
{
    std::erase_if(m_sections, [&](const Section &s) {
        return s.name.compare(section, Qt::CaseInsensitive) == 0;
    });
    return save();
}

} // namespace text
