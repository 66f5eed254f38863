/*
 * Turns the outcomes of table and card operations into timed messages and tells the calling
 * command whether to stop. A card outcome enters at warnUnchanged, which hands the table's own
 * failures to settleFilmTable; that shows the matching warning or, for a damaged bag, starts the
 * rebuild. The table must be closed by then, because the rebuild opens it exclusively and renames
 * the bag's file.
 */
#include "app/card_warnings.h"

#include "app/timed_messages.h"

namespace cf::app {
namespace {

void showLongMessage(TPrincipal& main, int message) {
    main.MensageAuto(kLongMessageWidth, kLongMessageHeight, message, ui::kRed);
}

}  // namespace

void warnCatalogueInUse(TPrincipal& main) {
    main.MensageAuto(514, 170, kMessageInUse, ui::kRed);
}

void warnPictureUnusable(TPrincipal& main) {
    main.MensageAuto(514, 170, kMessagePictureUnusable, ui::kYellow);
}

void warnPictureNotShown(TPrincipal& main) {
    main.MensageAuto(514, 170, kMessagePictureNotShown, ui::kYellow);
}

void warnReadOnly(TPrincipal& main) {
    main.MensageAuto(kLongMessageWidth, kShortMessageHeight, kMessageReadOnly, ui::kRed);
}

bool rebuildDamagedBag(TPrincipal& main) {
    const TableOutcome rebuilt = rebuildFilmBag();
    switch (rebuilt) {
        case TableOutcome::Done:
            main.MensageAuto(kLongMessageWidth, kLongMessageHeight, kMessageBagRebuilt, ui::kGreen);
            return true;
        // ReadOnly also covers a file that could not be erased or renamed, so it gets a message of
        // its own here instead of settleFilmTable's read-only warning.
        case TableOutcome::ReadOnly:
            showLongMessage(main, kMessageBagNotRebuilt);
            return false;
        default:
            // The table itself failed or is held: that is what the user is told.
            settleFilmTable(main, rebuilt);
            return false;
    }
}

bool settleFilmTable(TPrincipal& main, TableOutcome outcome) {
    switch (outcome) {
        case TableOutcome::Done:
            return false;
        case TableOutcome::InUse:
            warnCatalogueInUse(main);
            break;
        case TableOutcome::ReadOnly:
            warnReadOnly(main);
            break;
        case TableOutcome::BagDamaged:
            // The rebuild's answer is not used: even with a whole bag, the command that met the
            // damage ends.
            rebuildDamagedBag(main);
            break;
        case TableOutcome::TableDamaged:
            showLongMessage(main, kMessageTableDamaged);
            break;
        case TableOutcome::MemoDamaged:
            showLongMessage(main, kMessageMemoDamaged);
            break;
    }
    return true;
}

bool warnUnchanged(TPrincipal& main, CardOutcome outcome) {
    switch (outcome) {
        case CardOutcome::InUse:
        case CardOutcome::ReadOnly:
        case CardOutcome::BagDamaged:
        case CardOutcome::TableDamaged:
        case CardOutcome::MemoDamaged:
            return settleFilmTable(main, tableOutcomeOf(outcome));
        case CardOutcome::NotTheCard:
            main.MensageAuto(514, 170, kMessageNotTheCard, ui::kYellow);
            return true;
        // NotFound lands here too and shows nothing, so FichaRecNue and ConBoImpri turn it into
        // NotTheCard before they call.
        default:
            return false;
    }
}

}  // namespace cf::app
