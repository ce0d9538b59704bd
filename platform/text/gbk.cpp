#include "platform/text/gbk.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <iconv.h>

namespace text {

namespace {

// Converts with iconv; stops at the first byte sequence that cannot be converted
// unless lossy, in which case it writes '?' for it and goes on.
std::optional<QByteArray> convert(const char *to, const char *from, const QByteArray &input,
                                  bool lossy)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    QByteArray output;
    output.resize(input.size() * 2 + 16);
    char *in = const_cast<char *>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    char *out = output.data();
    size_t outLeft = static_cast<size_t>(output.size());
    bool ok = true;
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            const qsizetype used = out - output.data();
            output.resize(output.size() * 2);
            out = output.data() + used;
            outLeft = static_cast<size_t>(output.size() - used);
            continue;
        }
        if (!lossy) {
            ok = false;
            break;
        }
        // Skip one character of the input (a whole UTF-8 sequence, or one byte).
        size_t skip = 1;
        if (std::string_view(from) == "UTF-8") {
            const unsigned char lead = static_cast<unsigned char>(*in);
            skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            skip = std::min(skip, inLeft);
        }
        in += skip;
        inLeft -= skip;
        if (outLeft < 1) {
            const qsizetype used = out - output.data();
            output.resize(output.size() * 2);
            out = output.data() + used;
            outLeft = static_cast<size_t>(output.size() - used);
        }
        *out++ = '?';
        --outLeft;
    }
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    output.resize(out - output.data());
    return output;
}

} // namespace

namespace {
// glibc maps the euro sign to 0x80 as code page 936 does; the server's GBK has no
// such character, so the client refuses it too rather than write what the server
// would refuse.
constexpr char16_t kEuro = u'\u20AC';
}

std::optional<QByteArray> toGbk(const QString &text)
{
    if (text.contains(QChar(kEuro)))
        return std::nullopt;
    return convert("GBK", "UTF-8", text.toUtf8(), false);
}

std::optional<QString> fromGbk(const QByteArray &bytes)
{
    const auto utf8 = convert("UTF-8", "GBK", bytes, false);
    if (!utf8)
        return std::nullopt;
    return QString::fromUtf8(*utf8);
}

QByteArray toGbkLossy(const QString &text)
{
    QString clean = text;
    clean.replace(QChar(kEuro), u'?');
    return convert("GBK", "UTF-8", clean.toUtf8(), true).value_or(QByteArray());
}

QString fromGbkLossy(const QByteArray &bytes)
{
    return QString::fromUtf8(convert("UTF-8", "GBK", bytes, true).value_or(QByteArray()));
}

} // namespace text
