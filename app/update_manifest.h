#pragma once
// The update manifest: the signed list of what the server's update holds.
//
//   qdupdate-manifest 1
//   serial 2026121101
//   file qd.zip 425123 sha256 <64 lowercase hex digits>
//   file newupd.dat 1234 sha256 <64 lowercase hex digits>
//
// Version 2 adds the time after which the manifest is no longer believed,
// the database that the package holds, and up to 16 deltas, each turning the
// database whose digest follows `from` into that database:
//
//   qdupdate-manifest 2
//   serial 2026121301
//   expires 2026-12-20T00:00:00Z
//   file qd.zip 425123 sha256 <64 lowercase hex digits>
//   file newupd.dat 1234 sha256 <64 lowercase hex digits>
//   database qd.upd 430000 sha256 <64 lowercase hex digits>
//   delta qd-2026121201.vcdiff 5123 sha256 <64 hex> from <64 hex>
//
// Lines end in LF or CR LF (the last one's end optional), fields are single
// blanks apart, numbers are decimal without sign or leading zeros, the serial
// is 1 to 2^63-1. The expiry is a UTC time in exactly that form and a real
// calendar time. A delta's name is 1 to 64 letters, digits, dots, hyphens
// and underscores, not only dots, and names no other file of the update
// (qd.zip, newupd.dat, qd.upd, qd.manifest, qd.manifest.sig) nor another
// delta, letter case aside, since the names become file names. Nothing else
// is a manifest.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The manifest's size limit in bytes, and that of its signature.
constexpr size_t MaxManifestSize = 4096;
constexpr size_t MaxManifestSignatureSize = 512;
// The most delta lines a manifest holds, and the longest delta name.
constexpr size_t MaxManifestDeltas = 16;
constexpr size_t MaxManifestDeltaName = 64;

struct TManifestFile {
  uint64_t Size = 0;
  std::array<uint8_t, 32> Sha256{};
};

struct TManifestDelta {
  std::string Name;
  TManifestFile File;
  std::array<uint8_t, 32> From{};  // the digest of the database it applies to
};

struct TUpdateManifest {
  int Version = 1;  // 1 or 2
  uint64_t Serial = 0;
  int64_t Expires = 0;                 // seconds since 1970 UTC; 0 in version 1
  TManifestFile Package;               // qd.zip
  TManifestFile UpdateList;            // newupd.dat
  TManifestFile Database;              // qd.upd inside qd.zip; version 2
  std::vector<TManifestDelta> Deltas;  // version 2
};

// The manifest that text holds exactly, or nullopt.
std::optional<TUpdateManifest> ParseUpdateManifest(std::string_view text);

// A digest as the manifest writes it: 64 lowercase hexadecimal digits.
std::string Sha256Hex(const std::array<uint8_t, 32>& digest);

// A time as the manifest writes it, YYYY-MM-DDTHH:MM:SSZ, and back; the
// years 0000 to 9999 of the Gregorian calendar.
std::optional<int64_t> ParseManifestTime(std::string_view text);
std::string FormatManifestTime(int64_t seconds);

// The manifest's text for these values in the version they name, LF line
// ends, as the publisher's tool writes it; ParseUpdateManifest reads it back
// to the same values.
std::string FormatUpdateManifest(const TUpdateManifest& manifest);
