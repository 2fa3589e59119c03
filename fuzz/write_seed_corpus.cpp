// Writes the fuzzer's seed corpus into the directory given: a file of every
// version the reader takes, made by the test fixture builders, packed and
// not, with every header flag the vertex records know.
#include <cstdio>
#include <string>

#include "tests/support/chunked_fixture.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/section_file_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_seed_corpus <directory>\n");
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
  if (failures) std::fprintf(stderr, "write_seed_corpus: %d files not written into %s\n", failures, argv[1]);
  return failures ? 1 : 0;
}
