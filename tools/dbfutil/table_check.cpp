/*
 * Examines a table file and the memo file beside it, both opened for reading only, and gathers
 * faults, warnings and counts into one TableFindings. checkTableFiles makes a Checker for a single
 * look, which goes from the header to the descriptors, then to the file's size, the memo file, the
 * records and last the memo file's next free block. The later steps divide by and index with
 * numbers that the earlier ones have checked, so a bad header or bad descriptors end the look at
 * once. repair takes the record count and the proposed next free block from the same result.
 */
#include "tools/dbfutil/table_check.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "drivers/dbf/fields.h"
#include "drivers/dbf/file_names.h"
#include "drivers/dbf/memo_dbt.h"
#include "drivers/dbf/table_format.h"
#include "drivers/fxdbf/fpt_format.h"
#include "engine/net_locks.h"
#include "platform/env.h"

namespace cf::dbfutil {
namespace {

// Bounds the report for a badly damaged table; warnings are not counted against it.
constexpr size_t kMaxFaults = 20;
// With a pause of one millisecond after each failed try, this waits about a second or somewhat
// longer.
constexpr int kAppendLockTries = 1000;
constexpr uint8_t kVersionFpt = fpt::kVersionWithMemo;
constexpr size_t kFptHeaderArea = 263;  // the area after the 0x0D of some writers' tables

// Two digits, for one byte: 0x1A gives "0x1A", and higher bits are dropped.
std::string hex(unsigned value) {
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[(value >> 4) & 0xF] + digits[value & 0xF];
}

// A file opened for reading only, closed at the end of the scope.
class ReadFile {
public:
    // A size that cannot be had counts as 0, so the checks against the file's end then report a
    // fault instead of using an unknown number.
    explicit ReadFile(const std::string& path)
        : handle_(platform::env().open(path, platform::Access::ReadOnly, platform::Share::Shared)) {
        if (handle_ != platform::kInvalidHandle && !platform::env().size(handle_, &size_))
            size_ = 0;
    }
    ~ReadFile() {
        if (handle_ != platform::kInvalidHandle) platform::env().close(handle_);
    }
    // A copy would close the same handle a second time.
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;
    bool open() const { return handle_ != platform::kInvalidHandle; }
    uint64_t size() const { return size_; }
    // Exactly `length` bytes at `offset`, or false.
    bool read(uint64_t offset, void* buffer, size_t length) const {
        // A short read at the end of the file counts as a failure too, so callers never look at a
        // buffer that is only partly filled.
        return platform::env().read(handle_, offset, buffer, length) ==
               static_cast<int64_t>(length);
    }
    bool lockAppends() const { return platform::env().lock(handle_, kAppendLockOffset, 1); }
    void unlockAppends() const { platform::env().unlock(handle_, kAppendLockOffset, 1); }

private:
    platform::Handle handle_;
    uint64_t size_ = 0;
};

// One look at one table. The findings are moved out at the end and the offsets are only ever
// appended, so an object serves for a single run().
class Checker {
public:
    explicit Checker(const std::string& path) : path_(path), table_(path) {}

    // With `locked`, the append lock is held for the whole look, so that the header's count and
    // the file's size are not read on either side of another program's append. When the lock
    // cannot be had, that is itself reported as a fault and nothing is examined.
    TableFindings run(bool locked) {
        // The comma records the fault first and then moves the findings out as the result; the
        // other early returns here work the same way.
        if (!table_.open()) return fault("cannot be opened"), std::move(findings_);
        if (locked) {
            // Appenders hold the lock for one record or header write at a time.
            bool held = false;
            for (int tries = 0; !held && tries < kAppendLockTries; ++tries) {
                held = table_.lockAppends();
                if (!held) platform::env().sleepMilliseconds(1);
            }
            if (!held) return fault("the append lock could not be had"), std::move(findings_);
        }
        TableFindings findings = look();
        if (locked) table_.unlockAppends();
        return findings;
    }

private:
    // The order matters: the sizes need the header, the records need the field offsets and an
    // opened memo file, and the next free block needs the end of the values that checkRecords has
    // met. headerReadable is set only after the first two steps, and repair looks at the counts
    // only when it is set.
    TableFindings look() {
        if (!readHeader() || !readDescriptors()) return std::move(findings_);
        findings_.headerReadable = true;
        checkSize();
        openMemo();
        checkRecords();
        checkNextFree();
        return std::move(findings_);
    }

