// Removing the deleted records, and emptying the table. Both need exclusive use, and both are
// all or nothing: a pack writes the packed table beside the old one and renames it into
// place; an emptying writes the empty table (count first, then the cut) before the memo
// file is emptied.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/dbf_module.h"
#include "drivers/dbf/held_records.h"
#include "drivers/dbf/table_dialect.h"
#include "drivers/dbf/table_journal.h"
#include "engine/error_codes.h"

namespace cf {

using namespace dbf;

namespace {

// Whole-file rewrite of a pack: the live records are written to a new file beside the table,
// which is made durable and then renamed over the table, and the directory is committed.
// Every reader of the file, this program's after a crash and every other program's, sees
// the old table or the packed one, never a part of either. The memo file is not touched: the
// kept records point at the same values.
class PackedCopy {
public:
    explicit PackedCopy(DBFAREA* a) : a_(a) {}
    ~PackedCopy() {
        if (file_ == platform::kInvalidHandle) return;
        platform::env().close(file_);
        platform::env().remove(path_);
        platform::keepAtExit(path_);
    }

    // Writes the copy and puts it in the table's place; the work area then holds the new
    // file. On failure (raised) the table is as it was.
    Status run(uint32_t* kept) {
        std::string* table = a_->tablePath;
        // A table reached through a symbolic link is packed where the link points: renamed
        // over the link, the copy would leave the real table unpacked and the link gone.
        const std::string place = platform::linkTarget(*table);
        file_ = platform::env().createBeside(place, a_->tableFile, &path_);
        if (file_ == platform::kInvalidHandle) {
            raise(a_, {EG_CREATE, kSubCreateTable, 0, platform::env().lastError(), *table, 0});
            return kFailure;
        }
        // An error reported from here may end the program without coming back.
        platform::removeAtExit(path_);
        if (copyDescriptors() != kSuccess || copyLiveRecords(kept) != kSuccess ||
            finish(*kept) != kSuccess)
            return kFailure;
        platform::env().setLastError(0);
        if (!platform::env().commit(file_)) return writeFailed();
        if (buildOrders(*kept) != kSuccess) return kFailure;
        if (!platform::env().rename(path_, place)) {
            raise(a_, {EG_WRITE, kSubWrite, 0, platform::env().lastError(), *table, 0});
            return kFailure;
        }
        platform::keepAtExit(path_);
        // The journal's changes so far are whole; the new file is guarded from now on.
        moveJournalToFile(a_, file_);
        platform::env().close(a_->tableFile);
        a_->tableFile = file_;
        file_ = platform::kInvalidHandle;
        replaced_ = true;
        a_->tableCommit = false;
        // The table is packed; should the directory not reach the disk, a crash of the system
        // could still bring the old table back, which the failure tells.
        platform::env().setLastError(0);
        if (!platform::env().commitDirectoryOf(place)) {
            raiseWriteFailure(a_, *table);
            return kFailure;
        }
        return kSuccess;
    }

    bool replaced() const { return replaced_; }

private:
    static constexpr size_t kPieceBytes = 64 * 1024;

    Status writeFailed() {
        raiseWriteFailure(a_, path_);
        return kFailure;
    }

    Status put(uint64_t at, const uint8_t* bytes, size_t length) {
        platform::env().setLastError(0);
        return platform::env().write(file_, at, bytes, length) == static_cast<int64_t>(length)
                   ? kSuccess
                   : writeFailed();
    }

    // The descriptors and whatever follows them up to the header length, as they are.
    Status copyDescriptors() {
        std::vector<uint8_t> bytes(a_->headerLength - kDescriptorsOffset);
        platform::env().setLastError(0);
        if (platform::env().read(a_->tableFile, kDescriptorsOffset, bytes.data(), bytes.size()) !=
            static_cast<int64_t>(bytes.size())) {
            raiseReadFailure(a_);
            return kFailure;
        }
        return put(kDescriptorsOffset, bytes.data(), bytes.size());
    }

    // Reads the records in pieces and writes the live ones in order.
    Status copyLiveRecords(uint32_t* kept) {
        const uint32_t length = a_->recordLength;
        const uint32_t perPiece = static_cast<uint32_t>(std::max<size_t>(1, kPieceBytes / length));
        std::vector<uint8_t> in(size_t{perPiece} * length);
        std::vector<uint8_t> out;
        out.reserve(in.size());
        uint64_t at = a_->headerLength;
        *kept = 0;
        for (uint32_t first = 1; first <= a_->recordCount;) {
            const uint32_t n = std::min(perPiece, a_->recordCount - first + 1);
            const size_t bytes = size_t{n} * length;
            platform::env().setLastError(0);
            if (a_->readRecord(a_->tableFile, recordOffset(a_, first), in.data(), bytes) !=
                static_cast<int64_t>(bytes)) {
                raiseReadFailure(a_);
                return kFailure;
            }
            out.clear();
            for (uint32_t i = 0; i < n; ++i) {
                const uint8_t* record = in.data() + size_t{i} * length;
                if (record[0] == kDeletedFlag) continue;
                out.insert(out.end(), record, record + length);
                ++*kept;
            }
            if (!out.empty() && put(at, out.data(), out.size()) != kSuccess) return kFailure;
            at += out.size();
            if (first > a_->recordCount - n) break;
            first += n;
        }
        return kSuccess;
    }

