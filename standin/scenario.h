// The scenario file of the stand-in runtime (format in standin/README.md): the events it raises
// after the first navigation, and how ClearBrowsingData completes. Parsing is over bytes only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class StepKind {
    Request,        // raise WebResourceRequested for text (a URI)
    MessageString,  // raise WebMessageReceived posted as a string (text)
    MessageJson,    // raise WebMessageReceived posted as JSON (text)
    Keys,           // set the keyboard state: value holds the modifier bits below
    Key,            // raise AcceleratorKeyPressed: value = key event kind, value2 = virtual key
    Delay,          // wait value milliseconds
    Quit,           // post the quit message with exit code value
    Fault,          // a fault: value is a FaultPlace, value2 a FaultKind
    ProcessFailed,  // raise ProcessFailed: value is the COREWEBVIEW2_PROCESS_FAILED_KIND
};

// Where a fault step faults: on a thread of the runtime's own, on the launcher's thread inside
// its WebMessageReceived handler (when it reads the message), or on two threads of the runtime's
// own at once (an access violation and an integer division by zero).
enum class FaultPlace { Thread, Callback, Pair };

// What the fault is: an access violation (a write to address 0x10), an illegal instruction, an
// integer division by zero, a raised exception of the runtime's own code (kRaisedFaultCode), or a
// stack overflow (unbounded recursion).
enum class FaultKind { Access, Illegal, Divide, Raise, Overflow };

inline constexpr uint32_t kRaisedFaultCode = 0xE0006173;

inline constexpr int32_t kModifierCtrl = 1;
inline constexpr int32_t kModifierShift = 2;
inline constexpr int32_t kModifierAlt = 4;

struct ScenarioStep {
    StepKind kind = StepKind::Delay;
    std::string text;
    std::string headers;  // Request: the request's header block, "Name: value" lines
    std::string method = "GET";  // Request: the request's method
    int32_t value = 0;
    int32_t value2 = 0;
};

struct ClearResult {
    int32_t code = 0;  // the HRESULT given to the completion handler
    uint32_t delayMs = 0;
};

struct Scenario {
    std::vector<ScenarioStep> steps;
    std::vector<ClearResult> clearResults;  // one per ClearBrowsingData call; the last repeats
    bool navigationRequest = true;          // raise the navigation's own request first
    std::vector<std::string> errors;        // "line N: ..." for lines that were not understood
};

// Parses a scenario file's bytes (UTF-8, LF or CR LF lines).
Scenario parse_scenario(const std::string& text);

// Undoes \n, \r, \t, \\ and \xNN in a scenario text argument.
std::string unescape_scenario_text(const std::string& text);

// A virtual-key code from its decimal or 0x form or a name (F1-F24, RETURN, ENTER, ESCAPE,
// SPACE, TAB, A-Z, 0-9); -1 when not understood.
int32_t parse_virtual_key(const std::string& text);

// A number in decimal (possibly negative) or 0x hexadecimal (as 32 bits); false when not one.
bool parse_number(const std::string& text, int32_t& value);