    // Faults past the limit are dropped silently; the first ones found are kept.
    void fault(const std::string& text) {
        if (findings_.faults.size() < kMaxFaults) findings_.faults.push_back(text);
    }
    void warn(const std::string& text) { findings_.warnings.push_back(text); }

    // False ends the look. What passes here has a known version byte, a header that lies inside
    // the file and a record length above 0.
    bool readHeader() {
        uint8_t bytes[dbf::kHeaderSize];
        if (!table_.read(0, bytes, sizeof bytes))
            return fault("the header is shorter than 32 bytes"), false;
        version_ = bytes[dbf::kVersionOffset];
        if (version_ != dbf::kVersionPlain && version_ != dbf::kVersionWithMemo &&
            version_ != kVersionFpt)
            return fault("unknown version byte " + hex(version_)), false;
        dbf::parseHeader(std::span<const uint8_t, dbf::kHeaderSize>(bytes), &header_, version_);
        findings_.headerCount = header_.recordCount;
        if (header_.headerLength < dbf::kDescriptorsOffset + 1)
            return fault("the header length " + std::to_string(header_.headerLength) +
                         " leaves no room for the descriptors' 0x0D"),
                   false;
        // checkSize subtracts the header length from the file's size without a sign, so a longer
        // header must not get past this point.
        if (header_.headerLength > table_.size())
            return fault("the header length " + std::to_string(header_.headerLength) +
                         " passes the end of the file (" + std::to_string(table_.size()) +
                         " bytes)"),
                   false;
        // The number of whole records comes from a division by this length.
        if (header_.recordLength == 0) return fault("the record length is 0"), false;
        return true;
    }

    // Also works out where each field starts in a record. False means that the fields cannot be
    // placed, and no record is then examined.
    bool readDescriptors() {
        const size_t room = header_.headerLength - dbf::kDescriptorsOffset;
        std::vector<uint8_t> bytes(room);
        if (!table_.read(dbf::kDescriptorsOffset, bytes.data(), room))
            return fault("the descriptors cannot be read"), false;
        const size_t announced = dbf::announcedFieldCount(header_.headerLength);
        descriptors_.resize(announced);
        size_t count = 0;
        switch (dbf::parseDescriptors(bytes, descriptors_.data(), announced, &count)) {
            case dbf::DescriptorsResult::Ok:
                break;
            case dbf::DescriptorsResult::Short:
                return fault("the descriptors end before their 0x0D"), false;
            case dbf::DescriptorsResult::BadType:
                // On this result `count` is the number of descriptors read before the bad one, so
                // it is also the bad one's index; people count fields from 1.
                return fault("field " + std::to_string(count + 1) + " has the unknown type " +
                             hex(static_cast<uint8_t>(descriptors_[count].letter))),
                       false;
            case dbf::DescriptorsResult::NoName:
                return fault("field " + std::to_string(count + 1) + " has no name"), false;
        }
        descriptors_.resize(count);
        const size_t terminator = count * dbf::kDescriptorSize;
        if (terminator >= bytes.size() || bytes[terminator] != dbf::kTerminator)
            return fault("the descriptors are not ended by 0x0D"), false;
        checkHeaderLength(terminator);
        // Byte 0 of a record is its deletion flag, so the fields start at 1. Two fields 10 and 5
        // bytes wide get the offsets 1 and 11, and the record takes 16 bytes.
        uint32_t length = 1;
        for (const dbf::Descriptor& d : descriptors_) {
            offsets_.push_back(length);
            length += dbf::fieldWidth(d.type, d.length);
        }
        // Fields that pass the end of the record would be read from the next record or beyond the
        // buffer, so this is a fault. Spare bytes after the last field harm no offset and only
        // give a warning.
        if (length > header_.recordLength)
            return fault("the fields take " + std::to_string(length) +
                         " bytes, more than the record length " +
                         std::to_string(header_.recordLength)),
                   false;
        if (length < header_.recordLength)
            warn("the record length " + std::to_string(header_.recordLength) +
                 " is longer than the fields' " + std::to_string(length));
        return true;
    }

