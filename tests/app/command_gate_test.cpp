// Every card and list command of the menu and the tool bar goes through the gate, which lets it
// through only when the film table exists.
#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include "tests/app/main_window_fixture.h"
#include "ui/label.h"
#include "ui/main_menu.h"
#include "ui/tool_bar.h"

namespace cf::app::test {
namespace {

using namespace Qt::StringLiterals;

// The first seven commands, in menu and tool-bar order, and what each leads to.
const char* const kDispatched[] = {"BuscarFicha(1,1)", "BuscarFicha(2,2)", "BuscarFicha(3,2)",
                                   "BuscarFicha(4,2)", "BuscarFicha(5,2)", "ListaImprimir(1)",
                                   "ListaImprimir(2)"};

class CommandGateTest : public MainWindowTest, public ::testing::WithParamInterface<int> {
protected:
    // Runs the same command by either path. The menu holds it at index, the tool bar at 2 * index
    // + 1, so command 6 is menu position 6 and tool-bar position 13.
    void runCommand(RecordingPrincipal* main, int index, bool fromMenu) {
        if (fromMenu)
            main->menu()->items().at(static_cast<size_t>(index))->action->trigger();
        else
            main->BarraMenu->buttons().at(static_cast<size_t>(2 * index + 1))->click();
    }
};

TEST_P(CommandGateTest, WithTheTableTheCommandGoesThrough) {
    setTableExists(true);
    auto* main = showMain<RecordingPrincipal>();
    for (bool fromMenu : {true, false}) {
        // Cleared for each path, so the menu and the tool bar must each make exactly one call by
        // themselves.
        main->calls.clear();
        runCommand(main, GetParam(), fromMenu);
        EXPECT_EQ(main->calls, std::vector<std::string>{kDispatched[GetParam()]});
    }
    EXPECT_TRUE(session.modalCaptions().isEmpty());
}

TEST_P(CommandGateTest, WithoutTheTableTheGraveWarningShowsAndNothingElse) {
    // The first show makes the table; it goes while the program runs.
    auto* main = showMain<RecordingPrincipal>();
    // Has to come after the show, which would otherwise make the table again.
    setTableExists(false);
    int shown = 0;
    // Replaces the session's handler with one that checks each warning and then lets its time run
    // out.
    session.setModalHandler([&](ui::Form& window) {
        ++shown;
        EXPECT_EQ(window.caption(), u"AVISO MUY GRAVE"_s);
        EXPECT_EQ(window.size(), QSize(514, 200));
        EXPECT_EQ(window.colour(), 255u);
        const auto labels = window.client()->findChildren<ui::Label*>();
        // A failure here leaves only the handler, before the advance below, so the warning would
        // not be timed out.
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels[0]->lines(),
                  (QStringList{u"La Base de Datos no existe"_s, u"y sin ella no puedo realizar"_s,
                               u"  ninguna clase de gestión."_s}));
        session.advance(3000);
    });
    runCommand(main, GetParam(), true);
    runCommand(main, GetParam(), false);
    // One warning for the menu and one for the tool bar. No call was recorded, and no window was
    // left open.
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(main->calls.empty());
    EXPECT_EQ(session.leftOpen(), 0);
}

// The upper end is excluded, giving 0 to 6, one for each entry of kDispatched.
INSTANTIATE_TEST_SUITE_P(CardAndListCommands, CommandGateTest, ::testing::Range(0, 7));

TEST_F(MainWindowTest, TableDeletedWhileRunningStopsEveryCommand) {
    setTableExists(true);
    auto* main = showMain<RecordingPrincipal>();
    // Goes through while the table exists and is recorded as BuscarFicha(4,2), from the second and
    // fourth arguments. The same call after the removal must warn instead, so the table is looked
    // for at each command and not just at start-up.
    main->BuscaBaseDatos(1, 4, std::nullopt, 2);
    setTableExists(false);
    session.setModalHandler([&](ui::Form&) { session.advance(3000); });
    main->BuscaBaseDatos(1, 4, std::nullopt, 2);
    main->BuscaBaseDatos(2, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(main->calls, std::vector<std::string>{"BuscarFicha(4,2)"});
    EXPECT_EQ(session.modalCaptions(), (QStringList{u"AVISO MUY GRAVE"_s, u"AVISO MUY GRAVE"_s}));
}

TEST_F(MainWindowTest, AnyOtherCommandDoesNothing) {
    setTableExists(true);
    auto* main = showMain<RecordingPrincipal>();
    main->BuscaBaseDatos(4, std::nullopt, std::nullopt, std::nullopt);
    // The other arguments would suit a card search, but the first one, 0, selects no command.
    // Nothing is called and, unlike with a missing table, no warning appears.
    main->BuscaBaseDatos(0, 1, std::nullopt, 1);
    EXPECT_TRUE(main->calls.empty());
    EXPECT_TRUE(session.modalCaptions().isEmpty());
}

}  // namespace
}  // namespace cf::app::test
