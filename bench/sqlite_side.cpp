// The SQLite side of the index benchmark: the same rows in one table with the same columns,
// the plan's orders as indexes. No syncing and exclusive locking, the nearest SQLite comes to
// a table used exclusively and written without a commit to disk, in two configurations: the
// journal off (its fastest; a process killed in the middle of a change can leave the file
// damaged) and a write-ahead log (a killed process loses nothing committed and damages
// nothing: the durability of the drivers, whose undo journal needs no sync either). Cache and
// sorter sizes are SQLite's defaults.
#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "bench/film_rows.h"
#include "bench/film_table.h"
#include "bench/index_phases.h"

namespace cf::bench {
namespace {

// "TO" is an SQL keyword, so every column name is quoted.
std::string columnList() {
    // The order of filmFields() decides the order of the names here, and load() binds its values
    // by position to match.
    std::string list;
    for (const FieldSpec& f : filmFields()) {
        if (!list.empty()) list += ", ";
        list += '"';
        list += f.name;
        list += '"';
    }
    return list;
}

// The list window's columns after the row id.
std::string selectList() {
    // The row id is column 0, so the list window's columns start at 1; readListColumns() and the
    // callers that fetch column 0 rely on this.
    std::string list = "rowid";
    for (const char* c : kListColumns)
        list += std::string(", \"") + c + '"';
    return list;
}

class Database {
public:
    explicit Database(const BenchPlan& plan) {
        if (sqlite3_open(plan.sqlitePath().c_str(), &db_) != SQLITE_OK) return;
        // Exclusive locking first: in WAL mode it keeps the log's index in the process's own
        // memory instead of a shared-memory file.
        ok_ = exec("PRAGMA locking_mode=EXCLUSIVE") &&
              journalMode(plan.sqliteWal ? "wal" : "off") && exec("PRAGMA synchronous=OFF");
    }
    ~Database() {
        for (sqlite3_stmt* s : statements_)
            sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    bool ok() const { return ok_; }

    // Sets the journal mode and answers whether SQLite took it (it answers the mode in force).
    bool journalMode(const std::string& mode) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, ("PRAGMA journal_mode=" + mode).c_str(), -1, &s, nullptr) !=
            SQLITE_OK)
            return false;
        const bool taken = sqlite3_step(s) == SQLITE_ROW &&
                           mode == reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        return taken;
    }
    std::string error() const { return db_ ? sqlite3_errmsg(db_) : "no database"; }

    bool exec(const std::string& sql) {
        return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Answers null when the SQL does not compile, with the reason left in error(). The statement
    // is remembered for the destructor only on success.
    sqlite3_stmt* prepare(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return nullptr;
        statements_.push_back(s);
        return s;
    }
    // The first number of the first row of a query, -1 when there is none.
    int64_t number(const std::string& sql) {
        // A real count is never negative, so the -1 of a failed query cannot pass for a row count
        // where build() and verify() compare it.
        sqlite3_stmt* s = prepare(sql);
        return s && sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    }
    // The query plan's lines, one after the other.
    std::string plan(const std::string& sql) {
        std::string text;
        // Column 3 of EXPLAIN QUERY PLAN holds the readable detail. If the statement cannot be
        // prepared the text stays empty, which usesTitleIndex() then reports as a fault, since no
        // index is named in it.
        sqlite3_stmt* s = prepare("EXPLAIN QUERY PLAN " + sql);
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            text += reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
            text += "; ";
        }
        return text;
    }

private:
    sqlite3* db_ = nullptr;
    bool ok_ = false;
    std::vector<sqlite3_stmt*> statements_;
};

// Copies the value, as SQLite's pointer holds only until the next step or reset. The text is
// fetched before its length, so that the byte count is that of the converted text. An SQL NULL
// gives an empty string.
std::string text(sqlite3_stmt* s, int column) {
    const unsigned char* t = sqlite3_column_text(s, column);
    return t ? std::string(reinterpret_cast<const char*>(t),
                           static_cast<size_t>(sqlite3_column_bytes(s, column)))
             : std::string();
}

