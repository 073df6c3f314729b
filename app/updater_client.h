#pragma once
// The settings that the main dialog gives its HTTP client, in one place for
// the dialog and for the command-line client that stands in for it.

#include "http/http_client.h"
#include "net/tls_io_handler.h"

// Every design-time setting of the updater's client but its event handlers
// and its read limit. The client talks through tls, which carries https
// targets and plain http alike; tls stays the caller's (the client only
// refers to it), so it must outlive every request of the client. Status
// events of the handler (resolving, connecting) go to the client's OnStatus
// as it is when they happen.
void SetUpUpdaterClient(TNetHTTP& http, TNetIOHandlerTLS& tls);
