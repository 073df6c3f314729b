#include "tools/qdsign/set_files.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include "core/exceptions.h"
#include "core/streams.h"
#include "platform/signature.h"
#include "vcdiff/vcdiff_decoder.h"
#include "zip/zip_archiver.h"
#include "zip/zip_dir_manager.h"

namespace {

// A ZIP output that only counts and hashes what it is given.
class THashingZipStream : public TZipStream {
 public:
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void* buffer, int64_t count) override {
    hash.Update(buffer, static_cast<size_t>(count));
    size += static_cast<uint64_t>(count);
    return count;
  }
  bool Seek(int64_t) override { return false; }
  int64_t Position() const override { return static_cast<int64_t>(size); }
  int64_t Size() override { return static_cast<int64_t>(size); }

  TManifestFile Facts() {
    TManifestFile f;
    f.Size = size;
    f.Sha256 = hash.Final();
    return f;
  }

 private:
  platform::TSha256 hash;
  uint64_t size = 0;
};

bool isDatabaseName(const std::string& storedName) {
  const size_t slash = storedName.find_last_of("/\\");
  const std::string base = slash == std::string::npos ? storedName : storedName.substr(slash + 1);
  if (base.size() != 6) return false;
  for (size_t i = 0; i < base.size(); ++i) {
    const char c = base[i] >= 'A' && base[i] <= 'Z' ? static_cast<char>(base[i] + 32) : base[i];
    if (c != "qd.upd"[i]) return false;
  }
  return true;
}

// A scratch file name in the system's temporary folder, removed when this
// goes out of scope.
class TScratchFile {
 public:
  TScratchFile() {
    std::random_device random;
    path = (std::filesystem::temp_directory_path() /
            ("qdsign-" + std::to_string(random()) + "-" + std::to_string(random()) + ".tmp"))
               .string();
  }
  ~TScratchFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  TScratchFile(const TScratchFile&) = delete;
  TScratchFile& operator=(const TScratchFile&) = delete;

  std::string path;
};

}  // namespace

std::optional<TManifestFile> FileFacts(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::setvbuf(file, nullptr, _IONBF, 0);
  static char buffer[1 << 16];
  platform::TSha256 hash;
  TManifestFile f;
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    hash.Update(buffer, n);
    f.Size += n;
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return std::nullopt;
  f.Sha256 = hash.Final();
  return f;
}

TManifestFile DatabaseFacts(const std::string& packagePath) {
  TZipArchiver zip;
  zip.Name = "qdsign";
  zip.FileName = packagePath;
  zip.OpenArchive(kZipOpenReadDenyNone);
  TZipDirArray& dir = zip.DirManager()->Directory;
  int found = -1;
  for (int i = 0; i < dir.GetCount(); ++i) {
    if (!isDatabaseName(dir.GetItemPtr(i)->StoredName)) continue;
    if (found >= 0) throw Exception(packagePath + " holds more than one qd.upd");
    found = i;
  }
  if (found < 0) throw Exception(packagePath + " holds no qd.upd");
  THashingZipStream out;
  zip.ExtractItem(found, out);
  zip.CloseArchive();
  return out.Facts();
}

uint64_t ApplyDeltaFile(const std::string& basePath, const std::string& deltaPath,
                        const std::string& targetPath, uint64_t maxTargetSize) {
  TFileStream base(basePath, fmOpenRead | fmShareDenyWrite);
  TFileStream delta(deltaPath, fmOpenRead | fmShareDenyWrite);
  TFileStream target(targetPath, fmCreate);
  return ApplyVcdiff(base, delta, target, maxTargetSize);
}

TManifestFile AppliedDeltaFacts(const std::string& basePath, const std::string& deltaPath,
                                uint64_t maxTargetSize) {
  TScratchFile scratch;
  ApplyDeltaFile(basePath, deltaPath, scratch.path, maxTargetSize);
  const auto facts = FileFacts(scratch.path);
  if (!facts) throw Exception("cannot read back the applied delta " + scratch.path);
  return *facts;
}
