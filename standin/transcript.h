// The stand-in runtime's record of every call it receives: one UTF-8 line per call, appended to
// the file named by VARNHOLT_STANDIN_TRANSCRIPT and flushed at once, so a test can read it while
// the program still runs.
#pragma once

#include <windows.h>

#include <string>

// Takes the transcript's name from the environment; without the variable lines are dropped.
// Called at every environment creation, so a test process may switch files.
void transcript_open_from_environment();

// Appends one line (the line end is added) and closes the file again.
void transcript_line(const std::string& line);

// The value of an environment variable, empty when unset.
std::wstring environment_value(const wchar_t* name);

// UTF-16 to UTF-8 and back.
std::string narrow(const std::wstring& text);
std::wstring widen(const std::string& text);

// A string argument for a transcript line: in double quotes with \\, \", \r, \n, \t and \xNN
// escapes, or the word null.
std::string quoted(const wchar_t* text);
std::string quoted_bytes(const std::string& bytes);

// 0x%08X of an HRESULT.
std::string hr_text(HRESULT hr);

// The interface's name for the IIDs the stand-in knows, else its braced text.
std::string iid_name(REFIID iid);
