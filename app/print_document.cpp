/*
 * Runs the preview of the shared printer object and turns a Failed outcome into an error message
 * carrying the printer's own failure text.
 */
#include "app/print_document.h"

#include "engine/call_context.h"
#include "ui/form.h"
#include "ui/message_dialog.h"
#include "ui/printer.h"

namespace cf::app {

using namespace Qt::StringLiterals;

void previewAndPrint() {
    CF_CALL_CONTEXT("PREVIEWANDPRINT");
    ui::Printer& p = ui::printer();
    if (p.showPreview() == ui::PrintOutcome::Failed)
        ui::messageDialog(u"No se ha podido imprimir.\n"_s + p.failure(), ui::kMessageError,
                          ui::kButtonsOk, ui::kPositionActiveCentre);
    // Reached after a failure too, once its message has returned.
    p.setDialog(true);
}

}  // namespace cf::app
