#pragma once
// The program's message box: one OK button, the caption "Morvi" as its title, modal.

#include <string>

#include "app/messages.h"

class QWidget;

namespace morvi {

// Returns when the user has closed the box. `text` may hold CR LF line breaks.
void ShowMessageBox(QWidget* parent, MessageIcon icon, const std::string& text);

}  // namespace morvi
