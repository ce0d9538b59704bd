#include "runtime/receipts/amountwords.h"

#include <algorithm>

namespace receipts {

namespace {

QString spelled(const QString &amountText)
{
    static const QString numerals = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    QString words = QStringLiteral("￥");
    for (const QChar c : amountText) {
        if (c >= u'0' && c <= u'9')
            words += numerals.at(c.unicode() - u'0');
        else
            words += c;
    }
    return words;
}

} // namespace

AmountInWords amountInWords(const QString &amountText)
{
    const QString words = spelled(amountText.trimmed());
    const qsizetype n = words.size();
    // The k-th character counted from 1; a place before the first takes the first.
    const auto at = [&words](qsizetype k) {
        return QString(words.at(std::max<qsizetype>(k, 1) - 1));
    };
    // Up to four digits fill only the boxes they need; an empty amount (￥ alone) and
    // an amount of five characters or more fill all five.
    const bool allFive = n == 1 || n >= 5;
    AmountInWords boxes;
    boxes.yuan = at(n);
    boxes.shi = at(n - 1);
    if (n >= 3 || allFive)
        boxes.bai = at(n - 2);
    if (n >= 4 || allFive)
        boxes.qian = at(n - 3);
    if (allFive)
        boxes.wan = at(n - 4);
    return boxes;
}

bool fitsDigitBoxes(const QString &amountText)
{
    const QString text = amountText.trimmed();
    if (text.isEmpty() || text.size() > 5)
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace receipts
