// A catalogue of made-up cards for the pictures people look at (screenshots and printed
// samples): the film table in the current folder, filled through the table engine.
#pragma once

#include <QByteArray>
#include <QString>

namespace cf::app {

class TPrincipal;

// Fills the film table of the current folder with `cards` cards (the first ones with well-known
// titles, each with a drawn poster as its picture and a few lines of notes). The main window
// creates the table when it is missing; the table engine must be running.
bool fillSampleCatalogue(TPrincipal& main, int cards);

// Prints the first card (or the card of the title given) as the card window does: its picture
// in a temporary file of its own in the folder, removed after the print.
bool printSampleCard(TPrincipal& main, const QString& folder, const QString& title = {});

// Adds cards whose values fill their fields (numbers of ten digits, titles of 45 characters,
// names of 27, "Estados Unidos", "Blanco y Negro", long themes) to the film table, for the
// printed samples: every value must print whole.
bool addFilledSampleCards();

// The title of the first of those cards, the one printed as the sample card.
QString filledSampleTitle();

// The poster drawn for a card: a JPEG picture file's bytes.
QByteArray samplePoster(const QString& title);

}  // namespace cf::app