// Reads the list window's columns of the current row; answers the title.
std::string readListColumns(sqlite3_stmt* s) {
    std::string title;
    // The number is fetched and dropped: reading the column is part of the work being timed.
    sqlite3_column_int64(s, 1);  // NU
    // With the row id at 0, the n list columns are 1 to n, hence the <=. Each text is copied out,
    // but only column 2, the title, is kept.
    for (int c = 2; c <= static_cast<int>(std::size(kListColumns)); ++c) {
        std::string value = text(s, c);
        if (c == 2) title = std::move(value);
    }
    return title;
}

// A query must be answered through the title index, without sorting.
bool usesTitleIndex(Database& db, const std::string& sql, Outcome& o) {
    // "films_tn" is the name indexName() makes of "TN". SQLite names a "TEMP B-TREE" in the plan
    // when it has to sort, so a plan that uses the index and still sorts is turned down too.
    const std::string plan = db.plan(sql);
    if (plan.find("INDEX films_tn") == std::string::npos ||
        plan.find("TEMP B-TREE") != std::string::npos) {
        o.fault({"query plan: ", plan});
        return false;
    }
    return true;
}

bool open(Database& db, Outcome& o) {
    if (!db.ok()) o.fault({"the database could not be opened: ", db.error()});
    return db.ok();
}

Outcome load(const BenchPlan& plan) {
    Outcome o;
    Database db(plan);
    if (!open(db, o)) return o;
    std::string create = "CREATE TABLE films(";
    std::string placeholders;
    for (const FieldSpec& f : filmFields()) {
        if (!placeholders.empty()) {
            create += ", ";
            placeholders += ", ";
        }
        const std::string type = f.type[0] == 'N' ? "INTEGER" : f.type[0] == 'M' ? "BLOB" : "TEXT";
        create += std::string("\"") + f.name + "\" " + type;
        placeholders += '?';
    }
    create += ")";
    if (!db.exec(create)) {
        o.fault({"CREATE TABLE: ", db.error()});
        return o;
    }
    sqlite3_stmt* insert =
        db.prepare("INSERT INTO films(" + columnList() + ") VALUES(" + placeholders + ")");
    o.rssReadyKb = peakRssKb();
    const Stopwatch watch;
    db.exec("BEGIN");
    for (uint64_t n = 1; n <= plan.records; ++n) {
        const FilmRow row = filmRow(n);
        sqlite3_bind_int64(insert, 1, row.number);
        for (size_t i = 0; i < kFilmTextFields; ++i)
            sqlite3_bind_text(insert, static_cast<int>(2 + i), row.text[i].data(),
                              static_cast<int>(row.text[i].size()), SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE) o.fault({"INSERT: ", db.error()});
        sqlite3_reset(insert);
    }
    if (!db.exec("COMMIT")) o.fault({"COMMIT: ", db.error()});
    o.seconds = watch.seconds();
    notePeak(plan, o);
    o.count = plan.records;
    return o;
}

// Setting bit 0x20 turns an ASCII capital into its small letter: 'N' (0x4E) becomes 'n' (0x6E), so
// "NU" gives "films_nu".
std::string indexName(const char* order) {
    std::string name = "films_";
    for (const char* c = order; *c; ++c)
        name += static_cast<char>(*c | 0x20);
    return name;
}

// Walks the index of the order in (column, row id) order, as the other sides walk their
// orders: every row once, the column never decreasing.
uint64_t checkOrderKeys(Database& db, const BenchPlan& plan, const char* order, Outcome& o) {
    // INDEXED BY makes the statement fail to prepare when the index cannot be used, so a missing
    // index shows as a fault below and not as a quiet table scan.
    const std::string column = std::string("\"") + order + '"';
    const std::string sql = "SELECT rowid, " + column + " FROM films INDEXED BY " +
                            indexName(order) + " ORDER BY " + column + ", rowid";
    OrderWalkCheck check(plan, order, o);
    sqlite3_stmt* query = db.prepare(sql);
    if (query == nullptr) {
        o.fault({"the walk of ", indexName(order), ": ", db.error()});
        return 0;
    }
    // Numbers must be compared as numbers, for as text "10" comes before "9". The other orders
    // compare as std::string, byte by byte, which agrees with SQLite's default BINARY collation.
    const bool number = order == std::string_view("NU");
    int64_t previousNumber = 0;
    std::string previousText;
    // Lets the first row pass whatever its value, as there is nothing before it to compare with.
    bool first = true;
    while (sqlite3_step(query) == SQLITE_ROW) {
        bool inOrder = true;
        if (number) {
            const int64_t value = sqlite3_column_int64(query, 1);
            inOrder = first || previousNumber <= value;
            previousNumber = value;
        } else {
            std::string value = text(query, 1);
            inOrder = first || previousText <= value;
            previousText = std::move(value);
        }
        first = false;
        check.visit(static_cast<uint64_t>(sqlite3_column_int64(query, 0)), inOrder, true);
    }
    return check.finish();
}

