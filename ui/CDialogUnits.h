// Places a dialog's controls where its template puts them: template coordinates are dialog units,
// a quarter of the dialog font's average character width and an eighth of its height, so the
// arrangement is the template's at any font size and screen scale.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

class QPushButton;
class QWidget;

namespace varnexa::ui {

class CDialogUnits
{
public:
    explicit CDialogUnits(const QFont& font);

    QRect f_rect(int x, int y, int w, int h) const;
    QSize f_size(int w, int h) const;

    // Sets the widget's geometry from template coordinates, shifted down by iTop pixels (room for
    // a menu bar above the template's client area).
    void f_place(QWidget* pWidget, int x, int y, int w, int h, int iTop = 0) const;

    // A report column's pixel width, given for the templates' font, at this font.
    int f_column_width(int iPixels) const;

    int iBaseX; // average character width in pixels
    int iBaseY; // character height in pixels
};

// Collects a template's controls, then places them all at once. The desktop's font may set
// its letters wider than the template's font did relative to their average width; the
// horizontal unit then grows until every text fits its control, so the whole arrangement keeps
// its proportions instead of clipping its captions.
class CDialogLayout
{
public:
    explicit CDialogLayout(const QFont& font);

    // bText: the control shows a caption that must fit its width.
    void f_add(QWidget* pWidget, int x, int y, int w, int h, bool bText = false);

    // A push button of pParent, named sName, placed as a captioned control. bAutoDefault: Enter
    // presses it while it has the focus (Qt's auto-default).
    QPushButton* f_add_button(QWidget* pParent, const QString& sName, const QString& sText, bool bAutoDefault, int x,
                              int y, int w, int h);

    // Places every control below iTop and returns the units used.
    CDialogUnits f_apply(int iTop = 0);

private:
    struct Item
    {
        QWidget* pWidget;
        int x, y, w, h;
        bool bText;
    };
    QFont font;
    std::vector<Item> vItems;
};

} // namespace varnexa::ui