    // After the 0x0D writers put nothing, one zero byte, or (tables with ".fpt" memos) an
    // area of 263 bytes; any other length is a damaged header, whose records lie elsewhere.
    void checkHeaderLength(size_t terminator) {
        // The bytes up to and including the 0x0D. With three descriptors of 32 bytes after a
        // 32-byte header that is 129, so header lengths of 129, 130, 392 and 393 agree.
        const size_t taken = dbf::kDescriptorsOffset + terminator + 1;
        const size_t after = header_.headerLength - taken;
        // Only a warning follows, so the look goes on; repair reads this flag and refuses to take
        // a record count from the file when it is false.
        findings_.headerAgrees =
            header_.headerLength >= taken &&
            (after == 0 || after == 1 || after == kFptHeaderArea || after == kFptHeaderArea + 1);
        if (!findings_.headerAgrees)
            warn("the header length " + std::to_string(header_.headerLength) +
                 " does not agree with its " + std::to_string(descriptors_.size()) +
                 " field descriptors and their 0x0D (" + std::to_string(taken + 1) + " bytes)");
    }

    // Compares the header's count with the room after the header. For 100 counted records of 50
    // bytes and 5101 bytes after the header, there are 102 whole records and a rest of 101 bytes
    // after the counted ones.
    void checkSize() {
        const uint64_t after = table_.size() - header_.headerLength;
        findings_.wholeRecords = after / header_.recordLength;
        const uint64_t counted = uint64_t{header_.recordCount} * header_.recordLength;
        // Returning here also keeps the subtraction below from wrapping, since the counted records
        // would take more bytes than there are.
        if (findings_.wholeRecords < header_.recordCount) {
            fault("the header counts " + std::to_string(header_.recordCount) +
                  " records, the file holds " + std::to_string(findings_.wholeRecords) +
                  " whole ones");
            return;
        }
        const uint64_t rest = after - counted;
        if (rest == 0) return warn("no end-of-file byte 0x1A after the last record");
        uint8_t end = 0;
        // The byte right after the counted records tells the cases apart: an end mark closes the
        // table and what follows is surplus, while anything else may be the start of a record that
        // the count leaves out.
        if (!table_.read(header_.headerLength + counted, &end, 1)) return;
        if (end == dbf::kEndOfFile) {
            if (rest > 1) warn(std::to_string(rest - 1) + " bytes after the end-of-file byte");
            return;
        }
        // Records written after the count was: what a crash between the two writes leaves.
        const uint64_t beyond = rest / header_.recordLength;
        if (beyond > 0)
            warn(std::to_string(beyond) + " whole record" + (beyond == 1 ? "" : "s") +
                 " beyond the header's count of " + std::to_string(header_.recordCount) +
                 " (repair --recount counts them)");
        else
            warn("the byte after the last record is " + hex(end) + ", not 0x1A");
    }

    bool hasMemoFields() const {
        return std::any_of(descriptors_.begin(), descriptors_.end(),
                           [](const dbf::Descriptor& d) { return d.type == FieldType::Memo; });
    }