Outcome build(const BenchPlan& plan) {
    Outcome o;
    Database db(plan);
    if (!open(db, o)) return o;
    o.rssReadyKb = peakRssKb();
    const Stopwatch watch;
    for (size_t i = 0; i < plan.orders.size(); ++i) {
        const Stopwatch order;
        const char* name = plan.orders[i].c_str();
        if (!db.exec("CREATE INDEX " + indexName(name) + " ON films(\"" + name + "\")"))
            o.fault({"CREATE INDEX: ", db.error()});
        o.orderSeconds[i] = order.seconds();
    }
    o.seconds = watch.seconds();
    notePeak(plan, o);
    for (size_t i = 0; i < plan.orders.size(); ++i) {
        const char* order = plan.orders[i].c_str();
        const int64_t keys = db.number("SELECT count(*) FROM films INDEXED BY " + indexName(order));
        if (keys != static_cast<int64_t>(plan.records))
            o.fault({indexName(order), " holds ", std::to_string(keys), " rows"});
        if (plan.checkKeys) o.orderChecksums[i] = checkOrderKeys(db, plan, order, o);
    }
    o.count = plan.records;
    return o;
}

Outcome seeks(const BenchPlan& plan, const std::vector<SeekTarget>& targets, bool whole) {
    Outcome o;
    Database db(plan);
    if (!open(db, o)) return o;
    const std::string sql = "SELECT " + selectList() + " FROM films WHERE \"TN\" " +
                            (whole ? "=" : ">=") + " ?1 ORDER BY \"TN\", rowid LIMIT 1";
    if (!usesTitleIndex(db, sql, o)) return o;
    sqlite3_stmt* query = db.prepare(sql);
    Checksum sum;
    o.rssReadyKb = peakRssKb();
    const Stopwatch watch;
    for (const SeekTarget& t : targets) {
        sqlite3_bind_text(query, 1, t.key.data(), static_cast<int>(t.key.size()), SQLITE_STATIC);
        if (sqlite3_step(query) != SQLITE_ROW) {
            o.fault({"not found: '", t.key, "'"});
            sqlite3_reset(query);
            continue;
        }
        const std::string title = readListColumns(query);
        const auto rec = static_cast<uint64_t>(sqlite3_column_int64(query, 0));
        sqlite3_reset(query);
        sum.add(rec);
        ++o.count;
        if (whole ? title != t.key : title.compare(0, t.key.size(), t.key) != 0)
            o.fault({"seek of '", t.key, "' reached '", title, "'"});
        if (whole && rec > t.record) o.fault("seek passed the first equal title");
    }
    o.seconds = watch.seconds();
    notePeak(plan, o);
    o.checksum = sum.value();
    return o;
}

// Shared by walk() and verify(): leaves the number of rows and the checksum in o. With a wrong
// query plan it returns early and both stay as they were.
void walkTitles(Database& db, Outcome& o) {
    const std::string sql = "SELECT " + selectList() + " FROM films ORDER BY \"TN\", rowid";
    if (!usesTitleIndex(db, sql, o)) return;
    sqlite3_stmt* query = db.prepare(sql);
    Checksum sum;
    std::string previous;
    while (sqlite3_step(query) == SQLITE_ROW) {
        std::string title = readListColumns(query);
        sum.add(static_cast<uint64_t>(sqlite3_column_int64(query, 0)));
        // Equal titles may follow each other; only a step backwards is a fault. The first title is
        // compared with an empty string, and nothing is less than that.
        if (title < previous) o.fault({"'", title, "' after '", previous, "'"});
        previous = std::move(title);
        ++o.count;
    }
    o.checksum = sum.value();
}

