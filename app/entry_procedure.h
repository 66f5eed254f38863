// The catalogue's entry procedure and the services it gives the table engine.
#pragma once

namespace cf::ui {
class Application;
}

namespace cf::app {

// Fixes the engine's settings (default driver DBFCDX, dates as dd/mm/yyyy), configures the
// application object, creates the main window and runs the message loop; returns when the
// main window has closed.
void entryProcedure(ui::Application& app);

// The engine's message boxes shown as the program's own (texts in Windows-1252), and its long
// waits letting the message loop run. Removed again before the application object goes.
void installEngineServices();
void removeEngineServices();

}  // namespace cf::app
