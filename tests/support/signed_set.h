#pragma once
// A signed update set as the publisher makes it: the manifest naming the
// package and the list with their sizes and SHA-256 hashes under a serial,
// and its signature by `openssl dgst -sha256 -sign` with one of the test
// keys made in the build folder ("first" and "second" are built into the
// signed test program, "other" is not).

#include <optional>
#include <string>

#include "tests/support/road_sandbox.h"

namespace interop {

// The private key file of a test key.
std::string TestKeyFile(const std::string& name);

class SignedSetBuilder {
 public:
  // scratch holds the files that openssl reads and writes.
  explicit SignedSetBuilder(std::string scratch);

  SignedSetBuilder& Serial(const std::string& serial);
  SignedSetBuilder& Package(const std::string& zip);
  SignedSetBuilder& List(const std::string& list);
  SignedSetBuilder& Key(const std::string& name);
  // The bytes whose hash the manifest gives for the package, when they are
  // to differ from the package itself.
  SignedSetBuilder& PackageHashOf(const std::string& bytes);

  // The four files; each can be changed or left out afterwards to damage
  // the set.
  UpdateFiles Build() const;

  // The lowercase hexadecimal SHA-256 of bytes, from openssl.
  std::string Sha256(const std::string& bytes) const;
  // The DER signature of text by the named test key.
  std::string Sign(const std::string& text, const std::string& key) const;

 private:
  std::string scratch;
  std::string serial = "1";
  std::string zip, list, key = "first";
  std::optional<std::string> hashedPackage;
};

}  // namespace interop
