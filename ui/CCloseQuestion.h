// The one question a window asks before it closes with work the user has not saved.
#pragma once

#include <QString>

class QWidget;

namespace varnexa::ui {

// Asks sText with Close and Cancel (Cancel the default, so a stray Enter keeps the work) in a
// message box named "CloseQuestion"; true when the user chose to close.
bool f_ask_to_close(QWidget* pParent, const QString& sText);

// The same question before another step that loses the work: sGoOn names the button that takes
// it ("Load"); the box is named "DiscardQuestion". True when the user chose to go on.
bool f_ask_to_go_on(QWidget* pParent, const QString& sText, const QString& sGoOn);

} // namespace varnexa::ui
