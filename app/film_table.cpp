/*
 * Defines the film table's layout, makes its missing files and opens it for the card and list
 * operations. Creation builds the table first and the index bag from its records afterwards. An
 * OpenFilmTable object then holds the work area for its own lifetime, and an area of 0 means that
 * nothing is open.
 */
#include "app/film_table.h"

#include <string>

#include "engine/call_context.h"
#include "engine/commands.h"
#include "engine/error_launch.h"
#include "engine/file_functions.h"

namespace cf::app {

// The position of a field here must match that of its member in kCardMembers, since values are
// copied by index.
const std::array<CardField, kCardValues> kCardFields = {{
    {"NU", 10},
    {"TN", 45},
    {"TO", 45},
    {"AN", 6},
    {"NA", 20},
    {"TE", 12},
    {"CL", 14},
    {"DU", 3},
    {"A1", 27},
    {"A2", 27},
    {"A3", 27},
    {"A4", 27},
    {"DS", 27},
    {"PR", 27},
    {"GI", 27},
    {"FO", 27},
    {"MU", 27},
    {"DI", 27},
}};

namespace {

Value field(const char* name, const char* type, int64_t length) {
    return Value::array(
        {Value::string(name), Value::string(type), Value::integer(length), Value::integer(0)});
}

// The five orders, made on the open work area from its records.
void createOrders() {
    for (const char* order : kFilmOrders) {
        // No FOR, WHILE or EVAL condition and no scope; the start record is the current one.
        Array conditions(16);
        // Index 6 is the seventh slot of the list; it is the only one filled.
        conditions[6] = __RECNO();
        ORDCONDSET(conditions);
        const Value name = Value::string(order);
        // For TN the key text is Field->TN and the evaluator reads the field TN: both must name
        // the same field. The name is captured by value because it ends with each pass of the
        // loop.
        const std::string keyText = std::string("Field->") + order;
        ORDCREATE(Value(), name, Value::string(keyText),
                  makeEvaluator([name] { return FIELDGET(name); }, keyText), Value::logical(false));
    }
}

}  // namespace

Value filmStructure() {
    Array structure;
    structure.push_back(field("NU", "N", 10));
    // Starts at 1 because NU, added above, is numeric; 1 + 17 + 3 gives the 21 fields.
    for (size_t i = 1; i < kCardValues; ++i)
        structure.push_back(field(kCardFields[i].name, "C", kCardFields[i].width));
    structure.push_back(field(kPictureNameField, "C", kPictureNameWidth));
    structure.push_back(field(kPictureField, "M", 10));
    structure.push_back(field(kNotesField, "M", 10));
    return Value::array(std::move(structure));
}

TableOutcome createMissingFilmFiles() {
    CF_CALL_CONTEXT("CREATEMISSINGFILMFILES");
    if (!FILE(kFilmTableFile)) {
        // The stale bag goes first: a kill between the two steps then leaves no table, and
        // the next start makes both.
        if (FILE(kFilmBagFile)) FERASE(kFilmBagFile);
        CF_LINE();
        // A successful creation leaves the table open, so it is closed before the next step opens
        // it again.
        if (DBCREATE(Value::string(kFilmTableFile), filmStructure(), Value::string(kFilmDriver),
                     Value::logical(true), Value::string(kFilmTable)))
            DBCLOSEAREA();
    }
    if (!FILE(kFilmBagFile)) {
        CF_LINE();
        // A refused open leaves the bag missing, so a later call tries again.
        if (!DBUSEAREA(Value::logical(true), Value::string(kFilmDriver),
                       Value::string(kFilmTableFile), Value::string(kFilmTable),
                       Value::logical(true), Value::logical(false)))
            return TableOutcome::InUse;
        CF_LINE();
        createOrders();
        DBCLOSEAREA();
    }
    return TableOutcome::Done;
}

OpenFilmTable::OpenFilmTable(const char* order) {
    CF_CALL_CONTEXT("OPENFILMTABLE");
    if (!DBUSEAREA(Value::logical(true), Value::string(kFilmDriver), Value::string(kFilmTable),
                   Value(), Value(), Value::logical(false)))
        return;
    const uint16_t area = __FSELECT0();
    CF_LINE();
    if (!ORDLISTADD(Value::string(kFilmTable)) && NETERR()) {
        // Closed by hand, since area_ is still 0 and the destructor would skip it.
        DBCLOSEAREA();
        return;
    }
    area_ = area;
    if (order) ORDSETFOCUS(Value::string(order), Value::string(kFilmTable));
}

OpenFilmTable::~OpenFilmTable() {
    if (area_ == 0) return;
    // Closing acts on the selected area, and another may have been selected since the opening.
    DBSELECTAREA(Value::integer(area_));
    DBCLOSEAREA();
}

}  // namespace cf::app
