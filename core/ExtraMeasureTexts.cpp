// The texts of the extra measures as the window shows them, apart from ExtraMeasures.cpp, which
// the workbook writer's module compiles on its own without the number texts.
#include "core/ExtraMeasures.h"

#include "core/NumberText.h"

namespace varnexa {

std::string f_extra_cell_text(const ExtraCell& cell)
{
    switch (cell.kind) {
    case ExtraCell::Kind::Number:
        return f_format_g(cell.dNumber);
    case ExtraCell::Kind::Count:
        return f_format_int(cell.iCount);
    case ExtraCell::Kind::Text:
        return cell.sText;
    case ExtraCell::Kind::Empty:
        break;
    }
    return {};
}

std::string f_extra_column_names(std::string_view sMeasure)
{
    std::string s;
    for (const ExtraColumn& column : kExtraColumns) {
        if (column.sMeasure == sMeasure) {
            s += s.empty() ? "" : ", ";
            s += column.sName;
        }
    }
    return s;
}

} // namespace varnexa
