#include <algorithm>

#include "app/list_filling.h"

#include "app/card_warnings.h"
#include "app/current_card.h"
#include "app/film_table.h"
#include "app/principal.h"
#include "engine/call_context.h"
#include "engine/commands.h"
#include "ui/string_grid.h"
#include "ui/win1252.h"

namespace cf::app {
namespace {

// The rows of every record of the open table, from its first in the focused order to its end.
ui::GridRows readRows() {
    const Value nu = Value::string("NU"), tn = Value::string("TN"), a1 = Value::string("A1"),
                a2 = Value::string("A2"), te = Value::string("TE"), di = Value::string("DI"),
                an = Value::string("AN"), ds = Value::string("DS");
    ui::GridRows rows;
    // Room for every record the header counts, but not trusted beyond a million rows: a
    // damaged header must not make the grid ask for memory it will never fill.
    rows.reserve(static_cast<size_t>(std::clamp<int64_t>(__LASTREC().asInteger(), 0, 1000000)));
    QString cell;
    const auto appendField = [&](const Value& field) {
        const Value value = FIELDGET(field);
        if (value.isString()) ui::appendWindows1252(cell, value.asString());
    };
    const auto addField = [&](const Value& field) {
        cell.resize(0);
        appendField(field);
        rows.addCell(cell);
    };
    DBGOTOP();
    while (!__EOF()) {
        rows.addCell(cardText(FIELDGET(nu)));
        addField(tn);
        // The actors' cell: both names at their full width, two spaces between them.
        cell.resize(0);
        appendField(a1);
        cell.append(u"  ");
        appendField(a2);
        rows.addCell(cell);
        addField(te);
        addField(di);
        addField(an);
        addField(ds);
        rows.endRow();
        // A skip that fails (a damaged bag) ends the rows.
        if (!DBSKIP()) break;
    }
    return rows;
}

}  // namespace

bool fillListGrid(TPrincipal& main, ui::StringGrid* grid, std::string_view order) {
    const std::string orderName(order);
    ui::GridRows rows;
    TableOutcome outcome = TableOutcome::Done;
    {
        const OpenFilmTable table(orderName.c_str());
        if (table.usable()) rows = readRows();
        outcome = table.outcome();
    }
    if (settleFilmTable(main, outcome)) return false;
    // The table is closed before the grid shows the rows.
    grid->setRows(std::move(rows));
    return true;
}

void TPrincipal::Listados(ui::StringGrid* grid, std::string_view order) {
    CF_CALL_CONTEXT("TPRINCIPAL:LISTADOS");
    fillListGrid(*this, grid, order);
}

}  // namespace cf::app
