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

// A request that followed redirects until the client's redirect maximum ends
// without an error and with an empty body; for the updater and qdget that is
// a failed download, not an empty file.
QD_DECLARE_EXCEPTION(ETooManyRedirects, ENetException);

// Raises ETooManyRedirects when the client follows redirects and its last
// request ended on one.
void RequireFinalResponse(TNetHTTP& http);
