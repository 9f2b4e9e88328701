/*
 * Reads the runtime's settings from environment variables into file-level variables and answers
 * questions about them. config_load_from_environment has to run first; until then there are no
 * fail points, the latencies are zero and the output folder is empty. A setting that cannot be
 * read is reported in the transcript and a default takes its place, so loading itself never fails.
 */
#include "standin/config.h"

#include <map>

#include "standin/transcript.h"

namespace {

std::map<std::string, HRESULT> failPoints;
Scenario loadedScenario;
std::wstring outFolder;
UINT environmentLatency = 0;
UINT controllerLatency = 0;

UINT latency_from_environment(const wchar_t* name) {
    const std::string text = narrow(environment_value(name));
    if (text.empty()) {
        return 0;
    }
    int32_t value = 0;
    // Negative values are refused because the cast to UINT would turn -1 into a wait of about 49
    // days.
    if (!parse_number(text, value) || value < 0) {
        transcript_line("config error: " + narrow(name) + " " + quoted_bytes(text) +
                        " is no number of milliseconds");
        return 0;
    }
    return static_cast<UINT>(value);
}

bool read_file(const std::wstring& path, std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    bytes.clear();
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
        bytes.append(buffer, got);
    }
    CloseHandle(file);
    return true;
}

}  // namespace

void config_load_from_environment() {
    // Comes first because the steps below report their errors to the transcript.
    transcript_open_from_environment();

    // Items are separated by commas, and spaces around an item are dropped. "a, b=5" arms a with
    // E_FAIL and b with code 5.
    failPoints.clear();
    const std::string fail = narrow(environment_value(L"VARNHOLT_STANDIN_FAIL"));
    size_t start = 0;
    while (start < fail.size()) {
        size_t end = fail.find(',', start);
        if (end == std::string::npos) {
            end = fail.size();
        }
        std::string item = fail.substr(start, end - start);
        // For the last item this goes one past the end of the text, which ends the loop.
        start = end + 1;
        while (!item.empty() && item.front() == ' ') item.erase(item.begin());
        while (!item.empty() && item.back() == ' ') item.pop_back();
        if (item.empty()) {
            continue;
        }
        HRESULT code = E_FAIL;
        const size_t equals = item.find('=');
        if (equals != std::string::npos) {
            int32_t value = 0;
            if (!parse_number(item.substr(equals + 1), value)) {
                transcript_line("config error: fail point " + quoted_bytes(item) + " has no number");
            } else {
                code = static_cast<HRESULT>(value);
            }
            // The name is cut at the equals sign even when the number was bad, so that point is
            // still armed, with E_FAIL. If a name is listed twice, the later item wins.
            item.resize(equals);
        }
        failPoints[item] = code;
    }

    // Reset first, so a second load without a readable scenario does not keep the earlier one.
    loadedScenario = Scenario{};
    const std::wstring scenarioPath = environment_value(L"VARNHOLT_STANDIN_SCENARIO");
    if (!scenarioPath.empty()) {
        std::string text;
        if (read_file(scenarioPath, text)) {
            loadedScenario = parse_scenario(text);
        } else {
            transcript_line("config error: cannot read scenario " + quoted(scenarioPath.c_str()));
        }
        for (const std::string& error : loadedScenario.errors) {
            transcript_line("config error: scenario " + error);
        }
    }

    environmentLatency = latency_from_environment(L"VARNHOLT_STANDIN_ENV_LATENCY_MS");
    controllerLatency = latency_from_environment(L"VARNHOLT_STANDIN_CONTROLLER_LATENCY_MS");

    outFolder = environment_value(L"VARNHOLT_STANDIN_OUT");
    if (!outFolder.empty()) {
        // Creates only the last folder of the path. The result is not looked at, so a folder that
        // already exists is no error.
        CreateDirectoryW(outFolder.c_str(), nullptr);
    }
}

// Asks without leaving a trace, whereas fail_at also writes the failure to the transcript.
bool fail_listed(const char* point) {
    return failPoints.count(point) != 0;
}

// The code is written only when the point is listed; otherwise the caller's value stays as it was.
// A null pointer is allowed.
bool fail_at(const char* point, HRESULT* code) {
    const auto it = failPoints.find(point);
    if (it == failPoints.end()) {
        return false;
    }
    if (code != nullptr) {
        *code = it->second;
    }
    transcript_line(std::string("fail ") + point + " hr=" + hr_text(it->second));
    return true;
}

UINT environment_latency_ms() {
    return environmentLatency;
}

UINT controller_latency_ms() {
    return controllerLatency;
}

const Scenario& scenario() {
    return loadedScenario;
}

// The reference stays valid, but the next load changes the text behind it.
const std::wstring& out_dir() {
    return outFolder;
}

// Replaces an existing file of that name. Without an output folder nothing is written and the
// result is false; empty bytes skip the write and still succeed with an empty file.
bool write_out_file(const std::string& name, const std::string& bytes) {
    if (outFolder.empty()) {
        return false;
    }
    const std::wstring path = outFolder + L"\\" + widen(name);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const BOOL ok = bytes.empty() ||
                    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}
