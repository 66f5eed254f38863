/*
 * Opens the table, adds its index file and focuses the order, in that sequence; the answer tells
 * of the table's opening alone.
 */
#include "app/film_table_opening.h"

#include "engine/commands.h"

namespace cf::app {

bool openFilmTable(std::string_view order) {
    const bool opened =
        DBUSEAREA(Value::logical(true), Value::string("DbfCdx"), Value::string("Peliculas"),
                  Value(), Value(), Value::logical(false));
    ORDLISTADD(Value::string("Peliculas"));
    ORDSETFOCUS(Value::string(order), Value::string("Peliculas"));
    return opened;
}

}  // namespace cf::app
