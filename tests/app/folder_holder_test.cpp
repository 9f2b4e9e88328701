// The owner record of a data folder and who it names: a process id alone is not enough, since an
// owner that ended leaves its id free for any later process.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "app/folder_holder.h"
#include "app/scoped_handle.h"
#include "app/single_instance.h"

namespace {

// A folder name of this test run only: the record and the mutex are named after the path, and
// nothing is made on the disk.
std::wstring test_folder() {
    return L"C:\\folder-holder-test-" + std::to_wstring(GetCurrentProcessId());
}

// This same test program, started suspended: a second process of the same executable.
PROCESS_INFORMATION start_suspended_copy() {
    wchar_t own[MAX_PATH * 4] = {};
    GetModuleFileNameW(nullptr, own, MAX_PATH * 4);
    std::wstring commandLine = L"\"" + std::wstring(own) + L"\" --gtest_list_tests";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    EXPECT_TRUE(CreateProcessW(own, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                               nullptr, nullptr, &startup, &started));
    return started;
}

uint64_t start_of(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    EXPECT_TRUE(GetProcessTimes(process, &created, &exited, &kernel, &user));
    return (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

} // namespace

TEST(InstanceOwner, TheRecordNamesTheClaimingProcessAndItsStart) {
    const std::wstring folder = test_folder();
    EXPECT_EQ(read_instance_owner(folder).processId, 0u);
    ASSERT_TRUE(claim_single_instance(folder));
    const InstanceOwner owner = read_instance_owner(folder);
    EXPECT_EQ(owner.processId, GetCurrentProcessId());
    EXPECT_EQ(owner.started, start_of(GetCurrentProcess()));
    EXPECT_TRUE(is_instance_owner(GetCurrentProcess(), owner));
    release_single_instance();
    EXPECT_EQ(read_instance_owner(folder).processId, 0u);
}

TEST(InstanceOwner, OnlyTheSameProcessThatStillRunsIsTheOwner) {
    PROCESS_INFORMATION copy = start_suspended_copy();
    const ScopedFile process(copy.hProcess);
    const ScopedFile thread(copy.hThread);
    const uint64_t started = start_of(process.get());
    ASSERT_NE(started, 0u);
    struct Case {
        const char* what;
        InstanceOwner owner;
        bool owns;
    };
    const Case cases[] = {
        {"its id and start", {copy.dwProcessId, started}, true},
        {"its id, another start (the id was handed on)", {copy.dwProcessId, started + 1}, false},
        {"its id, an earlier start", {copy.dwProcessId, started - 10000000}, false},
        {"its id, no start (a record that does not say)", {copy.dwProcessId, 0}, false},
        {"another id", {copy.dwProcessId + 4, started}, false},
        {"no record", {0, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_instance_owner(process.get(), c.owner), c.owns) << c.what;
    }
    const FolderHolder holder = identify_folder_holder({copy.dwProcessId, started});
    EXPECT_TRUE(holder.process);
    EXPECT_TRUE(holder.launcher) << "the same executable";
    EXPECT_FALSE(identify_folder_holder({copy.dwProcessId, started + 1}).process);

    ASSERT_TRUE(TerminateProcess(process.get(), 3));
    ASSERT_EQ(WaitForSingleObject(process.get(), 10000), WAIT_OBJECT_0);
    EXPECT_FALSE(is_instance_owner(process.get(), {copy.dwProcessId, started})) << "it ended";
    EXPECT_FALSE(identify_folder_holder({copy.dwProcessId, started}).process);
}
