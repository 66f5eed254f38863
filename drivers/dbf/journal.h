// The undo journal of a table: before a change overwrites or cuts any byte of the table, its
// memo file or its order files, the bytes it will overwrite and the files' old sizes go to a
// file beside the table (the table's name followed by ".jnl"); when the change is whole, one
// small write invalidates them. A journal left valid by a writer that is gone ("hot") is
// played back by the next program that opens the table or takes one of its locks, so that
// every change is whole or absent after a kill. A write that fails during a change plays the
// journal back at once: a change that reports a failure has changed nothing.
//
// Nothing is synced: a killed process keeps what it wrote in the system's cache, and its
// journal entries were written before the changes they undo. docs/journal.md holds the layout
// and the rules.
//
// The journal file has 64 slots, one per writer at a time (a table opened exclusively has one
// writer; shared use has one per program or work area that changes it). A writer holds its
// slot's lock byte as long as it has the slot; a slot that is valid while nobody holds its
// lock byte is hot.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/write_guard.h"

namespace cf::dbf {

inline constexpr uint32_t kJournalSlots = 64;
inline constexpr uint64_t kJournalSlotTableSize = 4096;
inline constexpr uint64_t kJournalSlotHeaderSize = 64;
inline constexpr uint64_t kJournalSlotSpan = uint64_t{1} << 32;
// The part of a slot written through a mapping of the file (the rest through writes).
inline constexpr uint64_t kJournalWindow = uint64_t{1} << 20;
inline constexpr uint64_t kJournalLockBase = uint64_t{1} << 60;
inline constexpr uint64_t kJournalEntryHeaderSize = 32;

std::string journalPathOf(const std::string& tablePath);

class Journal final : public platform::WriteGuard {
public:
    // The journal of the table at tablePath. Nothing is opened or written before the first
    // write of a guarded file.
    Journal(std::string tablePath, bool shared);
    ~Journal() override;
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Guards a file of the table: its writes and cuts are journaled from now on. After the
    // journal put the file's bytes back, onRolledBack runs (at the end of the change, never in
    // the middle of a write), so that its owner drops what it holds of the file.
    void guard(platform::Handle h, const std::string& path, std::function<void()> onRolledBack);
    void unguard(platform::Handle h);
    // A file whose space is handed out to several writers at once (a shared memo file): its
    // first `pointerLength` bytes (the next free block) and the length it grows by are never
    // taken back, since another writer may have placed a value after them since. A change
    // taken back leaves the blocks it placed unused; every other byte it wrote goes back.
    void keepAllocations(platform::Handle h, uint64_t pointerLength);
    // Whether the files stand as a whole change left them; commit() asks before it commits.
    void setSettled(std::function<bool()> settled) { settled_ = std::move(settled); }

    // Changes nest: the outermost one ends by committing (when settled) or, after a rollback,
    // by letting the owners drop what they hold.
    void enter();
    // False when the outermost change could not be committed (it was taken back then).
    bool leave();

    // Ends the change in progress as whole: one write of the slot's header. On failure the
    // change is played back and false answered.
    bool commit();
    // Puts back every byte written since the last commit and the files' old sizes.
    bool rollBack();
    bool changeOpen() const { return open_; }
    // In shared use a lock under which the change in progress wrote (a bag's, an order
    // file's) is held until the change is whole: given up at once, another writer could
    // change what it guards, and this change's rollback would put back bytes over its bytes.
    // `release` runs right after the outermost change ends, committed or taken back; false
    // (the caller releases now) outside a change or in exclusive use. One per file.
    bool releaseWhenWhole(platform::Handle h, std::function<void()> release);
    // Runs the release held for h now (its file is being closed).
    void releaseHeldNow(platform::Handle h);
    // Before a lock is given up or waited for in shared use: the change so far is made whole,
    // when nothing of it waits in memory, and the locks held for it are given up, so that no
    // rollback can reach past the lock and no two writers wait for each other's locks.
    void wholeNow(bool releaseLocks = true);

    // Whether the change in progress wrote to no file but h.
    bool touchesOnly(platform::Handle h) const {
        return touched_.empty() || (touched_.size() == 1 && touched_.begin()->first == h);
    }
    // Whether a rollback happened since the outermost change began.
    bool rolledBack() const { return rolledBack_; }
    // Whether the outermost change in progress had a part taken back, and this is its bracket.
    bool outermostTakenBack() const { return depth_ == 1 && takenBack_; }
    // Whether a part of the outermost change in progress was taken back.
    bool takenBack() const { return takenBack_; }
    // The table is being closed, maybe from within a change that was taken back (a failure's
    // handler ends the program): the owners drop what they hold, and from now on a failed
    // write takes its change back without refusing the closing's other writes.
    void startClosing() {
        closing_ = true;
        endRollBack();
    }

    // Plays back the slots of other writers that are gone (shared use, before reading what
    // they may have changed). Cheap when none is valid: one read of the slot table.
    bool playBackOthers();

