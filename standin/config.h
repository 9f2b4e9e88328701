// What the stand-in runtime was told through its environment variables, read afresh at every
// environment creation: the fail points, the scenario and the output folder.
#pragma once

#include <windows.h>

#include <string>

#include "standin/scenario.h"

// Reads VARNHOLT_STANDIN_FAIL, VARNHOLT_STANDIN_SCENARIO, VARNHOLT_STANDIN_OUT and the two
// latencies (and opens the transcript); parse problems are written to the transcript.
void config_load_from_environment();

// How long the environment and the controller take to be ready after they were asked for, in
// milliseconds (VARNHOLT_STANDIN_ENV_LATENCY_MS, VARNHOLT_STANDIN_CONTROLLER_LATENCY_MS; 0 when
// unset): a real runtime starts its browser processes meanwhile, and the caller's thread is free.
UINT environment_latency_ms();
UINT controller_latency_ms();

// True when the point is listed in VARNHOLT_STANDIN_FAIL; code is then the point's HRESULT
// (point=0x8007000E), E_FAIL by default. Each use writes a "fail <point>" line.
bool fail_at(const char* point, HRESULT* code = nullptr);

// True when the point is listed, without a transcript line (for QueryInterface answers).
bool fail_listed(const char* point);

const Scenario& scenario();

// The output folder (created when missing), empty when none was named.
const std::wstring& out_dir();

// Writes bytes to out_dir()\name; false without an output folder or on failure.
bool write_out_file(const std::string& name, const std::string& bytes);