    // The orders are rebuilt for the packed records, read from the copy, while the old table is
    // still in place: their writes are journaled, so that a kill or a failure before the
    // rename leaves the old table with its old orders, and the rename, which ends the change,
    // the packed table with the orders made for it.
    Status buildOrders(uint32_t kept) {
        if (a_->ordersForPackedTable == nullptr) return kSuccess;
        const platform::Handle table = a_->tableFile;
        const uint32_t count = a_->recordCount;
        forgetHeldRecords(a_);
        a_->tableFile = file_;
        a_->recordCount = kept;
        Status s = a_->ordersForPackedTable(a_);
        forgetHeldRecords(a_);
        a_->tableFile = table;
        a_->recordCount = count;
        // A write of the orders that failed took them back: the packed table must not take
        // the old one's place beside them.
        if (s == kSuccess && changeTakenBack(a_)) {
            if (platform::env().lastError() == 0)
                platform::env().setLastError(platform::kOsDiskFull);
            raiseWriteFailure(a_);
            s = kFailure;
        }
        return s;
    }

    // The 0x1A after the last record, and the header that counts them.
    Status finish(uint32_t kept) {
        const uint8_t eof = kEndOfFile;
        if (put(a_->headerLength + uint64_t{kept} * a_->recordLength, &eof, 1) != kSuccess)
            return kFailure;
        uint8_t header[kHeaderSize];
        buildHeaderCounting(a_, kept, header);
        if (put(0, header, kHeaderSize) != kSuccess) return kFailure;
        std::memcpy(a_->headerImage, header, kHeaderSize);
        return kSuccess;
    }

    DBFAREA* a_;
    platform::Handle file_ = platform::kInvalidHandle;
    std::string path_;
    bool replaced_ = false;
};

}  // namespace

Status __dbfPack(Area* area) {
    DBFAREA* a = dbfArea(area);
    ChangeScope change(area);
    Status s = refuseUnlessExclusiveWritable(area);
    if (s == kSuccess) s = call<Slot::GoCold>(area);
    if (s == kSuccess) s = settleAppends(a);
    if (s != kSuccess) return change.end(s);
    // Pending header changes reach the old file first: should the pack fail, the table is
    // left as a finished write would have left it.
    if (a->headerUpdate && (s = rewriteHeader(a, true)) != kSuccess) return change.end(s);
    uint32_t kept = 0;
    PackedCopy copy(a);
    s = copy.run(&kept);
    // After the rename the work area holds the packed file, even when the directory could not
    // be committed; every record may have moved.
    if (copy.replaced()) {
        a->recordCount = kept;
        a->headerUpdate = false;
    }
    forgetHeldRecords(a);
    const Status positioned = __dbfGoto(area, 1);
    return change.end(s != kSuccess ? s : positioned);
}

Status __dbfZap(Area* area) {
    DBFAREA* a = dbfArea(area);
    ChangeScope change(area);
    Status s = refuseUnlessExclusiveWritable(area);
    if (s == kSuccess) s = call<Slot::GoCold>(area);
    if (s == kSuccess) s = settleAppends(a);
    if (s != kSuccess) return change.end(s);
    forgetHeldRecords(a);
    a->recordCount = 0;
    a->headerUpdate = true;
    s = __dbfGoto(area, 0);
    // The emptied table reaches the disk before the memo file is emptied: a crash in between
    // leaves an empty table beside values that nothing points at, never records whose values
    // are gone.
    if (s == kSuccess) s = rewriteHeader(a, true);
    if (s == kSuccess) s = commitFiles(a);
    if (s != kSuccess || !a->hasMemo || a->memoFile == platform::kInvalidHandle)
        return change.end(s);
    platform::env().setLastError(0);
    if (!dialectOf(a).emptyMemo(a)) {
        raiseWriteFailure(a, a->memoPath ? *a->memoPath : std::string());
        return change.end(kFailure);
    }
    a->memoCommit = true;
    return change.end(s);
}

}  // namespace cf
