// The main window of the catalogue, TPrincipal, with the current card and the methods that
// every command of the menu and the tool bar ends in.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "engine/value.h"
#include "ui/colour.h"
#include "ui/form.h"

namespace cf::ui {
class Image;
class Label;
class StringGrid;
class ToolBar;
}  // namespace cf::ui

namespace cf::app {

class TPrincipal : public ui::Form {
public:
    // The background image control and the tool bar.
    ui::Image* Image = nullptr;
    ui::ToolBar* BarraMenu = nullptr;
    // The current card: one value per field of the film table, then the notes and the file name
    // of the picture. All start empty.
    Value oNU;
    Value oTN;
    Value oTo;
    Value oAN;
    Value oNA;
    Value oTE;
    Value oCL;
    Value oDu;
    Value oA1;
    Value oA2;
    Value oA3;
    Value oA4;
    Value oDS;
    Value oPR;
    Value oGI;
    Value oFO;
    Value oMU;
    Value oDI;
    Value oMe;
    Value oNom;

    // Builds the main window; the application object calls it when it makes the window.
    void Create(ui::Application* owner) override;
    // Menu bar, tool bar, strips, tool buttons and status bar.
    void MenuPrin();
    // The status bar: hints on the left, the clock on the right.
    void BarraHora();
    // One separator and one picture button on the tool bar. The hint is "tooltip|long hint".
    void BotonesMenu(const QString& hint, const QString& bitmap, std::function<void()> action);
    // Asks whether the program may end.
    void Cerrar(bool& canClose);
    // Creates the film table and its index orders when they are missing.
    void CrearBaseDatos();
    // Command 1 a card command (operation 1 new, 2 correct, 3 delete, 4 consult, 5 print; mode 1
    // for a new card, 2 for the others), 2 the list for viewing, 3 the list for printing. Runs
    // only when the film table exists. The third argument is never read.
    void BuscaBaseDatos(int command, std::optional<int> operation, std::optional<int> unused,
                        std::optional<int> mode);
    // A message window of the given size and colour that closes itself after 3 seconds;
    // returns when it has closed. Messages 1 to 5. A text, when given, is shown in place of the
    // message's own.
    void MensageAuto(int width, int height, int message, ui::ColourRef colour,
                     const QString& text = QString());
    // Puts fixed message text number `number` into a label on the parent.
    void LLamaMensage(QWidget* parent, int left, int top, ui::ColourRef background,
                      const QString& face, int size, ui::ColourRef textColour, int number);
    // Closes and destroys the window after the interval.
    void ContarTiempo(ui::Form* window, int interval);
    // A text label sized to its text, without border. Colours not given are black, the
    // transparent flag not given is opaque, the alignment not given is left (0 left, 1 right,
    // other centred); no face or size gives the platform's default.
    void Escribir(QWidget* parent, int left, int top, std::optional<ui::ColourRef> background,
                  std::optional<QString> face, std::optional<int> size,
                  std::optional<ui::ColourRef> textColour, std::optional<bool> transparent,
                  const QString& text, std::optional<int> alignment);
    // The search dialog and what follows a search.
    virtual void BuscarFicha(int operation, int mode);
    // A push button with the hand-pointer cursor; no font size keeps the button's default.
    void CrearBotones(QWidget* parent, int left, int top, int width, int height,
                      std::optional<int> fontSize, const QString& caption,
                      std::function<void()> action);
    // A coloured rectangle: a label without text, opaque, not sized to its text. Border style
    // 0 none, 1 a single line; not given keeps the label's default. Answers the label, which
    // may hold controls of its own (a picture in its frame).
    ui::Label* Recuadros(QWidget* parent, int left, int top, int width, int height,
                         ui::ColourRef colour, std::optional<int> borderStyle = std::nullopt);
    // The field captions of a card window, on labels of the given background.
    void FichaVacia(QWidget* window, ui::ColourRef colour);
    // The editable card window: operation 1 a new card, 2 the correction of the card that the
    // key finds. The first argument is never read.
    void FichaRecNue(const Value& unused, const QString& key, int operation);
    // Stores the current card: its 18 values NU to DI, the picture's bytes and file name and
    // the notes; flag 0 appends a new card, 1 corrects the card that the key finds. Shows the
    // outcome; answers false when the card could not be stored yet (another program holds the
    // catalogue, it can only be read, or one of its files is damaged) and the card window
    // should stay open.
    bool Archivar(const std::array<Value, 18>& values, const std::string& picture,
                  const Value& pictureName, const Value& notes, int flag, const QString& key);
    // The read-only card window for the card that the key finds: kind 2 delete, 3 consult,
    // 4 print. After a consultation it may start a new one.
    void ConBoImpri(const QString& key, int kind);
    // The values of the current card on labels of the given background, and its notes.
    void DatosFicha(QWidget* window, ui::ColourRef colour);
    // Deletes the card that the key finds, after the red warning.
    void BorrarFichas(const QString& key);
    // Prints one card: its 18 values in table order (NU to DI), the temporary file that holds
    // its picture (empty when the card has none) and its notes.
    virtual void ImprimirFicha(const Value& NU, const Value& TN, const Value& To, const Value& AN,
                               const Value& NA, const Value& TE, const Value& CL, const Value& Du,
                               const Value& A1, const Value& A2, const Value& A3, const Value& A4,
                               const Value& DS, const Value& PR, const Value& GI, const Value& FO,
                               const Value& MU, const Value& DI, const QString& pictureFile,
                               const Value& notes);
    // The list window: kind 1 for viewing, 2 for printing.
    virtual void ListaImprimir(int kind);
    // Replaces the grid's rows with every card in the order ("NU", "TN" or "TE").
    void Listados(ui::StringGrid* grid, std::string_view order);
    // Fills the grid in the order and prints the list of every card in it; kind 1 by code,
    // 2 by title, 3 by theme.
    void ImpriListados(ui::StringGrid* grid, std::string_view order, int kind);
    // The about window.
    void Copryng();
};

}  // namespace cf::app
