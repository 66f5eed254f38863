// What a window where cards and keys are typed says when a control refuses a character that
// the catalogue's files cannot hold (emoji, Chinese, Cyrillic...): a line in a status bar of
// its own along the window's foot, where the user looks while typing.
#pragma once

#include <functional>

#include <QString>

namespace cf::ui {
class Form;
}

namespace cf::app {

QString refusedCharacterText();

// Adds the status bar to the window and answers the handler that its edits and notes run on
// a refusal.
std::function<void()> addRefusalStatusBar(ui::Form& window);

}  // namespace cf::app
