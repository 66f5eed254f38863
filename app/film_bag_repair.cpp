// The film table's bag checked and, when damaged, built anew from the table: the bag holds
// nothing that the table does not, so a damaged bag costs nothing but the time to rebuild it.
// The damaged file is kept beside the table for whoever wants to look at it.
#include <string>

#include "app/film_table.h"
#include "app/film_table_internal.h"
#include "engine/call_context.h"
#include "engine/commands.h"
#include "engine/file_functions.h"

namespace cf::app {
namespace {

// kKeptBagFile, or with ".1", ".2" ... after it when that name is taken: a bag kept from an
// earlier rebuild is never overwritten.
std::string freeKeptName() {
    std::string name = kKeptBagFile;
    for (int n = 1; FILE(name); ++n)
        name = std::string(kKeptBagFile) + "." + std::to_string(n);
    return name;
}

// Writes the five orders into kNewBagFile, from the table opened exclusively: no other
// program changes a record meanwhile.
TableOutcome buildNewBag() {
    CF_CALL_CONTEXT("BUILDNEWBAG");
    // A new bag left by a rebuild that did not end is not whole.
    if (FILE(kNewBagFile) && !FERASE(kNewBagFile)) return TableOutcome::ReadOnly;
    FailureScope failures(isFilmFileFailure);
    CF_LINE();
    if (!DBUSEAREA(Value::logical(true), Value::string(kFilmDriver), Value::string(kFilmTableFile),
                   Value::string(kFilmTable), Value(), Value::logical(false)))
        return failures.caught() ? damageOf(failures.first()) : TableOutcome::InUse;
    CF_LINE();
    createOrders(Value::string(kNewBagFile));
    DBCLOSEAREA();
    if (!failures.caught()) return TableOutcome::Done;
    FERASE(kNewBagFile);
    return damageOf(failures.first());
}

}  // namespace

TableOutcome checkFilmFiles() {
    CF_CALL_CONTEXT("CHECKFILMFILES");
    const OpenFilmTable table(nullptr);
    if (!table.usable()) return table.outcome();
    // No order has a condition and deleted records are shown, so each holds one key per
    // record; counting them walks every leaf of the order.
    const int64_t records = __LASTREC().asInteger();
    for (const char* order : kFilmOrders) {
        CF_LINE();
        ORDSETFOCUS(Value::string(order));
        const Value keys = ORDKEYCOUNT();
        if (!table.usable()) break;
        if (!keys.isNumber() || keys.asInteger() != records) return TableOutcome::BagDamaged;
    }
    return table.outcome();
}

TableOutcome rebuildFilmBag(std::string* keptAs) {
    CF_CALL_CONTEXT("REBUILDFILMBAG");
    if (keptAs) keptAs->clear();
    if (catalogueReadOnly()) return TableOutcome::ReadOnly;
    const TableOutcome built = buildNewBag();
    if (built != TableOutcome::Done) return built;
    // Until the new bag is in place the damaged one stays where it was; a kill between the
    // two renames leaves no bag, which the next start builds again.
    if (FILE(kFilmBagFile)) {
        const std::string kept = freeKeptName();
        CF_LINE();
        if (!FRENAME(kFilmBagFile, kept)) {
            FERASE(kNewBagFile);
            return TableOutcome::ReadOnly;
        }
        if (keptAs) *keptAs = kept;
    }
    CF_LINE();
    if (!FRENAME(kNewBagFile, kFilmBagFile)) return TableOutcome::ReadOnly;
    return TableOutcome::Done;
}

}  // namespace cf::app
