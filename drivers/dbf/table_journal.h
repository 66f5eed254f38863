// The table's undo journal as the drivers use it (journal.h): started when a table is opened
// for writing, every file of the table guarded by it, each change bracketed, and the journal
// of a writer that is gone played back before the table is read.
#pragma once

#include <functional>
#include <string>

#include "drivers/dbf/dbf_area.h"

namespace cf::dbf {

// At open, before the header is read: plays back what a killed writer left (for a reader,
// through files of its own: its handle is closed and opened again with reopen). False when a
// hot journal could not be played back (the table may then not be read).
bool playBackAtOpen(DBFAREA* area, const std::function<platform::Handle()>& reopen);
// Once the table (and its memo file) are open for writing.
void startJournal(DBFAREA* area);
// At release, once every driver closed its files: the last change is whole.
void endJournal(DBFAREA* area);

// After a rollback of the memo file: a change in the record buffer may point at memo blocks
// that are gone. It is given up (an appended record is no longer counted); the record reads
// as the file has it.
void dropBufferedChange(Area* area);

// A file of the table that is not the table or its memo file (an order file): its writes are
// journaled with the table's changes. onRolledBack drops what the owner holds of the file.
void guardTableFile(Area* area, platform::Handle h, const std::string& path,
                    std::function<void()> onRolledBack);
// Before the file's handle is closed.
void unguardTableFile(Area* area, platform::Handle h);

// In shared use, right after a lock of the table or of one of its files was granted: the
// changes of writers that died are taken back before anything they touched is read.
void playBackDeadWriters(Area* area);

// In shared use, a lock of the file h under which the change in progress wrote is given up
// only once the change is whole (journal.h): false when it is to be given up now.
bool releaseWhenWhole(Area* area, platform::Handle h, std::function<void()> release);
// Before a lock of the table is given up or waited for in shared use: the change so far is
// made whole when nothing of it waits in memory, and the locks held for it are given up.
void wholeBeforeLocking(Area* area);
// Makes the change so far whole and keeps the locks held for it (the next step needs them).
void wholeKeepingLocks(Area* area);

// Pack put a new table file in the old one's place: what the journal holds is made whole, and
// the new file is guarded instead of the old.
void moveJournalToFile(DBFAREA* area, platform::Handle newTable);

// At the start of Close: a change taken back from within which the table is closed (the
// failure's handler ends the program) lets the closing write again.
void closeAfterTakenBackChange(Area* area);

// Whether a rollback took back the change in progress (its writes failed).
bool changeRolledBack(Area* area);
// Whether a part of the outermost change in progress was taken back (a write failed), even
// where the operation that failed went on.
bool changeTakenBack(Area* area);
// Takes back the change in progress (a part of it could not be made).
void rollBackChange(Area* area);

// Brackets one change of the table: the outermost bracket's end makes the change whole
// (commits the journal) once nothing of it waits in memory.
class ChangeScope {
public:
    explicit ChangeScope(Area* area);
    ~ChangeScope();
    ChangeScope(const ChangeScope&) = delete;
    ChangeScope& operator=(const ChangeScope&) = delete;

    // Ends the bracket with the operation's status. When the journal cannot be told that the
    // change is whole, the change is taken back, raised as a failed write of the journal and
    // answered as a failure.
    Status end(Status s);

private:
    Area* area_;
    Journal* journal_;
    bool ended_ = false;
};

}  // namespace cf::dbf