    // At open, before anything is read: plays back every hot slot of the table's journal.
    // `known` names files already open by the caller (with their handles), which are written
    // through those handles; other files are opened by name. False when a hot journal could
    // not be played back whole.
    static bool playBackHot(const std::string& tablePath,
                            const std::map<std::string, platform::Handle>& known);
    // Whether the table's journal holds a change whose writer is gone (one read and a lock
    // try per open slot; nothing when there is no journal).
    static bool hasHot(const std::string& tablePath);

    bool beforeWrite(platform::Handle h, uint64_t offset, size_t length) override;
    bool beforeTruncate(platform::Handle h, uint64_t size) override;
    void failed(platform::Handle h) override;
    void closing(platform::Handle h) override { unguard(h); }
    void offerOriginal(platform::Handle h, uint64_t offset, const void* bytes,
                       size_t length) override;

private:
    struct GuardedFile {
        std::string path;
        std::function<void()> onRolledBack;
        uint64_t keptPointer = 0;  // see keepAllocations
        bool keepsGrowth = false;
    };
    // A file touched by the change in progress.
    struct TouchedFile {
        uint32_t index = 0;
        uint64_t oldSize = 0;
        uint64_t grownTo = 0;                // the largest size the change gave it, as journaled
        std::map<uint64_t, uint64_t> saved;  // regions below oldSize kept: start -> end
    };

    // Takes a free slot, opening the journal first (anew, up to `tries` times, when its name
    // no longer leads to the file opened).
    bool openSlot(int tries = 100);
    bool takeSlot();
    bool begin();
    TouchedFile* touch(platform::Handle h);
    bool saveRange(platform::Handle h, TouchedFile& file, uint64_t from, uint64_t to);
    bool noteGrowth(TouchedFile& file, uint64_t end);
    // Entries are gathered for one write of a guarded file and reach the journal together,
    // before that write.
    void addEntry(uint32_t kind, uint32_t file, uint64_t offset, const void* payload,
                  uint32_t length);
    bool flushEntries();
    bool writeSlotHeader(uint64_t nonce, uint8_t state);
    void mapSlot();
    void unmapSlot();
    // A failure of the journal's own work: the change is played back, the write refused.
    bool refuse();
    // The change in progress counts as taken back: see rolledBack and takenBack.
    void markTakenBack();
    void endRollBack();
    // The guarded files still open, by their full names, for a playback through them.
    std::map<std::string, platform::Handle> openFiles() const;

    std::string tablePath_;
    std::string journalPath_;
    bool shared_;
    platform::Handle file_ = platform::kInvalidHandle;
    int slot_ = -1;
    // The slot header's nonce: entries carrying it are the change in progress.
    uint64_t nonce_ = 0;
    uint8_t state_ = 0;  // the slot header's state byte as written
    bool open_ = false;  // entries were written since the last commit
    uint64_t end_ = 0;   // where the next entry goes
    std::vector<uint8_t> pending_;
    std::vector<uint8_t> original_;  // the bytes being kept, read from the file
    // The bytes callers offered for the next write (see offerOriginal): the callers keep
    // them until that write, so they are not copied.
    struct Offer {
        platform::Handle file;
        uint64_t at;
        const uint8_t* bytes;
        size_t length;
    };
    std::vector<Offer> offers_;
    // Keeps [from, to) of the file from the offers that cover it and from the file elsewhere.
    bool keepOriginal(platform::Handle h, uint32_t index, uint64_t from, uint64_t to);
    uint8_t* headerMap_ = nullptr;  // the slot table, mapped
    uint8_t* window_ = nullptr;     // the first kJournalWindow bytes of the slot, mapped
    uint32_t nextIndex_ = 0;
    std::map<platform::Handle, GuardedFile> guarded_;
    std::map<platform::Handle, TouchedFile> touched_;
    // In exclusive use every change of a guarded file's size passes here: the sizes learnt
    // once are followed instead of being asked for at each change.
    std::map<platform::Handle, uint64_t> sizes_;
    bool sizeOf(platform::Handle h, uint64_t* size);
    void followSize(platform::Handle h, uint64_t end, bool cut);
    std::function<bool()> settled_;
    int depth_ = 0;
    bool rolledBack_ = false;
    bool takenBack_ = false;  // a rollback since the outermost change began
    bool refusing_ = false;
    int refusalDepth_ = 0;  // the bracket depth at which the change was taken back
    bool closing_ = false;
    bool unplayed_ = false;  // a change could not be put back: the journal must stay
    uint16_t refusalCode_ = 0;
    std::vector<std::pair<platform::Handle, std::function<void()>>> heldLocks_;
    void releaseHeldLocks();
    // Files put back by a rollback whose owners are still to be told.
    std::vector<platform::Handle> pendingResync_;
};

}  // namespace cf::dbf
