#pragma once

#include "server/HttpMessage.h"

#include <chrono>
#include <string>
#include <string_view>

// The server's counters and gauges, served in the Prometheus text format (version 0.0.4) on
// GET /metrics of the separate address --metrics-bind names. Every call is thread-safe; the
// labels come from small fixed sets (what was asked, statuses, the reasons the server gives), so
// no client can make the page grow.
namespace Metrics
{
// A request answered: what it asked ("version", "score", "table", "replay", "other"), the status,
// and how long the server took to answer it (a re-run included).
void Request(std::string_view asked, int status, double seconds);
void Stored();
void Refused(std::string_view reason);
void RateLimited(std::string_view asked);
void StoreError();
// A re-run waiting for a worker, then running, then done.
void RerunQueued();
void RerunStarted();
// A queued re-run that never started.
void RerunDropped();
void RerunEnded();
void ConnectionOpened();
void ConnectionClosed();

// Counts the answer now, or when a worker gives it for an answer given later.
THttpAnswer Counted(std::string_view asked, std::chrono::steady_clock::time_point started,
                    THttpAnswer answer);

// What a request of the score service asks, as the label of Request.
std::string_view AskedBy(const THttpRequest& request);

// The page.
std::string Page();

// The metrics address's whole service: GET /metrics; anything else 404 or 405.
THttpAnswer Handle(const THttpRequest& request);
} // namespace Metrics
