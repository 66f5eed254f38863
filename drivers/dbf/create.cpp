// Creating a table, and its ".dbt" memo file when it has memo fields, from the fields added
// to a new work area.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/dbf_module.h"
#include "drivers/dbf/file_names.h"
#include "drivers/dbf/table_dialect.h"
#include "engine/error_codes.h"

namespace cf {

using namespace dbf;

namespace {

// Whether a field of the list is written "F": a field of no known type that the dialect
// writes as a floating field.
bool writtenAsFloat(const DBFAREA* a, const FieldDesc& f) {
    return f.type == FieldType::Unknown && dialectOf(a).floatFields &&
           (f.subType == 'F' || f.subType == 'f');
}

// The first field of the list that a descriptor cannot express exactly (or that a reader
// could not tell from another), nullptr when there is none: numbers 1 to 255 wide whose
// decimals leave room for the point and a digit, characters 1 to 65535 long, a known type,
// names that are not empty and differ in the 10 characters written.
bool writable(const DBFAREA* a, const FieldDesc& f) {
    if (f.type == FieldType::Numeric || writtenAsFloat(a, f))
        return f.length >= 1 && f.length <= 255 && (f.decimals == 0 || f.decimals + 2 <= f.length);
    if (f.type == FieldType::Character) return f.length >= 1;
    return f.type != FieldType::Unknown;
}

// The name of the first field of the list that cannot be written; nullopt when all can.
std::optional<std::string> unwritableField(DBFAREA* a) {
    std::vector<std::string> names;
    for (uint16_t i = 0; i < a->uiFieldCount; ++i) {
        std::string name;
        call<Slot::FieldName>(a, static_cast<uint16_t>(i + 1), &name);
        if (name.empty() || std::find(names.begin(), names.end(), name) != names.end() ||
            !writable(a, a->lpFields[i]))
            return name;
        names.push_back(name);
    }
    return std::nullopt;
}

// Header, descriptors, terminator and the end-of-file byte of the empty table.
std::vector<uint8_t> newTableImage(DBFAREA* a) {
    const uint16_t count = a->uiFieldCount;
    a->hasMemo = false;
    for (uint16_t i = 0; i < count; ++i)
        if (a->lpFields[i].type == FieldType::Memo) a->hasMemo = true;
    a->headerLength = kDescriptorsOffset + kDescriptorSize * count + 2;
    a->recordCount = 0;
    std::vector<uint8_t> image(a->headerLength + 1, 0);
    buildCurrentHeader(a, image.data());
    for (uint16_t i = 0; i < count; ++i) {
        const FieldDesc& f = a->lpFields[i];
        Descriptor d;
        call<Slot::FieldName>(a, static_cast<uint16_t>(i + 1), &d.name);
        d.type = f.type;
        d.length = f.length;
        d.decimals = f.decimals;
        if (writtenAsFloat(a, f)) d.letter = 'F';
        buildDescriptor(
            d, std::span<uint8_t, kDescriptorSize>(
                   image.data() + kDescriptorsOffset + kDescriptorSize * i, kDescriptorSize));
    }
    image[a->headerLength - 2] = kTerminator;
    image[a->headerLength] = kEndOfFile;
    return image;
}

bool writeAll(platform::Handle h, const std::vector<uint8_t>& bytes) {
    platform::env().setLastError(0);
    return platform::env().write(h, 0, bytes.data(), bytes.size()) ==
           static_cast<int64_t>(bytes.size());
}

// The memo file beside the table. A memo file that cannot be made leaves the table without
// one (the failure was raised); its memo fields then refuse values.
void createMemoFile(DBFAREA* a) {
    const TableDialect& dialect = dialectOf(a);
    a->memoPath = new std::string();
    a->memoFile = createWithRetry(a, files::replaceExtension(*a->tablePath, dialect.memoExtension),
                                  dialect.memoExtension, kSubCreateMemo, a->memoPath);
    if (a->memoFile == platform::kInvalidHandle) return;
    if (!dialect.writeCreatedMemo(a)) {
        raise(a, {EG_CREATE, kSubCreateMemo, EF_CANDEFAULT, platform::env().lastError(),
                  *a->memoPath, 0});
        platform::env().close(a->memoFile);
        platform::env().remove(*a->memoPath);
        a->memoFile = platform::kInvalidHandle;
        return;
    }
    a->memoCommit = true;
}

}  // namespace

Status __dbfCreate(Area* area, const OpenInfo* info) {
    DBFAREA* a = dbfArea(area);
    OpenInfo creating = *info;
    if (creating.alias.empty()) creating.alias = files::baseName(info->fileName);
    creating.shared = creating.readOnly = false;
    a->shared = a->readOnly = false;
    if (__dbfSuper.get<Slot::Create>()(area, &creating) != kSuccess) {
        call<Slot::Close>(area);
        return kFailure;
    }
    // A field that the header cannot hold is refused before any file is made: written, it
    // would give a table that no reader can open.
    if (const auto bad = unwritableField(a)) {
        ErrorReport report;
        report.severity = ES_ERROR;
        report.genCode = EG_CREATE;
        report.subCode = kSubCreateTable;
        report.flags = EF_CANDEFAULT;
        report.operation = *bad;
        call<Slot::Error>(area, &report);
        call<Slot::Close>(area);
        return kFailure;
    }
    const std::vector<uint8_t> image = newTableImage(a);
    a->tablePath = new std::string();
    a->tableFile =
        createWithRetry(area, info->fileName, kTableExtension, kSubCreateTable, a->tablePath);
    // A file that could not be created is not ours: another program may hold it open.
    if (a->tableFile == platform::kInvalidHandle) {
        call<Slot::Close>(area);
        return kFailure;
    }
    if (!writeAll(a->tableFile, image)) {
        raise(area, {EG_CREATE, kSubCreateTable, EF_CANDEFAULT, platform::env().lastError(),
                     *a->tablePath, 0});
        const std::string path = *a->tablePath;
        call<Slot::Close>(area);
        platform::env().remove(path);
        return kFailure;
    }
    std::copy_n(image.begin(), kHeaderSize, a->headerImage);
    a->tableCommit = true;
    if (a->hasMemo) createMemoFile(a);
    if (!makeRecordBuffer(a)) {
        call<Slot::Close>(area);
        return kFailure;
    }
    return call<Slot::GoTop>(area);
}

}  // namespace cf
