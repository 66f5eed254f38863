// The editable card window: a new card, with its picture chosen from a file, or the
// correction of a stored card.
#include <functional>
#include <vector>

#include "app/card_layout.h"
#include "app/card_picture.h"
#include "app/card_warnings.h"
#include "app/current_card.h"
#include "app/refused_characters.h"
#include "engine/call_context.h"
#include "ui/edit.h"
#include "ui/image.h"
#include "ui/label.h"
#include "ui/memo.h"
#include "ui/open_dialog.h"
#include "ui/win1252.h"

namespace cf::app {
namespace {

using namespace Qt::StringLiterals;

// The current card of a new card before anything is entered: every value empty, so that the
// edits start empty (each value is padded to its field's width only when it is stored).
void resetCurrentCard(TPrincipal& main) {
    for (size_t i = 0; i < kCardValues; ++i)
        main.*kCardMembers[i] = Value::string("");
    main.oNom = Value::string("");
    main.oMe = Value::string("");
}

}  // namespace

void TPrincipal::FichaRecNue(const Value&, const QString& key, int operation) {
    CF_CALL_CONTEXT("TPRINCIPAL:FICHARECNUE");
    const int mode = operation == 1 ? 1 : 2;
    std::string picture;
    int flag = 0;
    // Declared before the window, so that the file goes only after the window has.
    TemporaryPicture shownPicture;
    ui::Form window;
    if (mode == 1) {
        resetCurrentCard(*this);
        ui::Image* pictureControl = buildCardWindow(*this, window, mode);
        CF_LINE();
        int64_t number = 0;
        if (warnUnchanged(*this, nextCardNumber(&number))) return;
        oNU = Value::integer(number, 10);
        CF_LINE();
        ui::OpenDialog dialog(&window);
        dialog.setTitle(u"BUSCAR EL CARTEL DE LA PELICULA"_s);
        dialog.setFilter(
            u"Archivos de Imágenes(*.bmp;*.jpg;*.jpeg;*.gif;*.png)."
            u"|*.bmp;*.jpg;*.jpeg;*.gif;*.png"_s);
        // A file that gives no picture is said so, and another may be chosen: a card never
        // keeps bytes that it cannot show.
        ChosenPicture chosen;
        for (;;) {
            if (!dialog.execute()) return;
            CF_LINE();
            chosen = readChosenPicture(dialog.fileName());
            if (chosen.usable && pictureControl->loadFromFile(dialog.fileName(), *chosen.kind))
                break;
            warnPictureUnusable(*this);
        }
        picture = chosen.bytes;
        oNom = textValue(chosen.name);
        oTN = textValue(chosen.title);
    } else {
        if (isEmptyKey(ui::toWindows1252(key))) return;
        CF_LINE();
        Card card;
        const CardOutcome found = loadCard(ui::toWindows1252(key), &card);
        if (warnUnchanged(*this, found == CardOutcome::NotFound ? CardOutcome::NotTheCard : found))
            return;
        setCurrentCard(*this, card);
        picture = card.picture;
        ui::Image* pictureControl = buildCardWindow(*this, window, mode);
        if (!showStoredPicture(pictureControl, picture, cardText(oNom), &shownPicture))
            warnPictureNotShown(*this);
        flag = 1;
    }

    CF_LINE();
    FichaVacia(&window, ui::kWhite);
    const std::function<void()> refused = addRefusalStatusBar(window);
    // Each control hands its text to its member when it loses the focus; the number is fixed.
    // An edit takes as many characters as its field holds, so that nothing typed is cut when
    // it is stored; Return moves on to the next control.
    std::vector<std::function<void()>> commits;
    std::vector<QWidget*> controls;
    for (const CardRow& row : kCardRows) {
        auto* edit = new ui::Edit(&window);
        edit->setFontFace(u"Arial"_s, 11);
        edit->setAlignment(row.editAlignment);
        edit->setMaxLength(fieldWidth(row.member));
        edit->setText(editText(this->*row.member));
        edit->setCursorPosition(0);
        edit->setOnRefused(refused);
        edit->setOnReturn([edit] { edit->focusNextControl(); });
        // The height the font needs: the layout's rows are given no room of their own.
        edit->setBounds(kValueLeft, row.editTop, row.editWidth, edit->sizeHint().height());
        if (row.member == &TPrincipal::oNU) {
            // The number is given, not typed: the focus starts in the title.
            edit->setReadOnly(true);
            edit->setFocusPolicy(Qt::NoFocus);
        } else {
            Value TPrincipal::*member = row.member;
            auto commit = [this, edit, member] { this->*member = textValue(edit->text()); };
            edit->setOnExit(commit);
            commits.push_back(commit);
            controls.push_back(edit);
        }
        edit->show();
    }
    auto* notes = new ui::Memo(&window);
    notes->setBounds(80, 486, 630, 166);
    notes->setBorderStyle(1);
    notes->setFontFace(QString(), 12);
    notes->setText(cardText(oMe));
    notes->setAlignment(ui::kAlignLeft);
    notes->setOnRefused(refused);
    auto commitNotes = [this, notes] { oMe = textValue(notes->text()); };
    notes->setOnExit(commitNotes);
    commits.push_back(commitNotes);
    controls.push_back(notes);
    notes->show();

    CF_LINE();
    addCardButtons(
        *this, window, mode,
        [&] {
            // A press takes the focus first, which hands the edited text on; a press that
            // did not (from the keyboard) hands it on here.
            for (size_t i = 0; i < controls.size(); ++i)
                if (controls[i]->hasFocus()) commits[i]();
            if (Archivar(currentValues(*this), picture, oNom, oMe, flag, key)) window.close();
        },
        [&] { window.close(); });
    CF_LINE();
    window.showModal();
}

}  // namespace cf::app
