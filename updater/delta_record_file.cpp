#include "updater/delta_record_file.h"

#include <windows.h>

#include "app/scoped_handle.h"
#include "updater/delta_files.h"

namespace winpatch {

bool DeltaRecordFile::start(const std::wstring& path, const DeltaRecord& record) {
    path_ = path;
    return write_delta_record(path, record);
}

bool DeltaRecordFile::add(const std::string& name) const {
    // Opened for each line, so that the record is never held open between two entries.
    const ScopedFile file(CreateFileW(path_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    const std::string line = "done " + name + "\n";
    DWORD written = 0;
    return file &&
           WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
           written == line.size();
}

} // namespace winpatch