Outcome walk(const BenchPlan& plan) {
    Outcome o;
    Database db(plan);
    if (!open(db, o)) return o;
    o.rssReadyKb = peakRssKb();
    const Stopwatch watch;
    walkTitles(db, o);
    o.seconds = watch.seconds();
    notePeak(plan, o);
    expectEveryRecordWalked(plan, o);
    return o;
}

// Each change is its own statement in autocommit: like the driver, which writes a changed
// record and its keys to the file as soon as it moves on, every change reaches the file
// before the next one starts (and neither side syncs).
Outcome change(const BenchPlan& plan) {
    Outcome o;
    const std::vector<Change> list = changes(plan);
    Database db(plan);
    if (!open(db, o)) return o;
    sqlite3_stmt* update = db.prepare("UPDATE films SET \"TN\" = ?1 WHERE rowid = ?2");
    o.rssReadyKb = peakRssKb();
    const Stopwatch watch;
    for (const Change& c : list) {
        sqlite3_bind_text(update, 1, c.title.data(), static_cast<int>(c.title.size()),
                          SQLITE_STATIC);
        sqlite3_bind_int64(update, 2, static_cast<int64_t>(c.record));
        if (sqlite3_step(update) != SQLITE_DONE) o.fault({"UPDATE: ", db.error()});
        sqlite3_reset(update);
        ++o.count;
    }
    o.seconds = watch.seconds();
    notePeak(plan, o);
    return o;
}

Outcome verify(const BenchPlan& plan) {
    Outcome o;
    const std::vector<Change> finals = finalTitles(plan);
    Database db(plan);
    if (!open(db, o)) return o;
    o.rssReadyKb = peakRssKb();
    const Stopwatch watch;
    for (const std::string& name : plan.orders) {
        const char* order = name.c_str();
        const int64_t keys = db.number("SELECT count(*) FROM films INDEXED BY " + indexName(order));
        if (keys != static_cast<int64_t>(plan.records))
            o.fault({indexName(order), " holds ", std::to_string(keys), " rows"});
    }
    walkTitles(db, o);
    expectEveryRecordWalked(plan, o);
    sqlite3_stmt* byRow = db.prepare("SELECT \"TN\" FROM films WHERE rowid = ?1");
    sqlite3_stmt* byTitle = db.prepare("SELECT rowid FROM films WHERE \"TN\" = ?1 LIMIT 1");
    for (const Change& c : finals) {
        sqlite3_bind_int64(byRow, 1, static_cast<int64_t>(c.record));
        if (sqlite3_step(byRow) != SQLITE_ROW || text(byRow, 0) != c.title)
            o.fault("a change was lost");
        sqlite3_reset(byRow);
        sqlite3_bind_text(byTitle, 1, c.title.data(), static_cast<int>(c.title.size()),
                          SQLITE_STATIC);
        if (sqlite3_step(byTitle) != SQLITE_ROW) o.fault({"changed title not found: ", c.title});
        sqlite3_reset(byTitle);
    }
    sqlite3_stmt* check = db.prepare("PRAGMA integrity_check");
    if (!check || sqlite3_step(check) != SQLITE_ROW || text(check, 0) != "ok")
        o.fault({"integrity_check: ", check ? text(check, 0) : db.error()});
    o.seconds = watch.seconds();
    notePeak(plan, o);
    return o;
}

}  // namespace

// The version of the library in use at run time, not that of the header compiled against.
const char* sqliteVersion() {
    return sqlite3_libversion();
}

Outcome sqlitePhase(Phase phase, const BenchPlan& plan) {
    return runPhase(phase, plan, {&load, &build, &seeks, &walk, &change, &verify});
}

Outcome sqliteWalPhase(Phase phase, const BenchPlan& plan) {
    BenchPlan p = plan;
    p.sqliteWal = true;
    return sqlitePhase(phase, p);
}

}  // namespace cf::bench
