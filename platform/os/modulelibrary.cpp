/*
 * Opens a shared library, looks up its symbols and closes it through one handle that is null
 * whenever nothing is loaded.
 */
#include "platform/os/modulelibrary.h"

#include <QFile>

#include <dlfcn.h>

namespace os {

bool ModuleLibrary::load(const QString &path)
{
    // A failed load therefore leaves no library open, not even the former one.
    unload();
    m_handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char *error = dlerror();
        m_error = QString::fromLocal8Bit(error ? error : "dlopen failed");
        return false;
    }
    return true;
}

void *ModuleLibrary::symbol(const char *name) const
{
    return m_handle ? dlsym(m_handle, name) : nullptr;
}

void ModuleLibrary::unload()
{
    if (m_handle) {
        dlclose(m_handle);
        m_handle = nullptr;
    }
}

} // namespace os
