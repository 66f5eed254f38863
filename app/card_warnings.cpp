#include "app/card_warnings.h"

#include "app/timed_messages.h"

namespace cf::app {

void warnCatalogueInUse(TPrincipal& main) {
    main.MensageAuto(514, 170, kMessageInUse, ui::kRed);
}

void warnPictureUnusable(TPrincipal& main) {
    main.MensageAuto(514, 170, kMessagePictureUnusable, ui::kYellow);
}

void warnPictureNotShown(TPrincipal& main) {
    main.MensageAuto(514, 170, kMessagePictureNotShown, ui::kYellow);
}

bool warnUnchanged(TPrincipal& main, CardOutcome outcome) {
    switch (outcome) {
        case CardOutcome::InUse:
            warnCatalogueInUse(main);
            return true;
        case CardOutcome::NotTheCard:
            main.MensageAuto(514, 170, kMessageNotTheCard, ui::kYellow);
            return true;
        default:
            return false;
    }
}

}  // namespace cf::app
