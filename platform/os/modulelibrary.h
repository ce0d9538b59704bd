#pragma once

#include <QString>

namespace os {

// A shared library opened with dlopen(RTLD_NOW | RTLD_LOCAL); closed only by unload().
class ModuleLibrary
{
public:
    ModuleLibrary() = default;
    ~ModuleLibrary() = default; // libraries stay loaded for the life of the process
    ModuleLibrary(const ModuleLibrary &) = delete;
    ModuleLibrary &operator=(const ModuleLibrary &) = delete;

    bool load(const QString &path);
    bool isLoaded() const { return m_handle != nullptr; }
    void *symbol(const char *name) const;
    void unload();
    QString errorString() const { return m_error; }

private:
    void *m_handle = nullptr;
    QString m_error;
};

} // namespace os
