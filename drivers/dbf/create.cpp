// Creating a table, and its ".dbt" memo file when it has memo fields, from the fields added
// to a new work area.
#include <algorithm>
#include <vector>

#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/dbf_module.h"
#include "drivers/dbf/file_names.h"
#include "drivers/dbf/table_dialect.h"
#include "engine/error_codes.h"

namespace cf {

using namespace dbf;

namespace {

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
        if (f.type == FieldType::Unknown && dialectOf(a).floatFields &&
            (f.subType == 'F' || f.subType == 'f'))
            d.letter = 'F';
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
