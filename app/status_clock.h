// The text of the main window's clock panel.
#pragma once

#include <QDateTime>
#include <QString>

namespace cf::app {

// "Son las: 09:05:07 del Lunes dia 03 de Marzo del Año 2008": a 24-hour time, the Spanish names
// of the weekday and the month, the day in two digits and the year in four.
QString clockText(const QDateTime& when);

}  // namespace cf::app
