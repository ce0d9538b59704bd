/*
 * Puts a UTF-8 caption into the caller's buffer as GBK; a shorter caption is padded with zeros up
 * to size.
 */
#include "runtime/moduleentry.h"

#include <cstring>

namespace moduleentry {

char *describe(const char *captionUtf8, char *buffer, int size)
{
    if (!buffer || size <= 0)
        return buffer;
    const QByteArray caption = text::toGbkLossy(QString::fromUtf8(captionUtf8));
    std::strncpy(buffer, caption.constData(), static_cast<size_t>(size));
    return buffer;
}

} // namespace moduleentry
