#include "app/film_table.h"

#include "app/film_table_internal.h"

#include <string>

#include "engine/call_context.h"
#include "engine/commands.h"
#include "engine/error_codes.h"
#include "engine/error_launch.h"
#include "engine/file_functions.h"
#include "engine/nation_upper.h"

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

// The file name without its directory.
std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A key text as the bag's header holds it, without the blanks around it and in capitals.
std::string keyTextOf(const Value& key) {
    std::string text = key.isString() ? asciiUpper(key.asString()) : std::string();
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The open bag holds the five orders, each keyed on its field, and no other.
bool holdsFilmOrders() {
    for (const char* order : kFilmOrders) {
        if (keyTextOf(ORDKEY(Value::string(order))) != asciiUpper(std::string("Field->") + order))
            return false;
    }
    return ORDNAME(Value::integer(static_cast<int64_t>(kFilmOrders.size()) + 1)).asString().empty();
}

}  // namespace

void createOrders(const Value& bag) {
    for (const char* order : kFilmOrders) {
        // No FOR, WHILE or EVAL condition and no scope; the start record is the current one.
        Array conditions(16);
        conditions[6] = __RECNO();
        ORDCONDSET(conditions);
        const Value name = Value::string(order);
        const std::string keyText = std::string("Field->") + order;
        ORDCREATE(bag, name, Value::string(keyText),
                  makeEvaluator([name] { return FIELDGET(name); }, keyText), Value::logical(false));
    }
}

// The operating-system code of an open refused by another program's share mode.
constexpr uint16_t kSharingViolation = 32;

bool isFilmFileFailure(const ErrorObject& error) {
    const uint16_t code = error.genCode();
    // An open refused because another program holds the file is not settled here: it fails
    // quietly, as everywhere, and the catalogue tells that the catalogue is in use.
    const bool settled = (code == EG_OPEN && error.osCode() != kSharingViolation) ||
                         code == EG_READ || code == EG_CORRUPTION || code == EG_NOORDER;
    if (!settled) return false;
    const Value path = error.get("FILENAME");
    const std::string name = path.isString() ? asciiUpper(baseName(path.asString())) : "";
    return name.empty() || name.starts_with(asciiUpper(std::string(kFilmTable) + "."));
}

TableOutcome damageOf(const CaughtFailure& failure) {
    const std::string name = asciiUpper(baseName(failure.fileName));
    // The drivers name the bag and the memo file in their reports; a report without a name
    // is one of the table's records.
    if (name.find(".CDX") != std::string::npos || failure.genCode == EG_NOORDER)
        return TableOutcome::BagDamaged;
    if (name.find(".FPT") != std::string::npos) return TableOutcome::MemoDamaged;
    return TableOutcome::TableDamaged;
}

bool catalogueReadOnly() {
    // The catalogue's folder is the current directory.
    if (!FWRITABLE(".")) return true;
    for (const char* file : {kFilmTableFile, kFilmMemoFile, kFilmBagFile}) {
        if (FILE(file) && !FWRITABLE(file)) return true;
    }
    return false;
}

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
    const bool readOnly = catalogueReadOnly();
    if (!FILE(kFilmTableFile)) {
        if (readOnly) return TableOutcome::ReadOnly;
        // The stale bag goes first: a kill between the two steps then leaves no table, and
        // the next start makes both.
        if (FILE(kFilmBagFile)) FERASE(kFilmBagFile);
        CF_LINE();
        if (DBCREATE(Value::string(kFilmTableFile), filmStructure(), Value::string(kFilmDriver),
                     Value::logical(true), Value::string(kFilmTable)))
            DBCLOSEAREA();
    }
    if (!FILE(kFilmBagFile)) {
        // Without a bag nothing can be searched or listed, and none can be made here.
        if (readOnly) return TableOutcome::BagDamaged;
        FailureScope failures(isFilmFileFailure);
        CF_LINE();
        if (!DBUSEAREA(Value::logical(true), Value::string(kFilmDriver),
                       Value::string(kFilmTableFile), Value::string(kFilmTable),
                       Value::logical(true), Value::logical(false)))
            return failures.caught() ? damageOf(failures.first()) : TableOutcome::InUse;
        CF_LINE();
        createOrders(Value());
        DBCLOSEAREA();
        if (failures.caught()) return damageOf(failures.first());
    }
    return TableOutcome::Done;
}

OpenFilmTable::OpenFilmTable(const char* order) : failures_(isFilmFileFailure) {
    CF_CALL_CONTEXT("OPENFILMTABLE");
    // A catalogue that can only be read is opened for reading, shared: other programs may
    // read it too. Otherwise the engine's exclusive setting holds.
    readOnly_ = catalogueReadOnly();
    if (!DBUSEAREA(Value::logical(true), Value::string(kFilmDriver), Value::string(kFilmTable),
                   Value(), readOnly_ ? Value::logical(true) : Value(), Value::logical(readOnly_)))
        return;
    const uint16_t area = __FSELECT0();
    CF_LINE();
    if (!ORDLISTADD(Value::string(kFilmTable)) && NETERR()) {
        DBCLOSEAREA();
        return;
    }
    area_ = area;
    if (failures_.caught()) return;
    if (!holdsFilmOrders()) {
        ordersMissing_ = true;
        return;
    }
    if (order) ORDSETFOCUS(Value::string(order), Value::string(kFilmTable));
}

TableOutcome OpenFilmTable::outcome() const {
    if (failures_.caught()) return damageOf(failures_.first());
    if (area_ == 0) return TableOutcome::InUse;
    if (ordersMissing_) return TableOutcome::BagDamaged;
    return TableOutcome::Done;
}

OpenFilmTable::~OpenFilmTable() {
    if (area_ == 0) return;
    // Closing acts on the selected area, and another may have been selected since the opening.
    DBSELECTAREA(Value::integer(area_));
    DBCLOSEAREA();
}

}  // namespace cf::app
