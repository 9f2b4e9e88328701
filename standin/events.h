// The events the stand-in runtime raises into the launcher's handlers: web resource requests
// (with each answer written to the output folder), web messages and accelerator keys, and the
// scenario that strings them together after the first navigation.
#pragma once

#include <string>

#include "standin/scenario.h"
#include "standin/session.h"

// Raises WebResourceRequested for uri when a registered filter matches it, and records the answer.
void raise_resource_request(const SessionPtr& session, const std::wstring& uri,
                            const std::wstring& headers = std::wstring(),
                            const std::wstring& method = L"GET");

// Raises WebMessageReceived with a message posted as a string or as JSON; with faultOnRead, the
// handler's reading of the message faults with faultKind (inside the launcher's callback).
void raise_web_message(const SessionPtr& session, const std::wstring& message, bool postedAsJson,
                       bool faultOnRead = false, FaultKind faultKind = FaultKind::Access);

// Raises ProcessFailed for the kind of process given.
void raise_process_failed(const SessionPtr& session, COREWEBVIEW2_PROCESS_FAILED_KIND kind);

// Raises AcceleratorKeyPressed; true when a handler set Handled.
bool raise_accelerator_key(const SessionPtr& session, COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtualKey);

// Called by Navigate and Reload: raises the page's own request later and, after the first
// navigation, plays the scenario's steps.
void after_navigation(const SessionPtr& session);

// Starts the numbering of requests, messages and keys (and their output files) at 1 again.
void reset_event_numbers();

// True when uri matches a filter pattern, where * stands for any run of characters; letters
// are compared without case.
bool filter_matches(const std::wstring& pattern, const std::wstring& uri);
