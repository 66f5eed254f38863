// The search dialog: the key exactly as the edit holds it when it is left, the seek in title
// order and what each outcome opens.
#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include "tests/app/catalogue_fixture.h"
#include "ui/label.h"
#include "ui/tool_bar.h"

namespace cf::app::test {
namespace {

using namespace Qt::StringLiterals;

class CardSearchTest : public CatalogueTest {
protected:
    void SetUp() override {
        for (const QString& title : {u"Casablanca"_s, u"Casa Grande"_s, u"Ciudadano Kane"_s})
            addCard(writePicture(title + u".jpg"_s, jpegBytes({8, 8})), title);
    }
    // Consults with the key typed; answers the title shown, or none when the search found
    // nothing (message 4).
    std::optional<QString> consulted(const QString& typed, Leave leave = Leave::Button) {
        std::optional<QString> shown;
        expectSearch(u"CONSULTAR FICHAS"_s, typed, leave);
        expectWindow(u"*"_s, [&](ui::Form& window) {
            if (window.caption() == u"CONSULTAR FICHAS."_s) {
                shown = valueLabel(window, 78);
                click(button(window, u"Conforme"_s));
            } else {
                EXPECT_EQ(window.caption(), u"INFORMACIÓN DE BUSCAR FICHA"_s);
                session.advance(3000);
            }
        });
        main->menu()->items().at(3)->action->trigger();
        expectAllShown();
        return shown;
    }
    // The text of the value label at that row top of a read-only card.
    static QString valueLabel(ui::Form& window, int top) {
        for (ui::Label* label : window.client()->findChildren<ui::Label*>())
            if (label->pos() == QPoint(430, top)) return label->caption().trimmed();
        return {};
    }
};

TEST_F(CardSearchTest, TheKeyTypedAtOnceIsTheBeginningOfATitleWithoutTheSpacesAfterIt) {
    struct Case {
        QString typed;
        std::optional<QString> shown;
    };
    const Case cases[] = {
        // Of two titles that begin with the key, the first in title order.
        {u"Casa"_s, u"Casa Grande"_s},
        {u"Casab"_s, u"Casablanca"_s},
        {u"Ci"_s, u"Ciudadano Kane"_s},
        {u"casa"_s, std::nullopt},
        {u"Cine"_s, std::nullopt},
        // Spaces after the key are no part of it; spaces inside it are.
        {u"Casa   "_s, u"Casa Grande"_s},
        {u"Casablanca "_s, u"Casablanca"_s},
        {u"Casa G"_s, u"Casa Grande"_s},
        {u"Casa  G"_s, std::nullopt},
        // Spaces in front of the title are part of the key.
        {u" Casa"_s, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(consulted(c.typed), c.shown) << '"' << c.typed.toStdString() << '"';
}

TEST_F(CardSearchTest, TabButtonAndReturnAllEndTheDialogWithTheKey) {
    for (Leave leave : {Leave::Tab, Leave::Button, Leave::Return})
        EXPECT_EQ(consulted(u"Ciu"_s, leave), u"Ciudadano Kane"_s);
}

TEST_F(CardSearchTest, AnEmptyKeyOrTheCloseBoxSearchesNothing) {
    const int before = static_cast<int>(session.modalCaptions().size());
    // Nothing typed; nothing but spaces typed; the dialog closed.
    expectSearch(u"CONSULTAR FICHAS"_s, QString());
    expectSearch(u"CONSULTAR FICHAS"_s, u"    "_s);
    expectWindow(u"CONSULTAR FICHAS"_s, [](ui::Form& dialog) { dialog.close(); });
    for (int i = 0; i < 3; ++i)
        main->menu()->items().at(3)->action->trigger();
    expectAllShown();
    EXPECT_EQ(session.modalCaptions().size(), before + 3);
}

TEST_F(CardSearchTest, EachCommandOpensWhatItsOutcomeAsks) {
    struct Case {
        int menuItem;
        const char16_t* search;
        const char16_t* typed;
        const char16_t* next;  // the window that follows
    };
    const Case cases[] = {
        {0, u"ALTA DE FICHAS NUEVAS", u"Casa", u"INFORMACIÓN DE LA FICHA"},
        {1, u"CORREGIR FICHAS ARCHIVADAS", u"Casa", u"CORREGIR UNA FICHA ARCHIVADA"},
        {1, u"CORREGIR FICHAS ARCHIVADAS", u"Nada", u"INFORMACIÓN DE BUSCAR FICHA"},
        {2, u"BORRAR FICHAS ARCHIVADAS", u"Casa", u"DAR DE BAJA FICHAS."},
        {2, u"BORRAR FICHAS ARCHIVADAS", u"Nada", u"INFORMACIÓN DE BUSCAR FICHA"},
        {3, u"CONSULTAR FICHAS", u"Casa", u"CONSULTAR FICHAS."},
        {4, u"IMPRIMIR FICHAS", u"Casa", u"IMPRIMIR FICHAS."},
        {4, u"IMPRIMIR FICHAS", u"Nada", u"INFORMACIÓN DE BUSCAR FICHA"},
    };
    for (const Case& c : cases) {
        expectSearch(QString::fromUtf16(c.search), QString::fromUtf16(c.typed));
        expectWindow(QString::fromUtf16(c.next), [&](ui::Form& window) {
            // Timed messages run out; card windows are closed by their frame.
            session.advance(3000);
            if (window.isVisible()) window.close();
        });
        main->BarraMenu->buttons().at(static_cast<size_t>(2 * c.menuItem + 1))->click();
        expectAllShown();
    }
    EXPECT_EQ(checkedCatalogue().records.size(), 3);
}

TEST_F(CardSearchTest, ConsultarDeNuevoChainsANewConsultation) {
    expectSearch(u"CONSULTAR FICHAS"_s, u"Casa"_s);
    expectWindow(u"CONSULTAR FICHAS."_s,
                 [&](ui::Form& window) { click(button(window, u"Consultar de Nuevo"_s)); });
    expectSearch(u"CONSULTAR FICHAS"_s, u"Ciu"_s);
    expectWindow(u"CONSULTAR FICHAS."_s, [&](ui::Form& window) {
        EXPECT_EQ(valueLabel(window, 78), u"Ciudadano Kane"_s);
        // Its frame's close box starts nothing.
        window.close();
    });
    main->menu()->items().at(3)->action->trigger();
    expectAllShown();
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

}  // namespace
}  // namespace cf::app::test
