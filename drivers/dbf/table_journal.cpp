// The table's undo journal as the drivers use it (table_journal.h).
#include "drivers/dbf/table_journal.h"

#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/held_records.h"
#include "drivers/dbf/journal.h"

namespace cf::dbf {

namespace {

Journal* journalOf(Area* area) {
    return dbfArea(area)->journal;
}

// After a rollback the files stand as at the last whole change: records read since may be
// gone or old. The change itself stays in the record buffer (still hot) and in the append
// run, to be tried again by the next GoCold, as after a failed write.
void dropTableCopies(DBFAREA* a) {
    followTableAfterRollBack(a);
}

}  // namespace

void dropBufferedChange(Area* area) {
    DBFAREA* a = dbfArea(area);
    if (!a->hot) return;
    giveUpHotRecord(a);
    a->bufferValid = false;
}

bool playBackAtOpen(DBFAREA* a, const std::function<platform::Handle()>& reopen) {
    if (a->tablePath == nullptr) return true;
    if (!a->readOnly) return Journal::playBackHot(*a->tablePath, {{*a->tablePath, a->tableFile}});
    // A reader cannot write through its handle: the journal opens the files itself while the
    // reader's handle is closed. Without the right to write them the table is read as it is.
    if (!Journal::hasHot(*a->tablePath)) return true;
    platform::env().close(a->tableFile);
    Journal::playBackHot(*a->tablePath, {});
    a->tableFile = reopen();
    return a->tableFile != platform::kInvalidHandle;
}

void startJournal(DBFAREA* a) {
    if (a->readOnly || a->journal != nullptr || a->tablePath == nullptr) return;
    a->journal = new Journal(*a->tablePath, a->shared);
    a->journal->setSettled([a] { return !a->hot && !appendsToSettle(a); });
    a->journal->guard(a->tableFile, *a->tablePath, [a] { dropTableCopies(a); });
    if (a->memoFile != platform::kInvalidHandle && a->memoPath != nullptr) {
        a->journal->guard(a->memoFile, *a->memoPath, [a] { dropBufferedChange(a); });
        // Both memo formats keep the next free block in the header's first four bytes.
        if (a->shared) a->journal->keepAllocations(a->memoFile, 4);
    }
}

void endJournal(DBFAREA* a) {
    if (a->journal == nullptr) return;
    a->journal->commit();
    delete a->journal;
    a->journal = nullptr;
}

void guardTableFile(Area* area, platform::Handle h, const std::string& path,
                    std::function<void()> onRolledBack) {
    if (Journal* j = journalOf(area)) j->guard(h, path, std::move(onRolledBack));
}

void unguardTableFile(Area* area, platform::Handle h) {
    if (Journal* j = journalOf(area)) {
        j->unguard(h);
        j->releaseHeldNow(h);
    }
}

bool releaseWhenWhole(Area* area, platform::Handle h, std::function<void()> release) {
    Journal* j = journalOf(area);
    return j != nullptr && j->releaseWhenWhole(h, std::move(release));
}

void wholeBeforeLocking(Area* area) {
    if (Journal* j = journalOf(area)) j->wholeNow();
}

void wholeKeepingLocks(Area* area) {
    if (Journal* j = journalOf(area)) j->wholeNow(false);
}

void playBackDeadWriters(Area* area) {
    DBFAREA* a = dbfArea(area);
    if (a->shared && a->journal != nullptr) a->journal->playBackOthers();
}

void moveJournalToFile(DBFAREA* a, platform::Handle newTable) {
    if (a->journal == nullptr) return;
    a->journal->commit();
    a->journal->unguard(a->tableFile);
    a->journal->guard(newTable, *a->tablePath, [a] { dropTableCopies(a); });
}

void closeAfterTakenBackChange(Area* area) {
    DBFAREA* a = dbfArea(area);
    Journal* j = journalOf(area);
    // A change whose failure was reported (maybe by the handler that now ends the program,
    // from within the change) is not made by the closing: the files stay as the failed
    // command found them.
    if (a->hot && (a->hotTakenBack || (j != nullptr && j->rolledBack()))) giveUpHotRecord(a);
    a->hotTakenBack = false;
    if (j != nullptr) j->startClosing();
}

bool changeRolledBack(Area* area) {
    Journal* j = journalOf(area);
    return j != nullptr && j->rolledBack();
}

bool changeTakenBack(Area* area) {
    Journal* j = journalOf(area);
    return j != nullptr && j->takenBack();
}

void rollBackChange(Area* area) {
    if (Journal* j = journalOf(area)) j->rollBack();
}

ChangeScope::ChangeScope(Area* area) : area_(area), journal_(journalOf(area)) {
    if (journal_) journal_->enter();
}

ChangeScope::~ChangeScope() {
    end(kSuccess);
}

Status ChangeScope::end(Status s) {
    if (ended_ || journal_ == nullptr) return s;
    ended_ = true;
    DBFAREA* a = dbfArea(area_);
    if (journal_->rolledBack() && a->hot) a->hotTakenBack = true;
    // A write failed and its change went back: the operation does not report success, even
    // where a part of it went on past the failure.
    const bool swallowed = s == kSuccess && journal_->outermostTakenBack();
    const bool committed = journal_->leave();
    if (committed && !swallowed) return s;
    a->hotTakenBack = a->hot;
    if (!committed) {
        raiseWriteFailure(a, a->tablePath ? journalPathOf(*a->tablePath) : std::string());
    } else {
        if (platform::env().lastError() == 0) platform::env().setLastError(platform::kOsDiskFull);
        raiseWriteFailure(a);
    }
    return kFailure;
}

}  // namespace cf::dbf
