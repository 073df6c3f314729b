#include "tests/support/signed_set.h"

#include <gtest/gtest.h>

#include <utility>

#include "tests/support/real_server.h"

namespace interop {

std::string TestKeyFile(const std::string& name) {
  return std::string(QD_TEST_KEYS) + "/" + name + ".pem";
}

SignedSetBuilder::SignedSetBuilder(std::string scratch) : scratch(std::move(scratch)) {}

SignedSetBuilder& SignedSetBuilder::Serial(const std::string& value) {
  serial = value;
  return *this;
}

SignedSetBuilder& SignedSetBuilder::Package(const std::string& value) {
  zip = value;
  return *this;
}

SignedSetBuilder& SignedSetBuilder::List(const std::string& value) {
  list = value;
  return *this;
}

SignedSetBuilder& SignedSetBuilder::Key(const std::string& name) {
  key = name;
  return *this;
}

SignedSetBuilder& SignedSetBuilder::PackageHashOf(const std::string& bytes) {
  hashedPackage = bytes;
  return *this;
}

UpdateFiles SignedSetBuilder::Build() const {
  const std::string manifest = "qdupdate-manifest 1\nserial " + serial + "\nfile qd.zip " +
                               std::to_string(zip.size()) + " sha256 " +
                               Sha256(hashedPackage.value_or(zip)) + "\nfile newupd.dat " +
                               std::to_string(list.size()) + " sha256 " + Sha256(list) + "\n";
  return {zip, list, manifest, Sign(manifest, key)};
}

std::string SignedSetBuilder::Sha256(const std::string& bytes) const {
  WriteFile(scratch + "/to_hash", bytes);
  const auto run = RunProgram("openssl", {"dgst", "-sha256", "-r", "to_hash"}, scratch, scratch);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return run.out.substr(0, 64);
}

std::string SignedSetBuilder::Sign(const std::string& text, const std::string& name) const {
  WriteFile(scratch + "/to_sign", text);
  const auto run = RunProgram(
      "openssl", {"dgst", "-sha256", "-sign", TestKeyFile(name), "-out", "signed.sig", "to_sign"},
      scratch, scratch);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return ReadFile(scratch + "/signed.sig");
}

}  // namespace interop
