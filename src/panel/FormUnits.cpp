/*
 * Converts a font's dialog units to pixels, scaling by its measured letter width and line height
 * and rounding each value to nearest.
 */
#include "panel/FormUnits.h"

#include <QFontMetrics>
#include <QString>
#include <algorithm>

CFormUnits::CFormUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    // The average over the letters, rounded the way dialog templates have always been scaled.
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // 312 pixels over 52 letters: 312 / 26 = 12 is twice the average, and (12 + 1) / 2 = 6 rounds
    // it.
    m_baseX = std::max(1, (letters / 26 + 1) / 2);
    m_baseY = std::max(1, metrics.height());
}

int CFormUnits::X(int units) const
{
    return (units * m_baseX + 2) / 4;
}

int CFormUnits::Y(int units) const
{
    return (units * m_baseY + 4) / 8;
}

QRect CFormUnits::Rect(const DluRect& r) const
{
    const int left = X(r.x);
    const int top = Y(r.y);
    return {left, top, X(r.x + r.width) - left, Y(r.y + r.height) - top};
}
