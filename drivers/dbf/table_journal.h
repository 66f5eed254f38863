// The table's undo journal as the drivers use it (journal.h): started when a table is opened
// for writing, every file of the table guarded by it, each change bracketed, and the journal
// of a writer that is gone played back before the table is read.
#pragma once

#include <functional>
#include <string>

#include "drivers/dbf/dbf_area.h"

namespace cf::dbf {

// At open, before the header is read: plays back what a killed writer left. False when a
// hot journal could not be played back (the table may then not be read).
bool playBackAtOpen(DBFAREA* area);
// Once the table (and its memo file) are open for writing.
void startJournal(DBFAREA* area);
// At close, once everything is written: the last change is whole.
void endJournal(DBFAREA* area);

// A file of the table that is not the table or its memo file (an order file): its writes are
// journaled with the table's changes. onRolledBack drops what the owner holds of the file.
void guardTableFile(Area* area, platform::Handle h, const std::string& path,
                    std::function<void()> onRolledBack);
// Before the file's handle is closed.
void unguardTableFile(Area* area, platform::Handle h);

// In shared use, right after a lock of the table or of one of its files was granted: the
// changes of writers that died are taken back before anything they touched is read.
void playBackDeadWriters(Area* area);

// Pack put a new table file in the old one's place: what the journal holds is made whole, and
// the new file is guarded instead of the old.
void moveJournalToFile(DBFAREA* area, platform::Handle newTable);

// Whether a rollback took back the change in progress (its writes failed).
bool changeRolledBack(Area* area);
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

private:
    Journal* journal_;
};

}  // namespace cf::dbf
