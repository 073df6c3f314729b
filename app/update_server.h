#pragma once
// Where the updater finds its update server, and how long it waits for it.
// All are build settings that the environment overrides, so that the demo
// and the tests can point the program at a local server.

#include <vector>

#include "core/ansistring.h"

// The base URL, "scheme://host[:port][/prefix]" without a trailing "/":
// QD_UPDATE_URL from the environment when set, else the built-in one. A
// trailing "/" is dropped, so that the resources are "/qd.zip" below it and
// never "//qd.zip".
AnsiString UpdateServerBaseURL();

// Every base URL: QD_UPDATE_URL (or the built-in value) may name several
// mirrors separated by ";", with blanks around each ignored; each is
// normalised as above. Never empty.
std::vector<AnsiString> UpdateServerBaseURLs();

// The longest wait for data from the server, in milliseconds:
// QD_READ_TIMEOUT_MS from the environment when it is a positive number, else
// the built-in limit. Never 0, which would mean no limit at all.
int UpdateServerReadTimeout();

// The longest wait for the server to accept a connection, in milliseconds:
// QD_CONNECT_TIMEOUT_MS from the environment when it is a positive number,
// else the built-in limit. Never 0, with which a server whose packets are
// dropped would hold the dialog for as long as the system tries.
int UpdateServerConnectTimeout();

// The low-speed limit of every transfer of the road: fewer than
// QD_LOW_SPEED_BYTES bytes (built in 1024) in any QD_LOW_SPEED_S seconds
// (built in 60) fail it as a stall. Positive numbers from the environment
// count; else the built-in values.
int UpdateServerLowSpeedBytes();
int UpdateServerLowSpeedSeconds();

class TNetHTTP;
// Gives the client the road's time limits and low-speed limit.
void SetUpUpdateServerLimits(TNetHTTP& http);