    // Leaves memo_ null when there is no memo file to examine or its header is unusable;
    // checkRecords and checkNextFree then pass over the memo part.
    void openMemo() {
        if (version_ == dbf::kVersionPlain) {
            if (hasMemoFields())
                warn("memo fields, but the version byte 0x03 announces no memo file");
            return;
        }
        const bool fpt = version_ == kVersionFpt;
        memoPath_ = files::replaceExtension(path_, fpt ? fpt::kExtension : ".dbt");
        memo_ = std::make_unique<ReadFile>(memoPath_);
        if (!memo_->open()) {
            fault("the memo file " + memoPath_ + " cannot be opened");
            memo_.reset();
            return;
        }
        if (!fpt) {
            // These files have no block size of their own to read, and block 0 is the header.
            blockSize_ = dbt::kBlockSize;
            firstBlock_ = 1;
            return;
        }
        uint8_t bytes[fpt::kHeaderFieldsSize];
        if (!memo_->read(0, bytes, sizeof bytes)) {
            fault("the memo file's header cannot be read");
            memo_.reset();
            return;
        }
        const fpt::FileHeader header =
            fpt::parseFileHeader(std::span<const uint8_t, fpt::kHeaderFieldsSize>(bytes));
        blockSize_ = fpt::blockSizeOf(header);
        nextFree_ = header.nextFree;
        // A block size of 0 would be a divisor in the next step and in checkNextFree.
        if (blockSize_ == 0) {
            fault("the memo file's block size is 0");
            memo_.reset();
            return;
        }
        // The first block that may hold a value. Blocks larger than the header area give a
        // quotient of 0, which is raised to 1 because block 0 never holds a value.
        firstBlock_ = std::max<uint64_t>(1, fpt::kEmptiedHeaderSize / blockSize_);
    }

    // The memo value that a field points to lies inside the memo file, whole.
    void checkMemo(uint64_t recNo, const dbf::Descriptor& d, uint64_t block) {
        const std::string where = "record " + std::to_string(recNo) + ", field " + d.name + ": ";
        const uint64_t start = block * blockSize_;
        if (block < firstBlock_)
            return fault(where + "memo block " + std::to_string(block) +
                         " lies in the memo file's header");
        if (start >= memo_->size())
            return fault(where + "memo block " + std::to_string(block) +
                         " lies past the end of the memo file");
        if (version_ == kVersionFpt) {
            uint8_t bytes[fpt::kValueHeaderSize];
            if (!memo_->read(start, bytes, sizeof bytes))
                return fault(where + "the value's header passes the end of the memo file");
            // Held in 64 bits, so that a damaged length near the 32-bit limit cannot wrap the sum
            // below and seem to fit.
            const uint64_t length = fpt::readU32(bytes + fpt::kValueLengthOffset);
            if (start + fpt::kValueHeaderSize + length > memo_->size())
                return fault(where + "the value of " + std::to_string(length) +
                             " bytes passes the end of the memo file");
            // Only values that lie wholly inside the file move this mark, so a damaged pointer
            // cannot push the proposed next free block away.
            valuesEnd_ = std::max(
                valuesEnd_, block + fpt::blocksFor(length, static_cast<uint16_t>(blockSize_)));
            return;
        }
        // A ".dbt" value ends at its first 0x1A.
        std::vector<uint8_t> piece(4096);
        for (uint64_t at = start; at < memo_->size(); at += piece.size()) {
            // The last piece is usually shorter. Only these n bytes are searched, because the rest
            // of the buffer still holds the piece before.
            const size_t n =
                static_cast<size_t>(std::min<uint64_t>(piece.size(), memo_->size() - at));
            if (!memo_->read(at, piece.data(), n)) break;
            if (std::find(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n),
                          dbt::kValueEnd) != piece.begin() + static_cast<std::ptrdiff_t>(n))
                return;
        }
        fault(where + "the value has no end byte 0x1A before the end of the memo file");
    }

