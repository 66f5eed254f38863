// The small control factories that every window of the catalogue uses.
#include "app/principal.h"
#include "engine/call_context.h"
#include "ui/cursor.h"
#include "ui/label.h"
#include "ui/push_button.h"

namespace cf::app {

// Each absent option is settled here, not by the label: black on black, opaque, left-aligned. A
// caller therefore passes a colour or transparency to make the text stand out.
void TPrincipal::Escribir(QWidget* parent, int left, int top,
                          std::optional<ui::ColourRef> background, std::optional<QString> face,
                          std::optional<int> size, std::optional<ui::ColourRef> textColour,
                          std::optional<bool> transparent, const QString& text,
                          std::optional<int> alignment) {
    CF_CALL_CONTEXT("TPRINCIPAL:ESCRIBIR");
    auto* label = new ui::Label(parent);
    label->moveTo(left, top);
    label->setAutoSize(true);
    label->setBorderStyle(0);
    label->setColour(background.value_or(ui::kBlack));
    // An absent size is handed on as absent rather than replaced here, unlike the other options.
    label->setFontFace(face.value_or(QString()), size);
    label->setFontColour(textColour.value_or(ui::kBlack));
    label->setTransparent(transparent.value_or(false));
    label->setCaption(text);
    label->setAlignment(alignment.value_or(ui::kAlignLeft));
    label->show();
}

// The action is kept by the button and runs at later clicks, so whatever it captures by reference
// must live as long as the button can be pressed. ListaImprimir keeps this rule by staying in its
// modal window.
void TPrincipal::CrearBotones(QWidget* parent, int left, int top, int width, int height,
                              std::optional<int> fontSize, const QString& caption,
                              std::function<void()> action) {
    CF_CALL_CONTEXT("TPRINCIPAL:CREARBOTONES");
    auto* button = new ui::PushButton(parent);
    button->setBounds(left, top, width, height);
    button->setCursorCode(ui::kCursorHandPoint);
    button->setFontSize(fontSize);
    button->setCaption(caption);
    button->setOnClick(std::move(action));
    button->show();
}

ui::Label* TPrincipal::Recuadros(QWidget* parent, int left, int top, int width, int height,
                                 ui::ColourRef colour, std::optional<int> borderStyle) {
    CF_CALL_CONTEXT("TPRINCIPAL:RECUADROS");
    auto* label = new ui::Label(parent);
    // With automatic sizing off, the box keeps the given width and height although its caption is
    // empty.
    label->setAutoSize(false);
    label->setBounds(left, top, width, height);
    label->setColour(colour);
    label->setTransparent(false);
    // Without a style the label keeps the border it was built with; Escribir instead sets 0.
    if (borderStyle) label->setBorderStyle(*borderStyle);
    label->setCaption(QString());
    label->show();
    return label;
}

}  // namespace cf::app
