// One table opened for a subcommand, through the table commands, and closed again at the end
// (which writes back the current record and the header), with its order bag when the
// subcommand asks for one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/dbfutil/field_text.h"

namespace cf::dbfutil {

// The command line, read in one place (main.cpp).
struct Options {
    std::string driver;  // empty: chosen from the table's version byte and the files beside it
    bool shared = false;
    bool deleted = false;                    // dump: deleted records too
    std::string memo = "text";               // dump: "text", "len" or "sha256"
    std::string bag;                         // an order bag; empty: the table's production bag
    std::vector<std::string> bags;           // every --bag given (DBFNTX: one order file each)
    std::string tag;                         // the tag worked on (index, keys, seek; dump's order)
    std::string key;                         // index: the key expression
    std::string forCondition;                // index: the FOR condition, empty for none
    bool unique = false;                     // index
    bool descending = false;                 // index
    bool additive = false;                   // index
    std::optional<std::string> top, bottom;  // keys: the scopes
    bool soft = false;                       // seek
    bool last = false;                       // seek
    bool replace = false;  // values: "?" for characters that Windows-1252 cannot hold;
                           // create: an existing table is replaced
    bool recount = false;  // repair: the record count from the file's whole records
    bool dropBag = false;  // repair: a missing or empty production bag given up
    std::vector<std::string> positional;
};

// What a session opens besides the table.
enum class Orders {
    None,     // the table alone, with the driver given or the engine's default
    Indexed,  // the table alone, with DBFCDX unless a driver is given
    Keep,     // the bag of --bag, else the production bag when there is one, so that changes
              // keep its keys up to date (DBFCDX unless a driver is given, when there is a bag)
    Needed,   // the same bag, which must exist
};

// How a session uses the table: the reading subcommands open it read-only, so that they work
// on read-only files, mounts and directories.
enum class Use { Change, Read };

class TableSession {
public:
    // Opens the table (and the bag) or ends the program with the engine's message (the
    // error handler).
    TableSession(const std::string& table, const Options& options, Orders orders = Orders::None,
                 Use use = Use::Change);
    ~TableSession();
    TableSession(const TableSession&) = delete;
    TableSession& operator=(const TableSession&) = delete;

    const std::vector<FieldShape>& fields() const { return fields_; }
    // Whether the table's memo file is a ".dbt" one (version byte 0x83), whose values cannot
    // hold the byte 0x1A.
    bool dbtMemo() const { return dbtMemo_; }
    // The field of that name (case-insensitive), or nullptr.
    const FieldShape* field(const std::string& name) const;
    bool shared() const { return shared_; }
    // Whether the field holds no value on the current record (see holdsNoValue).
    bool holdsNoValue(const FieldShape& field) const;
    // The current record's bytes (empty when they cannot be read), and the same put back.
    std::string recordBytes() const;
    bool putRecordBytes(const std::string& bytes) const;
    // Takes back the record just appended, which is still hot; in shared use, whose fill
    // failed, when it is still the table's last record. False when the driver refused.
    bool takeBackAppended() const;
    // Takes back the record just appended when it is still hot (in shared use: when it is
    // the record just appended): a change that failed and that the closing would give up.
    // False when there is none, or it could not be taken back.
    bool takeBackFailedAppend() const;
    // The bag opened, as it was named to ORDLISTADD; empty when none.
    const std::string& bag() const { return bag_; }
    // Closes the table now, after a failed write, without a message for what fails in the
    // closing (the first failure has been told); the closing goes on through every file.
    // The destructor then has nothing left to close.
    void closeAfterFailure();
    // Positions on the record that a command-line text numbers, or ends the program naming
    // the text: it is no number, or no record of the table.
    void gotoRecord(const std::string& recNo);
    // In shared use, the lock of the current record for changing it.
    void lockCurrent();
    // Makes the tag of --tag (in the open bag) the controlling order, or ends the program
    // with a message when there is no such tag.
    void focusTag(const std::string& tag);

private:
    std::vector<FieldShape> fields_;
    bool shared_;
    bool dbtMemo_ = false;
    std::string bag_;
    bool open_ = true;
};

// The single-order index driver is asked for: each --bag names one order file.
bool singleOrderFiles(const Options& options);

// Ends the program with a message on standard error and exit code 1.
[[noreturn]] void fail(const std::string& message);

// While one lives, a failure that the engine raises does not end the program: the failing
// operation answers failure (the handler's default), and the first message is kept, so that
// the subcommand can put back what it changed before it ends.
class CaughtFailures {
public:
    CaughtFailures();
    ~CaughtFailures();
    CaughtFailures(const CaughtFailures&) = delete;
    CaughtFailures& operator=(const CaughtFailures&) = delete;
    const std::string& message() const { return message_; }
    // Called by the error handler: keeps the message and answers true while one lives.
    static bool take(const std::string& message);

private:
    CaughtFailures* outer_;
    std::string message_;
};

}  // namespace cf::dbfutil
