#include "ui/CDialogUnits.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

namespace varnexa::ui {

namespace {

// The base width of the templates' own font at 96 dots per inch, for which the report columns'
// pixel widths were chosen.
constexpr int kTemplateBaseX = 6;

} // namespace

CDialogUnits::CDialogUnits(const QFont& font)
{
    // The average width of the 52 letters, rounded, and the font's height: the base units the
    // dialog templates were laid out in.
    const QFontMetrics fm(font);
    const int iWidth = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    iBaseX = (iWidth / 26 + 1) / 2;
    iBaseY = fm.height();
}

QRect CDialogUnits::f_rect(int x, int y, int w, int h) const
{
    const int left = x * iBaseX / 4;
    const int top = y * iBaseY / 8;
    const int right = (x + w) * iBaseX / 4;
    const int bottom = (y + h) * iBaseY / 8;
    return {left, top, right - left, bottom - top};
}

QSize CDialogUnits::f_size(int w, int h) const
{
    return {w * iBaseX / 4, h * iBaseY / 8};
}

void CDialogUnits::f_place(QWidget* pWidget, int x, int y, int w, int h, int iTop) const
{
    pWidget->setGeometry(f_rect(x, y, w, h).translated(0, iTop));
}

int CDialogUnits::f_column_width(int iPixels) const
{
    return iPixels * std::max(iBaseX, kTemplateBaseX) / kTemplateBaseX;
}

CDialogLayout::CDialogLayout(const QFont& f)
    : font(f)
{
}

void CDialogLayout::f_add(QWidget* pWidget, int x, int y, int w, int h, bool bText)
{
    vItems.push_back({pWidget, x, y, w, h, bText});
}

QPushButton* CDialogLayout::f_add_button(QWidget* pParent, const QString& sName, const QString& sText,
                                         bool bAutoDefault, int x, int y, int w, int h)
{
    auto* p = new QPushButton(sText, pParent);
    p->setObjectName(sName);
    p->setAutoDefault(bAutoDefault);
    f_add(p, x, y, w, h, true);
    return p;
}

CDialogUnits CDialogLayout::f_apply(int iTop)
{
    CDialogUnits units(font);
    for (const Item& item : vItems) {
        if (item.bText && item.w > 0) {
            const int iNeed = item.pWidget->sizeHint().width();
            units.iBaseX = std::max(units.iBaseX, (iNeed * 4 + item.w - 1) / item.w);
        }
    }
    for (const Item& item : vItems) {
        units.f_place(item.pWidget, item.x, item.y, item.w, item.h, iTop);
    }
    return units;
}

} // namespace varnexa::ui
