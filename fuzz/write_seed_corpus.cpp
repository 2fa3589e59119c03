// Writes the fuzzer's seed corpus into the directory given: a file of every
// version the reader takes, made by the test fixture builders, packed and
// not, with every header flag the vertex records know; and small files whose
// import samples a long animation (millions of host keys, or a resampling
// past the load budget).
//
//   write_seed_corpus <directory>
//   write_seed_corpus --long-animation <bones> <last key seconds> <bytes> <file>
//       writes one such scene, padded to at least <bytes> (0: not padded)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/chunked_fixture.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/section_file_builder.h"

namespace {

int WriteLongAnimation(char** argv) {
  const long bones = std::strtol(argv[2], nullptr, 10);
  const float lastKey = std::strtof(argv[3], nullptr);
  const long long bytes = std::strtoll(argv[4], nullptr, 10);
  if (bones < 1 || bones > 100000 || !(lastKey >= 0) || bytes < 0 || bytes > (1ll << 30)) {
    std::fprintf(stderr, "write_seed_corpus: bones 1 to 100000, a key time of 0 or more, bytes 0 to 1 GiB\n");
    return 2;
  }
  const std::string target = argv[5];
  if (WriteBytes(std::u16string(target.begin(), target.end()),
                 BuildSectionFile(LongAnimationScene(int(bones), lastKey, size_t(bytes)))))
    return 0;
  std::fprintf(stderr, "write_seed_corpus: cannot write %s\n", argv[5]);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "--long-animation") == 0) return WriteLongAnimation(argv);
  if (argc != 2) {
    std::fprintf(stderr,
                 "usage: write_seed_corpus <directory>\n"
                 "       write_seed_corpus --long-animation <bones> <last key seconds> <bytes> <file>\n");
    return 2;
  }
  const std::string directory = argv[1];
  int failures = 0;
  // Names are put together with snprintf: GCC 12 at -O3 warns falsely
  // (-Wrestrict) on std::string concatenations here.
  auto write = [&](const char* name, const std::string& bytes) {
    char path[4096];
    std::snprintf(path, sizeof path, "%s/%s", directory.c_str(), name);
    const std::string text = path;
    if (!WriteBytes(std::u16string(text.begin(), text.end()), bytes)) ++failures;
  };
  char name[64];
  for (uint32_t version = 6; version <= 33; ++version) {
    FxScene scene = SampleScene(version);
    std::snprintf(name, sizeof name, "v%u.tvx", unsigned(version));
    write(name, BuildSectionFile(scene));
    scene.flags = 0x03;
    std::snprintf(name, sizeof name, "v%u-normals-colors.tvx", unsigned(version));
    write(name, BuildSectionFile(scene));
    if (version == 9 || version == 31) {
      std::snprintf(name, sizeof name, "v%u-packed.tvx", unsigned(version));
      write(name, PackSectionFile(BuildSectionFile(scene)));
    }
  }
  for (uint32_t flags : {0x00u, 0x05u, 0x0Au, 0x0Fu}) {
    std::snprintf(name, sizeof name, "v34-flags%u.tvx", unsigned(flags));
    write(name, SampleChunkedFile(flags));
    if (flags == 0x0F) {
      std::snprintf(name, sizeof name, "v34-flags%u-packed.tvx", unsigned(flags));
      write(name, PackChunkedFile(SampleChunkedFile(flags)));
    }
  }
  // Long animations: one bone keyed to 8000 s (2.16 million host keys), one
  // and two bones keyed to 16384 s (491,520 frames a track: past the budget
  // of a small file, in the resampling or in the keys of the second track).
  const struct {
    int bones;
    float lastKey;
  } longAnimations[] = {{1, 8000}, {1, 16384}, {2, 16384}};
  for (const auto& a : longAnimations) {
    std::snprintf(name, sizeof name, "v9-long-animation-%dx%d.tvx", a.bones, int(a.lastKey));
    write(name, BuildSectionFile(LongAnimationScene(a.bones, a.lastKey)));
  }
  if (failures) std::fprintf(stderr, "write_seed_corpus: %d files not written into %s\n", failures, argv[1]);
  return failures ? 1 : 0;
}
