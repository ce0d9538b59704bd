#pragma once

// The amount in words of a receipt: the text of the bill's 开票金额 spelled character
// by character in capital numerals (零 壹 … 玖; any other character stays), with ￥ in
// front, and the last characters put into the five digit boxes from the right. 角 and
// 分 always print "0" (the digit).

#include <QString>

namespace receipts {

struct AmountInWords
{
    QString wan;  // Dt_W 万
    QString qian; // Dt_Q 仟
    QString bai;  // Dt_B 佰
    QString shi;  // Dt_S 拾
    QString yuan; // Dt_Y 元
};

// The boxes of amountText (trimmed). 35 gives 佰 ￥, 拾 叁, 元 伍 and 万, 仟 empty; an
// empty amount gives ￥ in all five boxes; a longer amount loses its leading digits,
// which is why a printer first checks fitsDigitBoxes().
AmountInWords amountInWords(const QString &amountText);

// True when amountText (trimmed) is a whole amount the five boxes hold as it is: one
// to five digits, no sign, no decimal point.
bool fitsDigitBoxes(const QString &amountText);

} // namespace receipts
