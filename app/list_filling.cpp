// Filling the list grid: one row per card, in the order of an index of the film table.
#include <algorithm>

#include "app/card_text.h"
#include "app/film_table_opening.h"
#include "app/principal.h"
#include "engine/call_context.h"
#include "engine/commands.h"
#include "ui/string_grid.h"
#include "ui/win1252.h"

namespace cf::app {

void TPrincipal::Listados(ui::StringGrid* grid, std::string_view order) {
    CF_CALL_CONTEXT("TPRINCIPAL:LISTADOS");
    openFilmTable(order);
    CF_LINE();
    const Value nu = Value::string("NU"), tn = Value::string("TN"), a1 = Value::string("A1"),
                a2 = Value::string("A2"), te = Value::string("TE"), di = Value::string("DI"),
                an = Value::string("AN"), ds = Value::string("DS");
    ui::GridRows rows;
    // Room for every record the header counts, but not trusted beyond a million rows: a
    // damaged header must not make the grid ask for memory it will never fill.
    rows.reserve(static_cast<size_t>(std::clamp<int64_t>(__LASTREC().asInteger(), 0, 1000000)));
    QString cell;
    const auto addText = [&](const Value& field) {
        cell.resize(0);
        const Value value = FIELDGET(field);
        if (value.isString()) ui::appendWindows1252(cell, value.asString());
        rows.addCell(cell);
    };
    DBGOTOP();
    while (!__EOF()) {
        rows.addCell(cardNumberText(FIELDGET(nu)));
        addText(tn);
        // The actors' cell: both names at their full width, two spaces between them.
        cell.resize(0);
        const Value first = FIELDGET(a1), second = FIELDGET(a2);
        if (first.isString()) ui::appendWindows1252(cell, first.asString());
        cell.append(u"  ");
        if (second.isString()) ui::appendWindows1252(cell, second.asString());
        rows.addCell(cell);
        addText(te);
        addText(di);
        addText(an);
        addText(ds);
        rows.endRow();
        DBSKIP();
    }
    CF_LINE();
    DBCLOSEAREA();
    grid->setRows(std::move(rows));
}

}  // namespace cf::app
