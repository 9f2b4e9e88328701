#include "standin/scenario.h"

#include <cctype>
#include <cstdlib>

namespace {

// Bytes go through unsigned char because isspace is undefined for the negative values that UTF-8
// bytes have where char is signed.
std::string trim(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return text.substr(begin, end - begin);
}

std::string upper(std::string text) {
    for (char& ch : text) {
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    return text;
}

// Treats + like a space and drops empty pieces, so "ctrl+shift" and "ctrl + shift" both give two
// words.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    for (const char ch : text) {
        if (std::isspace(static_cast<unsigned char>(ch)) || ch == '+') {
            if (!current.empty()) {
                out.push_back(current);
                current.clear();
            }
        } else {
            current += ch;
        }
    }
    if (!current.empty()) {
        out.push_back(current);
    }
    return out;
}

int hex_digit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// The order of names must follow FaultKind, since the index is later cast to it: raise gives 3,
// which is FaultKind::Raise.
int32_t fault_kind(const std::string& name) {
    const char* names[] = {"access", "illegal", "divide", "raise", "overflow"};
    for (int32_t kind = 0; kind < 5; ++kind) {
        if (name == names[kind]) return kind;
    }
    return -1;
}

// The process kinds of ProcessFailed by name, in the runtime's numbering, or a number of its own.
int32_t process_failed_kind(const std::string& name) {
    const char* names[] = {"browser", "render", "render-unresponsive", "frame-render"};
    for (int32_t kind = 0; kind < 4; ++kind) {
        if (name == names[kind]) return kind;
    }
    int32_t number = 0;
    return parse_number(name, number) && number >= 0 ? number : -1;
}

// The results are the values of COREWEBVIEW2_KEY_EVENT_KIND, to which play_step casts them.
int32_t key_event_kind(const std::string& name) {
    const std::string n = upper(name);
    if (n == "DOWN" || n == "KEY_DOWN") return 0;
    if (n == "UP" || n == "KEY_UP") return 1;
    if (n == "SYSDOWN" || n == "SYSTEM_KEY_DOWN") return 2;
    if (n == "SYSUP" || n == "SYSTEM_KEY_UP") return 3;
    return -1;
}

}  // namespace

// Takes decimals from INT32_MIN to UINT32_MAX and keeps the 32 bits, so an HRESULT can be written
// unsigned: 0x80004005 and 2147500037 both store -2147467259. On failure value is left untouched.
bool parse_number(const std::string& text, int32_t& value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    // A bare 0x falls through to the decimal branch, which stops at the x and rejects it.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const unsigned long long v = std::strtoull(text.c_str() + 2, &end, 16);
        if (*end != '\0' || v > 0xFFFFFFFFull) {
            return false;
        }
        value = static_cast<int32_t>(static_cast<uint32_t>(v));
        return true;
    }
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // strtoll clamps an overflowing number to the limits of long long, so the range check rejects
    // that as well.
    if (*end != '\0' || v < INT32_MIN || v > UINT32_MAX) {
        return false;
    }
    value = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
}

std::string unescape_scenario_text(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        switch (next) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        case 'x':
            // Here i stands on the x, and both digits must lie within the text: \x41 gives 4 * 16
            // + 1 = 65, the letter A.
            if (i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
                out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
                i += 2;
                break;
            }
            [[fallthrough]];
        // Unknown escapes keep their backslash: \q stays as it is, and \x4 comes out as \x with
        // the 4 copied on the next turn.
        default:
            out += '\\';
            out += next;
        }
    }
    return out;
}

int32_t parse_virtual_key(const std::string& text) {
    int32_t value = 0;
    // A single digit is left for the branch below, because it names a key: 5 gives 53, the code of
    // the 5 key, while 05 and 0x05 give 5.
    if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0])) && text.size() > 1 &&
        parse_number(text, value)) {
        return value >= 0 && value <= 255 ? value : -1;
    }
    const std::string n = upper(text);
    if (n.size() == 1 && ((n[0] >= 'A' && n[0] <= 'Z') || (n[0] >= '0' && n[0] <= '9'))) {
        // Virtual-key codes of letters and digits equal their ASCII codes, so a gives 65.
        return n[0];
    }
    if (n.size() >= 2 && n[0] == 'F' && parse_number(n.substr(1), value) && value >= 1 && value <= 24) {
        // F5 gives 0x70 + 5 - 1 = 0x74.
        return 0x70 + value - 1;
    }
    struct Named {
        const char* name;
        int32_t vk;
    };
    static const Named named[] = {{"RETURN", 13}, {"ENTER", 13}, {"ESCAPE", 27}, {"ESC", 27},
                                  {"SPACE", 32},  {"TAB", 9},    {"BACK", 8},    {"DELETE", 46}};
    for (const Named& k : named) {
        if (n == k.name) {
            return k.vk;
        }
    }
    return -1;
}