    void checkRecords() {
        // The smaller of the two counts, so that a header that counts too many records causes no
        // reads past the end of the file.
        const uint64_t count = std::min<uint64_t>(header_.recordCount, findings_.wholeRecords);
        const size_t length = header_.recordLength;
        // About a mebibyte at a time, and at least one record: 10485 records of 100 bytes each.
        const size_t perRead = std::max<size_t>(1, (1 << 20) / length);
        std::vector<uint8_t> buffer(perRead * length);
        // The limit is tested between reads, so the records of the current read are still gone
        // through when it is reached.
        for (uint64_t first = 0; first < count && findings_.faults.size() < kMaxFaults;
             first += perRead) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(perRead, count - first));
            if (!table_.read(header_.headerLength + first * length, buffer.data(), n * length))
                return fault("the records cannot be read");
            for (size_t i = 0; i < n; ++i) {
                const uint8_t* record = buffer.data() + i * length;
                const uint64_t recNo = first + i + 1;
                if (record[0] != dbf::kLiveFlag && record[0] != dbf::kDeletedFlag)
                    fault("record " + std::to_string(recNo) + ": the deletion flag is " +
                          hex(record[0]));
                if (!memo_) continue;
                for (size_t f = 0; f < descriptors_.size(); ++f) {
                    if (descriptors_[f].type != FieldType::Memo) continue;
                    const uint64_t block = dbf::decodeMemoBlock(
                        std::span<const uint8_t>(record + offsets_[f], dbf::kMemoWidth));
                    // Block 0 is a memo field without a value.
                    if (block != 0) checkMemo(recNo, descriptors_[f], block);
                }
            }
        }
    }

    // The next free block matters only for placing new values, which it would put over
    // values in use or far beyond the file; repair moves it after both.
    void checkNextFree() {
        if (!memo_ || version_ != kVersionFpt) return;
        const auto blockSize = static_cast<uint16_t>(blockSize_);
        if (fpt::nextFreeFits(nextFree_, blockSize, memo_->size())) return;
        // Rounded up to a whole block: 1000 bytes in blocks of 64 end at block 16.
        const uint64_t fileEnd = (memo_->size() + blockSize_ - 1) / blockSize_;
        const uint64_t mended = std::max(valuesEnd_, fileEnd);
        // Tells the two kinds of misfit apart: a block that starts before the file's end would put
        // new values over existing bytes, one after it would leave a large gap.
        const std::string place = fpt::blockOffset(nextFree_, blockSize) < memo_->size()
                                      ? " lies inside the file's values, which end at block "
                                      : " lies far past the file's end at block ";
        fault("the memo file's next free block " + std::to_string(nextFree_) + place +
              std::to_string(mended) +
              (mended <= UINT32_MAX ? " (repair sets it there)" : " (beyond what it can hold)"));
        findings_.memoPath = memoPath_;
        findings_.memoNextFree = nextFree_;
        // A block number that does not fit in the header's four bytes is not offered, and repair
        // then leaves the memo file alone.
        if (mended <= UINT32_MAX) findings_.memoNextFreeMended = static_cast<uint32_t>(mended);
    }

    std::string path_;
    ReadFile table_;
    uint8_t version_ = 0;
    dbf::TableHeader header_;
    std::vector<dbf::Descriptor> descriptors_;
    // Runs parallel to descriptors_: the offset of each field from the start of its record, the
    // deletion flag included.
    std::vector<uint32_t> offsets_;
    std::string memoPath_;
    std::unique_ptr<ReadFile> memo_;
    uint64_t blockSize_ = 0;
    uint64_t firstBlock_ = 1;
    uint32_t nextFree_ = 0;
    uint64_t valuesEnd_ = 0;  // the block after the last value in use
    TableFindings findings_;
};

}  // namespace

// Each call opens the files anew, so repair sees its own changes when it calls again after a
// write.
TableFindings checkTableFiles(const std::string& tablePath, bool locked) {
    return Checker(tablePath).run(locked);
}

}  // namespace cf::dbfutil
