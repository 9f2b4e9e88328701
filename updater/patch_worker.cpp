/*
 * Runs the client's preparation on a worker thread, each step building on what the one before left
 * in the client folder: sync the embedded archive, settle a trial, then look for an update. Server
 * settings gather in a local config and reach the shared AppState only at the end, just before the
 * splash window is messaged. A shutdown request silences progress and skips that hand-over, but
 * the steps themselves still run or stop by their own rules.
 */
#include "updater/patch_worker.h"

#include <cstdint>

#include "app/app_state.h"
#include "app/file_util.h"
#include "app/launcher_log.h"
#include "app/text_convert.h"
#include "app/text_util.h"
#include "resources/resource_ids.h"
#include "splash/progress.h"
#include "updater/auto_patch.h"
#include "updater/client_rollback.h"
#include "updater/client_sync.h"
#include "updater/progress_text.h"
#include "updater/server_manifest_files.h"
#include "updater/sync_decision.h"

namespace winpatch {

void progress_sink(const ProgressInfo& info) {
    // Relaxed order is enough, because the flag guards no other data. A record whose check came
    // just before the request can still be posted.
    if (!app_state().shutdownRequested.load(std::memory_order_relaxed)) {
        post_progress(info);
    }
}

} // namespace winpatch

namespace {

struct EmbeddedArchive {
    const uint8_t* bytes = nullptr;
    uint64_t length = 0;
};

// Resource memory needs no release: it stays mapped for the life of the process.
bool find_embedded_archive(HINSTANCE instance, EmbeddedArchive& archive) {
    HRSRC info = FindResourceW(instance, MAKEINTRESOURCEW(IDR_DIST_ZIP), RT_RCDATA);
    if (info == nullptr) {
        return false;
    }
    HGLOBAL loaded = LoadResource(instance, info);
    const DWORD size = SizeofResource(instance, info);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    // An empty resource counts as missing, so a true return means a non-null pointer and a length
    // above 0.
    if (bytes == nullptr || size == 0) {
        return false;
    }
    archive.bytes = static_cast<const uint8_t*>(bytes);
    archive.length = size;
    return true;
}

bool shutdown_requested(const AppState& app) {
    return app.shutdownRequested.load(std::memory_order_relaxed);
}

void prepare_client(AppState& app, winpatch::ServerConfig& config) {
    EmbeddedArchive archive;
    // Stays 0 without an embedded archive. Valid probation records hold versions above 0, so
    // plan_probation then never ends a trial on account of the embedded client.
    int32_t embeddedVersion = 0;
    if (!find_embedded_archive(app.instance, archive)) {
        log_line("patch_worker: IDR_DIST_ZIP missing!");
    } else {
        log_line("patch_worker: embedded zip bytes=" + decimal_u64(archive.length));
        if (!shutdown_requested(app)) {
            post_progress(winpatch::preparing_record());
        }
        winpatch::sync_embedded_client(archive.bytes, archive.length, app.dataRoot, app.distDir);
        log_line("patch_worker: after sync version=" +
                 decimal(winpatch::read_client_version(app.distDir, 0)) +
                 " index=" + flag_text(is_regular_file(join_path(app.distDir, L"\\index.html"))) +
                 " stamp=" +
                 flag_text(is_regular_file(join_path(app.distDir, L"\\.bundled_stamp"))));
        embeddedVersion = winpatch::archive_client_version(archive.bytes, archive.length);
    }

    const winpatch::ProgressSink sink = winpatch::progress_sink;
    // Must follow the sync, because the trial is judged by the client now installed, and precede
    // run_auto_patch, because a rollback may change which client that is.
    winpatch::run_probation_step(app.dataRoot, app.distDir, embeddedVersion, sink);
    const bool updated = winpatch::run_auto_patch(app.dataRoot, app.distDir,
                                                  &app.shutdownRequested, sink, config);
    log_line(std::string("patch_worker: auto_patch=") + (updated ? "updated" : "noop") +
             " version=" + decimal(winpatch::read_client_version(app.distDir, 0)) +
             " host=" + config.server_host + " realm=" + config.realm);
}

} // namespace

// An exception escaping a thread procedure ends the process. One thrown while the client is
// prepared (out of memory, say) ends that work like any failure of it: the installed client is
// used, with the settings of its own server.json.
DWORD WINAPI patch_worker_proc(LPVOID) {
    AppState& app = app_state();
    winpatch::ServerConfig config;
    // Becomes false only when both the preparation and the fallback threw. The config may then be
    // half filled, so it is not published.
    bool configured = true;
    try {
        config = winpatch::default_server_config();
        prepare_client(app, config);
    } catch (...) {
        try {
            config = winpatch::load_server_config(app.distDir);
        } catch (...) {
            configured = false; // the built-in host and realm stay
        }
    }

    if (!shutdown_requested(app)) {
        if (configured) {
            // This runs outside the try block, where an exception would end the process. Swapping
            // strings allocates nothing, so it cannot throw for lack of memory.
            app.serverHost.swap(config.server_host);
            app.realm.swap(config.realm);
        }
        HWND splash = app.splashWindow;
        if (splash != nullptr) {
            // Posted after the swaps, so that whoever handles the message finds the settings in
            // place.
            PostMessageW(splash, WM_APP_WORKER_DONE, 0, 0);
        }
    }
    return 0;
}