Scenario parse_scenario(const std::string& text) {
    Scenario scenario;
    size_t start = 0;
    int lineNumber = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::string trimmed = trim(line);
        if (trimmed.empty() || trimmed[0] == '#') {
            if (end == text.size()) break;
            continue;
        }
        const size_t space = trimmed.find_first_of(" \t");
        const std::string command = trimmed.substr(0, space);
        // The argument keeps its inner and trailing spaces only for message texts.
        const std::string rawArgument =
            space == std::string::npos ? std::string() : line.substr(line.find(command) + command.size() + 1);
        const std::string argument = trim(rawArgument);
        const std::vector<std::string> args = words(argument);
        auto error = [&](const std::string& what) {
            scenario.errors.push_back("line " + std::to_string(lineNumber) + ": " + what);
        };
        ScenarioStep step;
        int32_t number = 0;
        if ((command == "request" && !argument.empty()) ||
            (command == "request-as" && args.size() >= 2)) {
            step.kind = StepKind::Request;
            std::string rest = argument;
            if (command == "request-as") {
                step.method = args[0];
                rest = trim(argument.substr(args[0].size()));
            }
            const size_t uriEnd = rest.find_first_of(" \t");
            step.text = rest.substr(0, uriEnd);
            if (uriEnd != std::string::npos) {
                step.headers = unescape_scenario_text(trim(rest.substr(uriEnd + 1)));
            }
            scenario.steps.push_back(step);
        } else if (command == "message-string" || command == "message-json") {
            step.kind = command == "message-string" ? StepKind::MessageString : StepKind::MessageJson;
            step.text = unescape_scenario_text(rawArgument);
            scenario.steps.push_back(step);
        } else if (command == "keys") {
            step.kind = StepKind::Keys;
            bool ok = !args.empty();
            for (const std::string& word : args) {
                const std::string w = upper(word);
                if (w == "CTRL" || w == "CONTROL") step.value |= kModifierCtrl;
                else if (w == "SHIFT") step.value |= kModifierShift;
                else if (w == "ALT" || w == "MENU") step.value |= kModifierAlt;
                else if (w != "NONE") ok = false;
            }
            if (ok) scenario.steps.push_back(step);
            else error("keys takes none or ctrl, shift, alt");
        } else if (command == "key") {
            step.kind = StepKind::Key;
            step.value = args.size() == 2 ? key_event_kind(args[0]) : -1;
            step.value2 = args.size() == 2 ? parse_virtual_key(args[1]) : -1;
            if (step.value >= 0 && step.value2 >= 0) scenario.steps.push_back(step);
            else error("key takes a kind (down, up, sysdown, sysup) and a virtual key");
        } else if (command == "delay" && args.size() == 1 && parse_number(args[0], number) && number >= 0) {
            step.kind = StepKind::Delay;
            step.value = number;
            scenario.steps.push_back(step);
        } else if (command == "quit" && args.size() <= 1) {
            step.kind = StepKind::Quit;
            if (args.empty() || parse_number(args[0], step.value)) scenario.steps.push_back(step);
            else error("quit takes an exit code");
        } else if (command == "fault" && !args.empty() && args.size() <= 2 &&
                   (args[0] == "thread" || args[0] == "callback") &&
                   (args.size() == 1 || fault_kind(args[1]) >= 0)) {
            step.kind = StepKind::Fault;
            step.value = static_cast<int32_t>(args[0] == "thread" ? FaultPlace::Thread
                                                                   : FaultPlace::Callback);
            step.value2 = args.size() == 2 ? fault_kind(args[1]) : 0;
            scenario.steps.push_back(step);
        } else if (command == "fault" && argument == "pair") {
            step.kind = StepKind::Fault;
            step.value = static_cast<int32_t>(FaultPlace::Pair);
            scenario.steps.push_back(step);
        } else if (command == "process-failed" && args.size() == 1 &&
                   process_failed_kind(args[0]) >= 0) {
            step.kind = StepKind::ProcessFailed;
            step.value = process_failed_kind(args[0]);
            scenario.steps.push_back(step);
        } else if (command == "clear-result" && (args.size() == 1 || args.size() == 2) &&
                   parse_number(args[0], number)) {
            ClearResult result;
            result.code = number;
            int32_t delay = 0;
            if (args.size() == 2 && (!parse_number(args[1], delay) || delay < 0)) {
                error("clear-result takes a code and a delay in milliseconds");
            } else {
                result.delayMs = static_cast<uint32_t>(delay);
                scenario.clearResults.push_back(result);
            }
        } else if (command == "navigation-request" && (argument == "on" || argument == "off")) {
            scenario.navigationRequest = argument == "on";
        } else {
            error("not understood: " + trimmed);
        }
        if (end == text.size()) break;
    }
    return scenario;
}
