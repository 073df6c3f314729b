#pragma once
// Pieces that the tests of the whole update road share: packages written by
// Info-ZIP's zip, random databases, credentials in the scrambled form of the
// proxy settings file, and canned HTTP responses.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace interop {

class RealServer;

// size bytes from a generator seeded with seed: the same bytes every run.
std::string RandomBytes(size_t size, unsigned seed);

// A package written by Info-ZIP's zip holding the given files (name,
// bytes), made in scratch.
std::string ZipOf(const std::vector<std::pair<std::string, std::string>>& files,
                  const std::string& scratch);

// The scrambled form of a credential as the proxy settings file keeps it
// after "$": each byte XOR its key character (a byte equal to its key
// character stays), then 40 added, modulo 256.
std::string Scramble(const std::string& plain);

// A counted HTTP/1.1 response, with "Connection: close" when close is set.
std::string Response(const std::string& status, const std::string& body, bool close = true);

// nginx for a road test in scratch/nginx, over TLS when https is set, with
// the test certificates made in scratch/certs (the CA is scratch/certs/ca.pem).
// Null when the certificates could not be made; Port() is 0 when nginx did
// not start.
std::unique_ptr<RealServer> StartRoadServer(const std::string& scratch, bool https);

}  // namespace interop
